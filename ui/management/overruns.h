#pragma once

#include "data/records/server_records.h"
#include "printing/reports/oversight.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;

namespace ui {

class LoadedView;
class MonthStepper;
class PageAppBar;
class ShowMore;

// The management's view of the violations books: the month per branch or
// per governorate, the days received and not transferred, a branch's year.
namespace admin_overruns {

// One branch's figures for the chosen month.
struct Line
{
    models::BranchInfo branch;
    models::AdminLimits limits;
    qint64 cash = 0;
    qint64 electronic = 0;
    qint64 costs = 0;
    qint64 costCount = 0;
    qint64 transfers = 0;
    QString lastTransfer;
    qint64 yearTotal = 0;              // January up to the chosen month
    QList<models::PendingDay> pending; // oldest day first

    qint64 monthTotal() const { return cash + electronic + costs; }
    qint64 heldAmount() const;
    qint64 oldest() const;
    int lateDays(models::CycleGrade grade) const;
    int late() const { return lateDays(models::CycleGrade::low) + lateDays(models::CycleGrade::minimum); }
    models::CycleGrade grade() const;
};

// One load: the year's rows of the chosen month's year.
struct Loaded
{
    QList<models::BranchInfo> branches;
    QList<models::OverrunMonth> months;
    QList<models::PendingDay> pending; // violations days only
    models::AdminLimits limits;
    QMap<QString, models::AdminLimits> allLimits;
};

// The lines of the branches in scope for `month`: by month total, then by
// held amount, both descending; equal ones in the load's order.
QList<Line> linesOf(const Loaded &loaded, const QString &month);
// The late lines, oldest first (equal ones in line order).
QList<Line> lateLines(const QList<Line> &lines);

// A month of a branch's year.
struct MonthRow
{
    QString month; // key
    qint64 cash = 0;
    qint64 electronic = 0;
    qint64 costs = 0;
    qint64 transfers = 0;
    qint64 total() const { return cash + electronic + costs; }
};
// January to December of a past year, else to the current month.
QList<MonthRow> monthRows(const QList<models::OverrunMonth> &months, int year);

reports::Report monthReport(const QList<Line> &lines, const QString &month);
reports::Report yearReport(const models::BranchInfo &branch, const QList<models::PendingDay> &pending,
                           const QList<MonthRow> &rows, int year);

} // namespace admin_overruns

class OverrunsAdminPage : public QWidget
{
    Q_OBJECT

public:
    explicit OverrunsAdminPage(QWidget *parent = nullptr);
    QString month() const { return m_month; }
    int year() const { return m_month.left(4).toInt(); }
    void setMonth(const QString &month);
    LoadedView *view() const { return m_view; }
    PageAppBar *appBar() const { return m_bar; }
    int version() const { return m_version; }
    // What the body shows now (empty before the first load).
    QList<admin_overruns::Line> lines() const;
    QWidget *body() const;
    MonthStepper *stepper() const;

    QCoro::Task<> print();
    void openBranch(const admin_overruns::Line &line);

private:
    void follow();
    void apply();
    PageAppBar *m_bar;
    LoadedView *m_view;
    QString m_month;
    int m_version = 0;
    std::shared_ptr<int> m_loadYear;
};

} // namespace ui
