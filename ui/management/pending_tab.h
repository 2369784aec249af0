#pragma once

#include "data/records/server_records.h"
#include "printing/reports/oversight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <utility>

class QPushButton;

namespace ui {

class LoadedView;
class ShowMore;

// The branch's money received and not transferred yet: the totals, print,
// a notice to the branch and the alert days, and one card per day.
class PendingTab : public QWidget
{
    Q_OBJECT

public:
    struct Data
    {
        QList<models::PendingDay> days; // the branch's, oldest first
        models::AdminLimits limits;
    };
    explicit PendingTab(models::BranchInfo branch, QWidget *parent = nullptr);

    int version() const { return m_version; }
    LoadedView *view() const { return m_view; }
    const models::BranchInfo &branch() const { return m_branch; }
    // Loads again (the refresh action, a saved alert limit).
    void bump();

    // The chip under a day's amount.
    static QString ageText(qint64 age);
    // What the composer opens with: a warning listing the late days when the
    // branch holds any day, else a general notice with the composer's text.
    static std::pair<models::NoticeKind, std::optional<QString>> composition(const Data &data);
    // The pending report of the days shown.
    static reports::Report reportOf(const models::BranchInfo &branch, const QList<models::PendingDay> &days);

    // The shown content's pieces (null before the first load).
    QPushButton *printButton() const;
    QPushButton *composeButton() const;
    QPushButton *limitsButton() const;
    ShowMore *list() const;
    QList<QWidget *> dayCards() const;

    QCoro::Task<> print();
    QCoro::Task<> compose();
    QCoro::Task<> editLimits();

private:
    const Data *shown() const;
    models::BranchInfo m_branch;
    int m_version = 0;
    LoadedView *m_view;
};

} // namespace ui
