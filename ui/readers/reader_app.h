#pragma once

#include "data/records/bills.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The meter reader's flows over the store: his book, the entry and the
// correction of a bill, the refusal dialog and the previews of his days.
namespace ui::reader_app {

// True while the reader works in the violations book.
bool readerOverrun();
// Saves the book; every reader screen reloads in it.
void setReaderOverrun(bool on);

// Pushes `page` as a full page on the current tab; completes when it is closed.
QCoro::Task<> open(QWidget *context, QWidget *page);

// Records one collected bill: the confirmation sheet, then the store. With
// `scan` the bill scanner reads the bill first. Both entry buttons of the
// program pass no scan.
QCoro::Task<> addReaderBill(QWidget *context, bool scan, std::optional<models::PayKind> pay = std::nullopt);
// The reader's correction of an unsent bill.
QCoro::Task<> editReaderBill(QWidget *context, models::Bill bill);
// The dialog of a store's refusal: the message's first line as its title,
// the rest below; completes when closed.
QCoro::Task<> refusal(QWidget *context, QString message);
// Whether an entry runs now (a second one is not started meanwhile).
bool entryRunning();

// The read-only statement of a day; printable from audited on, else with a
// note. Completes when the preview is closed.
QCoro::Task<> previewReaderDay(QWidget *context, models::ReaderDay day, QString name, QString seal);
// previewReaderDay with the signed-in reader's name and seal.
QCoro::Task<> previewMine(QWidget *context, models::ReaderDay day);
bool printable(models::DayStatus status);
QString previewNote();
// The reader's name, or the account's user name when he has none.
QString myName();
// Starts a synchronisation without waiting for it (after a send).
void startSync();

} // namespace ui::reader_app
