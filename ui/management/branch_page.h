#pragma once

#include "data/cloud/cloud.h"
#include "data/records/server_records.h"
#include "ui/home/inventory_page.h"

#include <QWidget>

class QStackedWidget;

namespace ui {

class InventoryPage;
class PageAppBar;

namespace branch_inventory {
// One branch's months out of a collection reply (none when it is absent).
MonthLoads monthsOf(const ManagementCalls::CollectionMap &reply, const QString &branchId);
// The branch's annual inventory read from the backend: its years, each
// year's collection (cash and electronic), its short name, no month report.
InventorySource source(const models::BranchInfo &branch);
} // namespace branch_inventory

class PendingTab;

// One branch over the tab it was opened from: its collection by month and
// year, and its untransferred days.
class BranchPage : public QWidget
{
    Q_OBJECT

public:
    explicit BranchPage(models::BranchInfo branch, QWidget *parent = nullptr);
    PageAppBar *appBar() const { return m_bar; }
    InventoryPage *inventory() const { return m_inventory; }
    PendingTab *pendingTab() const { return m_pending; }
    void showTab(int index);
    int tab() const;

private:
    PageAppBar *m_bar;
    QStackedWidget *m_stack;
    InventoryPage *m_inventory;
    PendingTab *m_pending;
};

} // namespace ui
