// A reader day's whole road on the stand-in, across three devices: the
// reader sends a cash day and a violations day, the auditor brings them in
// with the sync button, ticks and corrects, audits and sends to the cash
// box, the branch receives into today's sheet, and each side reads the
// day's end; once with the auditor's clock three hours ahead.
#include "e2e_fixture.h"
#include "wait_for.h"

#include "core/format.h"
#include "core/theme.h"
#include "app/main.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/repo_builder.h"
#include "ui/readers/audit_bill_row.h"
#include "ui/readers/audit_day_page.h"
#include "ui/readers/audit_days_page.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/readers/sync_now.h"
#include "ui/sheets/calc_transfers_page.h"
#include "ui/sheets/transfer_card.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace models;
using testing_support::waitUntil;

namespace {

// One run of the whole road for each clock difference; the parameter is the number of hours the
// auditor's clock is ahead. One window at a time holds the page of the current stage, and the
// helpers search in that window, so host() has to come before them.
class Road : public e2e::DevicesTest, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        e2e::DevicesTest::SetUp();
        theme::loadFonts();
        platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
        VarnodApp::applyTheme(theme::buildTheme(theme::Brightness::Light, QStringLiteral("Tajawal"), false));
    }
    void TearDown() override
    {
        // The pages go while the devices still exist. Objects handed to deleteLater would
        // otherwise wait for the event loop, so their deletion is forced here, before the base
        // class takes the fixture down.
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        e2e::DevicesTest::TearDown();
    }
    QWidget *host(QWidget *page)
    {
        // The former window goes with the page inside it, so pointers into an earlier page are
        // dead after this call.
        m_window = std::make_unique<QWidget>();
        m_window->setLayoutDirection(Qt::RightToLeft);
        auto *col = new QVBoxLayout(m_window.get());
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(page);
        m_window->resize(1000, 860);
        m_window->show();
        QApplication::processEvents();
        return m_window.get();
    }
    // Gives the last open overlay found, or null when none appears in time.
    ui::OverlayDialog *overlay()
    {
        ui::OverlayDialog *open = nullptr;
        waitUntil([&] {
            for (auto *d : m_window->findChildren<ui::OverlayDialog *>())
                if (!d->isFinished() && d->isVisible())
                    open = d;
            return open != nullptr;
        });
        return open;
    }
    // Answers the open question yes; its message.
    QString yes()
    {
        ui::OverlayDialog *q = overlay();
        if (!q)
            return QStringLiteral("no question");
        // The text is read before the click, because the click ends the question.
        const QString message = q->findChild<QLabel *>(QStringLiteral("ConfirmMessage"))->text();
        q->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
        // Waiting for the end keeps the next overlay() from picking up this same question.
        waitUntil([&] { return q->isFinished(); });
        return message;
    }
    // Changes one bill through its form. No amount and a type of -1 each leave that field as it
    // is, so a call can change exactly one field and produce one edit.
    void correct(ui::AuditDayPage *page, ui::AuditBillRow *row, std::optional<QString> amount, int type)
    {
        row->editButton()->click();
        ui::OverlayDialog *form = overlay();
        ASSERT_TRUE(form);
        if (amount)
            form->findChild<ui::AmountField *>(QStringLiteral("AmountField"))->setText(*amount);
        // The number is a position in the picker, so the picker's order has to match the values of
        // AccountType that callers pass.
        if (type >= 0)
            form->findChild<QComboBox *>(QStringLiteral("TypePicker"))->setCurrentIndex(type);
        form->findChild<QPushButton *>(QStringLiteral("SaveButton"))->click();
        ASSERT_TRUE(waitUntil([&] { return form->isFinished(); }, 10000));
        Q_UNUSED(page);
    }
    std::unique_ptr<QWidget> m_window;
};

// Only the tab on show is searched, so tiles of the other tabs are not counted. The content is a
// stack only once the page has been built; until then the list is empty and callers can poll.
QList<ui::ReaderDayTile *> tilesOf(ui::AuditDaysPage *page, int tab)
{
    page->tabs()->setCurrentIndex(tab);
    QApplication::processEvents();
    auto *stack = qobject_cast<QStackedWidget *>(page->builder()->content());
    return stack ? stack->currentWidget()->findChildren<ui::ReaderDayTile *>() : QList<ui::ReaderDayTile *>();
}

} // namespace

TEST_P(Road, AReaderDayFromTheReaderThroughTheAuditorToTheCashBox)
{
    // The stages run at 9:00, 9:05, 9:30, 9:40 and 9:45 in true order. With 3 hours ahead the
    // auditor's two stages read 12:05 and 12:40, later than the branch stages that follow them.
    const int aheadHours = GetParam();
    at(9, 0);
    // The branch: its reader, his account and an auditor's.
    const Credentials branchCreds = e2e::Office::instance().newBranch(
        aheadHours ? QStringLiteral("فرع مبيعات الطيب") : QStringLiteral("فرع مبيعات علي الغربي"));
    const e2e::Device branch = e2e::newDevice(QStringLiteral("branch"));
    e2e::use(branch);
    e2e::signIn(branchCreds);
    // Used only in this stage. After each change of device the test asks for the instance again
    // instead of keeping this reference.
    Repo &repo = Repo::instance();
    const QString readerId = repo.saveReader({}, QStringLiteral("سعد كاظم"), QStringLiteral("14"), PersonRole::reader, true);
    // The new reader is sent up before an account is asked for under his id.
    ASSERT_FALSE(e2e::failureOf(Cloud::instance().sync()));
    const Credentials readerCreds =
        testing_support::waitFor(Cloud::instance().management().createReaderAccount(readerId));
    const Credentials auditorCreds = testing_support::waitFor(Cloud::instance().management().createAuditorAccount());

    // The reader sends a cash day of five bills and a violations day.
    const e2e::Device phone = e2e::newDevice(QStringLiteral("reader"));
    e2e::use(phone);
    e2e::signIn(readerCreds);
    // The amounts are 1000 to 5000, 15,000 in all. With the clock 3 hours ahead the third bill
    // gets the account 123456789032.
    for (int i = 0; i < 5; ++i) {
        Repo::NewBill b;
        // Accounts of their own per run: the server keeps one bill of an
        // account per half-month.
        b.accountNo = QStringLiteral("1234567890%1%2").arg(aheadHours).arg(i);
        b.amount = 1000 * (i + 1);
        testing_support::waitFor(Repo::instance().addBill(b));
    }
    Repo::NewBill red;
    red.accountNo = QStringLiteral("95945678900%1").arg(aheadHours);
    red.amount = 7000;
    red.overrun = true;
    testing_support::waitFor(Repo::instance().addBill(red));
    // These are copies from the moment of sending. Later stages use only their ids and read the
    // day again to see its new status. Normal and violation bills are sent by separate calls and
    // make separate days.
    const ReaderDay cashDay = Repo::instance().sendBills(false, PayKind::cash).first();
    const ReaderDay redDay = Repo::instance().sendBills(true, PayKind::cash).first();
    ASSERT_FALSE(e2e::failureOf(Cloud::instance().sync()));

    // The auditor, on his own device and clock.
    at(9 + aheadHours, 5);
    const e2e::Device desk = e2e::newDevice(QStringLiteral("auditor"));
    e2e::use(desk);
    e2e::signIn(auditorCreds);
    // Both kinds of day have a page of their own, and each must show exactly one waiting tile
    // after its own run of the sync button.
    for (bool overrun : {false, true}) {
        SCOPED_TRACE(overrun);
        auto *days = new ui::AuditDaysPage(overrun);
        host(days);
        auto *sync = days->findChild<ui::SyncNow *>();
        sync->button()->click();
        EXPECT_TRUE(sync->spinning()) << "a spinner while the run lasts";
        ASSERT_TRUE(waitUntil([&] { return !Cloud::instance().syncing(); }, 30000));
        EXPECT_FALSE(sync->spinning());
        ASSERT_EQ(tilesOf(days, 0).size(), 1);
        EXPECT_EQ(tilesOf(days, 0).first()->title(), QStringLiteral("سعد كاظم — ختم 14"));
    }

    auto *page = new ui::AuditDayPage(Repo::instance().readerDay(cashDay.id), QStringLiteral("سعد كاظم — ختم 14"));
    host(page);
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 5; }))
        << page->builder()->failure().toStdString() << " bills here: " << Repo::instance().bills().size()
        << " rows: " << page->rows().size();
    // Rows 0 and 1 are ticked, row 2 goes from 3000 to 3500 and row 3 becomes commercial. Row 4 is
    // left alone.
    QList<ui::AuditBillRow *> rows = page->rows();
    rows.at(0)->checkBox()->click();
    rows.at(1)->checkBox()->click();
    correct(page, rows.at(2), QStringLiteral("3500"), -1);
    correct(page, rows.at(3), std::nullopt, int(AccountType::commercial));
    page->findChild<QPushButton *>(QStringLiteral("AuditButton"))->click();
    // A corrected row counts as checked: of five bills, two ticked and two corrected leave one.
    EXPECT_TRUE(yes().startsWith(QStringLiteral("1 قائمة لم تُعلَّم بعد")));
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QPushButton *>(QStringLiteral("CashboxButton")) != nullptr; }));
    page->findChild<QPushButton *>(QStringLiteral("CashboxButton"))->click();
    // 15,000 and the 500 added by the correction make 15,500.
    EXPECT_EQ(yes(), QStringLiteral("5 قائمة بمبلغ 15,500\u00a0د.ع تظهر في «تحويلات الحاسبة» عند أمين الصندوق، ويستلمها من قارئ المقياس."));
    ASSERT_TRUE(waitUntil([&] { return Repo::instance().readerDay(cashDay.id).status == DayStatus::cashbox; }));
    // The violations day takes the same two steps straight through the repository, so that both
    // days wait at the branch.
    Repo::instance().auditDay(Repo::instance().readerDay(redDay.id), auditorCreds.username);
    Repo::instance().sendDayToCashbox(Repo::instance().readerDay(redDay.id));
    e2e::settle();
    ASSERT_FALSE(e2e::failureOf(Cloud::instance().sync()));
    // The page is removed before another device is put in use under it.
    m_window.reset();

    // The branch takes both in.
    at(9, 30);
    e2e::use(branch);
    auto *calc = new ui::CalcTransfersPage();
    host(calc);
    // No sync is called in this stage, so the page has ten seconds to come up with both cards by
    // itself.
    ASSERT_TRUE(waitUntil([&] { return calc->findChildren<ui::TransferCard *>().size() == 2; }, 10000));
    for (const ReaderDay &d : {cashDay, redDay})
        Repo::instance().receiveDay(Repo::instance().readerDay(d.id));
    const models::Sheet sheet = Repo::instance().openSheet(Channel::cash, format::todayKey());
    const QList<ReaderRow> readerRows = Repo::instance().readerRows(sheet.id);
    // One row with five receipts: the violation bill of 7000 is not counted in the cash reader
    // row.
    ASSERT_EQ(readerRows.size(), 1);
    EXPECT_EQ(readerRows.first().total(), 15500) << "the audited sums";
    EXPECT_EQ(readerRows.first().receipts, 5);
    EXPECT_EQ(readerRows.first().sums.commercial, 4000) << "the corrected type";
    ASSERT_FALSE(e2e::failureOf(Cloud::instance().sync()));
    m_window.reset();

    // The auditor's last tab and the reader's card read received.
    at(9 + aheadHours, 40);
    e2e::use(desk);
    ASSERT_FALSE(e2e::failureOf(Cloud::instance().sync()));
    auto *days = new ui::AuditDaysPage(false);
    host(days);
    // Tab 2 holds the received days, and the tile must get there although the auditor's clock may
    // differ from the branch's.
    ASSERT_TRUE(waitUntil([&] { return tilesOf(days, 2).size() == 1; }, 10000));
    EXPECT_EQ(Repo::instance().readerDay(cashDay.id).status, DayStatus::received);
    m_window.reset();

    at(9, 45);
    e2e::use(phone);
    ASSERT_FALSE(e2e::failureOf(Cloud::instance().sync()));
    EXPECT_EQ(Repo::instance().readerDay(cashDay.id).status, DayStatus::received);
    EXPECT_EQ(Repo::instance().readerDay(redDay.id).status, DayStatus::received);
    // Edits made by the reader are left out. Sorting makes the comparison independent of the order
    // in which the two corrections were stored.
    QStringList edits;
    for (const BillEdit &e : Repo::instance().billEdits(readerId))
        if (!e.byReader)
            edits << e.field;
    edits.sort();
    EXPECT_EQ(edits, (QStringList{QStringLiteral("account_type"), QStringLiteral("amount")}))
        << "one edit per changed field, seen by the reader";
}

// Once with equal clocks and once with the auditor three hours ahead.
INSTANTIATE_TEST_SUITE_P(Clocks, Road, testing::Values(0, 3));
