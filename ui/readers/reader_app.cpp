/*
 * Runs the meter reader's flows as coroutines: entering and correcting a bill, showing a refusal,
 * and previewing a day's statement. Entry and correction share g_entry, so only one of them runs
 * at a time, and both go from the confirmation sheet to the store and then to a message. Widgets
 * can disappear at each suspension, so the flows hold their context in a QPointer and test it
 * after waiting. A RepoError is shown as a dialog to be acknowledged, other failures as a passing
 * notice.
 */
#include "ui/readers/reader_app.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "printing/reports/reader_day.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/shell.h"
#include "ui/readers/bill_scanner.h"
#include "ui/readers/confirm_sheet.h"
#include "ui/reports/report_preview.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ui::reader_app {

using models::Bill;
using models::PayKind;

namespace {

bool g_entry = false;

// Marks an entry as running for as long as it lives.
struct EntryGuard
{
    // The flag is a plain bool, not a counter: a second guard would clear it while the first is
    // still alive. That is why both flows test g_entry before they create one.
    EntryGuard() { g_entry = true; }
    ~EntryGuard() { g_entry = false; }
};

void storePin(std::optional<PayKind> kind)
{
    // The sheet does not wait for the pin; a failure to store it is said
    // on stderr and the pin simply does not hold.
    try {
        Repo::instance().pinPay(kind);
    } catch (...) {
        (void)failureText(std::current_exception());
    }
}

// Given to the store as NewBill::serverCheck, so that addBill() can ask whether the account's bill
// was already taken.
QCoro::Task<bool> billTaken(const QString &account)
{
    QCoro::Task<bool> asked = Cloud::instance().billTaken(account);
    co_return co_await asked;
}

// Starts a synchronisation without waiting for it; its failure is logged.
QCoro::Task<> syncInBackground()
{
    // Caught inside the coroutine because startSync() drops the task, and an exception left in it
    // would reach nobody.
    try {
        QCoro::Task<> run = Cloud::instance().sync();
        co_await run;
    } catch (...) {
        (void)failureText(std::current_exception());
    }
}

class BlockIcon : public QWidget
{
public:
    explicit BlockIcon(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        icons::draw(p, QRectF(rect()), QStringLiteral("block"), PaletteOf::pal().danger, 40);
    }
};

} // namespace

bool readerOverrun()
{
    // Only the exact word selects the violations book; an unset or different value means the
    // ordinary one. setReaderOverrun(false) accordingly stores an empty string.
    return Repo::instance().setting(QStringLiteral("reader_mode")) == QLatin1String("overruns");
}

void setReaderOverrun(bool on)
{
    Repo::instance().saveSettings({{QStringLiteral("reader_mode"), on ? QStringLiteral("overruns") : QString()}});
}

QCoro::Task<> open(QWidget *context, QWidget *page)
{
    co_await ShellScope::push(context, page);
}

bool entryRunning() { return g_entry; }

// The message is taken by value, because the coroutine outlives the call and a reference could
// dangle. Without a window to cover, it completes at once and shows nothing.
QCoro::Task<> refusal(QWidget *context, QString message)
{
    QWidget *window = overlayWindow(context);
    if (!window)
        co_return;
    // Only the first line break splits: "A\nB\nC" gives the title "A" and the text "B\nC". A
    // message without one becomes the title alone, and the text label is hidden.
    const qsizetype nl = message.indexOf(QLatin1Char('\n'));
    const QString title = nl < 0 ? message : message.left(nl);
    const QString rest = nl < 0 ? QString() : message.mid(nl + 1);
    auto *dlg = new OverlayDialog(window, OverlayDialog::Kind::Dialog, QString());
    dlg->setObjectName(QStringLiteral("RefusalDialog"));
    // The overlay's own title was left empty; the wrapped, centred label below takes its place.
    if (auto *t = dlg->panel()->findChild<QLabel *>(QStringLiteral("OverlayTitle")))
        t->hide();
    auto *icon = new BlockIcon(dlg->panel());
    dlg->body()->addWidget(icon, 0, Qt::AlignHCenter);
    dlg->body()->addSpacing(10);
    auto *head = new QLabel(title, dlg->panel());
    head->setObjectName(QStringLiteral("RefusalTitle"));
    // Plain text, so that characters of the message that look like markup are shown as they are.
    head->setTextFormat(Qt::PlainText);
    head->setAlignment(Qt::AlignCenter);
    head->setWordWrap(true);
    head->setFont(theme::current().font(19, QFont::Bold));
    head->setMinimumWidth(280);
    head->setMaximumWidth(440);
    dlg->body()->addWidget(head);
    auto *content = new QLabel(rest, dlg->panel());
    content->setObjectName(QStringLiteral("RefusalContent"));
    content->setTextFormat(Qt::PlainText);
    content->setAlignment(Qt::AlignCenter);
    content->setWordWrap(true);
    content->setFont(theme::current().font(15));
    content->setMaximumWidth(440);
    content->setVisible(!rest.isEmpty());
    dlg->body()->addSpacing(8);
    dlg->body()->addWidget(content);
    dlg->body()->addSpacing(20);
    auto *ok = new QPushButton(QStringLiteral("حسناً"), dlg->panel());
    ok->setObjectName(QStringLiteral("RefusalOk"));
    ok->setDefault(true);
    ok->setMinimumHeight(44);
    dlg->body()->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, dlg, [dlg] { dlg->finish(true); });
    dlg->present();
    // Focus is set once the dialog is on screen, so that the keyboard can confirm it straight
    // away.
    ok->setFocus(Qt::OtherFocusReason);
    co_await async::awaitSignal(dlg, &OverlayDialog::finished);
}

QCoro::Task<> addReaderBill(QWidget *context, bool scan, std::optional<PayKind> pay)
{
    // One entry at a time: a second press while the first one waits for the
    // server would take the same account twice.
    if (g_entry)
        co_return;
    // Lives in the coroutine's frame, so the flag falls on every way out, exceptions included. It
    // also stays up while a refusal dialog is open, since the flow has not ended by then.
    EntryGuard running;
    QPointer<QWidget> ctx(context);
    // Read once, so that the scan prefix, the sheet and the stored bill belong to the same book
    // even if the setting changes meanwhile.
    const bool overrun = readerOverrun();
    std::optional<models::BillRead> reading;
    if (scan) {
        const QStringList prefixes{QString::fromLatin1(overrun ? "959" : "59")};
        auto scanning = bill_scanner::scanBill(context, prefixes);
        reading = co_await scanning;
        // A scan without a result ends the flow; it does not fall back to typing the bill in.
        if (!reading)
            co_return;
    }
    if (!ctx)
        co_return;
    Repo &repo = Repo::instance();
    // Failures are only noted in the handlers and shown after them, because C++ does not allow
    // co_await inside a catch block and the refusal dialog has to be awaited.
    std::optional<QString> failure;
    bool refused = false;
    try {
        bill_scanner::ConfirmOptions o;
        if (reading)
            o.rememberedType = repo.rememberedType(reading->account);
        // A kind given by the caller, such as the collection page's own, wins over the pinned one.
        o.pay = pay ? *pay : repo.pinnedPay();
        o.payPinned = repo.payPinned();
        o.onPin = storePin;
        o.overrun = overrun;
        auto asked = bill_scanner::confirmBill(ctx, reading, o);
        const std::optional<models::BillEntry> entry = co_await asked;
        // No entry means the sheet ended without a confirmed bill, and nothing is stored.
        if (!entry || !ctx)
            co_return;
        Repo::NewBill bill;
        bill.accountNo = entry->accountNo;
        bill.amount = entry->amount;
        bill.overrun = overrun;
        bill.partial = entry->partial;
        bill.pay = entry->pay;
        bill.printedTotal = entry->printedTotal;
        // True only when a scan supplied the reading; a bill typed into the sheet has none.
        bill.scanned = reading.has_value();
        bill.serverCheck = billTaken;
        bill.accountType = entry->accountType;
        const models::BillEntry kept = *entry;
        QCoro::Task<Bill> adding = repo.addBill(std::move(bill));
        (void)co_await adding;
        // The bill is stored by now whether or not the page still exists; only the notice depends
        // on it.
        if (ctx)
            showSnack(ctx, u"حُفظت القائمة "_s + format::isolate(kept.accountNo) + u" — "_s + format::moneyIqd(kept.amount) + u" ("_s +
                               models::label(kept.pay) + u")"_s);
    } catch (const RepoError &e) {
        failure = e.message();
        refused = true;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (failure && ctx) {
        if (refused) {
            QCoro::Task<> shown = refusal(ctx, *failure);
            co_await shown;
        }
        else
            showSnack(ctx, *failure, true);
    }
}

// The bill is passed by value, so the caller's list may reload while the sheet is open.
QCoro::Task<> editReaderBill(QWidget *context, Bill bill)
{
    if (g_entry)
        co_return;
    EntryGuard running;
    QPointer<QWidget> ctx(context);
    std::optional<QString> failure;
    bool refused = false;
    try {
        models::BillRead reading;
        reading.account = bill.accountNo;
        // The sheet needs the full total. For a part payment of 30,000 on a printed 50,000 it
        // opens with total 50,000 and paid 30,000; without a printed total the collected amount
        // stands in for it.
        reading.total = bill.printedTotal ? *bill.printedTotal : bill.amount;
        bill_scanner::ConfirmOptions o;
        o.title = u"تصحيح القائمة"_s;
        o.rememberedType = bill.accountType;
        o.pay = bill.pay;
        o.overrun = bill.overrun;
        if (bill.partial)
            o.paid = bill.amount;
        // Opened on what is stored: an untouched save changes nothing.
        o.stored = bill_scanner::ConfirmOptions::Stored{bill.amount, bill.partial};
        auto asked = bill_scanner::confirmBill(ctx, reading, o);
        const std::optional<models::BillEntry> entry = co_await asked;
        if (!entry || !ctx)
            co_return;
        Repo::BillChange change;
        change.accountNo = entry->accountNo;
        change.amount = entry->amount;
        change.partial = entry->partial;
        change.pay = entry->pay;
        change.accountType = entry->accountType;
        // The bill as it was when the sheet opened goes along with the change. A refusal is thrown
        // as a RepoError, which skips the success notice.
        Repo::instance().readerEditBill(bill, change);
        showSnack(ctx, u"صُحّحت القائمة — التصحيح مسجّل في «تعديلاتك»"_s);
    } catch (const RepoError &e) {
        failure = e.message();
        refused = true;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (failure && ctx) {
        if (refused) {
            QCoro::Task<> shown = refusal(ctx, *failure);
            co_await shown;
        }
        else
            showSnack(ctx, *failure, true);
    }
}

// Decided by exclusion: any status other than sent allows printing, including one added to the
// enum later.
bool printable(models::DayStatus status) { return status != models::DayStatus::sent; }

QString previewNote() { return u"معاينة فقط — تُتاح الطباعة بعد تدقيق الكشف"_s; }

QString myName()
{
    const Repo &repo = Repo::instance();
    const QString name = repo.setting(QStringLiteral("reader_name"));
    return name.isEmpty() ? repo.setting(QStringLiteral("account_username")) : name;
}

QCoro::Task<> previewReaderDay(QWidget *context, models::ReaderDay day, QString name, QString seal)
{
    QPointer<QWidget> ctx(context);
    // Optional because the report is built inside the try block but used after it; past that block
    // it always holds a value.
    std::optional<reports::Report> report;
    try {
        Repo::BillFilter f;
        f.dayId = day.id;
        report = reports::readerDayReport(Repo::instance().bills(f), day, name, seal);
    } catch (...) {
        // A notice needs no waiting, so unlike the refusal dialog it can be shown from within the
        // handler.
        if (ctx)
            showSnack(ctx, failureText(std::current_exception()), true);
        co_return;
    }
    if (!ctx)
        co_return;
    const bool canPrint = printable(day.status);
    // Named, not a temporary of the await's own expression: GCC 12 destroys
    // such temporaries twice.
    std::optional<QString> note;
    if (!canPrint)
        note = previewNote();
    QList<reports::PreviewAction> actions;
    // The report is moved out and must not be read after this call.
    QCoro::Task<> shown = reports::openPreview(ctx, std::move(*report), std::move(actions), canPrint, std::move(note));
    co_await shown;
}

QCoro::Task<> previewMine(QWidget *context, models::ReaderDay day)
{
    QCoro::Task<> shown =
        previewReaderDay(context, std::move(day), myName(), Repo::instance().setting(QStringLiteral("reader_seal")));
    co_await shown;
}

// Starts the send's synchronisation; used by the collection page.
void startSync() { (void)syncInBackground(); }

} // namespace ui::reader_app
