#pragma once

#include "data/records/models.h"
#include "printing/report.h"

#include <optional>

// What the management screens print: rankings, the monthly cycle, a branch's
// untransferred days, the people's amounts and the violations of all
// branches or of one. The screens read the backend and pass plain rows;
// these only lay them out. Zero amounts print empty in rows, "0" in totals.
namespace reports {

struct RankingRow
{
    QString name;
    QString secondName; // not printed
    qint64 cycle = 0;
    qint64 transferred = 0;
    std::optional<double> percent;
    QString grade;
};
Report rankingReport(bool byPercent, const QString &governorate, bool ofGovernorates, const QString &period,
                     const QList<RankingRow> &rows);

struct CycleRow
{
    QString branch;
    qint64 cycle = 0;
    qint64 transferred = 0;
    std::optional<double> percent;
    QString grade;
};
Report cycleReport(const QString &month, const QList<CycleRow> &rows);

struct PendingRow
{
    QString day; // day key
    QString section;
    qint64 amount = 0;
    int age = 0; // working days
};
Report pendingReport(const QString &branch, const QString &governorate, const QList<PendingRow> &rows);

struct PersonRow
{
    QString name;
    QString sealNo;
    models::LoadSums sums;
};
Report peopleReport(const QString &branch, const QList<PersonRow> &cashiers, const QString &governorate,
                    const QString &period, const QList<PersonRow> &readers);

struct OverrunsRow
{
    QString branch;
    qint64 cash = 0;
    qint64 electronic = 0;
    qint64 costs = 0;
    qint64 pending = 0; // received, not transferred yet
    int lateDays = 0;
};
Report overrunsReport(const QString &governorate, const QString &period, const QList<OverrunsRow> &rows);

struct OverrunsMonthRow
{
    QString month; // label
    qint64 cash = 0;
    qint64 electronic = 0;
    qint64 costs = 0;
    int transfers = 0;
};
struct OverrunsDayRow
{
    QString day; // label
    QString section;
    QString status;
    qint64 amount = 0;
    int workingDays = 0;
};
Report branchOverrunsReport(const QString &branch, const QString &governorate, const QList<OverrunsDayRow> &pending,
                            const QList<OverrunsMonthRow> &months, int year);

// One decimal and "%"; none: empty.
QString percentText(std::optional<double> percent);

} // namespace reports
