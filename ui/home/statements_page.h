#pragma once

#include "data/records/models.h"

#include <QStringList>
#include <QWidget>

class QPushButton;
class QStackedWidget;

namespace ui {

class MonthlyAll;
class MonthlyReader;
class Reservations;
class SheetList;
class StatementsBar;

namespace statements_page {
// "" for 0, else the grouped amount without currency.
QString cell(qint64 amount);
// Home, commercial, agricultural, government and their sum; the two
// high-load classes stand in a table of their own.
QStringList ordinaryCells(const models::LoadSums &sums);
// The print button's text and icon, shared by the three tabs that print.
QPushButton *printButton(QWidget *parent);
} // namespace statements_page

// The branch's statements: daily cash sheets, the month of every reader, one
// reader's month and the reserved accounts. It only reads.
class StatementsPage : public QWidget
{
    Q_OBJECT

public:
    explicit StatementsPage(QWidget *parent = nullptr);
    StatementsBar *bar() const { return m_bar; }
    void showTab(int index);
    int currentTab() const;
    SheetList *daily() const { return m_daily; }
    MonthlyAll *monthlyAll() const { return m_all; }
    MonthlyReader *monthlyReader() const { return m_reader; }
    Reservations *reservations() const { return m_reservations; }

private:
    StatementsBar *m_bar;
    QStackedWidget *m_stack;
    SheetList *m_daily;
    MonthlyAll *m_all;
    MonthlyReader *m_reader;
    Reservations *m_reservations;
};

} // namespace ui
