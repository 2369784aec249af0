/*
 * Keeps the choices behind a statement tab (overruns or not, monthly or daily, the day and the
 * month) together with the accounts last loaded. The base class reaches the tab through two
 * overrides, one for loading and one for the report, while the getters hand out the choices and
 * the pickers.
 */
#pragma once

#include "data/records/models.h"
#include "printing/reports/period.h"
#include "ui/home/statement_tab.h"

#include <QList>
#include <QString>

namespace ui {

class DateField;
class MonthBar;
class Segments;

// The accounts the branch reserved through its costs (report 01).
class Reservations : public StatementTab
{
    Q_OBJECT

public:
    explicit Reservations(QWidget *parent = nullptr);
    bool overruns() const { return m_overruns; }
    bool monthly() const { return m_monthly; }
    QString day() const { return m_day; }
    QString month() const { return m_month; }
    void setOverruns(bool on);
    void setMonthly(bool on);
    void setDay(const QString &day);
    void setMonth(const QString &month);
    QString period() const;
    Segments *bookPicker() const { return m_book; }
    Segments *spanPicker() const { return m_span; }
    MonthBar *monthBar() const { return m_bar; }
    DateField *dayField() const { return m_dayField; }

protected:
    void setLoad() override;
    ::reports::Report report() const override;

private:
    QWidget *build(QWidget *parent, const QList<models::ReservedAccount> &accounts);
    // Has no default here, unlike m_monthly, so the constructor must set it before anything reads
    // overruns().
    bool m_overruns;
    bool m_monthly = false;
    QString m_day;
    QString m_month;
    QList<models::ReservedAccount> m_accounts; // the last load's, printed as shown
    // The four picker pointers have no initial value either, and their getters return them
    // unchecked.
    Segments *m_book;
    Segments *m_span;
    MonthBar *m_bar;
    DateField *m_dayField;
};

} // namespace ui
