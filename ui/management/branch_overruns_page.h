#pragma once

#include "ui/management/overruns.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

namespace ui {

class PageAppBar;

// One branch's violations year: the days received and not transferred, the
// months transferred, the printed report.
class BranchOverrunsPage : public QWidget
{
    Q_OBJECT

public:
    BranchOverrunsPage(models::BranchInfo branch, int year, QList<models::OverrunMonth> months,
                       QList<models::PendingDay> pending, models::AdminLimits limits, QWidget *parent = nullptr);
    const QList<admin_overruns::MonthRow> &rows() const { return m_rows; }
    const models::BranchInfo &branch() const { return m_branch; }
    int year() const { return m_year; }
    PageAppBar *appBar() const { return m_bar; }
    // Pushes the month's violations page; without a month it opens on the current one.
    void monthly(std::optional<QString> month = std::nullopt);
    QCoro::Task<> print();

private:
    models::BranchInfo m_branch;
    int m_year;
    QList<models::OverrunMonth> m_months;
    QList<models::PendingDay> m_pending;
    models::AdminLimits m_limits;
    QList<admin_overruns::MonthRow> m_rows;
    PageAppBar *m_bar;
};

} // namespace ui
