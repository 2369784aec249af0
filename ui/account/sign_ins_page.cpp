#include "ui/account/sign_ins_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/components.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/widgets.h"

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

// An event's key: everything its card shows (the log has no ids). A refresh
// keys every event of the log (thousands): one string, one allocation. The
// moment's 64 bits as four characters, then each outside text after its
// length as a character: no two events read alike.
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
    , m_accountId(std::move(accountId))
    , m_load(std::move(load))
{
    setObjectName(QStringLiteral("SignInsPage"));
    setProperty("ownAppBar", true);
    setWindowTitle(titleFor(name));
    if (!m_load)
        m_load = [](std::optional<QString> id) { return Cloud::instance().signIns(std::move(id)); };
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_bar = new PageAppBar(titleFor(name), this);
    QPushButton *again = m_bar->addAction(QStringLiteral("refresh"), u"تحديث"_s, [this] { refresh(); });
    again->setObjectName(QStringLiteral("RefreshButton"));
    m_column->addWidget(m_bar);
    auto *spinnerBox = new QWidget(this);
    auto *center = new QVBoxLayout(spinnerBox);
    center->addStretch(1);
    center->addWidget(new Spinner(spinnerBox), 0, Qt::AlignHCenter);
    center->addStretch(2);
    show(spinnerBox, State::Loading);
    refresh();
}

void SignInsPage::show(QWidget *next, State state)
{
    if (m_content)
        m_content->deleteLater();
    m_content = next;
    m_state = state;
    m_column->addWidget(next, 1);
    next->show();
}

void SignInsPage::refresh()
{
    list(++m_generation);
}

QCoro::Task<> SignInsPage::list(int generation)
{
    QPointer<SignInsPage> self(this);
    const std::optional<QString> id = m_accountId;
    const Loader load = m_load;
    QList<SignInEvent> events;
    std::optional<QString> failure;
    try {
        QCoro::Task<QList<SignInEvent>> pending = load(id);
        events = co_await std::move(pending);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // The page may be gone, or a newer load started meanwhile.
    if (!self || generation != self->m_generation)
        co_return;
    if (failure) {
        auto *empty = new EmptyState(QStringLiteral("cloud_off"), u"تعذّر جلب سجل الدخول"_s, *failure, self);
        self->show(empty, State::Failed);
        co_return;
    }
    if (events.isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("history"), u"لا توجد عمليات دخول مسجّلة بعد"_s,
                                     u"يُسجَّل كل دخول وخروج من الحاسوب أو الهاتف هنا"_s, self);
        self->show(empty, State::Empty);
        co_return;
    }
    const bool showUser = !id.has_value();
    ItemBuilder item = [events, showUser](QWidget *parent, int i) -> QWidget * {
        return new Entrance(i, new EventCard(events.at(i), showUser), parent);
    };
    QStringList keys;
    keys.reserve(events.size());
    for (const SignInEvent &e : events)
        keys << eventKey(e);
    // A refresh over a list on screen takes the new log in place: the events
    // already shown keep their cards and nothing plays its entrance again.
    if (self->m_state == State::Events && self->m_content)
        if (auto *shown = self->m_content->findChild<PagedListView *>(QStringLiteral("SignInsList"))) {
            shown->updateRows(keys, std::move(item));
            co_return;
        }
    auto *view = new PagedListView(
        int(events.size()), 0, item,
        [](QWidget *parent, int) -> QWidget * {
            auto *gap = new QWidget(parent);
            gap->setFixedHeight(8);
            return gap;
        },
        QMargins(16, 12, 16, barRoom(self) + 32));
    view->setObjectName(QStringLiteral("SignInsList"));
    view->setKeys(keys);
    auto *body = new PageBody(view, 760, self);
    self->show(body, State::Events);
}

} // namespace ui
