#include "ui/account/sign_ins_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {
namespace {

QLabel *textLabel(const QString &text, qreal size, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Device and user names are outside text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(size, weight));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

// The round badge of the device kind.
class DeviceBadge : public QWidget
{
public:
    DeviceBadge(const QString &icon, const QColor &color, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_color(color)
    {
        setObjectName(QStringLiteral("DeviceBadge"));
        setFixedSize(42, 42);
    }
    QString icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = m_color;
        tint.setAlphaF(0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(rect());
        p.setPen(m_color);
        p.setFont(icons::font(m_icon, 22));
        p.drawText(rect(), Qt::AlignCenter, icons::glyph(m_icon));
    }

private:
    QString m_icon;
    QColor m_color;
};

// An event's key: everything its card shows (the log has no ids), in one
// string, one allocation: the moment's 64 bits as four characters, then each
// outside text after its length as a character: no two events read alike.
QString eventKey(const SignInEvent &e)
{
    const quint64 ms = quint64(e.at.toMSecsSinceEpoch());
    QString k;
    k.reserve(8 + e.deviceName.size() + e.username.size() + e.appVersion.size());
    for (int shift = 0; shift < 64; shift += 16)
        k += QChar(char16_t((ms >> shift) & 0xFFFF));
    k += QLatin1Char(e.isSignIn ? 'i' : 'o');
    k += QLatin1Char(e.isPhone ? 'p' : 'd');
    for (const QString *part : {&e.deviceName, &e.username, &e.appVersion}) {
        k += QChar(char16_t(qMin<qsizetype>(part->size(), 0xFFFF)));
        k += *part;
    }
    return k;
}

} // namespace

// ---- EventCard --------------------------------------------------------------------------

QString EventCard::actionText(const SignInEvent &event)
{
    return event.isSignIn ? u"دخول"_s : u"خروج"_s;
}

QString EventCard::detailText(const SignInEvent &event, bool showUser)
{
    QStringList parts{event.isPhone ? u"هاتف"_s : u"حاسوب"_s};
    if (!event.deviceName.isEmpty())
        parts << event.deviceName;
    if (showUser && !event.username.isEmpty())
        parts << event.username;
    if (!event.appVersion.isEmpty())
        parts << u"الإصدار "_s + event.appVersion;
    return parts.join(QStringLiteral("  •  "));
}

QColor EventCard::colorOf(const SignInEvent &event)
{
    const Palette &pal = PaletteOf::pal();
    return event.isSignIn ? pal.success : pal.warn;
}

EventCard::EventCard(const SignInEvent &event, bool showUser, QWidget *parent)
    : QWidget(parent)
    , m_color(colorOf(event))
{
    setObjectName(QStringLiteral("EventCard"));
    const Palette &pal = PaletteOf::pal();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new DeviceBadge(event.isPhone ? QStringLiteral("phone_android") : QStringLiteral("computer"),
                                   m_color, this));
    auto *col = new QVBoxLayout;
    col->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    auto *action = textLabel(actionText(event), 15, QFont::Black, m_color, this);
    action->setObjectName(QStringLiteral("EventAction"));
    first->addWidget(action);
    auto *when = new ElidedLabel(format::momentLabel(event.at), this);
    when->setObjectName(QStringLiteral("EventTime"));
    when->setFont(theme::current().font(13.5, QFont::DemiBold));
    when->setStyleSheet(QStringLiteral("color: %1;").arg(pal.ink.name(QColor::HexArgb)));
    first->addWidget(when, 1);
    col->addLayout(first);
    auto *detail = new ElidedLabel(detailText(event, showUser), this);
    detail->setObjectName(QStringLiteral("EventDetail"));
    detail->setFont(theme::current().font(13));
    detail->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name(QColor::HexArgb)));
    col->addWidget(detail);
    row->addLayout(col, 1);
}

void EventCard::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.cardBorder, 1));
    p.setBrush(pal.card);
    const qreal r = theme::current().cardRadius;
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

// ---- SignInsPage ------------------------------------------------------------------------

QString SignInsPage::titleFor(const std::optional<QString> &name)
{
    if (!name)
        return u"سجل الدخول"_s;
    return u"سجل الدخول — "_s + *name;
}

SignInsPage::SignInsPage(std::optional<QString> accountId, std::optional<QString> name, Loader load, QWidget *parent)
    : QWidget(parent)
    , m_showUser(!accountId.has_value())
{
    setObjectName(QStringLiteral("SignInsPage"));
    setProperty("ownAppBar", true);
    setWindowTitle(titleFor(name));
    if (!load)
        load = [](std::optional<QString> id) { return Cloud::instance().signIns(std::move(id)); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageAppBar(titleFor(name), this);
    // A refresh while a load runs starts another: the latest wins.
    QPushButton *again = m_bar->addAction(QStringLiteral("refresh"), u"تحديث"_s, [this] { refresh(); });
    again->setObjectName(QStringLiteral("RefreshButton"));
    column->addWidget(m_bar);
    // The load holds its own copies, never the page, which it may outlive.
    std::function<QCoro::Task<QList<SignInEvent>>()> reading =
        [load = std::move(load), id = std::move(accountId)]() -> QCoro::Task<QList<SignInEvent>> {
        auto pending = load(id);
        QList<SignInEvent> events = co_await std::move(pending);
        co_return events;
    };
    std::function<QWidget *(QWidget *, const QList<SignInEvent> &, LoadedView::Reload)> builder =
        [this](QWidget *parent, const QList<SignInEvent> &events, LoadedView::Reload) { return build(parent, events); };
    m_view = new LoadedView(reading, builder, {}, this);
    m_view->setObjectName(QStringLiteral("SignInsView"));
    m_view->setUpdate<QList<SignInEvent>>(
        [this](QWidget *content, const QList<SignInEvent> &events) { return update(content, events); });
    m_view->setFailureTitle(u"تعذّر جلب سجل الدخول"_s);
    column->addWidget(m_view, 1);
    // Loads as it opens, not at its first show.
    m_view->start();
}

SignInsPage::State SignInsPage::state() const
{
    switch (m_view->state()) {
    case LoadedView::State::Waiting:
        return State::Loading;
    case LoadedView::State::Failed:
        return State::Failed;
    case LoadedView::State::Data:
        break;
    }
    return m_empty ? State::Empty : State::Events;
}

void SignInsPage::refresh() { m_view->reload(); }

int SignInsPage::loadsStarted() const { return m_view->loadsStarted(); }

QWidget *SignInsPage::content() const { return m_view->content(); }

namespace {

// Made only for the events shown.
RowKey eventKeys(const QList<SignInEvent> &events)
{
    return [events](int i) { return eventKey(events.at(i)); };
}

ItemBuilder eventItem(const QList<SignInEvent> &events, bool showUser)
{
    return [events, showUser](QWidget *parent, int i) -> QWidget * {
        return new Entrance(i, new EventCard(events.at(i), showUser), parent);
    };
}

} // namespace

QWidget *SignInsPage::build(QWidget *parent, const QList<SignInEvent> &events)
{
    m_empty = events.isEmpty();
    if (m_empty)
        return new EmptyState(QStringLiteral("history"), u"لا توجد عمليات دخول مسجّلة بعد"_s,
                              u"يُسجَّل كل دخول وخروج من الحاسوب أو الهاتف هنا"_s, parent);
    auto *view = new PagedListView(
        int(events.size()), 0, eventItem(events, m_showUser),
        [](QWidget *parent, int) -> QWidget * {
            auto *gap = new QWidget(parent);
            gap->setFixedHeight(8);
            return gap;
        },
        QMargins(16, 12, 16, barRoom(this) + 32));
    view->setObjectName(QStringLiteral("SignInsList"));
    view->setKeys(eventKeys(events));
    return new PageBody(view, 760, parent);
}

bool SignInsPage::update(QWidget *content, const QList<SignInEvent> &events)
{
    // A refresh over a list on screen takes the new log in place: the events
    // already shown keep their cards and nothing plays its entrance again.
    auto *shown = content->findChild<PagedListView *>(QStringLiteral("SignInsList"));
    if (!shown || events.isEmpty())
        return false;
    shown->updateRows(int(events.size()), eventKeys(events), eventItem(events, m_showUser));
    m_empty = false;
    return true;
}

} // namespace ui
