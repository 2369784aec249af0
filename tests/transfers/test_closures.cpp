#include "transfers_fixture.h"

#include "ui/frame/components.h"
#include "ui/frame/dialogs.h"
#include "ui/transfers/closures.h"
#include "ui/transfers/transfer_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

using models::ClosureKind;
using models::TransferScope;
using ui::Closures;
using ui::MonthPercent;
namespace tp = ui::transfer_page;

namespace {

QDate day(const char *key) { return QDate::fromString(QString::fromLatin1(key), Qt::ISODate); }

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
    Closures *open(TransferScope scope = TransferScope::cash, int width = 1360)
    {
        QWidget *w = window(width, 900);
        list = new Closures(scope, w);
        list->resize(w->size());
        list->show();
        settle();
        return list;
    }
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
    QList<models::Closure> of(TransferScope s) { return repo.closures(s); }
    // Picks `d` in the day picker a date field opens.
    void pickIn(const char *field, const char *d)
    {
        auto *f = overlay()->findChild<ui::DateField *>(QString::fromLatin1(field));
        f->pick();
        settle();
        auto *cal = m_window->findChild<ui::DayCalendar *>();
        ASSERT_NE(cal, nullptr);
        cal->select(day(d));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(cal, &enter);
        settle();
    }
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
    const QList<Case> cases{
        {ClosureKind::half, "2026-03-15", {S("2026-03-01"), S("2026-03-15")}},
        {ClosureKind::half, "2026-03-16", {S("2026-03-16"), S("2026-03-31")}},
        {ClosureKind::half, "2026-03-01", {S("2026-03-01"), S("2026-03-15")}},
        {ClosureKind::month, "2026-03-16", {S("2026-03-01"), S("2026-03-31")}},
        {ClosureKind::month, "2024-02-10", {S("2024-02-01"), S("2024-02-29")}},
        {ClosureKind::half, "2024-02-20", {S("2024-02-16"), S("2024-02-29")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tp::defaultRange(c.kind, day(c.today)), c.range) << c.today;
}

TEST_F(ClosuresTest, NewAndEditedRangesGoThroughThePreview)
{
    open();
    ASSERT_EQ(list->kindButtons().size(), 2);
    list->kindButtons().first()->click();
    settle();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->panel()->width(), 420);
    EXPECT_TRUE(labelsOf(overlay()).contains(S("غلق نصف شهري")));
    // Today (5 March) gives the first half of the month.
    EXPECT_EQ(overlay()->findChild<ui::DateField *>(QStringLiteral("RangeFrom"))->value(), S("2026-03-01"));
    EXPECT_EQ(overlay()->findChild<ui::DateField *>(QStringLiteral("RangeTo"))->value(), S("2026-03-15"));
    shot(m_window.get(), QStringLiteral("closures_range_dialog_1360_light"));
    pickIn("RangeTo", "2026-03-14");
    ASSERT_TRUE(answer("RangePreview"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened.size() == 1; }));
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first()->action().label, S("حفظ"));
    EXPECT_TRUE(of(TransferScope::cash).isEmpty()) << "closing the preview stores nothing";
    actions.first()->press(m_window.get());
    settle();
    ASSERT_EQ(of(TransferScope::cash).size(), 1);
    EXPECT_EQ(of(TransferScope::cash).first().dateTo, S("2026-03-14"));
    EXPECT_EQ(snackText(), S("حُفظ في حافظة آذار 2026"));

    // Editing opens with the closure's own range, titled for it.
    settle();
    list->findChild<QPushButton *>(QStringLiteral("ClosureEdit"))->click();
    settle();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(labelsOf(overlay()).contains(S("تعديل مدة غلق نصف شهري")));
    EXPECT_EQ(overlay()->findChild<ui::DateField *>(QStringLiteral("RangeTo"))->value(), S("2026-03-14"));
    // A start after the end is refused before any preview.
    pickIn("RangeFrom", "2026-03-20");
    ASSERT_TRUE(answer("RangePreview"));
    EXPECT_EQ(snackText(), S("تاريخ البداية بعد تاريخ النهاية"));
    EXPECT_EQ(opened.size(), 1);
    list->findChild<QPushButton *>(QStringLiteral("ClosureEdit"))->click();
    settle();
    ASSERT_TRUE(answer("RangePreview"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(actions.first()->action().label, S("حفظ التعديل"));
    // Cancelling the dialog does nothing.
    list->kindButtons().last()->click();
    settle();
    ASSERT_TRUE(answer("RangeCancel"));
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(ClosuresTest, TheCashClosureKeepsItsElectronicTwin)
{
    const tp::Range first{S("2026-03-01"), S("2026-03-15")};
    const tp::Range shorter{S("2026-03-01"), S("2026-03-14")};
    // New twice: two cash closures, one electronic.
    tp::saveRange(TransferScope::cash, ClosureKind::half, std::nullopt, first);
    tp::saveRange(TransferScope::cash, ClosureKind::half, std::nullopt, first);
    EXPECT_EQ(of(TransferScope::cash).size(), 2);
    ASSERT_EQ(of(TransferScope::electronic).size(), 1);
    // Editing 1-15 to 1-14 moves the twin along.
    tp::saveRange(TransferScope::cash, ClosureKind::half, of(TransferScope::cash).first(), shorter);
    ASSERT_EQ(of(TransferScope::electronic).size(), 1);
    EXPECT_EQ(of(TransferScope::electronic).first().dateTo, shorter.to);
    // The twin deleted: the next edit makes a new one.
    repo.deleteClosure(of(TransferScope::electronic).first().id);
    models::Closure edited;
    for (const models::Closure &c : of(TransferScope::cash))
        if (c.dateTo == shorter.to)
            edited = c;
    tp::saveRange(TransferScope::cash, ClosureKind::half, edited, first);
    ASSERT_EQ(of(TransferScope::electronic).size(), 1);
    EXPECT_EQ(of(TransferScope::electronic).first().dateTo, first.to);
    // A month closure of another book has no twin.
    tp::saveRange(TransferScope::overruns, ClosureKind::month, std::nullopt, {S("2026-03-01"), S("2026-03-31")});
    EXPECT_EQ(of(TransferScope::electronic).size(), 1);
    EXPECT_EQ(of(TransferScope::eOverruns).size(), 0);

    // Deleting a cash closure from the list keeps the twin.
    open();
    const int cash = int(of(TransferScope::cash).size());
    list->findChild<QPushButton *>(QStringLiteral("ClosureDelete"))->click();
    settle();
    EXPECT_EQ(overlayText("ConfirmMessage"), S("يُحذف غلق نصف شهري من 2026/03/01 إلى 2026/03/15. الترحيلات نفسها لا تتأثر."));
    ASSERT_TRUE(answer("ConfirmButton"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return of(TransferScope::cash).size() == cash - 1; }));
    EXPECT_EQ(of(TransferScope::electronic).size(), 1);
}

TEST_F(ClosuresTest, AFailedTwinLeavesNeitherAndTheRetrySavesOnePair)
{
    open();
    tp::Range range{S("2026-03-01"), S("2026-03-15")};
    ui::statements::SaveAction a;
    a.label = S("حفظ");
    a.run = [range] { tp::saveRange(TransferScope::cash, ClosureKind::half, std::nullopt, range); };
    a.doneText = tp::savedText(range);
    ui::statements::SaveGuard guard(a);
    repo.exec(QStringLiteral("CREATE TEMP TRIGGER no_twin BEFORE INSERT ON main.closures WHEN NEW.scope = "
                             "'electronic' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    guard.press(m_window.get());
    settle();
    EXPECT_FALSE(guard.saved());
    EXPECT_TRUE(of(TransferScope::cash).isEmpty());
    EXPECT_TRUE(of(TransferScope::electronic).isEmpty());
    EXPECT_FALSE(snackText().isEmpty());
    repo.exec(QStringLiteral("DROP TRIGGER no_twin"));
    guard.press(m_window.get());
    guard.press(m_window.get()); // after the save went through: nothing
    settle();
    guard.press(m_window.get());
    settle();
    EXPECT_TRUE(guard.saved());
    EXPECT_EQ(of(TransferScope::cash).size(), 1);
    EXPECT_EQ(of(TransferScope::electronic).size(), 1);
    EXPECT_EQ(snackText(), S("حُفظ في حافظة آذار 2026"));
}

TEST_F(ClosuresTest, MonthPercent)
{
    struct Case
    {
        const char *cycle, *good, *min;
        qint64 amount;
        QString chip; // empty: no chip
        models::CycleGrade grade;
    };
    const QList<Case> cases{
        {"", "", "", 850000, {}, models::CycleGrade::none},
        {"1000000", "", "", 850000, S("85.0%  جيد"), models::CycleGrade::good},
        {"1000000", "", "", 600000, S("60.0%  الحد الأدنى"), models::CycleGrade::minimum},
        {"1000000", "", "", 599999, S("60.0%  منخفض"), models::CycleGrade::low},
        {"1000000", "90", "70", 850000, S("85.0%  الحد الأدنى"), models::CycleGrade::minimum},
        {"1000000", "90", "86", 850000, S("85.0%  منخفض"), models::CycleGrade::low},
    };
    for (const Case &c : cases) {
        repo.saveSettings({{QStringLiteral("monthly_cycle"), QString::fromLatin1(c.cycle)},
                           {QStringLiteral("pct_good"), QString::fromLatin1(c.good)},
                           {QStringLiteral("pct_min"), QString::fromLatin1(c.min)}});
        MonthPercent line(c.amount);
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(line.chip(), c.chip);
        EXPECT_EQ(line.figures().grade, c.grade);
        EXPECT_EQ(line.texts().at(0), S("مبلغ الترحيل ") + S(c.amount == 850000 ? "850,000 د.ع" : c.amount == 600000 ? "600,000 د.ع" : "599,999 د.ع"));
        EXPECT_EQ(line.texts().at(1), *c.cycle ? S("الدورة الشهرية 1,000,000 د.ع") : S("الدورة الشهرية لم تُحدَّد بعد"));
        EXPECT_EQ(line.findChild<QLabel *>(QStringLiteral("GradeChip")) != nullptr, !c.chip.isEmpty());
    }
    EXPECT_EQ(MonthPercent::gradeColor(models::CycleGrade::minimum, false), QColor(0xD9, 0x70, 0x0A));
    EXPECT_EQ(MonthPercent::gradeColor(models::CycleGrade::minimum, true), QColor(0xFF, 0xA2, 0x4D));
}

TEST_F(ClosuresTest, MonthGroups)
{
    repo.saveSettings({{QStringLiteral("monthly_cycle"), QStringLiteral("100000")}});
    // February: a transfer of 60,000 and a month closure; March: one half closure.
    readySheet(models::Channel::cash, "2026-02-10", {{"a", 60000}});
    repo.transfer(TransferScope::cash, QStringLiteral("2026-02-10"));
    repo.saveClosure({}, ClosureKind::month, TransferScope::cash, S("2026-02-01"), S("2026-02-28"));
    repo.saveClosure({}, ClosureKind::half, TransferScope::cash, S("2026-02-01"), S("2026-02-15"));
    repo.saveClosure({}, ClosureKind::half, TransferScope::cash, S("2026-03-01"), S("2026-03-15"));
    open();
    QList<QWidget *> cards = groupCards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards.at(0)->property("month").toString(), S("2026-03"));
    EXPECT_TRUE(labelsOf(cards.at(0)).contains(S("آذار 2026")));
    EXPECT_EQ(cards.at(0)->findChild<QLabel *>(QStringLiteral("GroupCount"))->text(), S("1 كشف"));
    auto *percent = cards.at(1)->findChild<MonthPercent *>();
    ASSERT_NE(percent, nullptr);
    EXPECT_EQ(percent->chip(), S("60.0%  الحد الأدنى"));
    // Only the first group is open at first; the user opens the other.
    EXPECT_EQ(cards.at(0)->findChildren<QWidget *>(QStringLiteral("ClosureRow")).size(), 1);
    EXPECT_EQ(cards.at(1)->findChildren<QWidget *>(QStringLiteral("ClosureRow")).size(), 0);
    list->setOpen(S("2026-02"), true);
    settle();
    cards = groupCards();
    const QList<QWidget *> rows = cards.at(1)->findChildren<QWidget *>(QStringLiteral("ClosureRow"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(labelsOf(rows.at(0)), (QStringList{S("غلق شهري"), S("من 2026/02/01 إلى 2026/02/28")}));
    shot(m_window.get(), QStringLiteral("closures_groups_1360_light"));
    // A reload keeps what the user opened.
    repo.saveClosure({}, ClosureKind::half, TransferScope::cash, S("2026-03-16"), S("2026-03-31"));
    settle();
    cards = groupCards();
    EXPECT_EQ(cards.at(1)->findChildren<QWidget *>(QStringLiteral("ClosureRow")).size(), 2);
    EXPECT_EQ(cards.at(0)->findChild<QLabel *>(QStringLiteral("GroupCount"))->text(), S("2 كشف"));

    // The print button opens the closure's statement.
    cards.at(0)->findChild<QPushButton *>(QStringLiteral("ClosurePrint"))->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened.size() == 1; }));
    EXPECT_TRUE(actions.isEmpty());
}

TEST_F(ClosuresTest, ElevenMonthsShowTenGroupsAndAButton)
{
    for (int m = 1; m <= 11; ++m)
        repo.saveClosure({}, ClosureKind::half, TransferScope::electronic, QStringLiteral("2025-%1-01").arg(m, 2, 10, QLatin1Char('0')),
                         QStringLiteral("2025-%1-15").arg(m, 2, 10, QLatin1Char('0')));
    open(TransferScope::electronic);
    EXPECT_EQ(groupCards().size(), 10);
    ASSERT_NE(list->groupList()->moreButton(), nullptr);
    EXPECT_EQ(list->groupList()->moreButton()->text(), S("عرض 1 أخرى — المتبقي 1"));
    EXPECT_EQ(groupCards().first()->property("month").toString(), S("2025-11"));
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
        {TransferScope::cash, 2, S("الغلق النصف شهري والشهري — الجباية اليومية"), S("الغلق النصف شهري والشهري")},
        {TransferScope::electronic, 2, S("الغلق النصف شهري والشهري — الجباية الإلكترونية"),
         S("الغلق النصف شهري والشهري")},
        {TransferScope::overruns, 1, S("الغلق الشهري — التجاوزات"), S("الغلق الشهري")},
        {TransferScope::eOverruns, 1, S("الغلق الشهري — التجاوزات الإلكترونية"), S("الغلق الشهري")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(models::name(c.scope).toStdString());
        EXPECT_EQ(ui::ClosuresPage::titleFor(c.scope), c.page);
        EXPECT_EQ(ui::TransferPage::tabLabels(c.scope).at(2), c.tab);
        open(c.scope);
        EXPECT_EQ(list->kindButtons().size(), c.buttons);
        EXPECT_EQ(list->kindButtons().last()->text(), S("غلق شهري"));
    }
    // Empty: the state says how to begin.
    EXPECT_TRUE(labelsOf(list).contains(S("لا يوجد غلق محفوظ بعد")));
    ui::ClosuresPage page(TransferScope::overruns);
    EXPECT_EQ(page.windowTitle(), S("الغلق الشهري — التجاوزات"));
}
