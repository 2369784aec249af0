#pragma once

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// One month of both violations books: the lists per tariff class, the costs
// part by part, the whole, and its printed report.
namespace ui {

class CountUp;
class LoadedView;
class MonthStepper;
class PageAppBar;

// A section heading in the violations colour with a rule after it.
class MonthlyHeading : public QWidget
{
    Q_OBJECT

public:
    explicit MonthlyHeading(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// The month's whole on a dark red card, with the four chips that make it up.
class Whole : public QWidget
{
    Q_OBJECT

public:
    Whole(const QString &month, const models::OverrunsMonthSums &sums, QWidget *parent = nullptr);
    // (label, amount) of the four chips, in order.
    static QList<QPair<QString, qint64>> chips(const models::OverrunsMonthSums &sums);
    QString title() const;
    CountUp *amount() const { return m_amount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    CountUp *m_amount;
};

// The costs of the month in five groups, their count and their sums.
class CostsCard : public QWidget
{
    Q_OBJECT

public:
    explicit CostsCard(const models::OverrunsMonthSums &sums, QWidget *parent = nullptr);
    // The texts of every line: header, the five groups, count, foot.
    QList<QStringList> lines() const;
    // The label of cell `cell` of line `line` (for its colour and weight).
    QLabel *cell(int line, int cell) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QList<QLabel *>> m_cells;
};

class OverrunsMonthlyPage : public QWidget
{
    Q_OBJECT

public:
    using Loader = std::function<QCoro::Task<models::OverrunsMonthSums>(QString month)>;
    enum class State { Loading, Data, Failed };

    explicit OverrunsMonthlyPage(Loader loader, std::optional<QString> branch = std::nullopt,
                                 std::optional<QString> governorate = std::nullopt,
                                 std::optional<QString> startMonth = std::nullopt, QWidget *parent = nullptr);

    static QString titleFor(const std::optional<QString> &branch);
    // Shows `month` and loads it; an older load still running no longer counts.
    void go(const QString &month);
    // Builds the report of what is shown and opens its preview.
    void print();

    QString month() const { return m_month; }
    State state() const;
    QString failure() const;
    const std::optional<models::OverrunsMonthSums> &data() const { return m_data; }
    PageAppBar *appBar() const { return m_bar; }
    MonthStepper *stepper() const { return m_stepper; }
    QPushButton *printButton() const { return m_print; }
    // What stands under the stepper: the figures, the progress or the failure's EmptyState.
    QWidget *content() const;
    LoadedView *view() const { return m_view; }

    static constexpr int wideFrom = 600;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    bool wideWindow() const;
    void fitMargins();
    void restyle();
    QWidget *figures(QWidget *parent, const models::OverrunsMonthSums &sums) const;

    Loader m_loader;
    std::optional<QString> m_branch;
    std::optional<QString> m_governorate;
    QString m_month;
    std::optional<models::OverrunsMonthSums> m_data;
    bool m_wide = true;
    bool m_followsShell = false;

    PageAppBar *m_bar;
    MonthStepper *m_stepper;
    QPushButton *m_print;
    QVBoxLayout *m_column;
    LoadedView *m_view;
};

namespace overruns_page {
// The branch's own months, from the local store.
OverrunsMonthlyPage::Loader storeLoader();
} // namespace overruns_page

} // namespace ui
