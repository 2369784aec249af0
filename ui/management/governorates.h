#pragma once

#include "data/cloud/cloud.h"
#include "data/records/server_records.h"
#include "ui/home/inventory_page.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace ui {

class LoadedView;
class GovCard;
class PageAppBar;
class TintChip;

// A governorate's figures on the governorates page.
struct Gov
{
    QString governorate;
    int branchCount = 0;
    qint64 monthAmount = 0;
    qint64 yearAmount = 0;
    qint64 cycle = 0;        // of its branches with a cycle above 0
    qint64 cycledAmount = 0; // the month's collection of those branches
    int lateDays = 0;
    QStringList branchIds;

    std::optional<double> percent() const;
    bool operator==(const Gov &other) const = default;
};

namespace governorates_page {

struct Data
{
    QList<models::BranchInfo> branches;
    ManagementCalls::CollectionMap collection;
    QList<models::PendingDay> pending;
    QMap<QString, models::AdminLimits> allLimits;
};
// The four governorates in their order, then any other the branches name;
// sorted by percent, those without one last, ties in that order.
QList<Gov> group(const Data &data, const QString &monthKey);

// The governorate's branches summed month by month and class by class; a
// branch missing from the reply adds nothing.
MonthLoads sumBranches(const ManagementCalls::CollectionMap &reply, const QStringList &branchIds);
// The governorate's annual inventory over the backend.
InventorySource governorateSource(const QString &governorate, const QStringList &branchIds);

} // namespace governorates_page

// The director's governorates: every governorate ranked by its month
// against its cycles, whatever the scope in view.
class GovernoratesPage : public QWidget
{
    Q_OBJECT

public:
    explicit GovernoratesPage(QWidget *parent = nullptr);
    LoadedView *view() const { return m_view; }
    PageAppBar *appBar() const { return m_bar; }
    int version() const { return m_version; }
    QList<GovCard *> cards() const;
    int columns() const;

private:
    PageAppBar *m_bar;
    LoadedView *m_view;
    int m_version = 0;
    int m_year;
    QString m_monthKey;
};

} // namespace ui
