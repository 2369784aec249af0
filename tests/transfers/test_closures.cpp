/*
 * Checks the half-month and month closures of the transfer books: the ranges proposed for a new
 * one, the way a range is saved or edited, the electronic closure that goes with a cash one, and
 * the list grouped by month. Tests that need the screen call `open()` first, which sets `list`,
 * and then reach buttons and fields by object name. Results are read from three places: the
 * repository, the snack text, and the fixture's `opened` and `actions`, which record the
 * statements shown and the save actions offered with them. Work that finishes later is awaited
 * with `settle()` or `waitUntil` before anything is checked.
 */
#include "transfers_fixture.h"

#include "ui/frame/dialogs.h"
#include "ui/frame/show_more.h"
#include "ui/transfers/closures.h"
#include "ui/transfers/closures_page.h"
#include "ui/transfers/month_percent.h"
#include "ui/transfers/transfer_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

using namespace Qt::StringLiterals;

using models::ClosureKind;
using models::TransferScope;
using ui::Closures;
using ui::MonthPercent;
namespace tp = ui::transfer_page;

namespace {

// Expects yyyy-MM-dd. Text that does not parse gives an invalid QDate and no error, so a typo in a
// table shows up as a failed comparison.
QDate day(const char *key) { return QDate::fromString(QString::fromLatin1(key), Qt::ISODate); }

// Searches the whole subtree, hidden labels included, so finding a text here does not prove that
// it can be seen. Empty labels are left out to keep exact comparisons of a row short.
QStringList labelsOf(const QWidget *w)
{
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

} // namespace

class ClosuresTest : public TransfersTest
{
public:
    // Each call builds a new list in a window of the given width and points `list` at it. Pointers
    // taken from an earlier list should not be used after that.
    Closures *open(TransferScope scope = TransferScope::cash, int width = 1360)
    {
        QWidget *w = window(width, 900);
        list = new Closures(scope, w);
        list->resize(w->size());
        list->show();
        settle();
        return list;
    }
    // Walks the rows by index until `row(i)` gives null, which marks the end, and skips rows that
    // are not month groups. Without a group list the result is empty. Take the cards again after a
    // reload instead of keeping old pointers.
    QList<QWidget *> groupCards() const
    {
        QList<QWidget *> out;
        // In the order shown.
        if (ui::ShowMore *groups = list->groupList())
            for (int i = 0; groups->row(i); ++i)
                if (groups->row(i)->objectName() == QLatin1String("ClosureGroup"))
                    out << groups->row(i);
        return out;
    }
    // Asks the repository on each call, so a check sees what is stored and not what the list
    // happens to show.
    QList<models::Closure> of(TransferScope s) { return repo.closures(s); }
    // Picks `d` in the day picker a date field opens.
    void pickIn(const char *field, const char *d)
    {
        // The field is looked up inside the overlay, so the range dialog must be open already. The
        // calendar below is looked up from the window, after `settle()` has let it appear.
        auto *f = overlay()->findChild<ui::DateField *>(QString::fromLatin1(field));
        f->pick();
        settle();
        auto *cal = m_window->findChild<ui::DayCalendar *>();
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on
        // with the field unchanged.
        ASSERT_NE(cal, nullptr);
        cal->select(day(d));
        // `sendEvent` delivers before it returns and does not take ownership, so the event can
        // live on the stack.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(cal, &enter);
        settle();
    }
    // Null until `open()` has run.
    Closures *list = nullptr;
};

TEST_F(ClosuresTest, DefaultRanges)
{
    struct Case
    {
        ClosureKind kind;
        const char *today;
        tp::Range range;
    };
    // A half closure goes by the day: the 15th still belongs to 1-15, the 16th starts the second
    // half, which runs to the end of the month, so 20 February 2024 gives 16-29. A month closure
    // ignores the day: 16 March gives 1-31.
    const QList<Case> cases{
        {ClosureKind::half, "2026-03-15", {u"2026-03-01"_s, u"2026-03-15"_s}},
        {ClosureKind::half, "2026-03-16", {u"2026-03-16"_s, u"2026-03-31"_s}},
        {ClosureKind::half, "2026-03-01", {u"2026-03-01"_s, u"2026-03-15"_s}},
        {ClosureKind::month, "2026-03-16", {u"2026-03-01"_s, u"2026-03-31"_s}},
        {ClosureKind::month, "2024-02-10", {u"2024-02-01"_s, u"2024-02-29"_s}},
        {ClosureKind::half, "2024-02-20", {u"2024-02-16"_s, u"2024-02-29"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tp::defaultRange(c.kind, day(c.today)), c.range) << c.today;
}

// Follows one closure from the dialog through the preview to the store, then edits it. `opened`
// counts the previews, so a count that stays the same shows that a refusal or a cancel stopped
// before the preview.
TEST_F(ClosuresTest, NewAndEditedRangesGoThroughThePreview)
{
    open();
    ASSERT_EQ(list->kindButtons().size(), 2);
    list->kindButtons().first()->click();
    settle();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->panel()->width(), 420);
    EXPECT_TRUE(labelsOf(overlay()).contains(u"غلق نصف شهري"_s));
    // Today (5 March) gives the first half of the month.
    EXPECT_EQ(overlay()->findChild<ui::DateField *>(QStringLiteral("RangeFrom"))->value(), u"2026-03-01"_s);
    EXPECT_EQ(overlay()->findChild<ui::DateField *>(QStringLiteral("RangeTo"))->value(), u"2026-03-15"_s);
    shot(m_window.get(), QStringLiteral("closures_range_dialog_1360_light"));
    // Moves the end from the proposed 15th to the 14th, so the later checks can tell the picked
    // range from the default.
    pickIn("RangeTo", "2026-03-14");
    ASSERT_TRUE(answer("RangePreview"));
    // The preview arrives later than the press, hence the wait. The size of `actions` is asserted
    // next because `first()` needs an entry.
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened.size() == 1; }));
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first()->action().label, u"حفظ"_s);
    EXPECT_TRUE(of(TransferScope::cash).isEmpty()) << "closing the preview stores nothing";
    actions.first()->press(m_window.get());
    settle();
    ASSERT_EQ(of(TransferScope::cash).size(), 1);
    EXPECT_EQ(of(TransferScope::cash).first().dateTo, u"2026-03-14"_s);
    EXPECT_EQ(snackText(), u"حُفظ في حافظة آذار 2026"_s);

    // Editing opens with the closure's own range, titled for it.
    settle();
    // One cash closure exists at this point, so the first edit button found is the one that
    // belongs to it.
    list->findChild<QPushButton *>(QStringLiteral("ClosureEdit"))->click();
    settle();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(labelsOf(overlay()).contains(u"تعديل مدة غلق نصف شهري"_s));
    EXPECT_EQ(overlay()->findChild<ui::DateField *>(QStringLiteral("RangeTo"))->value(), u"2026-03-14"_s);
    // A start after the end is refused before any preview.
    pickIn("RangeFrom", "2026-03-20");
    ASSERT_TRUE(answer("RangePreview"));
    EXPECT_EQ(snackText(), u"تاريخ البداية بعد تاريخ النهاية"_s);
    // 20 March lies after the stored end of 14 March. The count still stands at 1, so no second
    // preview was opened.
    EXPECT_EQ(opened.size(), 1);
    // The refused start was not stored. Opening the edit again works from the saved 1-14, which
    // passes and brings the second preview.
    list->findChild<QPushButton *>(QStringLiteral("ClosureEdit"))->click();
    settle();
    ASSERT_TRUE(answer("RangePreview"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened.size() == 2; }));
    // `first()` is the edit's action here, no longer the one pressed above, and its label tells an
    // edit from a new closure.
    EXPECT_EQ(actions.first()->action().label, u"حفظ التعديل"_s);
    // Cancelling the dialog does nothing.
    list->kindButtons().last()->click();
    settle();
    ASSERT_TRUE(answer("RangeCancel"));
    EXPECT_EQ(opened.size(), 2);
}

// Calls `saveRange` directly, without the dialog: `std::nullopt` saves a new closure, an existing
// closure edits that one. The steps build on each other, so their order matters.
TEST_F(ClosuresTest, TheCashClosureKeepsItsElectronicTwin)
{
    const tp::Range first{u"2026-03-01"_s, u"2026-03-15"_s};
    const tp::Range shorter{u"2026-03-01"_s, u"2026-03-14"_s};
    // New twice: two cash closures, one electronic.
    tp::saveRange(TransferScope::cash, ClosureKind::half, std::nullopt, first);
    tp::saveRange(TransferScope::cash, ClosureKind::half, std::nullopt, first);
    // Saving the same range twice is allowed and gives two cash closures. The second save finds
    // the electronic one already there and adds none.
    EXPECT_EQ(of(TransferScope::cash).size(), 2);
    ASSERT_EQ(of(TransferScope::electronic).size(), 1);
    // Editing 1-15 to 1-14 moves the twin along.
    tp::saveRange(TransferScope::cash, ClosureKind::half, of(TransferScope::cash).first(), shorter);
    ASSERT_EQ(of(TransferScope::electronic).size(), 1);
    // Either of the two equal cash closures may have been the one edited. The electronic count is
    // still 1 and its end went from the 15th to the 14th, so it was changed and not added to.
    EXPECT_EQ(of(TransferScope::electronic).first().dateTo, shorter.to);
    // The twin deleted: the next edit makes a new one.
    repo.deleteClosure(of(TransferScope::electronic).first().id);
    // The cash closures now differ, one ending on the 15th and one on the 14th. Looking for the
    // end date keeps the test independent of the order the repository returns them in.
    models::Closure edited;
    for (const models::Closure &c : of(TransferScope::cash))
        if (c.dateTo == shorter.to)
            edited = c;
    // Edits 1-14 back to 1-15 while no electronic closure is left to move. The new one takes the
    // range after the edit, so it ends on the 15th.
    tp::saveRange(TransferScope::cash, ClosureKind::half, edited, first);
    ASSERT_EQ(of(TransferScope::electronic).size(), 1);
    EXPECT_EQ(of(TransferScope::electronic).first().dateTo, first.to);
    // A month closure of another book has no twin.
    tp::saveRange(TransferScope::overruns, ClosureKind::month, std::nullopt, {u"2026-03-01"_s, u"2026-03-31"_s});
    EXPECT_EQ(of(TransferScope::electronic).size(), 1);
    EXPECT_EQ(of(TransferScope::eOverruns).size(), 0);

    // Deleting a cash closure from the list keeps the twin.
    open();
    // Both cash closures cover 1-15 by now, so the question below reads the same whichever delete
    // button is found first.
    const int cash = int(of(TransferScope::cash).size());
    list->findChild<QPushButton *>(QStringLiteral("ClosureDelete"))->click();
    settle();
    EXPECT_EQ(overlayText("ConfirmMessage"), u"يُحذف غلق نصف شهري من 2026/03/01 إلى 2026/03/15. الترحيلات نفسها لا تتأثر."_s);
    ASSERT_TRUE(answer("ConfirmButton"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return of(TransferScope::cash).size() == cash - 1; }));
    EXPECT_EQ(of(TransferScope::electronic).size(), 1);
}

// The cash closure and its electronic twin must be stored together or not at all, and a failed
// save must stay open to another try with the same guard.
TEST_F(ClosuresTest, AFailedTwinLeavesNeitherAndTheRetrySavesOnePair)
{
    open();
    tp::Range range{u"2026-03-01"_s, u"2026-03-15"_s};
    ui::statements::SaveAction a;
    a.label = u"حفظ"_s;
    // Captures `range` by value, so the action holds its own copy however late the guard runs it.
    a.run = [range] { tp::saveRange(TransferScope::cash, ClosureKind::half, std::nullopt, range); };
    a.doneText = tp::savedText(range);
    ui::statements::SaveGuard guard(a);
    // Makes the insert of an electronic closure fail while a cash insert still passes the WHEN. An
    // empty cash list afterwards therefore shows that the cash half was not kept on its own.
    repo.exec(QStringLiteral("CREATE TEMP TRIGGER no_twin BEFORE INSERT ON main.closures WHEN NEW.scope = "
                             "'electronic' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    guard.press(m_window.get());
    settle();
    // `saved()` stays false after a failure, which is what lets the same guard be pressed again
    // below.
    EXPECT_FALSE(guard.saved());
    EXPECT_TRUE(of(TransferScope::cash).isEmpty());
    EXPECT_TRUE(of(TransferScope::electronic).isEmpty());
    EXPECT_FALSE(snackText().isEmpty());
    // The trigger would also stop the retry, so it has to go before the next press.
    repo.exec(QStringLiteral("DROP TRIGGER no_twin"));
    guard.press(m_window.get());
    guard.press(m_window.get()); // after the save went through: nothing
    settle();
    // The press above came before `settle()`, this one comes after it. Neither may add a second
    // pair.
    guard.press(m_window.get());
    settle();
    EXPECT_TRUE(guard.saved());
    EXPECT_EQ(of(TransferScope::cash).size(), 1);
    EXPECT_EQ(of(TransferScope::electronic).size(), 1);
    EXPECT_EQ(snackText(), u"حُفظ في حافظة آذار 2026"_s);
}

TEST_F(ClosuresTest, MonthPercent)
{
    // The settings are strings because they are saved as such; an empty one stands for a value the
    // user has not set.
    struct Case
    {
        const char *cycle, *good, *min;
        qint64 amount;
        QString chip; // empty: no chip
        models::CycleGrade grade;
    };
    // 850,000 of 1,000,000 is 85.0%. With both limits empty 85% counts as good and exactly 60%
    // still as minimum. 599,999 is shown as 60.0% but graded low, so the grade comes from the
    // unrounded share. With limits of 90 and 70 the same 85% is minimum, with 90 and 86 it is low.
    // Without a cycle there is nothing to divide by: no chip and no grade.
    const QList<Case> cases{
        {"", "", "", 850000, {}, models::CycleGrade::none},
        {"1000000", "", "", 850000, u"85.0%  جيد"_s, models::CycleGrade::good},
        {"1000000", "", "", 600000, u"60.0%  الحد الأدنى"_s, models::CycleGrade::minimum},
        {"1000000", "", "", 599999, u"60.0%  منخفض"_s, models::CycleGrade::low},
        {"1000000", "90", "70", 850000, u"85.0%  الحد الأدنى"_s, models::CycleGrade::minimum},
        {"1000000", "90", "86", 850000, u"85.0%  منخفض"_s, models::CycleGrade::low},
    };
    for (const Case &c : cases) {
        // All three keys are written for each case, empty ones too, so that no limit from the case
        // before stays in force.
        repo.saveSettings({{QStringLiteral("monthly_cycle"), QString::fromLatin1(c.cycle)},
                           {QStringLiteral("pct_good"), QString::fromLatin1(c.good)},
                           {QStringLiteral("pct_min"), QString::fromLatin1(c.min)}});
        MonthPercent line(c.amount);
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(line.chip(), c.chip);
        EXPECT_EQ(line.figures().grade, c.grade);
        // Knows three amounts; any other falls through to the text for 599,999. A case with a new
        // amount needs a branch here.
        EXPECT_EQ(line.texts().at(0), u"مبلغ الترحيل "_s + QString::fromUtf8(c.amount == 850000 ? "850,000 د.ع" : c.amount == 600000 ? "600,000 د.ع" : "599,999 د.ع"));
        // `*c.cycle` is the first character, which is zero for an empty string. The expected text
        // is fixed at 1,000,000, so a case with another cycle would need its own.
        EXPECT_EQ(line.texts().at(1), *c.cycle ? u"الدورة الشهرية 1,000,000 د.ع"_s : u"الدورة الشهرية لم تُحدَّد بعد"_s);
        EXPECT_EQ(line.findChild<QLabel *>(QStringLiteral("GradeChip")) != nullptr, !c.chip.isEmpty());
    }
    EXPECT_EQ(MonthPercent::gradeColor(models::CycleGrade::minimum, false), QColor(0xD9, 0x70, 0x0A));
    EXPECT_EQ(MonthPercent::gradeColor(models::CycleGrade::minimum, true), QColor(0xFF, 0xA2, 0x4D));
}

TEST_F(ClosuresTest, MonthGroups)
{
    // A cycle of 100,000 turns February's transfer of 60,000 into 60.0%, right on the minimum when
    // no limits are set.
    repo.saveSettings({{QStringLiteral("monthly_cycle"), QStringLiteral("100000")}});
    // February: a transfer of 60,000 and a month closure; March: one half closure.
    readySheet(models::Channel::cash, "2026-02-10", {{"a", 60000}});
    repo.transfer(TransferScope::cash, QStringLiteral("2026-02-10"));
    repo.saveClosure({}, ClosureKind::month, TransferScope::cash, u"2026-02-01"_s, u"2026-02-28"_s);
    repo.saveClosure({}, ClosureKind::half, TransferScope::cash, u"2026-02-01"_s, u"2026-02-15"_s);
    repo.saveClosure({}, ClosureKind::half, TransferScope::cash, u"2026-03-01"_s, u"2026-03-15"_s);
    open();
    QList<QWidget *> cards = groupCards();
    // Three closures in two months make two cards, with the newer month first.
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards.at(0)->property("month").toString(), u"2026-03"_s);
    EXPECT_TRUE(labelsOf(cards.at(0)).contains(u"آذار 2026"_s));
    EXPECT_EQ(cards.at(0)->findChild<QLabel *>(QStringLiteral("GroupCount"))->text(), u"1 كشف"_s);
    auto *percent = cards.at(1)->findChild<MonthPercent *>();
    ASSERT_NE(percent, nullptr);
    EXPECT_EQ(percent->chip(), u"60.0%  الحد الأدنى"_s);
    // Only the first group is open at first; the user opens the other.
    EXPECT_EQ(cards.at(0)->findChildren<QWidget *>(QStringLiteral("ClosureRow")).size(), 1);
    // A closed group has no rows at all, not hidden ones: `findChildren` would also count hidden
    // widgets.
    EXPECT_EQ(cards.at(1)->findChildren<QWidget *>(QStringLiteral("ClosureRow")).size(), 0);
    list->setOpen(u"2026-02"_s, true);
    settle();
    // The cards are fetched again after the group was opened, since the old pointers may belong to
    // widgets that were replaced.
    cards = groupCards();
    const QList<QWidget *> rows = cards.at(1)->findChildren<QWidget *>(QStringLiteral("ClosureRow"));
    ASSERT_EQ(rows.size(), 2);
    // The month closure stands before the half closure of the same month, although both start on 1
    // February.
    EXPECT_EQ(labelsOf(rows.at(0)), (QStringList{u"غلق شهري"_s, u"من 2026/02/01 إلى 2026/02/28"_s}));
    shot(m_window.get(), QStringLiteral("closures_groups_1360_light"));
    // A reload keeps what the user opened.
    repo.saveClosure({}, ClosureKind::half, TransferScope::cash, u"2026-03-16"_s, u"2026-03-31"_s);
    // No `notify()` is needed: saving a closure is enough to make the open list reload.
    settle();
    cards = groupCards();
    EXPECT_EQ(cards.at(1)->findChildren<QWidget *>(QStringLiteral("ClosureRow")).size(), 2);
    EXPECT_EQ(cards.at(0)->findChild<QLabel *>(QStringLiteral("GroupCount"))->text(), u"2 كشف"_s);

    // The print button opens the closure's statement.
    cards.at(0)->findChild<QPushButton *>(QStringLiteral("ClosurePrint"))->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened.size() == 1; }));
    // A stored closure is printed without a save action, unlike the preview of a new or edited
    // range.
    EXPECT_TRUE(actions.isEmpty());
}

TEST_F(ClosuresTest, ElevenMonthsShowTenGroupsAndAButton)
{
    // The month is padded to two digits, so 1 gives 2025-01-01 to 2025-01-15, a valid ISO date.
    for (int m = 1; m <= 11; ++m)
        repo.saveClosure({}, ClosureKind::half, TransferScope::electronic, QStringLiteral("2025-%1-01").arg(m, 2, 10, QLatin1Char('0')),
                         QStringLiteral("2025-%1-15").arg(m, 2, 10, QLatin1Char('0')));
    open(TransferScope::electronic);
    EXPECT_EQ(groupCards().size(), 10);
    ASSERT_NE(list->groupList()->moreButton(), nullptr);
    // The text names how many the next press adds and how many are left, here 1 and 1.
    EXPECT_EQ(list->groupList()->moreButton()->text(), u"عرض 1 أخرى — المتبقي 1"_s);
    // November comes first, so the group held back is January, the oldest.
    EXPECT_EQ(groupCards().first()->property("month").toString(), u"2025-11"_s);
}

TEST_F(ClosuresTest, EachBookKeepsItsKindsAndTitles)
{
    struct Case
    {
        TransferScope scope;
        int buttons;
        QString page, tab;
    };
    const QList<Case> cases{
        {TransferScope::cash, 2, u"الغلق النصف شهري والشهري — الجباية اليومية"_s, u"الغلق النصف شهري والشهري"_s},
        {TransferScope::electronic, 2, u"الغلق النصف شهري والشهري — الجباية الإلكترونية"_s,
         u"الغلق النصف شهري والشهري"_s},
        {TransferScope::overruns, 1, u"الغلق الشهري — التجاوزات"_s, u"الغلق الشهري"_s},
        {TransferScope::eOverruns, 1, u"الغلق الشهري — التجاوزات الإلكترونية"_s, u"الغلق الشهري"_s},
    };
    // After the loop `list` is the one opened last, for `eOverruns`. The check for the empty state
    // below reads that list.
    for (const Case &c : cases) {
        SCOPED_TRACE(models::name(c.scope).toStdString());
        EXPECT_EQ(ui::ClosuresPage::titleFor(c.scope), c.page);
        // Index 2 is the closures tab; its label leaves out the name of the book, which the page
        // title carries.
        EXPECT_EQ(ui::TransferPage::tabLabels(c.scope).at(2), c.tab);
        open(c.scope);
        EXPECT_EQ(list->kindButtons().size(), c.buttons);
        // The month closure is the last button in all four books. Where there is a single button
        // it is that one.
        EXPECT_EQ(list->kindButtons().last()->text(), u"غلق شهري"_s);
    }
    // Empty: the state says how to begin.
    EXPECT_TRUE(labelsOf(list).contains(u"لا يوجد غلق محفوظ بعد"_s));
    ui::ClosuresPage page(TransferScope::overruns);
    EXPECT_EQ(page.windowTitle(), u"الغلق الشهري — التجاوزات"_s);
}
