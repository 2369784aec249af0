#pragma once

#include "data/records/bills.h"
#include "data/records/models.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace ui {

class PageAppBar;
class RepoBuilder;

// The reader days of one book in three tabs by status.
class AuditDaysPage : public QWidget
{
    Q_OBJECT

public:
    explicit AuditDaysPage(bool overrun, QWidget *parent = nullptr);
    static QString titleFor(bool overrun);
    static QStringList tabLabels();
    // The empty text of tab `i`.
    static QString emptyText(int tab);
    // The statuses a tab lists.
    static QList<models::DayStatus> statusesOf(int tab);
    QTabBar *tabs() const { return m_tabs; }
    RepoBuilder *builder() const { return m_builder; }
    PageAppBar *appBar() const { return m_bar; }
    bool overrun() const { return m_overrun; }

private:
    bool m_overrun;
    PageAppBar *m_bar;
    QTabBar *m_tabs;
    QPointer<QStackedWidget> m_stack;
    RepoBuilder *m_builder;
};

} // namespace ui
