#pragma once

#include "data/records/models.h"
#include "printing/report_tables.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace ui {

class Completed;
class Closures;
class DateField;
class NewTransfer;
class PageAppBar;
class RepoBuilder;

// The transfer screen of one book with its three tabs.
class TransferPage : public QWidget
{
    Q_OBJECT

public:
    explicit TransferPage(models::TransferScope scope, QWidget *parent = nullptr);

    static QString titleFor(models::TransferScope scope);
    static QStringList tabLabels(models::TransferScope scope);

    PageAppBar *appBar() const { return m_bar; }
    QTabBar *tabBar() const;
    int currentTab() const;
    void showTab(int index);
    NewTransfer *newTransfer() const { return m_new; }
    Completed *completed() const { return m_completed; }
    Closures *closures() const { return m_closures; }

private:
    models::TransferScope m_scope;
    PageAppBar *m_bar;
    QStackedWidget *m_stack;
    NewTransfer *m_new;
    Completed *m_completed;
    Closures *m_closures;
};

namespace transfer_page {

// Whether the book is one of the violations books.
bool violations(models::TransferScope scope);
// Whether a sheet of the book's readers channel is ready.
bool readerSheetReady(models::TransferScope scope, const reports::TransferContent &content);
bool nothingReady(const reports::TransferContent &content);
// The distinct days of the ready sheets, ascending.
QStringList readyDays(const reports::TransferContent &content);
// The same content in every detail (sheets, reader totals, lists, costs):
// what the clerk confirmed is what moves.
bool sameContent(const reports::TransferContent &a, const reports::TransferContent &b);

// The kinds of closure a book keeps: only monthly ones for the violations books.
QList<models::ClosureKind> closureKinds(models::TransferScope scope);

struct Range
{
    QString from, to;
    bool operator==(const Range &) const = default;
};
// The range a new closure of `kind` starts with on `today`.
Range defaultRange(models::ClosureKind kind, const QDate &today);

// Saves a new closure (no `closure`) or the edited one, and for the cash book
// its electronic twin, found by the range being replaced, in one write.
void saveRange(models::TransferScope scope, models::ClosureKind kind, const std::optional<models::Closure> &closure,
               const Range &range);

// "حُفظ في حافظة " and the month of the range's end.
QString savedText(const Range &range);

// Asks for a range, previews its statement and saves it from the preview.
QCoro::Task<> closeRange(QWidget *context, models::TransferScope scope, models::ClosureKind kind,
                         std::optional<models::Closure> closure = std::nullopt);

} // namespace transfer_page

} // namespace ui
