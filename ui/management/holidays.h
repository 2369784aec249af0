#pragma once

#include "data/records/server_records.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

namespace ui {

class LoadedView;
class PageAppBar;

// The holiday-mode page "وضع العطلة": the department's holidays, adding and
// deleting them. Its list fails openly when the backend cannot be read.
class HolidaysPage : public QWidget
{
    Q_OBJECT

public:
    explicit HolidaysPage(QWidget *parent = nullptr);
    int version() const { return m_version; }
    LoadedView *view() const { return m_view; }
    PageAppBar *appBar() const { return m_bar; }

    // A holiday against `today`: in force, over or still to come.
    enum class State { current, past, upcoming };
    static State stateOf(const models::Holiday &holiday, const QDate &today);
    static QString titleOf(const models::Holiday &holiday);
    static QString subtitleOf(const models::Holiday &holiday, const QDate &today);

    // The add dialog; reloads after a save while the page is shown.
    QCoro::Task<> add();
    // Asks, deletes and reloads whatever the outcome (nothing when cancelled).
    QCoro::Task<> remove(models::Holiday holiday);

private:
    void bump();
    QWidget *build(QWidget *parent, const QList<models::Holiday> &list);
    int m_version = 0;
    PageAppBar *m_bar;
    LoadedView *m_view;
};

namespace holidays {
// The add form on its own (the dashboard's toggle has a shorter one): what
// the summary line reads for the typed days.
QString summaryFor(const QDate &first, const QString &daysText);
// The first-day picker's range: 1 January of last year to 31 December of next.
std::pair<QDate, QDate> pickRange(const QDate &today);
} // namespace holidays

} // namespace ui
