// The reader's home and his records: the home's figures and cards in both
// books, the rows of bills and edits, statements, the year, and the rules
// of what he has seen.
#include "reader_fixture.h"

#include "core/format.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/repo_builder.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/chip.h"
#include "ui/readers/edit_tile.h"
#include "ui/readers/home_card.h"
#include "ui/readers/overrun_switch.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/readers/reader_edits_page.h"
#include "ui/readers/reader_home.h"
#include "ui/readers/reader_statements_page.h"
#include "ui/readers/reader_year.h"
#include "ui/readers/refused_bills_page.h"
#include "ui/readers/welcome.h"
#include "ui/roles/reader_shell.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace testing_support;
using models::Bill;
using models::PayKind;
using ui::HomeCard;
using ui::ReaderFigures;

namespace {

// The shared n1 and n2 go into the regular book; v1 is entered below with addBill's overrun flag
// set, so its bills belong to the violations book.
const QString n1 = QStringLiteral("591234000170");
const QString n2 = QStringLiteral("591234000188");
const QString v1 = QStringLiteral("959123400017");

// Keeps the order of the chips, so comparing the result with a list checks their sequence as well
// as their words.
QStringList chipTexts(const QList<ui::Chip *> &chips)
{
    QStringList out;
    for (const ui::Chip *c : chips)
        out << c->text();
    return out;
}

} // namespace

// Draws a tile for varied copies of one stored bill, then removes the stored bill through the
// tile's own button and the confirmation.
TEST_F(ReaderTest, BillTileShowsItsChipsAndDeletesOnlyWhatMayGo)
{
    QWidget *w = window(420, 400);
    // This one bill goes into the store. The cases below change only copies of it, so it is still
    // there, unsent, when the deletion at the end needs it.
    Bill fresh = addBill(n1, 25000, PayKind::cash, true, 30000, false, models::AccountType::commercialHigh);
    struct Case
    {
        const char *name;
        std::optional<QString> dayId;
        models::BillStatus status;
        models::PayKind pay;
        bool editable;
        QStringList chips;
        bool deletable;
    };
    // Deleting needs both an editable tile and an unsent bill. The second case fails the first
    // condition; the last two are editable but carry a dayId, so they get no button either.
    const Case cases[] = {
        {"unsent, editable", std::nullopt, models::BillStatus::fresh, PayKind::cash, true,
         {u"تجاري أحمال عالية"_s, u"نقدي"_s, u"قسط"_s}, true},
        {"unsent, not editable", std::nullopt, models::BillStatus::fresh, PayKind::electronic, false,
         {u"تجاري أحمال عالية"_s, u"إلكتروني"_s, u"قسط"_s}, false},
        {"sent", QStringLiteral("d1"), models::BillStatus::fresh, PayKind::cash, true,
         {u"تجاري أحمال عالية"_s, u"نقدي"_s, u"قسط"_s, u"جديدة"_s}, false},
        {"checked", QStringLiteral("d1"), models::BillStatus::checked, PayKind::cash, true,
         {u"تجاري أحمال عالية"_s, u"نقدي"_s, u"قسط"_s, models::label(models::BillStatus::checked)}, false},
    };
    for (const Case &c : cases) {
        Bill b = fresh;
        b.dayId = c.dayId;
        b.status = c.status;
        b.pay = c.pay;
        auto *tile = new ui::BillTile(b, c.editable, nullptr, {}, w);
        QStringList expected = c.chips;
        // A sent bill ends with a chip for its status. For a fresh status the expected word is
        // taken from models::label, replacing the literal in the table.
        if (c.dayId && c.status == models::BillStatus::fresh)
            expected.last() = models::label(models::BillStatus::fresh);
        EXPECT_EQ(chipTexts(tile->chips()), expected) << c.name;
        // A bill that may not be deleted has no button at all, so deleteButton() returns null
        // there instead of a disabled button.
        EXPECT_EQ(tile->deleteButton() != nullptr, c.deletable) << c.name;
        // No case sets the clock, so the expected day and hour are those the fixture starts with.
        EXPECT_EQ(tile->timeText(), format::dayLabel(QStringLiteral("2026-03-05")) + u" 10:00"_s) << c.name;
        EXPECT_TRUE(tile->amountLabel()->text().endsWith(u"25,000 د.ع"_s)) << c.name;
        // Each tile is a child of the same window, so it is removed before the next case adds its
        // own.
        delete tile;
    }
    EXPECT_EQ(ui::BillTile::deleteMessage(fresh), u"تُحذف القائمة "_s + format::isolate(n1) + u" (25,000 د.ع)."_s);

    // Delete asks, then the store deletes.
    auto *tile = new ui::BillTile(fresh, true, nullptr, {}, w);
    tile->show();
    tile->deleteButton()->click();
    QCoreApplication::processEvents();
    // The confirmation is looked up from the window by object name, since it need not be a child
    // of the tile.
    auto *confirm = m_window->findChild<QPushButton *>(QStringLiteral("ConfirmButton"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), u"حذف"_s);
    confirm->click();
    // Polled instead of checked at once, because the deletion need not be finished when click()
    // returns.
    ASSERT_TRUE(waitUntil([] { return Repo::instance().bills().isEmpty(); }));
}

// Checks the two text builders alone, on edits filled in by hand; no tile is created and the store
// is not touched.
TEST_F(ReaderTest, EditTileSaysWhoChangedWhat)
{
    struct Case
    {
        const char *field, *oldValue, *newValue;
        bool byReader;
        const char *name;
        const char *title, *subtitle;
    };
    // Beyond the plain fields, the rows cover the fallbacks: an amount that is not a number,
    // \"x\", reads as 0, an empty name drops the brackets after the role, and an unknown field is
    // shown under its raw name. Account numbers and names are wrapped in isolates (U+2068 to
    // U+2069) so that they keep their own direction inside the Arabic sentence.
    const Case cases[] = {
        {"amount", "12000", "11000", true, "سعد", "— المبلغ", "من 12,000\u00a0د.ع إلى 11,000\u00a0د.ع\nقارئ المقياس (\u2068سعد\u2069) — "},
        {"amount", "x", "5000", false, "", "— المبلغ", "من 0\u00a0د.ع إلى 5,000\u00a0د.ع\nمدقق الحاسبة — "},
        {"account_no", "1", "2", false, "علي", "— رقم الحساب", "من \u20681\u2069 إلى \u20682\u2069\nمدقق الحاسبة (\u2068علي\u2069) — "},
        {"account_type", "منزلي", "تجاري", true, "", "— نوع الحساب", "من منزلي إلى تجاري\nقارئ المقياس — "},
        {"pay", "نقدي", "إلكتروني", true, "", "— نوع الاستلام", "من نقدي إلى إلكتروني\nقارئ المقياس — "},
        {"partial", "كامل", "قسط", true, "", "— كامل أو قسط", "من كامل إلى قسط\nقارئ المقياس — "},
        {"other", "a", "b", true, "", "— other", "من a إلى b\nقارئ المقياس — "},
    };
    for (const Case &c : cases) {
        models::BillEdit e;
        e.field = QString::fromLatin1(c.field);
        e.oldValue = QString::fromUtf8(c.oldValue);
        e.newValue = QString::fromUtf8(c.newValue);
        e.byReader = c.byReader;
        e.editedByName = QString::fromUtf8(c.name);
        e.accountNo = n1;
        // localMicros gives microseconds and QDateTime wants milliseconds, hence the division by
        // 1000.
        e.createdAt = QDateTime::fromMSecsSinceEpoch(localMicros(2026, 3, 5, 14, 7) / 1000);
        EXPECT_EQ(ui::EditTile::titleText(e), u"القائمة "_s + format::isolate(n1) + QLatin1Char(' ') + QString::fromUtf8(c.title))
            << c.field;
        // The table's subtitles stop after the last dash; the day and time are the same in every
        // case and are added here.
        EXPECT_EQ(ui::EditTile::subtitleText(e),
                  QString::fromUtf8(c.subtitle) + format::dayLabel(QStringLiteral("2026-03-05")) + u" 14:07"_s)
            << c.field;
    }
}

// Enters one sent bill and three unsent ones across the two books, then compares both the loaded
// figures and the widgets of the home for each book.
TEST_F(ReaderTest, HomeFiguresFollowTheBook)
{
    // The bill of the day before must stay out of today's total and out of the unsent cash, yet it
    // is what gives the regular book its one month of statements.
    at(9, 0, 4);
    addBill(n1, 10000); // yesterday, sent below
    Repo::instance().sendBills(false, PayKind::cash);
    at(10);
    addBill(n2, 20000);
    addBill(QStringLiteral("591234000196"), 7000, PayKind::electronic);
    addBill(v1, 3000, PayKind::cash, false, std::nullopt, true);
    Repo::instance().logRefused(n1, 5000, u"مكررة — رقم الحساب مستلَم في هذا النصف من الشهر"_s);

    struct Case
    {
        // Picks the book: false is the regular one, true the violations. The remaining fields are
        // what that book alone should show.
        bool overrun;
        qint64 today, todayCount, cash, cashCount, electronic;
        int months;
    };
    // Regular book: 20000 cash plus 7000 electronic makes 27000 today in 2 bills, with 20000 of it
    // in unsent cash. Violations book: only the 3000 cash bill, and no month, since nothing was
    // sent from it.
    const Case cases[] = {{false, 27000, 2, 20000, 1, 7000, 1}, {true, 3000, 1, 3000, 1, 0, 0}};
    ui::ReaderPage *page = shell(420, 900);
    for (const Case &c : cases) {
        // The shell was built before the loop, so the home already on screen has to follow the
        // change of book.
        ui::reader_app::setReaderOverrun(c.overrun);
        const ReaderFigures f = ReaderFigures::load();
        EXPECT_EQ(f.today.total(), c.today) << c.overrun;
        EXPECT_EQ(f.today.count, c.todayCount) << c.overrun;
        EXPECT_EQ(f.unsentCash.total(), c.cash) << c.overrun;
        EXPECT_EQ(f.unsentCash.count, c.cashCount) << c.overrun;
        EXPECT_EQ(f.unsentElectronic.total(), c.electronic) << c.overrun;
        EXPECT_EQ(f.months, c.months) << c.overrun;
        // The refusal is expected under both values of the switch: these two figures are not split
        // by book.
        EXPECT_EQ(f.refused, 1);
        EXPECT_EQ(f.refusedUnseen, 1);

        QCoreApplication::processEvents();
        // Looked up again in each round, so a home replaced by the change of book would not leave
        // an old pointer in use.
        auto *home = page->findChild<ui::ReaderHome *>();
        ASSERT_NE(home, nullptr);
        ui::Welcome *w = home->welcome();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->greeting()->text(), u"أهلاً سعد كريم"_s);
        EXPECT_EQ(w->caption()->text(), c.overrun ? u"جباية اليوم — المتجاوزين"_s : u"جباية اليوم"_s);
        EXPECT_EQ(w->todayCount()->text(), QString::number(c.todayCount) + u" قائمة"_s);
        EXPECT_EQ(w->overrunSwitch()->text(), c.overrun ? u"الأصولي"_s : u"المتجاوزين"_s);
        const QList<HomeCard *> cards = home->cards();
        ASSERT_EQ(cards.size(), 5);
        // The cards are checked by position: cash, electronic, statements, refused bills, edits. A
        // change in their order breaks the indexes here and in the later tests.
        EXPECT_EQ(cards[0]->value(), format::moneyIqd(c.cash));
        EXPECT_EQ(cards[0]->subtitle(), u"1 قائمة بانتظار الإرسال"_s);
        EXPECT_EQ(cards[0]->color(), c.overrun ? PaletteOf::pal().danger : PaletteOf::pal().success);
        // With nothing electronic waiting, as in the violations book, the subtitle falls back to a
        // fixed sentence instead of counting zero bills.
        EXPECT_EQ(cards[1]->subtitle(), c.electronic ? u"1 قائمة بانتظار الإرسال"_s : u"كشوفاته مستقلة"_s);
        EXPECT_EQ(cards[2]->value(), c.months ? u"1 شهر"_s : u"—"_s);
        EXPECT_EQ(cards[3]->value(), u"1"_s);
        EXPECT_EQ(cards[3]->subtitle(), u"1 جديدة"_s);
        EXPECT_EQ(cards[3]->badge(), 1);
        EXPECT_EQ(cards[4]->subtitle(), u"تعديلاتك وتعديلات المدقق"_s);
        // Four cards in two columns, the fifth across the whole width.
        EXPECT_EQ(cards[0]->width(), cards[1]->width());
        EXPECT_EQ(cards[0]->y(), cards[1]->y());
        // Half as wide again as a column is enough to tell a full row from a single column without
        // depending on the exact margins and spacing.
        EXPECT_GT(cards[4]->width(), cards[3]->width() * 3 / 2);
        ASSERT_NE(home->banner(), nullptr);
        EXPECT_EQ(home->banner()->findChild<QLabel *>(QStringLiteral("BannerTitle"))->text(), u"رُفضت 1 قائمة"_s);
    }
    // The switch itself flips the book.
    auto *home = page->findChild<ui::ReaderHome *>();
    // The loop ended in the violations book, so one click has to lead back to the regular one.
    home->welcome()->overrunSwitch()->click();
    EXPECT_FALSE(ui::reader_app::readerOverrun());
}

namespace {

// Counts the paint events of the widgets it watches.
class Paints : public QObject
{
public:
    // Keyed by the watched widget. A widget that was never painted has no entry, and value() then
    // reads as 0.
    QHash<QObject *, int> seen;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Other events pass uncounted. Returning false in every case lets the widget still handle
        // its own painting.
        if (e->type() == QEvent::Paint)
            ++seen[o];
        return false;
    }
};

} // namespace

// A write the home reads updates it in place: the same widgets, the focus
// and the scroll kept, the refused banner shown and hidden without a
// rebuild, and a card whose figure stayed is not painted again.
TEST_F(ReaderTest, HomeUpdatesInPlace)
{
    // Entered before the home exists, so the cash card starts at 10000 and later changes can only
    // arrive as updates.
    addBill(n1, 10000);
    // The home alone: the shell's phone bar repaints what lies under it.
    QWidget *w = window(420, 520);
    auto *home = new ui::ReaderHome(w);
    home->resize(420, 520);
    home->show();
    QCoreApplication::processEvents();
    QWidget *content = home->builder()->content();
    ui::Welcome *welcome = home->welcome();
    const QList<HomeCard *> cards = home->cards();
    ASSERT_EQ(cards.size(), 5);
    auto *scroll = content->findChild<QScrollArea *>(QStringLiteral("ReaderHomeScroll"));
    // findChild searches only below content, so when content is itself the scroll area the cast
    // has to find it.
    if (!scroll)
        scroll = qobject_cast<QScrollArea *>(content);
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the home must scroll at this height";
    // The middle of the range, so that a jump to the top or to the bottom would both be noticed.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    // Read before the focus is set, so a scroll caused by focusing the card would also count as a
    // change.
    const int scrolled = scroll->verticalScrollBar()->value();
    cards[4]->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(cards[4]->hasFocus());
    // Compares pointers, not looks: a card rebuilt with the same text would still fail, because
    // focus and scroll would depend on restoring them. The step name tells which write broke it.
    const auto same = [&](const char *step) {
        EXPECT_EQ(home->builder()->content(), content) << step;
        EXPECT_EQ(home->welcome(), welcome) << step;
        EXPECT_EQ(home->cards(), cards) << step;
        EXPECT_TRUE(cards[4]->hasFocus()) << step;
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled) << step;
    };

    // A second bill: today's total and the cash card move, nothing else.
    QTest::qWait(30);
    // The cards keep their faces as pictures: a new figure must still show.
    const QImage cashBefore = cards[0]->grab().toImage();
    Paints paints;
    for (HomeCard *c : cards)
        c->installEventFilter(&paints);
    addBill(n2, 5000);
    QCoreApplication::processEvents();
    // A second pass gives work queued during the first a chance to run before the paints are
    // counted.
    QCoreApplication::processEvents();
    same("a bill entered");
    EXPECT_NE(cards[0]->grab().toImage(), cashBefore) << "the cash card shows its new total";
    EXPECT_EQ(welcome->todayCount()->text(), u"2 قائمة"_s);
    // 10000 from the start plus the 5000 just entered.
    EXPECT_EQ(cards[0]->value(), format::moneyIqd(15000));
    // Starts at 1 because the cash card had to be painted again; the other four must have no paint
    // event at all.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(paints.seen.value(cards[i]), 0) << "card " << i << " did not change";

    // A refusal brings the banner in place; seeing it hides it in place.
    Repo::instance().logRefused(n1, 5000, u"مكررة — رقم الحساب مستلَم في هذا النصف من الشهر"_s);
    QCoreApplication::processEvents();
    same("a refusal logged");
    // The banner is reached through the home each time, as banner() is null while there is nothing
    // unseen to show.
    ASSERT_NE(home->banner(), nullptr);
    EXPECT_EQ(cards[3]->badge(), 1);
    Repo::instance().markRefusedSeen();
    QCoreApplication::processEvents();
    same("the refusals seen");
    EXPECT_EQ(home->banner(), nullptr);
    EXPECT_EQ(cards[3]->badge(), 0);
}

// Follows one refusal and one auditor's edit from new to seen: opening the page that lists them
// clears the mark, while the records themselves stay.
TEST_F(ReaderTest, SeenRulesClearTheBadges)
{
    const Bill b = addBill(n1, 10000);
    // The bill is sent first, so the edit that follows is made on a bill already in a statement.
    const QList<models::ReaderDay> days = Repo::instance().sendBills(false, PayKind::cash);
    Repo::instance().logRefused(n2, 5000, u"مكررة — استلمها قارئ آخر في هذا النصف من الشهر"_s);
    at(11);
    // Only the amount differs from the stored bill, 10000 to 9000, so a single edit is logged. The
    // name given is the auditor's, which makes it new to the reader.
    Repo::instance().editBill(Repo::instance().bills().first(), n1, 9000, u"مدقق"_s, models::AccountType::home);

    ReaderFigures f = ReaderFigures::load();
    EXPECT_EQ(f.edits, 1);
    EXPECT_EQ(f.newAuditorEdits, 1);
    EXPECT_EQ(f.refusedUnseen, 1);

    // The refused page opened: unseen drops to 0, the log stays.
    ui::ReaderPage *page = shell(420, 900);
    auto *refused = new ui::RefusedBillsPage;
    // The opened page runs until it is left. start() keeps it going while the checks below look at
    // it, and waitDone() later waits for its end.
    start(ui::reader_app::open(page->currentPage(), refused));
    ASSERT_TRUE(waitUntil([] { return Repo::instance().refusedUnseen() == 0; }));
    QCoreApplication::processEvents();
    // processEvents() does not carry out deleteLater(), so widgets already replaced are removed
    // here before the labels are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Repo::instance().refusedLog().size(), 1);
    const QList<QLabel *> titles = refused->findChildren<QLabel *>(QStringLiteral("CardTitle"));
    ASSERT_EQ(titles.size(), 1);
    // The account number isolated, the amount kept whole on a wrap.
    EXPECT_EQ(titles.first()->text(), u"القائمة "_s + format::isolate(n2) + u" — 5,000\u00a0د.ع"_s);
    // Back home: it reloads what it missed while covered.
    page->back();
    ASSERT_TRUE(waitDone());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *home = page->findChild<ui::ReaderHome *>();
    EXPECT_EQ(home->banner(), nullptr);
    EXPECT_EQ(home->cards()[3]->badge(), 0);
    // With no unseen refusal the subtitle returns from the count of new ones to its standing text.
    EXPECT_EQ(home->cards()[3]->subtitle(), u"مع سبب الرفض"_s);

    // The edits page opened: edits_seen moves to the newest edit.
    auto *edits = new ui::ReaderEditsPage;
    start(ui::reader_app::open(page->currentPage(), edits));
    // The setting is empty until the page has opened, so its first value shows that the page did
    // the writing.
    ASSERT_TRUE(waitUntil([] { return !Repo::instance().setting(QStringLiteral("edits_seen")).isEmpty(); }));
    const QString seen = Repo::instance().setting(QStringLiteral("edits_seen"));
    // The stamp is built by the page's own function, so the test does not depend on its format.
    EXPECT_EQ(seen, ui::ReaderEditsPage::stamp(Repo::instance().billEdits().first()));
    EXPECT_EQ(ReaderFigures::load().newAuditorEdits, 0);
    // The auditor's tab lists it; the reader's own says none.
    edits->setTab(1);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(edits->findChildren<ui::EditTile *>().size(), 1);

    // Nothing newer: nothing is written (no notification).
    int notes = 0;
    // The page is the context object, so the connection ends with it and the lambda is not called
    // for a page that is gone.
    QObject::connect(&Repo::instance(), &Repo::changed, edits, [&] { ++notes; });
    edits->builder()->reload();
    // Leaves a short time for a late notification; checking straight after reload() could miss
    // one.
    QTest::qWait(20);
    EXPECT_EQ(notes, 0);

    // A reader's own edit never counts as new.
    Repo::instance().saveSettings({{QStringLiteral("edits_seen"), QString()}});
    // Emptying the stamp makes the auditor's edit new again: the count is worked out from
    // edits_seen at each load, not kept with the edit.
    EXPECT_EQ(ReaderFigures::load().newAuditorEdits, 1);
    Q_UNUSED(b);
    Q_UNUSED(days);
}

// Walks through the statements page in both directions, months to days and back, and then opens it
// for the other book.
TEST_F(ReaderTest, StatementsGoFromMonthsToDays)
{
    at(9, 0, 3); // a Tuesday
    addBill(n1, 10000);
    Repo::instance().sendBills(false, PayKind::cash);
    at(9, 0, 5);
    addBill(n2, 4000);
    Repo::instance().sendBills(false, PayKind::cash);
    addBill(QStringLiteral("591234000196"), 1000);
    // The second send on the same day makes a statement of its own. With the one on the 3rd that
    // gives 3 statements over 2 days, and 10000 + 4000 + 1000 = 15000 for the month.
    Repo::instance().sendBills(false, PayKind::cash);

    ui::ReaderPage *page = shell(420, 900);
    auto *statements = new ui::ReaderStatementsPage(PayKind::cash);
    start(ui::reader_app::open(page->currentPage(), statements));
    QCoreApplication::processEvents();
    EXPECT_EQ(statements->appBar()->title(), u"كشوفاتي"_s);
    const auto subtitles = statements->findChildren<QLabel *>(QStringLiteral("MonthSubtitle"));
    ASSERT_EQ(subtitles.size(), 1);
    EXPECT_EQ(subtitles.first()->text(), u"2 يوم • 3 كشف"_s);
    EXPECT_TRUE(statements->findChild<QLabel *>(QStringLiteral("MonthTotal"))->text().contains(u"15,000 د.ع"_s));

    // Choosing a month changes what the same page shows; no second page is opened, which is why
    // the title is read from the same bar.
    statements->chooseMonth(QStringLiteral("2026-03"));
    QCoreApplication::processEvents();
    EXPECT_EQ(statements->appBar()->title(), u"كشوفاتي — "_s + format::monthLabel(QStringLiteral("2026-03")));
    const auto headers = statements->findChildren<QLabel *>(QStringLiteral("DateHeader"));
    ASSERT_EQ(headers.size(), 2);
    // The newest day comes first. The two statements of the 5th share one header, so there are 2
    // headers for 3 tiles.
    EXPECT_EQ(headers[0]->text(), u"الخميس 2026/03/05"_s);
    EXPECT_EQ(headers[1]->text(), u"الثلاثاء 2026/03/03"_s);
    EXPECT_EQ(statements->findChildren<ui::ReaderDayTile *>().size(), 3);
    // One back in the month, the bar's own at the start (the right).
    QList<QPushButton *> backs;
    // Hidden buttons are skipped: only a second back button that the reader could see would be a
    // fault in the layout.
    for (QPushButton *b : statements->appBar()->findChildren<QPushButton *>())
        if (b->isVisible() && b->accessibleName() == u"رجوع"_s)
            backs << b;
    ASSERT_EQ(backs.size(), 1);
    EXPECT_EQ(backs.first(), statements->appBar()->backButton());
    // The position is measured in the page's coordinates; in a right-to-left layout the start lies
    // in the right half.
    EXPECT_GT(backs.first()->mapTo(statements, QPoint()).x(), statements->width() / 2);

    // Back clears the month before it leaves the page.
    statements->appBar()->goBack();
    QCoreApplication::processEvents();
    EXPECT_FALSE(statements->month().has_value());
    // The first step back only drops the chosen month, so the opened page must still be running;
    // the second one ends it.
    EXPECT_FALSE(finished());
    statements->appBar()->goBack();
    ASSERT_TRUE(waitDone());

    // In the violations book: its title and red bar, and no days of its own.
    ui::reader_app::setReaderOverrun(true);
    auto *overruns = new ui::ReaderStatementsPage(PayKind::electronic);
    start(ui::reader_app::open(page->currentPage(), overruns));
    QCoreApplication::processEvents();
    EXPECT_EQ(overruns->appBar()->title(), u"كشوفات الدفع الإلكتروني — المتجاوزين"_s);
    EXPECT_TRUE(overruns->appBar()->violations());
    // All three sends above were regular cash, so none of them may appear under electronic
    // payments of the violations book.
    EXPECT_TRUE(overruns->findChildren<ui::ReaderDayTile *>().isEmpty());
}

// None of these bills is sent: the year counts what was entered, not what went out in statements.
TEST_F(ReaderTest, YearCountsBothBooksByMonth)
{
    at(9, 0, 5);
    addBill(n1, 10000);
    addBill(v1, 2500, PayKind::electronic, false, std::nullopt, true);
    // Each bill takes its date from the clock at the moment it is entered, so the clock is moved
    // to place bills in other months.
    clock->set(localMicros(2026, 1, 20, 9, 0));
    addBill(n2, 4000);
    clock->set(localMicros(2025, 12, 31, 23, 0)); // last year: not counted
    addBill(QStringLiteral("591234000196"), 999);
    // Returns to the usual day in 2026 before the page is built; left in December, the page could
    // take 2025 as the current year.
    at(10);
    ui::ReaderPage *page = shell(420, 1200);
    page->open(1);
    QCoreApplication::processEvents();
    auto *year = page->findChild<ui::ReaderYear *>();
    ASSERT_NE(year, nullptr);
    const auto amounts = year->findChildren<QLabel *>(QStringLiteral("YearAmount"));
    // Twelve months and then the total of the year, so index 0 is January and index 12 the whole
    // year.
    ASSERT_EQ(amounts.size(), 13);
    EXPECT_TRUE(amounts[0]->text().endsWith(u"4,000 د.ع"_s));
    EXPECT_EQ(amounts[1]->text(), u"—"_s);
    // March holds both books: 10000 regular and 2500 from the violations.
    EXPECT_TRUE(amounts[2]->text().endsWith(u"12,500 د.ع"_s));
    // December stays empty, which shows that the 999 of the previous December was not matched by
    // month alone.
    EXPECT_EQ(amounts[11]->text(), u"—"_s);
    // 4000 + 12500 = 16500, again without the 999.
    EXPECT_TRUE(amounts[12]->text().endsWith(u"16,500 د.ع"_s));
    const auto subs = year->findChildren<QLabel *>(QStringLiteral("YearSub"));
    // A month without bills has no second line, so only the rows with bills are counted.
    ASSERT_EQ(subs.size(), 3); // January, March and the year
    EXPECT_EQ(subs.last()->text(), u"3 قائمة"_s);
    // A deleted bill leaves the record at once.
    Repo::instance().deleteBill(Repo::instance().bills().first());
    QCoreApplication::processEvents();
    // Without this, labels waiting to be deleted could still be found next to the new ones and the
    // count would exceed 13.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto after = year->findChildren<QLabel *>(QStringLiteral("YearAmount"));
    ASSERT_EQ(after.size(), 13);
    // Only a change in the total is asked for, so it does not matter which of the counted bills
    // came first.
    EXPECT_FALSE(after[12]->text().endsWith(u"16,500 د.ع"_s));
}
