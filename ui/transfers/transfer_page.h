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
class PageAppBar;
class RepoBuilder;

// The first tab: what is ready, the transfer date, the statement before the
// transfer and the transfer itself.
class NewTransfer : public QWidget
{
    Q_OBJECT

public:
    explicit NewTransfer(models::TransferScope scope, QWidget *parent = nullptr);

    models::TransferScope scope() const { return m_scope; }
    QString date() const { return m_date; }
    // What the date field does when a day is picked.
    void setDate(const QString &dayKey);
    RepoBuilder *builder() const { return m_builder; }

    // "يوم مجهّز: …" and its siblings.
    static QString readyDaysText(const QStringList &days);
    // The confirmation's message for the totals on screen.
    static QString confirmText(models::TransferScope scope, const QString &date, qint64 cashTotal,
                               qint64 costsTotal);
    static QString changedText();

    // Confirms and transfers what `shown` holds; presses while one runs are
    // ignored.
    QCoro::Task<> done(reports::TransferContent shown);
    // Opens the statement before the transfer, dated as chosen.
    QCoro::Task<> preview();
    bool busy() const { return m_busy; }

Q_SIGNALS:
    // A transfer was made (the page shows the completed list).
    void transferred(const QString &transferId);

private:
    QWidget *build(QWidget *parent, const reports::TransferContent &content);
    bool update(QWidget *content, const reports::TransferContent &data);
    void fill(QWidget *column, const reports::TransferContent &content);
    // What the tab shows of the content: a reload that brings the same keeps every widget.
    static QByteArray keyOf(const reports::TransferContent &content);

    models::TransferScope m_scope;
    QString m_date;
    QByteArray m_shownKey;
    RepoBuilder *m_builder;
    bool m_busy = false;
};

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
