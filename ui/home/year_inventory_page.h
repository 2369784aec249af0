#pragma once

#include "printing/report.h"
#include "ui/home/inventory_page.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

namespace ui {

class RepoBuilder;

// One year: its totals, its print button and the twelve months.
class YearInventoryPage : public QWidget
{
    Q_OBJECT

public:
    YearInventoryPage(InventorySource source, int year, QWidget *parent = nullptr);

    static constexpr int tableFrom = 700; // window width of the month table

    QString title() const;
    int year() const { return m_year; }
    const InventorySource &source() const { return m_source; }
    RepoBuilder *builder() const { return m_builder; }

    // Builds the year's report from the loads shown and opens its preview.
    void print();
    // Opens the month's report (only with a source that gives one).
    void openMonth(const QString &month);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *build(QWidget *parent, const MonthLoads &loads);
    bool wideWindow() const;
    // Builds a report (it may fail or wait) and previews it; one at a time.
    void present(std::function<QCoro::Task<reports::Report>()> make);

    InventorySource m_source;
    int m_year;
    RepoBuilder *m_builder;
    MonthLoads m_shown; // the loads on screen, what print reports
    bool m_wide = true;
    bool m_watching = false;
    bool m_presenting = false;
    QString m_refocus; // the month (or "print") to give the focus back to after a rebuild
};

} // namespace ui
