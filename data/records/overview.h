#pragma once

#include "data/records/models.h"
#include "data/records/server_records.h"
#include "data/records/standings.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

// The management dashboard's one snapshot of the backend, its three mode
// views and every figure the dashboard shows. Plain values: no widgets.
namespace standings {

// The dashboard's mode: which books its figures read.
enum class OverviewMode { ordinary, electronic, overruns };

struct AdminOverview;

// A branch that needs following up.
struct FollowUp
{
    enum class Reason { late, warned, lowMonth };
    models::BranchInfo branch;
    Reason reason = Reason::late;
    qint64 oldestAge = 0;
    QList<models::PendingDay> days; // the branch's pending days
};

// One line of the month's ranking.
struct RankRow
{
    QString name;        // the branch's name, or the governorate
    QString governorate; // the branch's (empty for a governorate line)
    QString branchId;    // empty for a governorate line
    qint64 amount = 0;
    std::optional<double> percent;
    models::CycleGrade grade = models::CycleGrade::none;
    std::optional<double> share; // the views without cycles
};

struct GradeCounts
{
    int good = 0;
    int minimum = 0;
    int low = 0;
};

// The strips of the ordinary mode.
struct OverrunsStripFigures
{
    qint64 cash = 0;
    qint64 electronic = 0;
    qint64 costs = 0;
    qint64 total() const { return cash + electronic + costs; }
    qint64 pending = 0;
    int lateDays = 0; // late or warned
};

struct ElectronicStripFigures
{
    qint64 month = 0;
    qint64 pending = 0;
    int lateDays = 0;
};

struct AdminOverview
{
    standings::CollectionMap electronic; // electronic scope only
    bool forElectronic = false;
    bool forOverruns = false;
    QList<models::OverrunMonth> overrunMonths;
    std::optional<models::Holiday> holiday;
    QMap<QString, models::AdminLimits> allLimits;
    QList<models::BranchInfo> branches;
    standings::CollectionMap collection; // cash and electronic
    QList<models::PendingDay> pending;
    models::AdminLimits limits;
    QList<models::Notice> notices;

    // The cut to a set of branches (the governorate in view, the ranking's
    // pick): branches and everything keyed by branch; notices, limits and
    // holiday unchanged.
    AdminOverview onlyBranches(const QList<models::BranchInfo> &kept) const;
    AdminOverview ordinaryView() const;
    AdminOverview electronicView() const;
    AdminOverview overrunsView() const;
    AdminOverview view(OverviewMode mode) const;

    models::AdminLimits limitsFor(const QString &branchId) const;
    // The current month's sums of a branch (six zeros when none).
    models::LoadSums monthOf(const QString &branchId) const;
    qint64 monthTotal() const;
    qint64 yearTotal() const;
    qint64 pendingTotal() const;
    // (cash, electronic) of the violations books this month.
    std::pair<qint64, qint64> overrunsMonth() const;
    // The pending days of lateness `grade` (low: late, minimum: warned).
    QList<models::PendingDay> late(models::CycleGrade grade) const;

    std::optional<double> monthPercent(const models::BranchInfo &branch) const;
    models::CycleGrade monthGrade(const models::BranchInfo &branch) const;
    GradeCounts gradeCounts() const;
    // In the branches' order; `dayOfMonth` is today's (21 on: low months count).
    QList<FollowUp> followUps(int dayOfMonth) const;
    QList<FollowUp> followUps() const;
    // Notices fewer branches in view have read than expected.
    int unreadByAll() const;
    QList<RankRow> governorateRanking() const;
    // Every branch (or those of `governorate`), ranked; the dashboard shows 5.
    QList<RankRow> branchRanking(const std::optional<QString> &governorate = std::nullopt) const;
    OverrunsStripFigures overrunsStrip() const;
    ElectronicStripFigures electronicStrip() const;
    // This (electronic) view's month against the ordinary month, in percent.
    static std::optional<double> electronicShare(const AdminOverview &electronic, const AdminOverview &ordinary);

    // The month key the figures read (the program clock's).
    static QString currentMonth();
};

} // namespace standings
