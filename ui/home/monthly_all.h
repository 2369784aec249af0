/*
 * Declares the tab with all readers' sums for one month and one payment side; both setters store
 * the choice and start a reload.
 */
#pragma once

#include "data/records/models.h"
#include "printing/reports/period.h"
#include "ui/home/statement_tab.h"

#include <QList>
#include <QString>

namespace ui {

class MonthBar;
class SidePicker;

// Every meter reader's month.
class MonthlyAll : public StatementTab
{
    Q_OBJECT

public:
    explicit MonthlyAll(QWidget *parent = nullptr);
    QString month() const { return m_month; }
    ::reports::PaySide side() const { return m_side; }
    void setMonth(const QString &month);
    void setSide(::reports::PaySide side);
    MonthBar *monthBar() const { return m_bar; }
    SidePicker *sidePicker() const { return m_picker; }

protected:
    // Reads m_month and m_side, so both must be up to date before it runs.
    void setLoad() override;
    ::reports::Report report() const override;

private:
    QWidget *build(QWidget *parent, const QList<models::ReaderTotal> &totals);
    QString m_month;
    ::reports::PaySide m_side = ::reports::PaySide::all;
    // Kept so that the setters can bring the controls in line with the stored choice.
    MonthBar *m_bar;
    SidePicker *m_picker;
};

} // namespace ui
