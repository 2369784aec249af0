/*
 * Checks the page on which ready days, payment lists and costs are turned into a transfer. A test
 * arranges ready content, calls `open()`, compares the texts of the boxes and sections, and then
 * goes through the confirmation dialog. A transfer that goes through switches the page to tab 1
 * and appears in the repository; a refused one leaves a snack text and stays on tab 0. Several
 * tests run a table of cases and call `restart()` before each, so that one case does not see the
 * data of another.
 */
#include "transfers_fixture.h"

#include "core/format.h"
#include "printing/book_statements.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/count_up.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/repo_builder.h"
#include "ui/transfers/completed_transfer_card.h"
#include "ui/transfers/completed_transfers.h"
#include "ui/transfers/new_transfer.h"
#include "ui/transfers/transfer_page.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>

using namespace Qt::StringLiterals;

using models::Channel;
using models::TransferScope;
using ui::NewTransfer;
using ui::TransferPage;

namespace {

// The texts of a box or section in reading order, amounts that count up included.
QStringList textsOf(const QWidget *w)
{
    QStringList out;
    // Searches for QObject instead of QLabel, so labels and counting amounts come out of one pass
    // in child order.
    for (QObject *o : w->findChildren<QObject *>()) {
        // `isVisibleTo(w)` asks whether the label would show if `w` did, so hidden labels drop out
        // whatever state the window is in. A counting amount is formatted from its value and has
        // no currency: "200,000" beside labels such as "150,000 د.ع".
        if (auto *l = qobject_cast<QLabel *>(o); l && !l->text().isEmpty() && l->isVisibleTo(w))
            out << l->text();
        else if (auto *c = qobject_cast<ui::CountUp *>(o))
            out << format::money(c->value());
    }
    return out;
}

// Gives null when nothing has that name, which one case uses to check that a box is absent.
// Callers that cast the result must know its type.
QWidget *named(const QWidget *root, const char *name)
{
    return root->findChild<QWidget *>(QString::fromLatin1(name));
}

// One string per row with its visible texts joined by "|". A row without an amount simply has
// fewer parts.
QStringList rowTexts(const QWidget *section)
{
    QStringList out;
    for (QWidget *row : section->findChildren<QWidget *>(QStringLiteral("TransferRow")))
        out << textsOf(row).join(QLatin1Char('|'));
    return out;
}

} // namespace

class NewTransferTest : public TransfersTest
{
public:
    // Builds a new page at each call. `page` and whatever is reached through it refer to the
    // latest one.
    TransferPage *open(TransferScope scope = TransferScope::cash, int width = 1360)
    {
        QWidget *w = window(width, 900);
        page = new TransferPage(scope, w);
        page->resize(w->size());
        page->show();
        settle();
        return page;
    }
    NewTransfer *tab() const { return page->newTransfer(); }
    // Asked of the builder each time, since a reload may put new content in place. A button found
    // earlier should not be kept across a reload.
    QWidget *content() const { return tab()->builder()->content(); }
    QPushButton *button(const char *name) const { return content()->findChild<QPushButton *>(QString::fromLatin1(name)); }
    void transferPress() { press(button("DoneTransfer")); }

    // The pieces a cash book with everything ready shows.
    void fullCash()
    {
        // The list goes onto the sheet of 4 March while that is still open; `readySheet` for the
        // same day then makes it ready together with the rows.
        listSheet(Channel::cash, "2026-03-04", 7500, models::AccountType::commercialHigh);
        // The numbers are home amount, commercial amount and count of lists. Over both days reader
        // "a" has 100,000 home, 20,000 + 30,000 = 50,000 commercial and 5 + 1 = 6 lists; "b" has
        // 50,000 home and 2 lists.
        readySheet(Channel::cash, "2026-03-03", {{"a", 100000, 20000, 5}});
        readySheet(Channel::cash, "2026-03-04", {{"a", 0, 30000, 1}, {"b", 50000, 0, 2}});
        readyCost(1); // 34,250 + 15,000 + 15,000
    }

    // Null until `open()` has run.
    TransferPage *page = nullptr;
};

TEST_F(NewTransferTest, EverythingReadyIsShownConfirmedAndTransferred)
{
    fullCash();
    open();
    EXPECT_EQ(page->appBar()->title(), u"الترحيل"_s);
    EXPECT_EQ(TransferPage::tabLabels(TransferScope::cash),
              (QStringList{u"ترحيل جديد"_s, u"الترحيل المكتمل"_s, u"الغلق النصف شهري والشهري"_s}));
    EXPECT_EQ(static_cast<QLabel *>(named(content(), "ReadyDays"))->text(),
              u"2 أيام مجهّزة: من 2026/03/03 إلى 2026/03/04"_s);
    // `mid(1)` passes over the first text of the box. Home is 100,000 + 50,000 = 150,000,
    // commercial 20,000 + 30,000 = 50,000, and the lists are 5 + 1 + 2 = 8.
    EXPECT_EQ(textsOf(named(content(), "ReadersBox")).mid(1),
              (QStringList{u"الإجمالي النهائي لجميع القارئين"_s, u"مجموع المنزلي"_s, u"150,000 د.ع"_s,
                           u"مجموع التجاري"_s, u"50,000 د.ع"_s, u"عدد القوائم"_s, u"8"_s, u"المبلغ الكلي"_s,
                           u"200,000"_s}));
    // Costs of 64,250, readers with 200,000 and the one list of 7,500 make 271,750.
    EXPECT_EQ(textsOf(named(content(), "WholeBox")).mid(1),
              (QStringList{u"مجموع الترحيل الكلي"_s, u"المبلغ الكلي لجميع الكلف"_s, u"64,250 د.ع"_s,
                           u"الإجمالي النهائي لجميع القارئين"_s, u"200,000 د.ع"_s, u"قوائم الصندوق (1 قائمة)"_s,
                           u"7,500 د.ع"_s, u"مجموع الترحيل الكلي"_s, u"271,750"_s}));
    // Readers in seal order; the one with nothing ready stays muted without an amount.
    EXPECT_EQ(rowTexts(named(content(), "ReadersSection")),
              (QStringList{u"علي حسين|ختم 1  •  منزلي 100,000  •  تجاري 50,000  •  6 قائمة|150,000 د.ع"_s,
                           u"كريم جاسم|ختم 2  •  منزلي 50,000  •  2 قائمة|50,000 د.ع"_s,
                           u"سعد مهدي|ختم 3"_s}));
    // Index 2 is the reader with nothing ready, whose row above has no amount. The tone is read as
    // a property because the text alone does not show the muting.
    QLabel *mutedName = named(content(), "ReadersSection")->findChildren<QLabel *>(QStringLiteral("RowTitle")).at(2);
    EXPECT_EQ(mutedName->property("tone").toByteArray(), QByteArray("muted"));
    EXPECT_EQ(rowTexts(named(content(), "PaymentsSection")),
              QStringList{u"حساب 595555000017|حساب 595555000017  •  تجاري أحمال عالية|7,500 د.ع"_s});
    EXPECT_TRUE(button("PreviewTransfer")->isEnabled());
    shot(m_window.get(), QStringLiteral("transfer_full_1360_light"));

    transferPress();
    ASSERT_NE(overlay(), nullptr);
    // The question adds the list to the readers, 200,000 + 7,500 = 207,500, and names the costs
    // apart from them.
    EXPECT_EQ(overlayText("ConfirmMessage"),
              u"يُرحّل كشف الخميس 2026/03/05: مبالغ الجباية 207,500 د.ع والكلف 64,250 د.ع.\n"
               "بعدها ينتقل إلى الترحيل المكتمل ولا يمكن تعديله."_s);
    shot(m_window.get(), QStringLiteral("transfer_confirm_1360_light"));
    ASSERT_TRUE(answer("ConfirmButton"));
    // Confirming does not finish at once; the switch to tab 1 is the sign that the transfer went
    // through.
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->currentTab() == 1; }));
    EXPECT_EQ(snackText(), u"تم الترحيل — تجده في الترحيل المكتمل"_s);
    EXPECT_EQ(page->tabBar()->currentIndex(), 1);
    const QList<models::Transfer> made = repo.transfers(TransferScope::cash);
    ASSERT_EQ(made.size(), 1);
    // The transfer is dated 5 March, the current day of the test, not one of the ready days, 3 and
    // 4 March.
    EXPECT_EQ(made.first().date, u"2026-03-05"_s);
    EXPECT_EQ(made.first().readersTotal + made.first().listsTotal, 207500);
    EXPECT_EQ(made.first().costsTotal, 64250);
    // The completed tab fills on its own time, so its first card is read after the wait.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !page->completed()->cards().isEmpty(); }));
    EXPECT_EQ(page->completed()->cards().first()->transfer().id, made.first().id);
    // What is left: nothing ready, both buttons off.
    page->showTab(0);
    settle();
    EXPECT_FALSE(button("DoneTransfer")->isEnabled());
}

TEST_F(NewTransferTest, WhatIsReadyDecidesWhatMoves)
{
    // `arrange` runs before the page opens and `check` after the outcome. `enabled` holds for both
    // buttons; `refusal` is the snack text expected after confirming.
    struct Case
    {
        const char *name;
        std::function<void(TransfersTest &)> arrange;
        bool enabled;
        QString refusal; // empty: the transfer goes through
        std::function<void(NewTransferTest &)> check;
    };
    const QList<Case> cases{
        {"nothing", [](TransfersTest &) {}, false, {},
         [](NewTransferTest &t) {
             EXPECT_EQ(static_cast<QLabel *>(named(t.content(), "ReadyDays"))->text(), u"لا توجد أيام مجهّزة"_s);
             EXPECT_EQ(named(t.content(), "ReadersBox"), nullptr);
             EXPECT_EQ(named(t.content(), "ReadersSection")->findChild<QLabel *>(QStringLiteral("SectionHint"))->text(),
                       u"جهّز الأيام من «الجباية اليومية»"_s);
             EXPECT_EQ(named(t.content(), "PaymentsSection")->findChild<QLabel *>(QStringLiteral("SectionHint"))->text(),
                       u"جهّز الأيام من «الجباية اليومية»"_s);
             EXPECT_EQ(textsOf(named(t.content(), "WholeBox")).mid(2),
                       (QStringList{u"المبلغ الكلي لجميع الكلف"_s, u"0 د.ع"_s, u"قوائم الصندوق (0 قائمة)"_s, u"0 د.ع"_s,
                                    u"مجموع الترحيل الكلي"_s, u"0"_s}));
         }},
        {"only costs", [](TransfersTest &t) { t.readyCost(5); }, true, {},
         [](NewTransferTest &t) {
             const models::Transfer made = t.repo.transfers(TransferScope::cash).constFirst();
             EXPECT_EQ(made.costsTotal, 25000);
             EXPECT_EQ(made.sheetCount, 0);
         }},
        {"every row held", [](TransfersTest &t) { t.readySheet(Channel::cash, "2026-03-04", {{"a", 900, 0, 0, true}}); },
         true, u"لم يُؤشَّر أي قارئ مقياس للترحيل"_s,
         [](NewTransferTest &t) { EXPECT_TRUE(t.repo.transfers(TransferScope::cash).isEmpty()); }},
        {"every row held, a cost ready",
         [](TransfersTest &t) {
             // The one reader row is held. Alone it would make the transfer refused, but the ready
             // cost gives it something to move, so it goes through and the sheet stays behind,
             // open and with its 900 released.
             t.readySheet(Channel::cash, "2026-03-04", {{"a", 900, 0, 0, true}});
             t.readyCost(5);
         },
         true, {},
         [](NewTransferTest &t) {
             const QList<models::Sheet> sheets = t.repo.sheets(Channel::cash);
             ASSERT_EQ(sheets.size(), 1);
             EXPECT_EQ(sheets.first().status, models::SheetStatus::open);
             EXPECT_EQ(sheets.first().readerSums.home, 900); // no longer held
         }},
        {"some rows held",
         [](TransfersTest &t) { t.readySheet(Channel::cash, "2026-03-04", {{"a", 900, 0, 0, true}, {"b", 300}}); }, true,
         {},
         [](NewTransferTest &t) {
             // Reader "a" is held with 900 and "b" goes with 300. The day is split: the transfer
             // takes the 300, and an open sheet of the same date keeps the row of "a", no longer
             // marked as held.
             QList<models::Sheet> open;
             for (const models::Sheet &s : t.repo.sheets(Channel::cash))
                 if (s.status == models::SheetStatus::open)
                     open << s;
             ASSERT_EQ(open.size(), 1);
             EXPECT_EQ(open.first().date, u"2026-03-04"_s);
             const QList<models::ReaderRow> rows = t.repo.readerRows(open.first().id);
             ASSERT_EQ(rows.size(), 1);
             EXPECT_EQ(rows.first().readerName, u"علي حسين"_s);
             EXPECT_FALSE(rows.first().held);
             EXPECT_EQ(t.repo.transfers(TransferScope::cash).constFirst().readersTotal, 300);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before `arrange`, or the transfers and sheets of the case before would be
        // counted in this one.
        restart();
        c.arrange(*this);
        open();
        EXPECT_EQ(button("DoneTransfer")->isEnabled(), c.enabled);
        EXPECT_EQ(button("PreviewTransfer")->isEnabled(), c.enabled);
        if (c.enabled) {
            transferPress();
            // The question is asked in the refused case too; the refusal comes after the answer,
            // not in place of the dialog.
            ASSERT_TRUE(answer("ConfirmButton"));
            settle();
            if (c.refusal.isEmpty()) {
                EXPECT_TRUE(testing_support::waitUntil([&] { return page->currentTab() == 1; }));
            } else {
                EXPECT_EQ(snackText(), c.refusal);
                EXPECT_EQ(page->currentTab(), 0);
            }
        } else {
            shot(m_window.get(), QStringLiteral("transfer_nothing_1360_light"));
        }
        // Runs for each case, including the one whose buttons are off and where nothing was
        // pressed.
        c.check(*this);
    }
}

TEST_F(NewTransferTest, ReadyDaysText)
{
    // The text gives the number of days with the first and the last of them. 3, 5 and 9 March read
    // as 3 days from the 3rd to the 9th, although the span is seven.
    const QList<std::pair<QStringList, QString>> cases{
        {{}, u"لا توجد أيام مجهّزة"_s},
        {{u"2026-03-05"_s}, u"يوم مجهّز: 2026/03/05"_s},
        {{u"2026-03-03"_s, u"2026-03-05"_s, u"2026-03-09"_s}, u"3 أيام مجهّزة: من 2026/03/03 إلى 2026/03/09"_s},
    };
    for (const auto &[days, text] : cases)
        EXPECT_EQ(NewTransfer::readyDaysText(days), text);

    // Three ready sheets of two days count two days.
    readySheet(Channel::cash, "2026-03-09", {{"a", 10}});
    // Shares the date of the reader row stored next, so two entries of 3 March have to count as
    // one day.
    listSheet(Channel::cash, "2026-03-03", 20);
    readySheet(Channel::cash, "2026-03-03", {{"b", 10}});
    repo.setSheetReady(listSheet(Channel::ePayments, "2026-03-03", 20), true); // another book
    open();
    // The days come out in rising order although 9 March was stored first, and the sheet of the
    // electronic book adds nothing to them.
    EXPECT_EQ(ui::transfer_page::readyDays(reports::pendingContent(TransferScope::cash)),
              (QStringList{u"2026-03-03"_s, u"2026-03-09"_s}));
}

TEST_F(NewTransferTest, AnotherDateChangesThePreviewAndTheQuestionNotTheDays)
{
    readySheet(Channel::cash, "2026-03-04", {{"a", 1000}});
    open();
    // Kept before the date changes, to show below that the chosen date is the transfer's own and
    // does not filter the ready days.
    const QString days = static_cast<QLabel *>(named(content(), "ReadyDays"))->text();
    tab()->setDate(u"2026-03-01"_s);
    // The date belongs to the tab: it survives tab switches and reloads.
    page->showTab(2);
    page->showTab(0);
    repo.notify();
    settle();
    EXPECT_EQ(tab()->date(), u"2026-03-01"_s);
    // The field is looked up again after the reload, so this checks that the date was put back
    // into the content now shown.
    EXPECT_EQ(content()->findChild<ui::DateField *>(QStringLiteral("TransferDate"))->value(), u"2026-03-01"_s);
    EXPECT_EQ(static_cast<QLabel *>(named(content(), "ReadyDays"))->text(), days);

    press(button("PreviewTransfer"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened.size() == 1; }));
    const reports::Report &r = opened.first();
    // The suffix marks the statement as one made before the transfer, so it cannot be taken for
    // the final one.
    EXPECT_TRUE(r.title.endsWith(u" (قبل الترحيل)"_s)) << r.title.toStdString();
    // The date may be written with slashes in the text or with dashes in the file name; either
    // form is accepted.
    QString all = r.intro + r.fileName;
    for (const reports::InfoPair &p : r.info)
        all += p.second;
    EXPECT_TRUE(all.contains(u"2026/03/01"_s) || all.contains(u"2026-03-01"_s)) << all.toStdString();

    transferPress();
    EXPECT_TRUE(overlayText("ConfirmMessage").startsWith(u"يُرحّل كشف الأحد 2026/03/01: "_s));
    ASSERT_TRUE(answer("ConfirmButton"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !repo.transfers(TransferScope::cash).isEmpty(); }));
    // The stored date is the chosen 1 March, neither today nor the ready day, 4 March.
    EXPECT_EQ(repo.transfers(TransferScope::cash).constFirst().date, u"2026-03-01"_s);
}

TEST_F(NewTransferTest, ElectronicBookCountsTheListsOfBothChannels)
{
    // Goes onto the reader sheet of the electronic channel and becomes ready with it on the next
    // line. The list of the other channel has a sheet of its own, which is marked ready
    // separately.
    listSheet(Channel::eReaders, "2026-03-04", 4000, models::AccountType::home, u"زيد"_s);
    readySheet(Channel::eReaders, "2026-03-04", {{"a", 10000}});
    const QString lists = listSheet(Channel::ePayments, "2026-03-04", 6000, models::AccountType::commercial);
    repo.setSheetReady(lists, true);
    open(TransferScope::electronic);
    EXPECT_EQ(page->appBar()->title(), u"ترحيل الجباية الإلكترونية"_s);
    // A list with a name shows it as its title; without one the account number takes that place.
    // Lists of both channels stand in one section.
    EXPECT_EQ(rowTexts(named(content(), "PaymentsSection")),
              (QStringList{u"زيد|حساب 595555000017  •  منزلي|4,000 د.ع"_s,
                           u"حساب 595555000017|حساب 595555000017  •  تجاري|6,000 د.ع"_s}));
    EXPECT_TRUE(textsOf(named(content(), "WholeBox")).contains(u"قوائم الصندوق (2 قائمة)"_s));
    transferPress();
    // 10,000 from the reader and lists of 4,000 and 6,000 make 20,000.
    EXPECT_TRUE(overlayText("ConfirmMessage").contains(u": مبالغ الجباية 20,000 د.ع والكلف 0 د.ع."_s));
    ASSERT_TRUE(answer("ConfirmButton"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !repo.transfers(TransferScope::electronic).isEmpty(); }));
    const models::Transfer t = repo.transfers(TransferScope::electronic).constFirst();
    EXPECT_EQ(t.sheetCount, 2);
    EXPECT_EQ(t.readersTotal + t.listsTotal, 20000);
}

// What the user confirmed must be what is moved. If the ready content differs by the time of the
// answer, the transfer is refused as a whole.
TEST_F(NewTransferTest, ChangeDuringTheQuestionIsRefusedAndWritesNothing)
{
    // The first two changes alter the totals, the last three do not. Moving 600 turns 1,000 and
    // 2,000 into 400 and 2,600, still 3,000 together, so comparing sums alone would let these
    // pass. Each change is given the id of the ready cost.
    const QList<std::pair<const char *, std::function<void(TransfersTest &, const QString &)>>> changes{
        {"a sheet made ready elsewhere",
         [](TransfersTest &t, const QString &) { t.readySheet(Channel::cash, "2026-03-05", {{"c", 700}}); }},
        {"a cost released elsewhere",
         [](TransfersTest &t, const QString &cost) { t.repo.setCostsReady({cost}, false); }},
        // The totals stay; what each reader or class brought does not.
        {"600 moved from one reader to another",
         [](TransfersTest &t, const QString &) { t.moveRows({{"a", -600, 0}, {"b", 600, 0}}); }},
        {"1,000 moved from home to commercial",
         [](TransfersTest &t, const QString &) { t.moveRows({{"a", -1000, 1000}}); }},
        {"a list's account changed",
         [](TransfersTest &t, const QString &) {
             // Takes the first ready payment, so a ready list must have been arranged. The row is
             // written directly, hence the `notify()` by hand.
             const models::Payment p = t.repo.readyPayments(TransferScope::cash).constFirst();
             t.repo.upsert(QStringLiteral("payments"), p.id, {{QStringLiteral("account_no"), QStringLiteral("595555000099")}});
             t.repo.notify();
         }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        restart();
        readySheet(Channel::cash, "2026-03-04", {{"a", 1000}, {"b", 2000}});
        listSheet(Channel::cash, "2026-03-03", 5000);
        // The list's sheet has a date of its own and no reader rows, so it is looked up by channel
        // and day and marked ready here.
        repo.setSheetReady(repo.openSheet(Channel::cash, QStringLiteral("2026-03-03")).id, true);
        const QString cost = readyCost(5);
        open();
        transferPress();
        // The question has to be open before the change is made; a change made earlier would
        // already be part of what is being confirmed.
        ASSERT_NE(overlay(), nullptr);
        change(*this, cost); // a synchronisation pulls this while the question is open
        ASSERT_TRUE(answer("ConfirmButton"));
        settle();
        EXPECT_EQ(snackText(), NewTransfer::changedText());
        EXPECT_TRUE(repo.transfers(TransferScope::cash).isEmpty());
        // The sheets still have no transfer date: the refusal came before any of them was marked,
        // not halfway through.
        EXPECT_EQ(repo.readySheets(TransferScope::cash).constFirst().transferDate, std::nullopt);
        EXPECT_EQ(page->currentTab(), 0);
    }
}

TEST_F(NewTransferTest, DoublePressesConfirmAndTransferOnce)
{
    readySheet(Channel::cash, "2026-03-04", {{"a", 1000}});
    open();
    QPushButton *done = button("DoneTransfer");
    // Two clicks with no `settle()` between them, so the second arrives before the first has been
    // worked off.
    done->click();
    done->click();
    settle();
    // Dialogs that are finished may still be children of the window, so the count takes in those
    // still open.
    int dialogs = 0;
    for (ui::OverlayDialog *d : m_window->findChildren<ui::OverlayDialog *>())
        dialogs += d->isFinished() ? 0 : 1;
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(answer("ConfirmButton"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->currentTab() == 1; }));
    EXPECT_EQ(repo.transfers(TransferScope::cash).size(), 1);
    // The tab must let go after a transfer that went through, or the next one could not be
    // started.
    EXPECT_FALSE(tab()->busy());
    // Cancelling frees the button again.
    readySheet(Channel::cash, "2026-03-05", {{"b", 1000}});
    page->showTab(0);
    settle();
    transferPress();
    ASSERT_TRUE(answer("CancelButton"));
    EXPECT_FALSE(tab()->busy());
    // Still 1: the cancelled transfer left its content ready and stored nothing.
    EXPECT_EQ(repo.transfers(TransferScope::cash).size(), 1);
}

TEST_F(NewTransferTest, Screens)
{
    fullCash();
    // Both flags of `applyLook` change together, so two looks are drawn and not four.
    for (const bool dark : {false, true}) {
        applyLook(dark, dark);
        // 599 lies just below the 600 at which the tabs close up; 420 is a narrow window, 1360 a
        // wide one.
        for (const int width : {1360, 599, 420}) {
            open(TransferScope::cash, width);
            // Gives names such as "_599_light", so no screenshot overwrites that of another width
            // or look.
            const QString suffix = QStringLiteral("_%1_%2").arg(width).arg(dark ? QStringLiteral("dark_formal")
                                                                                : QStringLiteral("light"));
            // Below a window of 600 the tabs close up and fit whole, no
            // scroll arrows over a label; below 520 at hand the buttons
            // stack with the transfer on top.
            EXPECT_FALSE(page->tabBar()->usesScrollButtons()) << width;
            // Each tab must lie wholly inside the bar. A bar without scroll buttons could
            // otherwise still cut off a label.
            for (int i = 0; i < page->tabBar()->count(); ++i)
                EXPECT_TRUE(page->tabBar()->rect().contains(page->tabBar()->tabRect(i))) << width << ", tab " << i;
            // Measures the button area itself, not the window, because margins make it narrower.
            // Below 520 the preview button stands under the transfer button, otherwise both share
            // one line.
            if (named(content(), "TransferButtons")->width() < 520)
                EXPECT_GT(button("PreviewTransfer")->y(), button("DoneTransfer")->y());
            else
                EXPECT_EQ(button("PreviewTransfer")->y(), button("DoneTransfer")->y());
            shot(m_window.get(), QStringLiteral("transfer_new") + suffix);
            // The other two tabs are captured as well, after `settle()` so that their content is
            // in place.
            for (int i : {1, 2}) {
                page->showTab(i);
                settle();
                shot(m_window.get(), QStringLiteral("transfer_tab%1").arg(i) + suffix);
            }
        }
    }
}
