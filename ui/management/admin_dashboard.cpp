/*
 * Loads an AdminOverview and shows it in a dashboard::Body that is kept and refilled by later
 * loads. A LoadedView runs the load, builds the body and passes new results to it; the overview is
 * cut with onlyInScope() before the body gets it. The uncut result stays with the view, so
 * follow() can cut it again after a change of settings without loading. The body reaches back
 * through hooks that hold the page by QPointer. A shared State notes the mode a load began in,
 * which tells follow() whether a new load is needed.
 */
#include "ui/management/admin_dashboard.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/motion.h"
#include "ui/frame/shell.h"
#include "ui/management/dashboard_body.h"
#include "ui/management/shared.h"
#include "ui/management/admin_notices.h"
#include "ui/management/gov_scope.h"
#include "ui/management/holiday_toggle.h"
#include "ui/management/holidays.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace models;

namespace ui {

namespace dashboard {

QString heroTitle()
{
    // Tested first, so an account for which both tests hold gets this title and not the
    // director's.
    if (Cloud::isSysadmin())
        return QStringLiteral("مسؤول البرنامج");
    if (GovScope::director())
        return QStringLiteral("لوحة مدير مبيعات الطاقة");
    return QStringLiteral("لوحة قسم المبيعات");
}

// Reads the flags of the overview it is given and not the stored mode, so the word agrees with the
// figures shown beside it.
QString modeWord(const AdminOverview &view)
{
    if (view.forOverruns)
        return QStringLiteral("تجاوزات");
    if (view.forElectronic)
        return QStringLiteral("الجباية الإلكترونية");
    return QStringLiteral("جباية");
}

} // namespace dashboard

// ---- AdminDashboard -----------------------------------------------------------------------------

struct AdminDashboard::State
{
    // Written when a load starts and compared with the stored mode in follow().
    bool startedInOverruns = false;
};

AdminDashboard::AdminDashboard(QWidget *parent)
    : AdminDashboard(Load([]() -> QCoro::Task<AdminOverview> {
                         auto t = admin_dashboard::load();
                         co_return co_await std::move(t);
                     }),
                     parent)
{
}

AdminDashboard::AdminDashboard(Load load, QWidget *parent)
    : QWidget(parent)
    , m_state(std::make_shared<State>())
{
    setObjectName(QStringLiteral("AdminDashboard"));
    setWindowTitle(QStringLiteral("الرئيسية"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // The load notes the mode it starts in; it holds the state, not the page.
    std::weak_ptr<State> weak = m_state;
    // Each start of a load passes through here, reloads included. The mode is noted before the
    // load is awaited: noted afterwards, a switch made while the load ran would be taken for the
    // loaded mode, and follow() would miss it.
    std::function<QCoro::Task<AdminOverview>()> noted = [load, weak]() -> QCoro::Task<AdminOverview> {
        if (auto s = weak.lock())
            s->startedInOverruns = admin_dashboard::adminMode() == admin_dashboard::AdminMode::overruns;
        auto t = load();
        co_return co_await std::move(t);
    };
    std::function<QWidget *(QWidget *, const AdminOverview &, LoadedView::Reload)> build =
        [this](QWidget *parent, const AdminOverview &data, LoadedView::Reload) -> QWidget * {
        QPointer<AdminDashboard> self(this);
        dashboard::Body::Hooks hooks;
        hooks.reload = [self] {
            if (self)
                self->reload();
        };
        hooks.open = [self](Dest key) {
            if (self)
                ShellScope::openAt(self, key);
        };
        // The mode is stored before the reload, because the wrapped load reads it as it starts. It
        // is stored even if the page has gone.
        hooks.switchMode = [self](admin_dashboard::AdminMode mode) {
            admin_dashboard::setAdminMode(mode);
            if (self)
                self->reload();
        };
        hooks.compose = [self](const std::optional<FollowUp> &entry) {
            // The branches offered come from the loaded overview, so without one there is nothing
            // to compose for.
            if (!self || !self->m_view->value<AdminOverview>())
                return;
            const QList<BranchInfo> branches = onlyInScope(*self->m_view->value<AdminOverview>()).branches;
            // State comes in as parameters, which the coroutine frame keeps; captures would be
            // lost with this temporary lambda once the coroutine suspends.
            [](QPointer<AdminDashboard> page, QList<BranchInfo> offered, std::optional<FollowUp> e) -> QCoro::Task<> {
                std::optional<QString> body, branch;
                NoticeKind kind = NoticeKind::general;
                // Without an entry the notice is general, with no branch chosen and no text
                // prepared. An entry sets the branch, and one with pending days also turns the
                // notice into a warning with a text.
                if (e) {
                    branch = e->branch.id;
                    QList<PendingDay> overdue;
                    // Only days that are graded late go into the warning text. The grade uses the
                    // limits of the day's own branch, or the defaults when there is no overview to
                    // ask.
                    for (const PendingDay &d : e->days)
                        if (admin_home::lateGrade(d.ageDays(), page && page->m_view->value<AdminOverview>()
                                                                     ? page->m_view->value<AdminOverview>()->limitsFor(d.branchId)
                                                                     : AdminLimits::defaults())
                            != CycleGrade::none)
                            overdue << d;
                    if (!e->days.isEmpty()) {
                        kind = NoticeKind::warning;
                        body = ManagementCalls::warningBody(overdue);
                    }
                }
                auto t = admin_notices::composeNotice(page, offered, body, branch, kind);
                const bool sent = co_await std::move(t);
                if (sent && page)
                    page->reload();
            }(self, branches, entry);
        };
        auto *body = new dashboard::Body(m_view, hooks, parent);
        body->apply(onlyInScope(data));
        return body;
    };
    m_view = new LoadedView(noted, build, {}, this);
    m_view->setErrorTexts(LoadedView::fallbackTitle(), QStringLiteral("لوحة الأدمن تعمل على الإنترنت — تأكّد من الاتصال"));
    // The body that is already there takes the new overview in place; false is returned when the
    // content is not a Body and so cannot.
    m_view->setUpdate<AdminOverview>([](QWidget *content, const AdminOverview &data) {
        auto *body = qobject_cast<dashboard::Body *>(content);
        if (!body)
            return false;
        body->apply(onlyInScope(data));
        return true;
    });
    col->addWidget(m_view);
    connect(m_view, &LoadedView::settled, this, [this] {
        // A switch of the holiday counts as done once its reload is in.
        if (dashboard::Body *b = body())
            if (HolidayToggle *t = b->hero()->toggle())
                t->release();
    });
    connect(&Repo::instance(), &Repo::changed, this, &AdminDashboard::follow);
}

AdminDashboard::~AdminDashboard() = default;

// Null when the view's content is not a Body, so callers test the result.
dashboard::Body *AdminDashboard::body() const { return qobject_cast<dashboard::Body *>(m_view->content()); }

bool AdminDashboard::startedInOverruns() const { return m_state->startedInOverruns; }

void AdminDashboard::reload() { m_view->reload(); }

void AdminDashboard::follow()
{
    // Only the settings hold what the dashboard follows (scope and mode).
    if (!Repo::instance().changedTables().contains(QStringLiteral("settings")))
        return;
    // The scope or the mode may have moved: the last result re-cut in place.
    if (dashboard::Body *b = body())
        if (const AdminOverview *data = m_view->value<AdminOverview>())
            b->apply(onlyInScope(*data));
    // Only entering or leaving the overruns mode calls for new data. A change between ordinary and
    // electronic is settled by the cut just above. Before any load has started there is nothing to
    // renew, as the first one will read the mode itself.
    const bool overruns = admin_dashboard::adminMode() == admin_dashboard::AdminMode::overruns;
    if (m_view->loadsStarted() == 0 || overruns == m_state->startedInOverruns || m_reloadScheduled)
        return;
    // The notices depend on the violations mode: load again after this frame.
    m_reloadScheduled = true;
    // The mode is compared again when the timer fires: a hook may have started a reload in the
    // meantime, or the mode may have gone back, and a second load would then be wasted.
    QTimer::singleShot(0, this, [this] {
        m_reloadScheduled = false;
        if ((admin_dashboard::adminMode() == admin_dashboard::AdminMode::overruns) != m_state->startedInOverruns)
            reload();
    });
}

} // namespace ui
