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
