#pragma once

#include "data/records/account_check.h"
#include "data/records/server_records.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace reports {
struct Report;
}

namespace ui {

class LoadedView;
class PageAppBar;

// "تقارير الحجز": the accounts reserved on a day or in a month across
// branches, a governorate or one branch, and their report 01.
class SysReservationsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SysReservationsPage(QWidget *parent = nullptr);

    // What decides the list.
    struct Filters
    {
        std::optional<QString> governorate;
        std::optional<models::BranchInfo> branch;
        bool overruns = false;
        bool monthly = false;
        QString day;   // day key
        QString month; // month key
    };
    struct Loaded
    {
        QList<models::BranchInfo> branches;
        QList<models::ReservedAccount> reservations;
    };

    // Reads the branches and the reservations the filters ask for; a
    // governorate without branches asks the backend nothing.
    static QCoro::Task<Loaded> load(Filters filters);
    static std::pair<QString, QString> range(const Filters &filters);
    static QString period(const Filters &filters);
    // The six filter values joined by "/".
    static QString key(const Filters &filters);

    const Filters &filters() const { return *m_filters; }
    std::pair<QString, QString> range() const { return range(*m_filters); }
    QString period() const { return period(*m_filters); }
    void stepMonth(int step);
    void setGovernorate(std::optional<QString> governorate);
    void setBranch(std::optional<models::BranchInfo> branch);
    void setOverruns(bool overruns);
    void setMonthly(bool monthly);
    void setDay(const QString &day);
    void setMonth(const QString &month);
    // Report 01 of what is listed; none before the first list came.
    std::optional<reports::Report> report() const;
    // That report, previewed.
    QCoro::Task<> print();

    LoadedView *view() const { return m_view; }
    PageAppBar *appBar() const { return m_bar; }

private:
    QWidget *build(QWidget *parent, const Loaded &data);
    // A later answer for the filters the content was built for, taken in
    // place: the count and the list's rows (kept by what they show, their
    // numbers moved); false to build anew.
    bool update(QWidget *content, const Loaded &data);
    QWidget *entry(const models::ReservedAccount &r, int index, const QMap<QString, QString> &names,
                   QWidget *parent) const;
    void reload();

    std::shared_ptr<Filters> m_filters;
    // The branches the content's filter fields were built over.
    QList<models::BranchInfo> m_builtBranches;
    // The reservations the list shows (its builders hold them too).
    QList<models::ReservedAccount> m_shownRows;
    PageAppBar *m_bar;
    LoadedView *m_view;
};

} // namespace ui
