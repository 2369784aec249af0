// A meter reader's day against the stand-in, over four devices: the reader
// types his bills on his home (one refused there as a duplicate), one taken
// while the server could not be asked is refused at the synchronisation
// because a second reader took it first; he sends his day; the auditor
// corrects, audits and sends it on, the branch receives it; after syncing,
// the reader's home counts the auditor's edit, the day's card shows each
// status and the statement may be printed.
#include "e2e_fixture.h"
#include "wait_for.h"

#include "app/main.h"
#include "core/format.h"
#include "ui/frame/amount_field.h"
#include "ui/readers/chip.h"
#include "ui/readers/confirm_sheet.h"
#include "ui/readers/home_card.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/readers/reader_home.h"
#include "ui/readers/reader_statements_page.h"
#include "ui/readers/refused_bills_page.h"
#include "ui/reports/report_preview.h"
#include "ui/roles/reader_shell.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

using namespace e2e;
using namespace models;
using testing_support::waitUntil;

namespace {

class ReaderDayRoad : public DevicesTest
{
protected:
    Repo &repo = Repo::instance();
    Cloud &cloud = Cloud::instance();

    void SetUp() override
    {
        DevicesTest::SetUp();
        theme::loadFonts();
        VarnodApp::applyTheme(theme::buildTheme(theme::Brightness::Light, QStringLiteral("Tajawal"), false));
        platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
    }
    void TearDown() override
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::setMotion(nullptr);
        DevicesTest::TearDown();
    }
    void syncOk()
    {
        testing_support::waitFor(cloud.sync());
        settle();
        EXPECT_EQ(cloud.lastError(), QString());
    }
    // The reader's shell in a window of its own.
    ui::ReaderPage *home()
    {
        m_window = std::make_unique<QWidget>();
        m_window->setLayoutDirection(Qt::RightToLeft);
        m_window->resize(420, 900);
        auto *page = new ui::ReaderPage(m_window.get());
        page->resize(420, 900);
        m_window->show();
        QCoreApplication::processEvents();
        return page;
    }
    void closeHome()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // One bill typed on the home's sheet; returns the refusal's title, if any.
    QString typeBill(ui::ReaderPage *page, const QString &account, const QString &amount)
    {
        bool done = false;
        [](QWidget *p, bool *done) -> QCoro::Task<> {
            co_await ui::reader_app::addReaderBill(p, false);
            *done = true;
        }(page->currentPage(), &done);
        ui::ConfirmSheet *s = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (s = ui::bill_scanner::openSheet(m_window.get())) != nullptr; }));
        if (!s)
            return QStringLiteral("no sheet");
        s->accountField()->setText(account);
        s->amountField()->setText(amount);
        s->saveButton()->click();
        QString refused;
        waitUntil([&] {
            for (QWidget *d : m_window->findChildren<QWidget *>(QStringLiteral("RefusalDialog")))
                if (d->isVisible()) {
                    refused = d->findChild<QLabel *>(QStringLiteral("RefusalTitle"))->text();
                    d->findChild<QPushButton *>(QStringLiteral("RefusalOk"))->click();
                }
            return done;
        }, 15000);
        return refused;
    }
    QString dayStatusOnCard(ui::ReaderPage *page)
    {
        auto *statements = new ui::ReaderStatementsPage(PayKind::cash);
        bool closed = false;
        [](QWidget *p, QWidget *page, bool *closed) -> QCoro::Task<> {
            co_await ui::reader_app::open(p, page);
            *closed = true;
        }(page->currentPage(), statements, &closed);
        QCoreApplication::processEvents();
        statements->chooseMonth(format::todayKey().left(7));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto tiles = statements->findChildren<ui::ReaderDayTile *>();
        QString status = tiles.size() == 1 ? tiles.first()->chips().last()->text() : QStringLiteral("%1 cards").arg(tiles.size());
        statements->chooseMonth(std::nullopt);
        page->back();
        waitUntil([&] { return closed; });
        return status;
    }
    std::unique_ptr<QWidget> m_window;
};

} // namespace

TEST_F(ReaderDayRoad, FromTheReadersHomeToTheCashBoxAndBack)
{
    const Credentials branch = Office::instance().newBranch(QStringLiteral("فرع الجباية"));
    const Device office = newDevice(QStringLiteral("office"));
    use(office);
    at(8, 0);
    signIn(branch);
    const QString readerA = repo.saveReader({}, u"كريم جواد"_s, QStringLiteral("31"), PersonRole::reader, true);
    const QString readerB = repo.saveReader({}, u"سلمان داود"_s, QStringLiteral("32"), PersonRole::reader, true);
    syncOk();
    const Credentials accountA = readerAccountsCall("create_reader", readerA);
    const Credentials accountB = readerAccountsCall("create_reader", readerB);
    const Credentials auditor = readerAccountsCall("create_auditor", {});
    ASSERT_FALSE(accountA.username.isEmpty());

    const QString n1 = QStringLiteral("591234000170"), taken = QStringLiteral("591234000188"),
                  n3 = QStringLiteral("591234000196");

    // The second reader takes an account first.
    const Device phoneB = newDevice(QStringLiteral("readerB"));
    use(phoneB);
    at(8, 30);
    signIn(accountB);
    {
        Repo::NewBill b;
        b.accountNo = taken;
        b.amount = 9000;
        testing_support::waitFor(repo.addBill(b));
    }
    syncOk();

    // The first reader types two bills on his home; the second of the same
    // account is refused here.
    const Device phoneA = newDevice(QStringLiteral("readerA"));
    use(phoneA);
    at(9, 0);
    signIn(accountA);
    ASSERT_TRUE(Cloud::isReader());
    ui::ReaderPage *page = home();
    EXPECT_EQ(typeBill(page, n1, QStringLiteral("25000")), QString());
    EXPECT_EQ(typeBill(page, n1, QStringLiteral("25000")), u"هذه القائمة مكررة ولا يمكن استلامها"_s);
    EXPECT_EQ(typeBill(page, n3, QStringLiteral("4000")), QString());
    closeHome();
    // One taken while the server could not be asked: stored here, refused
    // by the server at the synchronisation.
    {
        Repo::NewBill b;
        b.accountNo = taken;
        b.amount = 7000;
        testing_support::waitFor(repo.addBill(b));
    }
    syncOk();
    Repo::BillFilter mine;
    mine.readerId = repo.readerId();
    EXPECT_EQ(repo.bills(mine).size(), 2);
    const QList<RefusedBill> log = repo.refusedLog();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.first().accountNo, taken);
    EXPECT_EQ(log.first().reason, u"مكررة — استلمها قارئ آخر في هذا النصف من الشهر"_s);
    page = home();
    auto *refused = new ui::RefusedBillsPage;
    (void)ui::reader_app::open(page->currentPage(), refused);
    waitUntil([&] { return repo.refusedUnseen() == 0; });
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto refusedCards = refused->findChildren<QLabel *>(QStringLiteral("CardSubtitle"));
    ASSERT_EQ(refusedCards.size(), 2);
    EXPECT_TRUE(refusedCards.first()->text().startsWith(u"السبب: مكررة — استلمها قارئ آخر"_s));
    closeHome();

    // He sends the day.
    at(12, 0);
    repo.sendBills(false, PayKind::cash);
    syncOk();
    page = home();
    EXPECT_EQ(dayStatusOnCard(page), models::label(DayStatus::sent));
    closeHome();

    // The auditor corrects a bill, audits the day and sends it to the cash box.
    const Device desk = newDevice(QStringLiteral("auditor"));
    use(desk);
    at(13, 0);
    signIn(auditor);
    ASSERT_TRUE(Cloud::isAuditor());
    Repo::DayFilter sentDays;
    ASSERT_EQ(repo.readerDays(sentDays).size(), 1);
    models::ReaderDay day = repo.readerDays(sentDays).first();
    Repo::BillFilter ofDay;
    ofDay.dayId = day.id;
    const QList<Bill> dayBills = repo.bills(ofDay);
    ASSERT_EQ(dayBills.size(), 2);
    const Bill first = dayBills.first().accountNo == n1 ? dayBills.first() : dayBills.last();
    repo.editBill(first, n1, 24000, u"مدقق"_s, AccountType::home);
    repo.auditDay(repo.readerDay(day.id), u"مدقق"_s);
    syncOk();

    // Back on the reader's phone: the edit is new and the day audited.
    use(phoneA);
    at(14, 0);
    syncOk();
    EXPECT_EQ(ui::ReaderFigures::load().newAuditorEdits, 1);
    page = home();
    auto *homePage = page->findChild<ui::ReaderHome *>();
    ASSERT_NE(homePage, nullptr);
    EXPECT_EQ(homePage->cards()[4]->badge(), 1);
    EXPECT_EQ(homePage->cards()[4]->subtitle(), u"1 جديدة من مدقق الحاسبة"_s);
    EXPECT_EQ(dayStatusOnCard(page), models::label(DayStatus::audited));
    // The statement may be printed now.
    const models::ReaderDay audited = repo.readerDays(sentDays).first();
    bool closedPreview = false;
    [](QWidget *p, models::ReaderDay d, bool *closed) -> QCoro::Task<> {
        QCoro::Task<> shown = ui::reader_app::previewMine(p, d);
        co_await shown;
        *closed = true;
    }(page->currentPage(), audited, &closedPreview);
    reports::ReportPreviewPage *preview = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (preview = page->findChild<reports::ReportPreviewPage *>()) != nullptr; }));
    EXPECT_NE(preview->printButton(), nullptr);
    preview->close();
    ASSERT_TRUE(waitUntil([&] { return closedPreview; }));
    closeHome();

    // The auditor sends it on; the branch receives it.
    use(desk);
    at(15, 0);
    syncOk();
    repo.sendDayToCashbox(repo.readerDay(day.id));
    syncOk();
    use(office);
    at(16, 0);
    syncOk();
    repo.receiveDay(repo.readerDay(day.id));
    syncOk();

    use(phoneA);
    at(17, 0);
    syncOk();
    page = home();
    EXPECT_EQ(dayStatusOnCard(page), models::label(DayStatus::received));
    closeHome();
}
