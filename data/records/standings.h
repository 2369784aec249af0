#pragma once

#include "data/records/models.h"
#include "data/records/server_records.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The management's figures, plain values only: a branch's collection against
// its monthly cycle, the grade of a percentage and of a late day, the limits
// a governorate is judged by, and the ranking of branches and governorates.
namespace standings {

// The four governorates in their fixed order.
const QStringList &governorates();

// A collection percentage: amount × 100 / cycle; none without a cycle (0 or below).
std::optional<double> percentOf(qint64 amount, qint64 cycle);

// The limits `governorate` is judged by: its entry of `all`, else `fallback`
// (the ranking and the dashboard fall back to the account's own limits, the
// governorates page to the defaults).
models::AdminLimits limitsOf(const QMap<QString, models::AdminLimits> &all, const QString &governorate,
                             const models::AdminLimits &fallback);

// The lateness of a pending day of `age` days: low (red) past the late days,
// minimum (orange) from the warning days, else none.
models::CycleGrade lateGrade(qint64 age, const models::AdminLimits &limits);

// Whether percentage `a` ranks before `b`: the higher first, none after
// every percentage; equal ones (or two none) neither.
bool percentBefore(std::optional<double> a, std::optional<double> b);
// Whether an entry ranks before another: by percentage (`byPercent`), then
// the higher amount; by amount alone otherwise.
bool ranksBefore(std::optional<double> pa, qint64 amountA, std::optional<double> pb, qint64 amountB, bool byPercent);

// Per branch id, the sums of each month key.
using CollectionMap = QMap<QString, QMap<QString, models::LoadSums>>;

// What the ranking and the monthly cycle read for one period.
struct RankingData
{
    QList<models::BranchInfo> branches;
    CollectionMap collection;
    models::AdminLimits limits;
    QMap<QString, models::AdminLimits> allLimits; // empty unless the account sees every governorate
};

// The limits a branch of `governorate` is graded by in the ranking and the
// monthly cycle: its governorate's own, else the account's.
models::AdminLimits limitsOf(const RankingData &data, const QString &governorate);

// One ranked entry: a branch, or a governorate with its branches summed.
struct Standing
{
    QString name;
    QString governorate;
    qint64 amount = 0;
    qint64 cycle = 0;
    std::optional<double> pct;
    models::CycleGrade grade = models::CycleGrade::none;
    int branchCount = 0; // governorates only
    QString best;        // governorates only
};

// What is ranked: the period (a month, or a year) and the order.
struct Choice
{
    bool yearly = false;
    bool byPercent = true;
    bool governorates = false;
    QString governorate; // the governorate a director ranks the branches of
    QString month;
    int year = 0;
};

// Finished months of `year` as of `today`: 12 before the current year,
// the current month's number less one in it, 0 after it.
int doneMonths(int year, const QDate &today);
// Whether `a` ranks before `b`.
bool sorter(const Standing &a, const Standing &b, bool byPercent);
// The ranked entries of `data` for `choice`, in their order: with
// `choice.governorates` every governorate with branches, its branches
// summed; else the branches of `scope` (every branch when none).
QList<Standing> rank(const RankingData &data, const Choice &choice, const QDate &today,
                     const std::optional<QString> &scope);

} // namespace standings
