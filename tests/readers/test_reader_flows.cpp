// The reader's entry and correction of a bill, the refusal dialog, the
// send, the previews and the book switch.
#include "reader_fixture.h"
#include "core/format.h"

#include "data/store/repo.h"
#include "ui/frame/amount_field.h"
#include "ui/frame/count_up.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/totals_strip.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/confirm_sheet.h"
#include "ui/readers/pay_capsule.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_collection_page.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/readers/reader_edits_page.h"
#include "ui/readers/reader_statements_page.h"
#include "ui/readers/reader_year.h"
#include "ui/readers/refused_bills_page.h"
#include "ui/reports/report_preview.h"
#include "ui/roles/reader_shell.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace testing_support;
using models::Bill;
using models::PayKind;
using ui::reader_app::addReaderBill;
using ui::reader_app::editReaderBill;

namespace {

const QString n1 = QStringLiteral("591234000170");
const QString n2 = QStringLiteral("591234000188");

} // namespace

TEST_F(ReaderTest, RefusalDialogShowsTheFirstLineAsItsTitle)
{
    const QString n = n1;
    struct Case
    {
        QString message, title, detail;
    };
    const QList<Case> cases = {
        {u"رقم الحساب غير صحيح"_s, u"رقم الحساب غير صحيح"_s, {}},
        {u"أنت في التجاوزات — حوّل إلى الأصولي أولاً\nالحساب "_s + n + u" أصولي (59)"_s,
         u"أنت في التجاوزات — حوّل إلى الأصولي أولاً"_s, u"الحساب "_s + n + u" أصولي (59)"_s},
        {u"أنت في الأصولي — حوّل إلى التجاوزات أولاً\nالحساب "_s + n + u" من التجاوزات (959)"_s,
         u"أنت في الأصولي — حوّل إلى التجاوزات أولاً"_s, u"الحساب "_s + n + u" من التجاوزات (959)"_s},
        {u"رقم الحساب غير صحيح\nتأكّد من أرقام الحساب "_s + n, u"رقم الحساب غير صحيح"_s,
         u"تأكّد من أرقام الحساب "_s + n},
        {u"الحساب غير موجود\nالحساب "_s + n + u" ليس في سجلات ح.ط لفرعك"_s, u"الحساب غير موجود"_s,
         u"الحساب "_s + n + u" ليس في سجلات ح.ط لفرعك"_s},
        {u"الحساب غير محجوز\nلا تُستلم قائمة الحساب "_s + n + u" لأنه غير محجوز"_s, u"الحساب غير محجوز"_s,
         u"لا تُستلم قائمة الحساب "_s + n + u" لأنه غير محجوز"_s},
        {u"اكتب المبلغ المستلم"_s, u"اكتب المبلغ المستلم"_s, {}},
        {u"المبلغ غير صحيح"_s, u"المبلغ غير صحيح"_s, {}},
        {u"المبلغ المستلم أكبر من المجموع المطلوب"_s, u"المبلغ المستلم أكبر من المجموع المطلوب"_s, {}},
        {u"سجّل الدخول بحساب قارئ المقياس"_s, u"سجّل الدخول بحساب قارئ المقياس"_s, {}},
        {u"هذه القائمة مكررة ولا يمكن استلامها\nرقم الحساب "_s + n + u" مستلَم في هذا النصف من الشهر"_s,
         u"هذه القائمة مكررة ولا يمكن استلامها"_s, u"رقم الحساب "_s + n + u" مستلَم في هذا النصف من الشهر"_s},
        {u"أُرسلت القائمة إلى مدقق الحاسبة — التصحيح عنده"_s, u"أُرسلت القائمة إلى مدقق الحاسبة — التصحيح عنده"_s, {}},
        // More than two lines: the rest joined again with line breaks.
        {u"أ\nب\nج"_s, u"أ"_s, u"ب\nج"_s},
    };
    QWidget *w = window(420, 800);
    for (const Case &c : cases) {
        start(ui::reader_app::refusal(w, c.message));
        QCoreApplication::processEvents();
        const auto [title, detail] = refusalShown();
        EXPECT_EQ(title, c.title) << c.message.toStdString();
        EXPECT_EQ(detail, c.detail) << c.message.toStdString();
        EXPECT_FALSE(finished());
        closeRefusal();
        EXPECT_TRUE(waitDone());
    }
}

TEST_F(ReaderTest, EntryStoresTheBillOrShowsTheStoresRefusal)
{
    ui::ReaderPage *page = shell(420, 860);
    start(addReaderBill(page, false));
    ui::ConfirmSheet *s = sheet();
    ASSERT_NE(s, nullptr);
    // The home passes the pinned kind (none: cash) and the book.
    EXPECT_EQ(s->pay(), PayKind::cash);
    EXPECT_FALSE(s->pinned());
    EXPECT_EQ(s->heading(), u"إدخال قائمة"_s);
    fillAndSave(n1, QStringLiteral("25000"));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(snackText(), u"حُفظت القائمة "_s + format::isolate(n1) + u" — 25,000 د.ع (نقدي)"_s);
    ASSERT_EQ(Repo::instance().bills().size(), 1);
    EXPECT_FALSE(Repo::instance().bills().first().printedTotal.has_value());

    // The same account again: refused here as a duplicate, and logged.
    start(addReaderBill(page, false, PayKind::electronic));
    EXPECT_EQ(sheet()->pay(), PayKind::electronic);
    fillAndSave(n1, QStringLiteral("5000"));
    ASSERT_TRUE(waitUntil([&] { return !refusalShown().first.isEmpty(); }));
    EXPECT_EQ(refusalShown().first, u"هذه القائمة مكررة ولا يمكن استلامها"_s);
    EXPECT_EQ(refusalShown().second, u"رقم الحساب "_s + n1 + u" مستلَم في هذا النصف من الشهر"_s);
    closeRefusal();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(Repo::instance().refusedLog().size(), 1);

    // A pinned electronic kind is what the home offers next.
    Repo::instance().pinPay(PayKind::electronic);
    start(addReaderBill(page, false));
    EXPECT_EQ(sheet()->pay(), PayKind::electronic);
    EXPECT_TRUE(sheet()->pinned());
    // Dismissed: nothing happens.
    QTest::keyClick(sheet()->accountField(), Qt::Key_Escape);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(Repo::instance().bills().size(), 1);

    // Signed out as a reader: the store's refusal.
    Repo::instance().saveSettings({{QStringLiteral("reader_id"), QString()}});
    start(addReaderBill(page, false));
    fillAndSave(n2, QStringLiteral("5000"));
    ASSERT_TRUE(waitUntil([&] { return !refusalShown().first.isEmpty(); }));
    EXPECT_EQ(refusalShown().first, u"سجّل الدخول بحساب قارئ المقياس"_s);
    closeRefusal();
    ASSERT_TRUE(waitDone());
}

TEST_F(ReaderTest, AFailureOtherThanTheStoresOwnIsShownNotThrown)
{
    ui::ReaderPage *page = shell(420, 860);
    // A store that cannot write its bills fails with SQLite's own error.
    Repo::instance().exec(QStringLiteral("ALTER TABLE bills RENAME TO bills_gone"));
    start(addReaderBill(page, false));
    fillAndSave(n1, QStringLiteral("5000"));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(snackText(), QString::fromUtf8(ui::unexpectedFailureText));
    EXPECT_TRUE(refusalShown().first.isEmpty());
}

TEST_F(ReaderTest, ASecondEntryIsNotStartedWhileOneRuns)
{
    ui::ReaderPage *page = shell(420, 860);
    start(addReaderBill(page, false));
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(ui::reader_app::entryRunning());
    bool secondDone = false;
    [](QWidget *p, bool *done) -> QCoro::Task<> {
        co_await addReaderBill(p, false);
        *done = true;
    }(page, &secondDone);
    EXPECT_TRUE(secondDone); // returned at once
    EXPECT_EQ(m_window->findChildren<ui::ConfirmSheet *>().size(), 1);
    QTest::keyClick(sheet()->accountField(), Qt::Key_Escape);
    ASSERT_TRUE(waitDone());
    EXPECT_FALSE(ui::reader_app::entryRunning());
}

TEST_F(ReaderTest, CorrectionOpensOnWhatIsStored)
{
    ui::ReaderPage *page = shell(420, 860);
    struct Case
    {
        const char *name;
        qint64 amount;
        bool partial;
        std::optional<qint64> printed;
        const char *shownAmount;
        bool shownPartial;
    };
    const Case cases[] = {
        // Full although below its printed total: opens on the amount.
        {"full below the printed total", 12000, false, 15000, "12,000", false},
        {"part payment", 7000, true, 15000, "7,000", true},
        {"no printed total", 9000, false, std::nullopt, "9,000", false},
    };
    int i = 0;
    for (const Case &c : cases) {
        const Bill b = addBill(QStringLiteral("5912340001%1").arg(70 + i++), c.amount, PayKind::cash, c.partial, c.printed);
        start(editReaderBill(page, b));
        ui::ConfirmSheet *s = sheet();
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->heading(), u"تصحيح القائمة"_s);
        EXPECT_EQ(s->amountText(), QString::fromLatin1(c.shownAmount)) << c.name;
        EXPECT_EQ(s->partial(), c.shownPartial) << c.name;
        EXPECT_EQ(s->payCapsule()->pinButton(), nullptr) << c.name;
        // Saved untouched: nothing changed, nothing logged.
        s->saveButton()->click();
        ASSERT_TRUE(waitDone()) << c.name;
        EXPECT_TRUE(Repo::instance().billEdits().isEmpty()) << c.name;
        EXPECT_EQ(snackText(), u"صُحّحت القائمة — التصحيح مسجّل في «تعديلاتك»"_s) << c.name;
    }

    // A real correction is logged as the reader's.
    const Bill b = Repo::instance().bills().last();
    start(editReaderBill(page, b));
    sheet()->amountField()->setText(QStringLiteral("11000"));
    sheet()->saveButton()->click();
    ASSERT_TRUE(waitDone());
    const QList<models::BillEdit> edits = Repo::instance().billEdits();
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.first().field, QStringLiteral("amount"));
    EXPECT_TRUE(edits.first().byReader);

    // Sent meanwhile: the store refuses the correction.
    Repo::instance().sendBills(false, PayKind::cash);
    start(editReaderBill(page, b));
    sheet()->amountField()->setText(QStringLiteral("10000"));
    sheet()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !refusalShown().first.isEmpty(); }));
    EXPECT_EQ(refusalShown().first, u"أُرسلت القائمة إلى مدقق الحاسبة — التصحيح عنده"_s);
    closeRefusal();
    ASSERT_TRUE(waitDone());
}

TEST_F(ReaderTest, SendMakesOneDayPerLocalDate)
{
    at(9, 0, 4);
    addBill(n1, 10000);
    at(23, 30, 4);
    addBill(n2, 20000, PayKind::cash, true, 25000);
    at(0, 10, 5); // just after midnight: another date
    addBill(QStringLiteral("591234000196"), 5000);
    addBill(QStringLiteral("59123400019"), 4000, PayKind::electronic);
    ui::ReaderPage *page = shell(1360, 860);
    auto *collection = new ui::ReaderCollectionPage(PayKind::cash);
    start(ui::reader_app::open(page, collection));
    QCoreApplication::processEvents();
    ASSERT_NE(collection->sendButton(), nullptr);
    EXPECT_TRUE(collection->sendButton()->isEnabled());
    EXPECT_EQ(collection->findChildren<ui::BillTile *>().size(), 3);
    // Unsent bills may be deleted here, and each tile corrects its bill.
    for (ui::BillTile *t : collection->findChildren<ui::BillTile *>()) {
        EXPECT_NE(t->deleteButton(), nullptr);
        EXPECT_TRUE(t->tappable());
    }

    bool sent = false;
    [](ui::ReaderCollectionPage *p, bool *done) -> QCoro::Task<> {
        co_await p->send();
        *done = true;
    }(collection, &sent);
    QCoreApplication::processEvents();
    auto *message = m_window->findChild<QLabel *>(QStringLiteral("ConfirmMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), u"3 قائمة نقدي بمبلغ 35,000\u00a0د.ع.\nبعد الإرسال لا تُعدّل ولا تُحذف — التصحيح عند مدقق الحاسبة."_s);
    m_window->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return sent; }));
    EXPECT_EQ(snackText(), u"أُرسلت إلى مدقق الحاسبة"_s);

    Repo::DayFilter f;
    const QList<models::ReaderDay> days = Repo::instance().readerDays(f);
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].date, QStringLiteral("2026-03-05"));
    EXPECT_EQ(days[0].sums.count, 1);
    EXPECT_EQ(days[1].date, QStringLiteral("2026-03-04"));
    EXPECT_EQ(days[1].sums.count, 2);
    EXPECT_EQ(days[1].sums.total(), 30000);
    // The electronic bill waits on its own page.
    Repo::BillFilter unsent;
    unsent.unsentOnly = true;
    EXPECT_EQ(Repo::instance().bills(unsent).size(), 1);

    // Only today's day is listed under "أُرسلت اليوم", and nothing waits.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(collection->findChild<QLabel *>(QStringLiteral("SentToday")), nullptr);
    EXPECT_EQ(collection->findChildren<ui::ReaderDayTile *>().size(), 1);
    EXPECT_TRUE(collection->findChildren<ui::BillTile *>().isEmpty());
    EXPECT_FALSE(collection->sendButton()->isEnabled());

    // A second send on the same date makes a second day of that date.
    addBill(QStringLiteral("591234000204"), 3000);
    Repo::instance().sendBills(false, PayKind::cash);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(collection->findChildren<ui::ReaderDayTile *>().size(), 2);
}

TEST_F(ReaderTest, PreviewPrintsFromAuditedOn)
{
    addBill(n1, 10000);
    const QList<models::ReaderDay> days = Repo::instance().sendBills(false, PayKind::cash);
    ASSERT_EQ(days.size(), 1);
    ui::ReaderPage *page = shell(1360, 860);
    struct Case
    {
        models::DayStatus status;
        bool printable;
    };
    const Case cases[] = {{models::DayStatus::sent, false},
                          {models::DayStatus::audited, true},
                          {models::DayStatus::cashbox, true},
                          {models::DayStatus::received, true}};
    for (const Case &c : cases) {
        models::ReaderDay day = days.first();
        day.status = c.status;
        start(ui::reader_app::previewMine(page->currentPage(), day));
        reports::ReportPreviewPage *preview = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            preview = page->findChild<reports::ReportPreviewPage *>();
            return preview != nullptr;
        }));
        EXPECT_EQ(preview->printButton() != nullptr, c.printable) << int(c.status);
        if (!c.printable) {
            ASSERT_NE(preview->noteLabel(), nullptr);
            EXPECT_EQ(preview->noteLabel()->text(), u"معاينة فقط — تُتاح الطباعة بعد تدقيق الكشف"_s);
        }
        // The statement carries the reader's own name and seal.
        EXPECT_EQ(preview->report().info.first().second, u"سعد كريم"_s);
        preview->close();
        ASSERT_TRUE(waitDone());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Without a name, the account's user name.
    Repo::instance().saveSettings({{QStringLiteral("reader_name"), QString()}});
    EXPECT_EQ(ui::reader_app::myName(), QStringLiteral("RD1001"));
}

TEST_F(ReaderTest, TheBookSwitchKeepsEachBooksBills)
{
    addBill(n1, 10000);
    EXPECT_FALSE(ui::reader_app::readerOverrun());
    ui::reader_app::setReaderOverrun(true);
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("reader_mode")), QStringLiteral("overruns"));
    EXPECT_TRUE(ui::reader_app::readerOverrun());
    addBill(QStringLiteral("959123400017"), 3000, PayKind::cash, false, std::nullopt, true);
    ui::reader_app::setReaderOverrun(false);
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("reader_mode")), QString());
    EXPECT_EQ(Repo::instance().bills().size(), 2);
}

// The collection page takes a new, corrected or deleted bill in place: the
// other bills keep their rows (and the focus), the figures follow, and a
// write to a table the page does not read loads nothing.
TEST_F(ReaderTest, CollectionUpdatesItsBillsInPlace)
{
    addBill(QStringLiteral("591234000170"), 10000);
    addBill(QStringLiteral("591234000188"), 20000);
    addBill(QStringLiteral("591234000196"), 30000);
    ui::ReaderPage *page = shell(1360, 860);
    auto *collection = new ui::ReaderCollectionPage(PayKind::cash);
    start(ui::reader_app::open(page, collection));
    QCoreApplication::processEvents();
    auto tiles = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QMap<QString, ui::BillTile *> byAccount;
        for (ui::BillTile *t : collection->findChildren<ui::BillTile *>())
            if (t->isVisible())
                byAccount.insert(t->bill().accountNo, t);
        return byAccount;
    };
    // The strip's figures: the count and the amount.
    auto strip = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<qint64> values;
        for (auto *s : collection->findChildren<ui::TotalsStrip *>(QStringLiteral("UnsentStrip")))
            if (s->isVisible())
                for (ui::CountUp *c : s->amounts())
                    values << c->value();
        return values;
    };
    const auto before = tiles();
    ASSERT_EQ(before.size(), 3);
    QWidget *content = collection->builder()->content();
    before.value(QStringLiteral("591234000188"))->setFocus();

    // A new bill: one row more, the others the same widgets.
    addBill(QStringLiteral("591234000204"), 40000);
    QCoreApplication::processEvents();
    auto after = tiles();
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(collection->builder()->content(), content) << "updated in place, not rebuilt";
    for (const QString &account : before.keys())
        EXPECT_EQ(after.value(account), before.value(account)) << account.toStdString();
    EXPECT_EQ(strip(), (QList<qint64>{4, 100000}));
    EXPECT_EQ(QApplication::focusWidget(), before.value(QStringLiteral("591234000188")));

    // A correction: that row alone is new.
    const models::Bill corrected = after.value(QStringLiteral("591234000170"))->bill();
    Repo::BillChange change{corrected.accountNo, 15000, false, PayKind::cash, corrected.accountType};
    Repo::instance().readerEditBill(corrected, change);
    QCoreApplication::processEvents();
    const auto edited = tiles();
    EXPECT_NE(edited.value(QStringLiteral("591234000170")), after.value(QStringLiteral("591234000170")));
    EXPECT_EQ(edited.value(QStringLiteral("591234000170"))->bill().amount, 15000);
    EXPECT_EQ(edited.value(QStringLiteral("591234000196")), after.value(QStringLiteral("591234000196")));
    EXPECT_EQ(strip(), (QList<qint64>{4, 105000}));

    // A deletion: gone, the rest kept.
    Repo::instance().deleteBill(edited.value(QStringLiteral("591234000204"))->bill());
    QCoreApplication::processEvents();
    const auto deleted = tiles();
    EXPECT_EQ(deleted.size(), 3);
    EXPECT_EQ(deleted.value(QStringLiteral("591234000196")), after.value(QStringLiteral("591234000196")));

    // Another table: no load at all.
    const int loads = collection->builder()->loadsStarted();
    Repo::instance().saveReader({}, u"سعد"_s, QStringLiteral("9"), models::PersonRole::reader, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(collection->builder()->loadsStarted(), loads);
    EXPECT_EQ(collection->builder()->content(), content);
}

// Each reader page loads again only after a write to a table it reads.
TEST_F(ReaderTest, ReaderPagesLoadOnlyForTheirTables)
{
    addBill(QStringLiteral("591234000170"), 10000);
    struct Page
    {
        const char *name;
        std::function<QWidget *()> make;
        std::function<ui::RepoBuilder *(QWidget *)> builder;
        bool onBill, onSetting;
    };
    const Page pages[] = {
        {"collection", [] { return new ui::ReaderCollectionPage(PayKind::cash); },
         [](QWidget *w) { return static_cast<ui::ReaderCollectionPage *>(w)->builder(); }, true, true},
        {"statements", [] { return new ui::ReaderStatementsPage(PayKind::cash); },
         [](QWidget *w) { return static_cast<ui::ReaderStatementsPage *>(w)->builder(); }, false, true},
        {"year", [] { return new ui::ReaderYear; },
         [](QWidget *w) { return static_cast<ui::ReaderYear *>(w)->builder(); }, true, false},
        {"refused", [] { return new ui::RefusedBillsPage; },
         [](QWidget *w) { return static_cast<ui::RefusedBillsPage *>(w)->builder(); }, false, true},
        {"edits", [] { return new ui::ReaderEditsPage; },
         [](QWidget *w) { return static_cast<ui::ReaderEditsPage *>(w)->builder(); }, true, false},
    };
    int n = 0;
    for (const Page &p : pages) {
        SCOPED_TRACE(p.name);
        ui::ReaderPage *page = shell(1360, 860);
        QWidget *shown = p.make();
        start(ui::reader_app::open(page, shown));
        QTest::qWait(20);
        ui::RepoBuilder *b = p.builder(shown);
        ASSERT_NE(b, nullptr);
        int loads = b->loadsStarted();
        Repo::instance().saveReader({}, u"سعد"_s, QString::number(20 + n++), models::PersonRole::reader, true);
        QCoreApplication::processEvents();
        EXPECT_EQ(b->loadsStarted(), loads) << "a reader saved on the branch's list";
        addBill(QStringLiteral("5912340002%1").arg(n, 2, 10, QLatin1Char('0')), 5000);
        QCoreApplication::processEvents();
        EXPECT_EQ(b->loadsStarted() > loads, p.onBill) << "a bill";
        loads = b->loadsStarted();
        Repo::instance().saveSettings({{QStringLiteral("pay_pin"), n % 2 ? QStringLiteral("cash") : QString()}});
        QCoreApplication::processEvents();
        EXPECT_EQ(b->loadsStarted() > loads, p.onSetting) << "a setting";
    }
}
