// The meter reader's and the auditor's days in the program's own window with
// the keyboard alone, as the clerk's day is: only key events are sent, no Tab
// of the day lands in the side bar, and after every save the keyboard goes on
// in the page.
#include "frame_fixture.h"
#include "keyboard_day.h"

#include "data/store/repo.h"
#include "ui/frame/floating_button.h"
#include "ui/readers/audit_bill_row.h"
#include "ui/readers/audit_day_page.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/confirm_sheet.h"
#include "ui/readers/home_card.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/readers/reader_home.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace testing_support;
using models::DayStatus;

namespace {

// SetUp() prepares the data and the settings but does not start the program. A test first adds
// whatever has to exist beforehand, then calls as(), which saves the role and starts. After that
// the days are driven by keys, and the store is read to see what they really saved.
class KeyboardDays : public FrameTest, protected KeyboardDriver
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Switched on for the length of one test and off again in TearDown(), so it does not carry
        // over into other tests.
        reduceMotion(true);
        // A fixed local morning keeps the day from depending on the real date or on a run that
        // crosses midnight.
        clock->set(localMicros(2026, 3, 5, 10));
        // Saved before the settings because the identifier it returns goes into them.
        m_reader = Repo::instance().saveReader({}, u"سعد كريم"_s, QStringLiteral("417"), models::PersonRole::reader, true);
        Repo::instance().saveSettings({{"font", "tajawal"}, {"theme", "light"},
                                       {"reader_id", m_reader},
                                       {"reader_name", u"سعد كريم"_s},
                                       {"reader_seal", "417"},
                                       {"account_username", "RD1001"},
                                       {"branch_name", u"فرع الكرخ"_s}});
    }
    void TearDown() override
    {
        stop();
        reduceMotion(false);
        FrameTest::TearDown();
    }
    // The role goes into the settings before the program starts, so the window comes up for that
    // role. The function returns void because ASSERT_TRUE requires it.
    void as(const char *role)
    {
        Repo::instance().saveSettings({{"account_role", QString::fromLatin1(role)}});
        ASSERT_TRUE(start());
    }
    // Writes a bill straight to the store, for work that is supposed to be done before the
    // keyboard day begins. It blocks until the write has finished, so bills are added one after
    // the other and are there when they are sent.
    static void addBill(const QString &account, qint64 amount)
    {
        Repo::NewBill b;
        b.accountNo = account;
        b.amount = amount;
        b.checkLimit = std::chrono::milliseconds(0);
        (void)QCoro::waitFor(Repo::instance().addBill(std::move(b)));
    }
    // Enter on a question just opened answers yes.
    void yes()
    {
        // Enter is held back until the question is open; sent earlier, it would go to the page
        // underneath.
        ASSERT_TRUE(opened());
        key(Qt::Key_Return);
        ASSERT_TRUE(closed());
        QTest::qWait(150);
    }

    QString m_reader;
};

} // namespace

// Two bills, a correction of the first, and the day sent to the auditor.
TEST_F(KeyboardDays, AMeterReadersDayWithTheKeyboardAlone)
{
    as("reader");
    ASSERT_TRUE(enterBy(u"الرئيسية"_s));
    ASSERT_TRUE(tabTo([](QWidget *w) {
        auto *c = qobject_cast<ui::HomeCard *>(w);
        return c && c->title() == u"جباية اليوم"_s;
    })) << describe(focused());
    key(Qt::Key_Return);
    // Depth 2 is the day's page on top of the home page. No key is sent until it is there.
    ASSERT_TRUE(waitUntil([this] { return depth() == 2; }));
    QTest::qWait(150);

    const QList<std::pair<QString, QString>> bills{{"591234000170", "25000"}, {"591234000188", "10000"}};
    for (const auto &[account, amount] : bills) {
        ASSERT_TRUE(tabTo(named(QStringLiteral("FloatingButton")))) << describe(focused());
        // Remembered so that the end of the loop can check that the focus came back to this very
        // button, not just to some place in the page.
        QWidget *add = focused();
        key(Qt::Key_Space);
        ASSERT_TRUE(opened());
        QTest::qWait(60);
        ASSERT_TRUE(tabTo(named(QStringLiteral("AccountField")))) << describe(focused());
        type(account);
        // A single Tab has to lead from the account to the amount, with nothing in between.
        key(Qt::Key_Tab);
        // The bill's amount is an amount field: its edit inside it.
        ASSERT_EQ(focused()->objectName(), QStringLiteral("AmountEdit")) << describe(focused());
        ASSERT_EQ(focused()->parentWidget()->objectName(), QStringLiteral("AmountField")) << describe(focused());
        type(amount);
        // Counted before the save, so the wait below asks for exactly one bill more and works for
        // the first and the second bill alike.
        const int before = int(Repo::instance().bills().size());
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([before] { return Repo::instance().bills().size() == before + 1; })) << account.toStdString();
        ASSERT_TRUE(closed());
        ASSERT_TRUE(waitUntil([&] { return focused() == add; })) << "after the save the focus is on " << describe(focused());
    }

    // A correction: Enter on the first bill's row, a new amount, Enter.
    ASSERT_TRUE(tabTo([](QWidget *w) {
        auto *t = qobject_cast<ui::BillTile *>(w);
        return t && t->bill().accountNo == QLatin1String("591234000170");
    })) << describe(focused());
    key(Qt::Key_Return);
    ASSERT_TRUE(opened());
    QTest::qWait(60);
    ASSERT_TRUE(tabTo([](QWidget *w) {
        return w->objectName() == QLatin1String("AmountEdit") && w->parentWidget() &&
               w->parentWidget()->objectName() == QLatin1String("AmountField");
    })) << describe(focused());
    // Selects the old amount so that typing replaces it; otherwise the new digits could be added
    // to the old ones.
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("26000"));
    key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    // A correction leaves a record of its own, so the wait is for that record and not merely for
    // the sheet to close.
    ASSERT_TRUE(waitUntil([] { return !Repo::instance().billEdits().isEmpty(); }));
    QTest::qWait(150);
    ASSERT_FALSE(inSideBar(focused())) << describe(focused());

    // The send, with its question.
    ASSERT_TRUE(tabTo(named(QStringLiteral("SendButton")))) << describe(focused());
    key(Qt::Key_Return);
    ASSERT_TRUE(opened());
    // The confirm button is reached by Tab here, while the auditor's day answers its questions
    // with Enter alone. Between them both ways are covered.
    ASSERT_TRUE(tabTo(named(QStringLiteral("ConfirmButton")))) << describe(focused());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return Repo::instance().readerDays().size() == 1; }));
    const models::ReaderDay day = Repo::instance().readerDays().first();
    EXPECT_EQ(day.status, DayStatus::sent);
    EXPECT_EQ(day.sums.count, 2);
    // 26,000 + 10,000 = 36,000: the corrected amount replaces the first 25,000, and the count
    // stays at 2.
    EXPECT_EQ(day.sums.total(), 36000);
    EXPECT_EQ(tabsIntoBar, 0) << "a Tab of the day landed in the side bar";
}

// A reader's day sent: every bill ticked, one corrected, the day audited and
// sent to the cash box.
TEST_F(KeyboardDays, AnAuditorsDayWithTheKeyboardAlone)
{
    addBill(QStringLiteral("591234000170"), 25000);
    addBill(QStringLiteral("591234000188"), 10000);
    addBill(QStringLiteral("591234000196"), 40000);
    // The three bills leave as one day, which is the single day the auditor finds later.
    ASSERT_EQ(Repo::instance().sendBills(false, models::PayKind::cash).size(), 1);
    // SetUp() signed in the meter reader, so the reader's identifier is emptied and the account
    // name changed before the program starts for the auditor.
    Repo::instance().saveSettings({{"reader_id", ""}, {"account_username", "AU1001"}});
    as("auditor");
    ASSERT_TRUE(enterBy(u"تدقيق القوائم"_s));
    ASSERT_TRUE(tabTo([](QWidget *w) {
        auto *t = qobject_cast<ui::ReaderDayTile *>(w);
        return t && t->tappable(); // the one day, sent
    })) << describe(focused());
    key(Qt::Key_Return);
    ui::AuditDayPage *page = nullptr;
    // Waits for all three rows as well as for the page, since the ticking below walks through
    // exactly three.
    ASSERT_TRUE(waitUntil([&] {
        page = app->findChild<ui::AuditDayPage *>();
        return page && page->isVisible() && page->rows().size() == 3;
    }));
    QTest::qWait(150);

    // Tick every bill: Space on a row, Down to the next.
    phase = "ticking";
    ASSERT_TRUE(tabTo([](QWidget *w) { return qobject_cast<ui::AuditBillRow *>(w) != nullptr; })) << describe(focused());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(qobject_cast<ui::AuditBillRow *>(focused())) << i << " " << describe(focused());
        key(Qt::Key_Space);
        QTest::qWait(80);
        // No Down after the last tick: the focus stays on the third row, and the correction below
        // starts from there.
        if (i < 2)
            key(Qt::Key_Down);
    }
    // Ticks are counted in the store, not on the screen. A bill counts once its status is no
    // longer fresh.
    ASSERT_TRUE(waitUntil([] {
        int ticked = 0;
        for (const models::Bill &b : Repo::instance().bills())
            ticked += b.status != models::BillStatus::fresh;
        return ticked == 3;
    }));

    // A correction: Enter on the focused row, a new amount, Enter.
    phase = "correcting";
    auto *row = qobject_cast<ui::AuditBillRow *>(focused());
    ASSERT_TRUE(row) << describe(focused());
    // The test does not fix the order of the rows, so the old amount is read from whichever row
    // has the focus before it is changed.
    const qint64 was = row->bill().amount;
    key(Qt::Key_Return);
    ASSERT_TRUE(opened());
    QTest::qWait(60);
    ASSERT_TRUE(tabTo([](QWidget *w) {
        return w->objectName() == QLatin1String("AmountEdit") && w->parentWidget()
            && w->parentWidget()->objectName() == QLatin1String("AmountField");
    })) << describe(focused());
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("35000"));
    key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    ASSERT_TRUE(waitUntil([] { return !Repo::instance().billEdits().isEmpty(); }));
    QTest::qWait(150);
    ASSERT_FALSE(inSideBar(focused())) << describe(focused());

    // Audited, then sent to the cash box; each question is answered with Enter.
    phase = "auditing";
    ASSERT_TRUE(tabTo(named(QStringLiteral("AuditButton")))) << describe(focused());
    key(Qt::Key_Return);
    yes();
    // The audit has to be in the store before the day is sent on. The same wait after the next
    // question covers the move to the cash box.
    ASSERT_TRUE(waitUntil([] { return Repo::instance().readerDays().first().status == DayStatus::audited; }));
    QTest::qWait(150);
    phase = "sending";
    ASSERT_TRUE(tabTo(named(QStringLiteral("CashboxButton")))) << describe(focused());
    key(Qt::Key_Return);
    yes();
    ASSERT_TRUE(waitUntil([] { return Repo::instance().readerDays().first().status == DayStatus::cashbox; }));
    const models::ReaderDay day = Repo::instance().readerDays().first();
    EXPECT_EQ(day.sums.count, 3);
    // The three bills add up to 25,000 + 10,000 + 40,000 = 75,000. The corrected bill's old amount
    // comes out and 35,000 goes in; if it was the 40,000 one, the day ends at 70,000.
    EXPECT_EQ(day.sums.total(), 75000 - was + 35000);
    EXPECT_EQ(tabsIntoBar, 0) << "a Tab of the day landed in the side bar";
}
