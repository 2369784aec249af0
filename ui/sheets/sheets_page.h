#pragma once

#include "data/store/sheet_writes.h"

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;
class QTabBar;

namespace ui {

class RepoBuilder;
class SheetList;
class SheetsSummary;
using ItemBuilder = std::function<QWidget *(QWidget *parent, int index)>; // as in ui/frame/components.h

namespace sheets_page {

bool readerChannel(models::Channel c);
// Pushes the sheet's screen, waits for it to be closed, then drops the
// sheet again if it was left empty.
QCoro::Task<> openSheet(QWidget *context, const models::Sheet &sheetRef);
// The sheets a list shows: by the transferred flag, without open empty ones.
QList<models::Sheet> listed(const QList<models::Sheet> &sheets, std::optional<bool> transferred);
// The sheets the transferred tab's summary covers: transferred this month.
QList<models::Sheet> ofMonth(const QList<models::Sheet> &sheets, const QString &monthKey);

} // namespace sheets_page

// The daily sheets of a channel in two tabs.
class SheetsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SheetsPage(models::Channel channel, QWidget *parent = nullptr);
    models::Channel channel() const { return m_channel; }
    QTabBar *tabs() const { return m_tabs; }
    SheetList *list(int tab) const;
    // "كشف يوم": pick a day, open (or create) its sheet, show it.
    QCoro::Task<> newDay();

private:
    models::Channel m_channel;
    QTabBar *m_tabs;
    QStackedWidget *m_stack;
};

} // namespace ui
