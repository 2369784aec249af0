#include "ui/account/sign_ins_page.h"
#include "ui/account/event_card.h"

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
        load = [](std::optional<QString> id) { return Cloud::instance().management().signIns(std::move(id)); };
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
