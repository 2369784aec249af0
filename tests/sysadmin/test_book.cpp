// The book across branches: a branch's register opened from the backend,
// answers for an earlier register dropped, rule edits saved one at a time
// and reaching the branch's own book at its next synchronisation.
#include "sysadmin_fixture.h"
#include "wait_for.h"
#include "core/format.h"

#include "ui/frame/empty_state.h"
#include "ui/sysadmin/accounts_data.h"
#include "ui/sysadmin/sys_book.h"
#include "ui/book/book_rules_dialogs.h"
#include "ui/sysadmin/where.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace admintest;
using namespace models;
using namespace sysadmin_test;
using reservation_book::SlotSettings;
using ui::SysBookPage;

// Runs the pages against the answers written in answer(). A test sets the fields at the end before
// the request it means to steer, and reads the counts afterwards.
class BookFake : public LiveTest
{
protected:
    void SetUp() override
    {
        LiveTest::SetUp();
        startFake();
        Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("sysadmin")}});
        // The handler reads the members anew on each request, so a test can change the answers
        // while a page is open.
        fake->handler = [this](const fake::Request &s) { return answer(s); };
    }

    // Routes by the end of the path and answers 200 with an empty list to whatever it does not
    // know. The optional third value of a response is its delay in milliseconds.
    fake::Response answer(const fake::Request &s)
    {
        if (s.path.endsWith(QLatin1String("/branches")))
            return {200, QByteArray("[{\"id\":\"b1\",\"name\":\"فرع مبيعات العمارة\",\"governorate\":\"ميسان\"}]")};
        // One path serves two questions: with a prefix filter it gives that register's serial
        // ranges, without one the list of registers. Only the ranges of 111111 can be held back,
        // by slowFirst.
        if (s.path.endsWith(QLatin1String("/account_ranges"))) {
            const QString prefix = s.param(QStringLiteral("prefix"));
            if (prefix == QLatin1String("eq.111111"))
                return {200, "[{\"from_serial\":1,\"to_serial\":100}]", slowFirst};
            if (prefix == QLatin1String("eq.222222"))
                return {200, "[{\"from_serial\":1,\"to_serial\":50}]"};
            return {200, "[{\"prefix\":\"111111\",\"overruns\":0},{\"prefix\":\"222222\",\"overruns\":0}]"};
        }
        if (s.path.endsWith(QLatin1String("/set_slot_rules"))) {
            // Counted before the refusal, so saves includes refused requests while sentVersions
            // does not: one refused and two accepted saves give 3 and two versions.
            ++saves;
            // Refuses a single save and disarms itself, so the next one goes through.
            if (refuseNext) {
                refuseNext = false;
                return {400, QByteArray("{\"message\":\"رفض الخادم الحصص\"}"), 300};
            }
            sentVersions.append(QJsonDocument::fromJson(s.body).object().value("p_version").toInteger(-1));
            // A save over newer rules also answers 200: only saved set to false tells the page,
            // and the answer carries the held rules and their version, 9 here.
            if (!heldElsewhere.isEmpty())
                return {200, "{\"saved\":false,\"version\":9,\"rules\":" + heldElsewhere + "}", 300};
            // An accepted save raises the version it named by one, so 4 comes back as 5. The 300
            // ms delay leaves time to look at the page while the save is under way.
            return {200, "{\"saved\":true,\"version\":" + QByteArray::number(sentVersions.last() + 1) + "}", 300};
        }
        if (s.path.endsWith(QLatin1String("/app_settings")))
            return {200, "[{\"slot_rules\":{},\"slot_rules_version\":4}]"};
        return {200, "[]"};
    }

    // Opens the page and waits out its first load, which ends on failure too. The wait is an
    // EXPECT because a gtest ASSERT needs a function returning void.
    SysBookPage *page()
    {
        window(1360, 860);
        auto *p = new SysBookPage(m_window.get());
        hold(p);
        EXPECT_TRUE(mgmt::waitFor([p] { return !p->loading(); }));
        return p;
    }
    BranchInfo b1() const
    {
        BranchInfo b;
        b.id = QStringLiteral("b1");
        b.name = u"فرع مبيعات العمارة"_s;
        b.governorate = u"ميسان"_s;
        return b;
    }

    int slowFirst = 0;
    int saves = 0;
    bool refuseNext = false;
    QList<qint64> sentVersions;
    QByteArray heldElsewhere; // the rules another screen saved meanwhile
};

// Serial 50 tops the second register and 100 the first, so the highest serial tells whose answer
// the page took.
TEST_F(BookFake, ASlowAnswerOfThePreviousRegisterIsDropped)
{
    slowFirst = 500;
    SysBookPage *p = page();
    EXPECT_TRUE(p->branchesLoaded());
    p->choose(b1());
    // The register counts as open before its book arrives; the switch below has to fall in that
    // gap, hence the check that loading still runs.
    ASSERT_TRUE(mgmt::waitFor([p] { return p->openRegister() == ui::Register(QStringLiteral("111111"), false); }));
    EXPECT_TRUE(p->loading());
    // The administrator switches before the first register's book came.
    p->open({QStringLiteral("222222"), false});
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->loading(); }));
    QTest::qWait(700); // the slow answer arrives meanwhile
    // The 700 ms outlast the 500 ms delay, so an answer that was not dropped would have replaced
    // the book by now and highest would read 100.
    EXPECT_EQ(p->bookRegister(), ui::Register(QStringLiteral("222222"), false));
    ASSERT_TRUE(p->bookData().has_value());
    EXPECT_EQ(p->bookData()->highest, 50);
    ASSERT_NE(p->bookPage(), nullptr);
    EXPECT_EQ(p->bookPage()->current().prefix(), QStringLiteral("222222"));
    EXPECT_EQ(p->bookPage()->current().to(), 50);
}

TEST_F(BookFake, SavesRunOneAtATimeAndAFailureRestoresWhatTheBackendHolds)
{
    SysBookPage *p = page();
    p->choose(b1());
    ASSERT_TRUE(mgmt::waitFor([p] { return p->bookPage() != nullptr; }));
    const SlotSettings held = *p->settings();
    SlotSettings first = held;
    first.all.size = 30;
    SlotSettings second = held;
    second.all.size = 40;

    refuseNext = true;
    p->bookPage()->apply(first);
    p->bookPage()->apply(second);
    EXPECT_EQ(*p->settings(), second) << "the page shows an edit at once";
    // Half the 300 ms the first answer takes, so the first save is still under way and a second
    // sent early would be counted.
    QTest::qWait(150);
    EXPECT_EQ(saves, 1) << "the second waits for the first's answer";
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->saving(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, 1) << "an edit made on the refused one is not sent";
    EXPECT_EQ(*p->settings(), held);
    ASSERT_NE(p->bookPage(), nullptr);
    EXPECT_EQ(p->bookPage()->settings(), held) << "the book page is back on the rules the backend holds";
    EXPECT_EQ(snack(m_window.get()), u"رفض الخادم الحصص"_s);

    p->bookPage()->apply(first);
    p->bookPage()->apply(second);
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->saving(); }));
    EXPECT_EQ(saves, 3) << "both go, one after the other";
    EXPECT_EQ(*p->settings(), second);
    EXPECT_EQ(snack(m_window.get()), u"حُفظ — يصل الفروع في مزامنتها القادمة"_s);
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("slot_rules")), second.encode());
    // The refused save left no version behind, so the first goes on the loaded 4 and gets 5, which
    // the second names.
    EXPECT_EQ(sentVersions, (QList<qint64>{4, 5})) << "each save names the version the one before left";
}

TEST_F(BookFake, ASaveOverRulesChangedElsewhereShowsTheHeldRules)
{
    SysBookPage *p = page();
    p->choose(b1());
    ASSERT_TRUE(mgmt::waitFor([p] { return p->bookPage() != nullptr; }));
    SlotSettings elsewhere = *p->settings();
    elsewhere.all.size = 55; // saved from the accounts page meanwhile
    heldElsewhere = QJsonDocument(elsewhere.toJson()).toJson(QJsonDocument::Compact);
    SlotSettings mine = *p->settings();
    mine.all.size = 30;
    p->bookPage()->apply(mine);
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->saving(); }));
    EXPECT_EQ(sentVersions, (QList<qint64>{4}));
    EXPECT_EQ(*p->settings(), elsewhere) << "the page shows what the backend holds, not its stale copy";
    ASSERT_NE(p->bookPage(), nullptr);
    EXPECT_EQ(p->bookPage()->settings(), elsewhere);
    EXPECT_EQ(snack(m_window.get()), u"تغيّرت قواعد الحجز من شاشة أخرى — لم يُحفظ تعديلك، وعُرضت القواعد المحفوظة"_s);
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("slot_rules")), elsewhere.encode());

    // The next edit goes on the held version.
    heldElsewhere.clear();
    // The edit starts from the adopted rules, and the save names version 9 from the refused answer
    // instead of the 4 the page loaded with.
    SlotSettings again = elsewhere;
    again.all.size = 31;
    p->bookPage()->apply(again);
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->saving(); }));
    EXPECT_EQ(sentVersions, (QList<qint64>{4, 9}));
    EXPECT_EQ(*p->settings(), again);
}

TEST_F(BookFake, AFailedStartSaysSoWithoutAPickButton)
{
    fake->handler = [](const fake::Request &) { return fake::Response{500, "{}"}; };
    SysBookPage *p = page();
    ASSERT_TRUE(p->error().has_value());
    EXPECT_FALSE(p->branchesLoaded());
    EXPECT_EQ(p->findChild<QWidget *>(QStringLiteral("PickBranchButton")), nullptr);
}

class BookLive : public LiveTest
{
protected:
    void SetUp() override
    {
        LiveTest::SetUp();
        startReal();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a half-built
        // world.
        ASSERT_TRUE(world().error.isEmpty()) << world().error.toStdString();
    }
    void TearDown() override
    {
        // The rules sit in the backend, beyond this test's objects, and would otherwise carry over
        // into the next test.
        sql(QStringLiteral("update app_settings set slot_rules = '{}'"));
        LiveTest::TearDown();
    }
};

// Follows one edit the whole way: the administrator uploads a register and saves rules on the
// page, then a branch account signs in, synchronises and builds its own book from them.
TEST_F(BookLive, ABlockAndASpareSavedCutTheBranchDevicesBook)
{
    const World &w = world();
    signInAs(w.sysadmin);
    // Serials 1 to 60, with 10 starred; the upload makes a starred account reserved, which the
    // checks of isReserved(10) rely on.
    registry::RegisterFile file;
    for (int s = 1; s <= 60; ++s)
        file.accounts.append(account(QStringLiteral("250401"), s));
    file.starred.insert(account(QStringLiteral("250401"), 10));
    testing_support::waitFor(cloud.management().uploadRegister(w.b2, file, QStringLiteral("b2.xlsx"), false));

    window(1360, 860);
    auto *p = new SysBookPage(m_window.get());
    hold(p);
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->loading(); }, 20000));
    shot(m_window.get(), QStringLiteral("sysadmin_book_empty_1360_light"));
    BranchInfo b2, b3;
    for (const BranchInfo &b : testing_support::waitFor(cloud.management().branches())) {
        if (b.id == w.b2)
            b2 = b;
        if (b.id == w.b3)
            b3 = b;
    }
    // A branch without registers says so and keeps the pick button.
    testing_support::waitFor(p->choose(b3));
    EXPECT_NE(p->findChild<ui::EmptyState *>(QStringLiteral("SysBookState")), nullptr);
    EXPECT_NE(p->findChild<QWidget *>(QStringLiteral("PickBranchButton")), nullptr);
    bool named = false;
    for (QLabel *l : p->findChildren<QLabel *>())
        named = named || l->text() == u"لم تُرفع سجلات ح.ط لفرع "_s + format::isolate(u"فرع مبيعات الزبير"_s) + u" بعد"_s;
    EXPECT_TRUE(named);

    testing_support::waitFor(p->choose(b2));
    ASSERT_NE(p->bookPage(), nullptr);
    EXPECT_EQ(p->bookPage()->current().prefix(), QStringLiteral("250401"));
    EXPECT_TRUE(p->bookPage()->current().isReserved(10));
    shot(m_window.get(), QStringLiteral("sysadmin_book_1360_light"));
    applyLook(true);
    shot(m_window.get(), QStringLiteral("sysadmin_book_1360_dark"));
    applyLook(false);

    // Starts from the page's rules, so only two things change: a block over serials 1 to 30 of the
    // 60, and a spare for the starred serial 10, keyed by its full account number.
    SlotSettings rules = *p->settings();
    reservation_book::BookBlock block;
    block.prefix = QStringLiteral("250401");
    block.name = u"بلوك السوق"_s;
    block.from = 1;
    block.to = 30;
    rules.blocks.append(block);
    rules.spares.insert(account(QStringLiteral("250401"), 10), 2);
    p->bookPage()->apply(rules);
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->saving(); }, 20000));
    EXPECT_EQ(snack(m_window.get()), u"حُفظ — يصل الفروع في مزامنتها القادمة"_s);
    // Read back from the backend, not from the page, whose copy already shows an edit before it is
    // saved.
    EXPECT_EQ(testing_support::waitFor(cloud.management().slotRules()), rules);

    // The page is a child of the window and goes with it, so p must not be used past this line.
    m_window.reset();
    signInAs(w.br2);
    testing_support::waitFor(cloud.sync());
    settle();
    EXPECT_EQ(Repo::instance().slotSettings(), rules);
    const RegisterBook book = Repo::instance().registerBook(QStringLiteral("250401"), false);
    bool inBlock = false;
    for (const reservation_book::BookSegment &g : book.segments())
        inBlock = inBlock || g.block == u"بلوك السوق"_s;
    EXPECT_TRUE(inBlock) << "the branch's book is cut by the block";
    EXPECT_TRUE(book.isReserved(10));
}

// "حصص دفتر الحجز" of the uploads page: the rules read, edited in their
// dialog and saved; a failed read says so and opens nothing.
TEST_F(BookFake, TheUploadPagesRulesButton)
{
    window(1360, 860);
    auto *p = new ui::AccountsDataPage(m_window.get());
    hold(p);
    // Kept, not waited for: the task needs the dialog answered below before it can end, and
    // waiting here would stall.
    auto opening = p->slotRules();
    ASSERT_TRUE(mgmt::waitFor([this] { return overlay(m_window.get(), QStringLiteral("SlotSettingsDialog")) != nullptr; }));
    auto *dlg = qobject_cast<ui::SlotSettingsDialog *>(overlay(m_window.get(), QStringLiteral("SlotSettingsDialog")));
    ASSERT_NE(dlg, nullptr);
    dlg->all.size = 25;
    dlg->finish(true);
    testing_support::waitFor(std::move(opening));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(snack(m_window.get()), u"حُفظت الحصص — تصل الفروع في مزامنتها القادمة"_s);
    EXPECT_EQ(Repo::instance().slotSettings().all.size, 25);

    // Saved from the book page while the dialog was open: this copy is stale.
    heldElsewhere = "{}";
    auto reopening = p->slotRules();
    ASSERT_TRUE(mgmt::waitFor([this] { return overlay(m_window.get(), QStringLiteral("SlotSettingsDialog")) != nullptr; }));
    dlg = qobject_cast<ui::SlotSettingsDialog *>(overlay(m_window.get(), QStringLiteral("SlotSettingsDialog")));
    ASSERT_NE(dlg, nullptr);
    dlg->all.size = 26;
    dlg->finish(true);
    testing_support::waitFor(std::move(reopening));
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(snack(m_window.get()), u"تغيّرت قواعد الحجز من شاشة أخرى — لم يُحفظ تعديلك، افتح الحصص وأعده"_s);
    // Held rules of {} decode like no stored value at all, so the 25 saved a moment ago is gone
    // along with the 26.
    EXPECT_EQ(Repo::instance().slotSettings(), SlotSettings::decode(std::nullopt)) << "the held rules, not the edit";
    heldElsewhere.clear();

    fake->handler = [](const fake::Request &) { return fake::Response{500, "{}"}; };
    testing_support::waitFor(p->slotRules());
    EXPECT_EQ(snack(m_window.get()), u"تعذّر قراءة الإعداد — تأكّد من الإنترنت"_s);
    EXPECT_EQ(overlay(m_window.get(), QStringLiteral("SlotSettingsDialog")), nullptr);
}
