#pragma once

#include "printing/reports/period.h"

#include <QCoro/QCoroTask>
#include <QScrollArea>

class QPushButton;
class QVBoxLayout;

namespace ui {

class RepoBuilder;

// What every tab but the first shares: a scrolling column of its choices
// over a builder of its data, whose load follows the choices.
class StatementTab : public QScrollArea
{
    Q_OBJECT

public:
    RepoBuilder *builder() const { return m_builder; }
    QPushButton *printButton() const { return m_print; }
    // Builds the report of what is on screen and opens its preview; a
    // failure comes back as a red snack.
    QCoro::Task<bool> print();

protected:
    explicit StatementTab(QWidget *parent);
    // Hands the builder its data part; `load` is set again by reload().
    void setBuilder(RepoBuilder *builder);
    virtual void setLoad() = 0;
    virtual ::reports::Report report() const = 0;
    // A choice changed: the load follows it and runs now.
    void reload();
    QVBoxLayout *column() const { return m_column; }
    void showEvent(QShowEvent *event) override;

    QPushButton *m_print = nullptr;

private:
    void fitBarRoom();
    QVBoxLayout *m_column;
    bool m_followsShell = false;
    RepoBuilder *m_builder = nullptr;
};

} // namespace ui
