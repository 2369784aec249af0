/*
 * Sets up a signed-in reader on top of FrameTest and drives the entry of bills, either straight
 * into the store with addBill or through the confirmation sheet with fillAndSave. A flow given to
 * start runs on the event loop while the test acts on the window; the shared flag m_done links it
 * to finished and waitDone. A window must exist before refusalShown or closeRefusal is called,
 * while sheet copes without one by waiting out its time and returning null.
 */
#include "reader_fixture.h"
#include "wait_for.h"
#include "screen_support.h"

#include "data/store/repo.h"
#include "ui/frame/amount_field.h"
#include "ui/readers/confirm_sheet.h"
#include "ui/roles/reader_shell.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace testing_support;

void ReaderTest::SetUp()
{
    FrameTest::SetUp();
    reduceMotion(true);
    at(10);
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("reader")},
                                   {QStringLiteral("reader_id"), QStringLiteral("r1")},
                                   {QStringLiteral("reader_name"), QStringLiteral("سعد كريم")},
                                   {QStringLiteral("reader_seal"), QStringLiteral("417")},
                                   {QStringLiteral("account_username"), QStringLiteral("RD1001")},
                                   {QStringLiteral("branch_name"), QStringLiteral("فرع الكرخ")}});
}

void ReaderTest::at(int hour, int minute, int day)
{
    // Sets the clock outright, so a later call may also go back in time.
    clock->set(localMicros(2026, 3, day, hour, minute));
}

models::Bill ReaderTest::addBill(const QString &account, qint64 amount, models::PayKind pay, bool partial,
                                 std::optional<qint64> printedTotal, bool overrun, models::AccountType type)
{
    Repo::NewBill b;
    b.accountNo = account;
    b.amount = amount;
    b.pay = pay;
    b.partial = partial;
    b.printedTotal = printedTotal;
    b.overrun = overrun;
    b.accountType = type;
    return testing_support::waitFor(Repo::instance().addBill(std::move(b)));
}

ui::ReaderPage *ReaderTest::shell(int width, int height)
{
    QWidget *w = window(width, height);
    auto *page = new ui::ReaderPage(w);
    page->resize(width, height);
    page->show();
    QCoreApplication::processEvents();
    return page;
}

void ReaderTest::start(QCoro::Task<> task)
{
    // A start gets a flag of its own, so a flow left over from an earlier start cannot mark the
    // new one as done.
    m_done = std::make_shared<bool>(false);
    // The task and the flag are parameters, not captures: a coroutine keeps its parameters in its
    // frame, while captures would die with this temporary lambda at the first suspension.
    [](QCoro::Task<> t, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await t;
        *done = true;
    }(std::move(task), m_done);
}

bool ReaderTest::waitDone(int ms)
{
    return waitUntil([this] { return *m_done; }, ms);
}

ui::ConfirmSheet *ReaderTest::sheet()
{
    ui::ConfirmSheet *found = nullptr;
    // The sheet may open later than this call, so the search is repeated. After 3 seconds the last
    // finding is returned: null, or a sheet that is not visible yet.
    waitUntil([&] {
        found = m_window ? ui::bill_scanner::openSheet(m_window.get()) : nullptr;
        return found && found->isVisible();
    }, 3000);
    return found;
}

void ReaderTest::fillAndSave(const QString &account, const QString &amount)
{
    ui::ConfirmSheet *s = sheet();
    // A failed assertion leaves this function but not the test that called it.
    ASSERT_NE(s, nullptr);
    s->accountField()->setText(account);
    s->amountField()->setText(amount);
    s->saveButton()->click();
}

QString ReaderTest::snackText() const { return testing_support::lastSnackText(m_window.get()); }

std::pair<QString, QString> ReaderTest::refusalShown() const
{
    for (QWidget *d : m_window->findChildren<QWidget *>(QStringLiteral("RefusalDialog")))
        if (d->isVisible())
            return {d->findChild<QLabel *>(QStringLiteral("RefusalTitle"))->text(),
                    d->findChild<QLabel *>(QStringLiteral("RefusalContent"))->text()};
    return {};
}

void ReaderTest::closeRefusal()
{
    for (QWidget *d : m_window->findChildren<QWidget *>(QStringLiteral("RefusalDialog")))
        if (d->isVisible())
            d->findChild<QPushButton *>(QStringLiteral("RefusalOk"))->click();
    QCoreApplication::processEvents();
}
