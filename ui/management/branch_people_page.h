#pragma once

#include "ui/management/people.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace ui {

class LoadedView;
class PageAppBar;

// One branch's meter readers and cashiers for a month: the totals, then a
// table (wide) or cards (narrow) per group, and the printed report.
class BranchPeoplePage : public QWidget
{
    Q_OBJECT

public:
    explicit BranchPeoplePage(models::BranchInfo branch, QWidget *parent = nullptr);
    BranchPeoplePage(models::BranchInfo branch, PeoplePage::PeopleLoad people, PeoplePage::SumsLoad sums,
                     QWidget *parent = nullptr);

    models::BranchInfo branch() const { return m_branch; }
    QString month() const { return m_month; }
    void setMonth(const QString &month);
    QList<admin_people::PeopleLine> lines() const;
    reports::Report report() const;
    QCoro::Task<> print();

    LoadedView *view() const { return m_view; }
    PageAppBar *appBar() const { return m_bar; }
    QWidget *body() const;

private:
    class Body;
    Body *bodyWidget() const;
    models::BranchInfo m_branch;
    QString m_month;
    PageAppBar *m_bar;
    LoadedView *m_view;
};

} // namespace ui
