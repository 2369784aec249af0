#pragma once

#include "data/records/models.h"
#include "data/store/repo.h"
#include "printing/reports/period.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/totals_strip.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace ui {

class DateField;
class RepoBuilder;
class Segments;
class SheetList;

namespace statements_page {
// "" for 0, else the grouped amount without currency.
QString cell(qint64 amount);
// Home, commercial, agricultural, government and their sum; the two
// high-load classes stand in a table of their own.
QStringList ordinaryCells(const models::LoadSums &sums);
// The print button's text and icon, shared by the three tabs that print.
QPushButton *printButton(QWidget *parent);
} // namespace statements_page

// The statements page's bar: its title over the four tabs.
class StatementsBar : public PageAppBar
{
    Q_OBJECT

public:
    explicit StatementsBar(QWidget *parent = nullptr);
    static QStringList tabLabels();
};

// The month stepper of the statements: no bound either way, label 17 in 150.
class MonthBar : public MonthStepper
{
    Q_OBJECT

public:
    MonthBar(const QString &month, std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);
};

// One choice of PaySide over the frame's segmented button.
class SidePicker : public QWidget
{
    Q_OBJECT

public:
    SidePicker(::reports::PaySide side, std::function<void(::reports::PaySide)> onChanged, QWidget *parent = nullptr);
    ::reports::PaySide side() const;
    Segments *segments() const { return m_segments; }
    // Chooses as a tap does.
    void choose(::reports::PaySide side);

private:
    Segments *m_segments;
    std::function<void(::reports::PaySide)> m_onChanged;
};

// One line of a statement table: cells by flex 1, 5, then 3 each.
class StatementRow : public QWidget
{
    Q_OBJECT

public:
    StatementRow(const QStringList &cells, bool header, bool dim = false, QWidget *parent = nullptr);
    QStringList cells() const { return m_cells; }
    bool header() const { return m_header; }
    bool dim() const { return m_dim; }
    static int flex(int index) { return index == 0 ? 1 : index == 1 ? 5 : 3; }
    // A cell's room and the text drawn in it, in the row's coordinates.
    QRectF cellBox(int index) const;
    QRectF textRect(int index) const;
    // Whether the cell's text is drawn: a figure only while shown whole.
    bool drawn(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;
    Qt::Alignment alignment(int index) const;
    QStringList m_cells;
    bool m_header;
    bool m_dim;
};

// The totals strip of a month: home, commercial, the other classes when
// not 0, and the whole.
class LoadsStrip : public TotalsStrip
{
    Q_OBJECT

public:
    explicit LoadsStrip(const models::LoadSums &sums, QWidget *parent = nullptr);
    static QList<LabelledAmount> items(const models::LoadSums &sums);
};

// "جدول الأحمال العالية" under its bolt.
class HighTitle : public QWidget
{
    Q_OBJECT

public:
    explicit HighTitle(QWidget *parent = nullptr);
};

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
    void setLoad() override;
    ::reports::Report report() const override;

private:
    QWidget *build(QWidget *parent, const QList<models::ReaderTotal> &totals);
    QString m_month;
    ::reports::PaySide m_side = ::reports::PaySide::all;
    MonthBar *m_bar;
    SidePicker *m_picker;
};

// What the per-reader tab shows: the readers and the chosen one's transfers.
struct ReaderMonth
{
    QList<models::Reader> readers;
    int chosen = -1; // -1: no reader at all
    QList<Repo::ReaderInTransfer> transfers;
};

// One meter reader's month, transfer by transfer.
class MonthlyReader : public StatementTab
{
    Q_OBJECT

public:
    explicit MonthlyReader(QWidget *parent = nullptr);
    QString month() const { return m_month; }
    ::reports::PaySide side() const { return m_side; }
    QString readerId() const { return m_readerId; }
    void setMonth(const QString &month);
    void setSide(::reports::PaySide side);
    void setReaderId(const QString &id);
    QComboBox *readerBox() const { return m_box; }
    MonthBar *monthBar() const { return m_bar; }
    SidePicker *sidePicker() const { return m_picker; }
    QWidget *choices() const { return m_choices; }
    static QString readerItem(const models::Reader &reader);

protected:
    void setLoad() override;
    ::reports::Report report() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *build(QWidget *parent, const ReaderMonth &data);
    QWidget *m_row = nullptr;
    std::function<void()> m_level;
    QString m_month;
    QString m_readerId;
    ::reports::PaySide m_side = ::reports::PaySide::all;
    std::optional<models::Reader> m_shown; // the reader of the last load
    QWidget *m_choices;
    SidePicker *m_picker;
    QComboBox *m_box;
    MonthBar *m_bar;
};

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
    bool m_overruns;
    bool m_monthly = false;
    QString m_day;
    QString m_month;
    QList<models::ReservedAccount> m_accounts; // the last load's, printed as shown
    Segments *m_book;
    Segments *m_span;
    MonthBar *m_bar;
    DateField *m_dayField;
};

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
