/*
 * Shows one branch on a page with two tabs, its collection inventory and its pending days. The tab
 * bar leads: its change signal moves the stack, and callers switch tabs through the bar. The
 * inventory is handed a source of callbacks instead of data, and these fetch the years, or one
 * year's months, when called.
 */
#include "ui/management/branch_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/labels.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/screen_loader.h"
#include "ui/management/late_legend.h"
#include "ui/management/shared.h"
#include "ui/management/admin_notices.h"
#include "ui/management/gov_scope.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/pending_tab.h"
#include "ui/management/tint_chip.h"
#include "ui/reports/report_preview.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace models;

namespace ui {

namespace branch_inventory {

MonthLoads monthsOf(const ManagementCalls::CollectionMap &reply, const QString &branchId)
{
    return reply.value(branchId);
}

InventorySource source(const BranchInfo &branch)
{
    InventorySource s;
    s.title = QStringLiteral("الجباية");
    s.subject = branch.shortName();
    s.fromServer = true;
    s.years = []() -> QCoro::Task<QList<int>> {
        auto t = Cloud::instance().management().collectionYears();
        co_return co_await std::move(t);
    };
    const QString id = branch.id;
    // The backend call takes a date range and no branch, so the reply is a map by branch from
    // which this branch's months are picked. The id is copied into the coroutine frame before the
    // await, since captures stay in the closure.
    s.loads = [id](int year) -> QCoro::Task<MonthLoads> {
        const QString branchId = id;
        auto t = Cloud::instance().management().collection(admin_home::yearFrom(year), admin_home::yearTo(year));
        const ManagementCalls::CollectionMap reply = co_await std::move(t);
        co_return monthsOf(reply, branchId);
    };
    return s;
}

} // namespace branch_inventory

// ---- BranchPage -------------------------------------------------------------------------------

BranchPage::BranchPage(BranchInfo branch, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BranchPage"));
    setWindowTitle(branch.name);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(branch.name, this);
    oversight::longTitle(m_bar, branch.name);
    QTabBar *tabs = m_bar->setTabs({QStringLiteral("الجباية الشهرية والسنوية"), QStringLiteral("المبالغ غير المرحّلة")});
    col->addWidget(m_bar);
    m_stack = new QStackedWidget(this);
    m_inventory = new InventoryPage(branch_inventory::source(branch), true, m_stack);
    m_pending = new PendingTab(branch, m_stack);
    // The order here must match the order of the tab labels, because the tab index is used
    // directly as the stack index.
    m_stack->addWidget(m_inventory);
    m_stack->addWidget(m_pending);
    oversight::followTheme(this);
    col->addWidget(m_stack, 1);
    connect(tabs, &QTabBar::currentChanged, this, [this](int i) { m_stack->setCurrentIndex(i); });
    // The refresh action reloads the untransferred days; the inventory keeps its own loading.
    addRefreshAction(m_bar, m_pending->view(), [this] { m_pending->bump(); });
}

// Goes through the tab bar so that bar and stack move together; setting the stack alone would
// leave another tab marked as current.
void BranchPage::showTab(int index)
{
    m_bar->tabBar()->setCurrentIndex(index);
}

int BranchPage::tab() const
{
    return m_stack->currentIndex();
}

} // namespace ui
