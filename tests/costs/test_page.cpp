/*
 * Tests the costs page, its tiles and the page of ready costs against a real store. Costs go in
 * through the repo or the form, a page is opened over them, and after settle() its tiles,
 * selection bar and figure are compared with expected texts or with the store. The page also has
 * to follow writes made while it is open. A plain exec() does not tell it of a change, and some
 * tests use that to press buttons on a page that is behind the store; repo.notify() or a write
 * through the repo's own methods brings it up to date.
 */
#include "costs_fixture.h"

#include "core/format.h"
#include "ui/costs/cost_summary.h"
#include "ui/costs/cost_tile.h"
#include "ui/costs/costs_page.h"
#include "ui/costs/ready_costs_page.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/figure.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/stat_grid.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using models::TransferScope;
using ui::CostsPage;
using ui::CostTile;

namespace {

// Finds tiles by cost id and other parts by object name on each call, because a reload may drop
// tiles between two steps.
class Page : public CostsTest
{
protected:
    CostsPage *openPage(int width = 1000, TransferScope scope = TransferScope::cash)
    {
        window(width, 900);
        // Created without a parent; adding it to the window's layout below makes the window its
        // owner, so no test deletes it.
        auto *page = new CostsPage(scope);
        auto *col = new QVBoxLayout(m_window.get());
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(page);
        page->show();
        settle();
        return page;
    }
    template<class W = QWidget>
    W *part(CostsPage *page, const char *name)
    {
        // Null when no child has both this name and the type W, which bar() uses to tell a button
        // from a label.
        return page->findChild<W *>(QString::fromLatin1(name));
    }
    // The shown text of a bar item, or "" while it is hidden.
    QString bar(CostsPage *page, const char *name)
    {
        // isHidden() tells only of the widget itself, not of its parents, so the bar is asked
        // first. The marker keeps an absent bar apart from a hidden item, which gives "".
        if (part(page, "SelectionBar")->isHidden())
            return QStringLiteral("<no bar>");
        if (auto *b = part<QPushButton>(page, name))
            return b->isHidden() ? QString() : b->text();
        auto *l = part<QLabel>(page, name);
        return l && !l->isHidden() ? l->text() : QString();
    }
    CostTile *tileOf(CostsPage *page, const QString &id)
    {
        for (CostTile *t : page->tiles())
            if (t->cost().id == id)
                return t;
        // A cost that is filtered out or deleted has no tile, so callers get null and have to
        // check it.
        return nullptr;
    }
    // Clicks the box, so it toggles: called for a ticked cost it takes the tick away. Costs with a
    // hidden box, such as transferred ones, fail the assertion instead of being clicked.
    void tick(CostsPage *page, const QString &id)
    {
        CostTile *t = tileOf(page, id);
        ASSERT_NE(t, nullptr);
        ASSERT_FALSE(t->checkBox()->isHidden());
        t->checkBox()->click();
        settle();
    }
    QString amountText(std::initializer_list<qint64> amounts)
    {
        qint64 sum = 0;
        for (qint64 a : amounts)
            sum += a;
        return format::moneyIqd(sum);
    }
};

// Meter 34250, then inspection and labour at 15000 each, 64250 in all. Both constants repeat
// prices of the catalogue and have to change along with it.
const qint64 kHome = 34250 + 15000 + 15000; // type 1
const qint64 kRename = 25000;               // type 5

} // namespace

// Runs each mix of open and ready costs through a new page and compares the select-all box and the
// bar's texts.
TEST_F(Page, SelectionBarForEveryMix)
{
    struct Case
    {
        const char *name;
        QList<bool> ready;      // one cost each (type 1 open, type 5 ready ...)
        QList<int> tick;        // positions ticked, in load order
        Qt::CheckState all;
        QString prepare, unprepare, details, sum;
    };
    // Prepare counts the ticked open costs and Unprepare the ticked ready ones, while the details
    // button counts the ready costs listed, ticked or not. So the second case shows (2) with
    // nothing ticked, and the last, with one open and two ready costs all ticked, shows 1, 2 and
    // 2.
    const Case cases[] = {
        {"open only, none ticked", {false, false}, {}, Qt::Unchecked, {}, {}, {}, {}},
        {"ready only, none ticked", {true, true}, {}, Qt::Unchecked, {}, {}, u"تفاصيل الكلف المجهّزة (2)"_s, {}},
        {"one of two open ticked", {false, false}, {0}, Qt::PartiallyChecked, u"تجهيز للترحيل (1)"_s, {}, {}, "one"},
        {"both kinds ticked", {false, true, true}, {0, 1, 2}, Qt::Checked, u"تجهيز للترحيل (1)"_s,
         u"إلغاء التجهيز (2)"_s, u"تفاصيل الكلف المجهّزة (2)"_s, "all"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without costs in the same store, so the counts of one do not run into
        // the next.
        repo.exec(QStringLiteral("DELETE FROM costs"));
        QStringList ids;
        for (int i = 0; i < c.ready.size(); ++i) {
            // Older days first, so the list (newest first) runs backwards.
            const QString day = QStringLiteral("2026-03-%1").arg(20 - i);
            // Position 0 gets 2026-03-20, position 1 the 19th, and so on, which puts the ids in
            // the order of a list with the newest first. The day keeps its two digits for up to
            // eleven costs. A ready cost is type 5 and an open one type 1, and the expected sum
            // below relies on that.
            ids << addCost(c.ready.at(i) ? 5 : 1, {}, qPrintable(day));
            if (c.ready.at(i))
                repo.setCostsReady({ids.last()}, true);
        }
        CostsPage *page = openPage();
        for (int pos : c.tick)
            tick(page, ids.at(pos));
        EXPECT_EQ(part<QCheckBox>(page, "SelectAll")->checkState(), c.all);
        EXPECT_EQ(bar(page, "Prepare"), c.prepare);
        EXPECT_EQ(bar(page, "Unprepare"), c.unprepare);
        EXPECT_EQ(bar(page, "ReadyDetails"), c.details);
        // In the last case this gives 64250 + 25000 + 25000 = 114250.
        qint64 sum = 0;
        for (int pos : c.tick)
            sum += c.ready.at(pos) ? kRename : kHome;
        EXPECT_EQ(bar(page, "SelectionSum"),
                  c.tick.isEmpty() ? QString() : u"محدّد "_s + QString::number(c.tick.size()) + u" — "_s + format::moneyIqd(sum));
    }
}

// Follows the select-all box through its three states, then a pull that takes away a selected
// cost, then the change of filter with the list to be printed.
TEST_F(Page, SelectAllFilterAndCostsTransferredElsewhere)
{
    const QString a = addCost(1, {}, "2026-03-10");
    const QString b = addCost(10, {}, "2026-03-09");
    const QString c = addCost(5, {}, "2026-03-08");
    const QString done = addCost(1, {}, "2026-03-07");
    setTransferred(done);
    CostsPage *page = openPage();
    auto *all = part<QCheckBox>(page, "SelectAll");
    // Four costs are stored, but the transferred one is left out of the filter the page opens
    // with.
    ASSERT_EQ(page->tiles().size(), 3);
    all->click();
    settle();
    EXPECT_EQ(all->checkState(), Qt::Checked);
    EXPECT_EQ(page->selection(), (QSet<QString>{a, b, c}));
    for (CostTile *t : page->tiles())
        EXPECT_TRUE(t->checkBox()->isChecked());
    tick(page, b); // untick one
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    all->click(); // not all: every one again
    settle();
    EXPECT_EQ(all->checkState(), Qt::Checked);
    // Everything is selected at this point, so the same click now clears the selection.
    all->click();
    settle();
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    EXPECT_TRUE(page->selection().isEmpty());

    // Another device transfers a selected cost: the pull drops it from the
    // selection and the counts.
    all->click();
    settle();
    repo.exec(QStringLiteral("UPDATE costs SET synced = 1"));
    // The pulled row is the stored one with a transfer and a later stamp, so nothing but the
    // transfer should differ for the page.
    Row pulled = repo.queryOne(QStringLiteral("SELECT * FROM costs WHERE id = ?"), {a});
    pulled.remove(QStringLiteral("synced"));
    // The transfer is stored first, so that the pulled cost refers to one that exists.
    const QString tid = repo.upsert(QStringLiteral("transfers"), {}, {{QStringLiteral("date"), QStringLiteral("2026-03-11")}});
    pulled.insert(QStringLiteral("transfer_id"), tid);
    // Far later than the stamp of the local row, which makes the pulled version the newer of the
    // two.
    pulled.insert(QStringLiteral("updated_at"), QStringLiteral("2099-01-01T00:00:00.000"));
    ASSERT_TRUE(repo.applyRemote(QStringLiteral("costs"), {pulled}));
    settle();
    EXPECT_EQ(page->selection(), (QSet<QString>{b, c}));
    EXPECT_EQ(page->tiles().size(), 2);
    EXPECT_EQ(bar(page, "Prepare"), QString::fromUtf8("تجهيز للترحيل (2)"));
    // The box stays checked because both remaining costs are still selected; it compares the
    // selection with the present list, not with the three ticked before.
    EXPECT_EQ(all->checkState(), Qt::Checked);

    // A change of filter empties the selection; transferred costs have no
    // box, and the bar is absent even for costs once made ready.
    page->setFilter(ui::CostsFilter::done);
    settle();
    EXPECT_TRUE(page->selection().isEmpty());
    // The cost transferred at the start and the one that came in with the pull.
    EXPECT_EQ(page->tiles().size(), 2);
    for (CostTile *t : page->tiles()) {
        EXPECT_TRUE(t->checkBox()->isHidden());
        EXPECT_EQ(t->deleteButton(), nullptr);
    }
    EXPECT_TRUE(part(page, "SelectionBar")->isHidden());
    // The printed list follows the filter.
    EXPECT_EQ(page->printJob().filterLabel, QString::fromUtf8("مرحّلة"));
    ASSERT_EQ(page->printJob().costs.size(), 2);
    for (const models::Cost &cost : page->printJob().costs)
        EXPECT_TRUE(cost.transferId.has_value());
    // The app bar's print builds that report and opens its preview.
    page->findChild<QPushButton *>(QStringLiteral("PrintCosts"))->click();
    settle();
    // Printing must finish without a message in the snack bar.
    EXPECT_EQ(snackText(), QString());
    page->setFilter(ui::CostsFilter::all);
    settle();
    // Two open and two transferred costs. The bar is back because the list holds open ones again.
    EXPECT_EQ(page->tiles().size(), 4);
    EXPECT_EQ(page->printJob().filterLabel, QString::fromUtf8("الكل"));
    EXPECT_EQ(page->printJob().costs.size(), 4);
    EXPECT_FALSE(part(page, "SelectionBar")->isHidden());
}

// Presses the bar's buttons on a page that lags behind the store: the messages must report the
// rows that really changed, not the number ticked.
TEST_F(Page, PrepareCountsOnlyCostsThatChanged)
{
    const QString a = addCost(1, {}, "2026-03-10");
    const QString b = addCost(1, {}, "2026-03-09");
    const QString c = addCost(1, {}, "2026-03-08");
    // addCost() writes to the cash book unless told otherwise, so the electronic page has nothing
    // to list.
    CostsPage *page = openPage(1000, TransferScope::electronic);
    ASSERT_TRUE(page->tiles().isEmpty()); // another book
    page = openPage();
    for (const QString &id : {a, b, c})
        tick(page, id);
    // Meanwhile another device transferred one and readied another; the
    // page has not heard of it yet.
    repo.exec(QStringLiteral("UPDATE costs SET transfer_id = 't-x' WHERE id = ?"), {b});
    repo.exec(QStringLiteral("UPDATE costs SET ready = 1 WHERE id = ?"), {c});
    part<QPushButton>(page, "Prepare")->click();
    settle();
    EXPECT_EQ(snackText(), QString::fromUtf8("جُهّزت 1 كلفة للترحيل — تجدها في خانة الترحيل"));
    EXPECT_TRUE(page->selection().isEmpty());

    tick(page, a);
    // Undone behind the page again: the button is still offered for `a`, but no row is left to
    // change, and the message must come as an error.
    repo.exec(QStringLiteral("UPDATE costs SET ready = 0 WHERE id = ?"), {a});
    part<QPushButton>(page, "Unprepare")->click();
    settle();
    EXPECT_EQ(snackText(), QString::fromUtf8("لم تتغيّر حالة أي كلفة — تغيّرت على جهاز آخر"));
    // Earlier messages may still be in the window, so the last one found is taken as the current
    // one.
    auto *snack = m_window->findChildren<QWidget *>(QStringLiteral("SnackBar")).last();
    EXPECT_TRUE(snack->property("snackError").toBool());

    // `c` has been ready since the plain statement above, so taking it back is a real change and
    // is counted.
    tick(page, c);
    part<QPushButton>(page, "Unprepare")->click();
    settle();
    EXPECT_EQ(snackText(), QString::fromUtf8("أُلغي تجهيز 1 كلفة"));
}

// The question is about a certain cost, and the answer must reach that cost even if the list has
// changed in the meantime.
TEST_F(Page, ConfirmedDeleteSurvivesAReload)
{
    const QString a = addCost(1, {}, "2026-03-10");
    addCost(5, {}, "2026-03-09");
    CostsPage *page = openPage();
    CostTile *t = tileOf(page, a);
    ASSERT_NE(t->deleteButton(), nullptr);
    // The tile is not used after this click, since the reload below may replace it; the outcome is
    // checked by the cost's id.
    t->deleteButton()->click();
    settle();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->findChild<QLabel *>(QStringLiteral("ConfirmMessage"))->text(),
              QString::fromUtf8("تُحذف كلفة «") + models::CostType::of(1).label + QString::fromUtf8("»."));
    // The list is drawn anew while the question is open.
    addCost(10, {}, "2026-03-11");
    settle();
    overlayButton("ConfirmButton")->click();
    settle();
    EXPECT_TRUE(repo.queryOne(QStringLiteral("SELECT id FROM costs WHERE id = ?"), {a}).isEmpty());
    // Two costs at first, one added during the question, one deleted.
    EXPECT_EQ(page->tiles().size(), 2);
}

// Builds costs by hand and needs no page: both lines are static functions of the cost, and only
// the name is read from a real tile.
TEST_F(Page, TileTexts)
{
    struct Case
    {
        int type;
        QString account;
        QString name;
        bool meterSwap;
        QString parts;
        QString detail;
    };
    const QString dot = QStringLiteral("  •  ");
    const models::CostType &one = models::CostType::of(1);
    // The first cost consists of a single part and has an empty parts line, since the amount says
    // it already; its detail line holds just the type and the day. The second fills each optional
    // piece: meter size, account and meter swap, in that order.
    const Case cases[] = {
        {5, {}, {}, false, {}, models::CostType::of(5).label + dot + format::dayLabel(QStringLiteral("2026-03-05"))},
        {1, QStringLiteral("595555000017"), u"علي"_s, true,
         u"كلفة المقياس 34,250"_s + dot + u"أجور الكشف 15,000"_s + dot + u"أجور العمل 15,000"_s,
         one.label + QStringLiteral(" (20-80)") + dot + format::dayLabel(QStringLiteral("2026-03-05")) + dot +
             u"حساب 595555000017"_s + dot + u"إبدال مقياس"_s},
    };
    for (const Case &c : cases) {
        models::Cost cost;
        cost.type = c.type;
        cost.date = QStringLiteral("2026-03-05");
        cost.accountNo = c.account;
        cost.name = c.name;
        cost.meterSwap = c.meterSwap;
        // Meter size and parts are copied from the catalogue because a cost built by hand has
        // neither, and the two lines read them from the cost.
        cost.meterSize = models::CostType::of(c.type).meterSize;
        cost.parts = models::CostType::of(c.type).parts;
        EXPECT_EQ(CostTile::partsLine(cost), c.parts);
        EXPECT_EQ(CostTile::detailLine(cost, true), c.detail);
        // Lives on the stack without a parent, so it is gone at the end of each pass.
        CostTile tile(cost, false, true);
        EXPECT_EQ(tile.findChild<QLabel *>(QStringLiteral("name"))->text(), c.name.isEmpty() ? u"بدون اسم"_s : c.name);
    }
    models::Cost narrow;
    narrow.type = 5;
    narrow.date = QStringLiteral("2026-03-05");
    // With false as the second argument the type's label is dropped and the day is written in
    // digits.
    EXPECT_EQ(CostTile::detailLine(narrow, false), QStringLiteral("2026/03/05"));
}

// Covers the page without ready costs, then its card with two of them, and then the summary
// functions on the same costs.
TEST_F(Page, ReadyCostsSummary)
{
    window(1000, 900);
    auto show = [&](TransferScope scope) {
        auto *page = new ui::ReadyCostsPage(scope, m_window.get());
        // No layout holds this page, so it is given the size of the window by hand.
        page->resize(1000, 900);
        page->show();
        settle();
        return page;
    };
    ui::ReadyCostsPage *empty = show(TransferScope::cash);
    EXPECT_NE(empty->builder()->content()->findChild<QLabel *>(), nullptr);
    // Without ready costs the builder's content is the empty state itself, and there is no print
    // button.
    EXPECT_EQ(qobject_cast<ui::EmptyState *>(empty->builder()->content()) != nullptr, true);
    EXPECT_EQ(empty->findChild<QPushButton *>(QStringLiteral("PrintReady")), nullptr);
    // The window owns the page, but deleting a child takes it off its parent, so this is not a
    // double deletion. It leaves the window to the next page.
    delete empty;

    const QString six = addCost(6, {}, "2026-03-01");
    const QString eight = addCost(8, {}, "2026-03-02");
    // A sheet's cost is never listed, ready or not.
    const QString sheet = repo.upsert(QStringLiteral("sheets"), {},
                                      {{QStringLiteral("channel"), QStringLiteral("cash")},
                                       {QStringLiteral("date"), QStringLiteral("2026-03-01")},
                                       {QStringLiteral("status"), QStringLiteral("open")}});
    // Same type and day as the first cost, so if it were listed, the type 6 line would show 2 and
    // 100000 instead of 1 and 50000.
    const QString inSheet = addCost(6, {}, "2026-03-01");
    repo.exec(QStringLiteral("UPDATE costs SET sheet_id = ?, ready = 1 WHERE id = ?"), {sheet, inSheet});
    repo.setCostsReady({six, eight}, true);
    ui::ReadyCostsPage *page = show(TransferScope::cash);
    auto *card = page->findChild<ui::CostKindsCard *>();
    ASSERT_NE(card, nullptr);
    using Kind = ui::cost_summary::CostKind;
    EXPECT_EQ(card->kinds(), (QList<Kind>{{models::CostType::of(6).label, 1, 50000},
                                          {models::CostType::of(8).label, 1, 50000}}));
    const QList<models::Cost> ready = repo.readyCosts(TransferScope::cash);
    // With true the two closing types fall under one label, so two lines of 50000 become one of
    // 100000.
    EXPECT_EQ(ui::cost_summary::costKinds(ready, true), (QList<Kind>{{QString::fromUtf8("غلق"), 2, 100000}}));
    const QList<ui::StatItem> stats = ui::cost_summary::costFieldStats(ready);
    ASSERT_EQ(stats.size(), 5);
    // Both costs are closings of 50000, so the whole 100000 lands in the fifth field and the other
    // four stay at zero but are still listed.
    const QList<qint64> amounts{0, 0, 0, 0, 100000};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stats.at(i).amount, amounts.at(i));
    EXPECT_EQ(stats.at(0).label, QString::fromUtf8("قيمة المقياس"));
    EXPECT_EQ(stats.at(4).label, QString::fromUtf8("الغلق"));
    EXPECT_NE(page->findChild<QPushButton *>(QStringLiteral("PrintReady")), nullptr);

    // A code the catalogue lacks counts with its last type.
    repo.exec(QStringLiteral("UPDATE costs SET type = 77 WHERE id = ?"), {eight});
    const QList<Kind> kinds = ui::cost_summary::costKinds(repo.readyCosts(TransferScope::cash), false);
    // Two kinds are still there, so the cost with the unknown code is not dropped from the
    // summary.
    ASSERT_EQ(kinds.size(), 2);
    EXPECT_EQ(kinds.last().label, models::costTypes().last().label);
    EXPECT_TRUE(ui::cost_summary::costKinds({}, false).isEmpty());
}

// Adds, saves, ticks and prepares a cost without the mouse. The focus is asserted at each stop
// because typing goes to a given widget here, whereas a user's keys go to wherever the focus is.
TEST_F(Page, KeyboardAlone)
{
    // Needed for the save further down, where the form checks the account against the registers.
    registers();
    CostsPage *page = openPage();
    auto *add = part<QPushButton>(page, "AddCost");
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    settle();
    ASSERT_NE(overlay(), nullptr);
    // The focus starts on the type; typing opens the search with the letters.
    QWidget *typeField = overlay()->findChild<QWidget *>(QStringLiteral("CostTypeField"));
    ASSERT_TRUE(typeField->hasFocus());
    // This first letter must open the search and also be kept in it. The rest is typed into the
    // search field, and together they form the query that finds type 2.
    typeText(typeField, QString::fromUtf8("م"));
    settle();
    QLineEdit *search = m_window->findChild<QLineEdit *>(QStringLiteral("CostSearch"));
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->hasFocus());
    typeText(search, QString::fromUtf8("نزلي ثلاثي"));
    QTest::keyClick(search, Qt::Key_Return);
    settle();
    // Back in the form at the account number.
    QLineEdit *account = overlay()->findChild<QLineEdit *>(QStringLiteral("AccountNo"));
    ASSERT_TRUE(account->hasFocus());
    typeText(account, acc("595555", 60));
    QTest::keyClick(account, Qt::Key_Tab);
    QLineEdit *name = overlay()->findChild<QLineEdit *>(QStringLiteral("HolderName"));
    ASSERT_TRUE(name->hasFocus());
    typeText(name, QString::fromUtf8("سعد"));
    // Return in the name field saves the form, so there is no need to move on to the save button.
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    EXPECT_EQ(overlay(), nullptr);
    const QList<models::Cost> stored = repo.costs(TransferScope::cash);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().type, 2);
    EXPECT_EQ(stored.first().name, QString::fromUtf8("سعد"));

    // Tick it on its tile and prepare it.
    ASSERT_EQ(page->tiles().size(), 1);
    CostTile *tile = page->tiles().first();
    tile->setFocus();
    QTest::keyClick(tile, Qt::Key_Space);
    settle();
    EXPECT_EQ(page->selection().size(), 1);
    auto *prepare = part<QPushButton>(page, "Prepare");
    // The button is hidden until an open cost is ticked, so this also shows that Space on the tile
    // reached the bar.
    ASSERT_FALSE(prepare->isHidden());
    prepare->setFocus();
    QTest::keyClick(prepare, Qt::Key_Space);
    settle();
    EXPECT_TRUE(repo.costs(TransferScope::cash).first().ready);
    EXPECT_EQ(snackText(), QString::fromUtf8("جُهّزت 1 كلفة للترحيل — تجدها في خانة الترحيل"));
}

// Changes and deletes costs behind an open page and checks that the widgets are kept and updated,
// not made anew.
TEST_F(Page, AReloadKeepsTheTilesAndTheFigure)
{
    const QString a = addCost(10, {}, "2026-03-10");
    const QString b = addCost(1, {}, "2026-03-09");
    const QString c = addCost(5, {}, "2026-03-08");
    CostsPage *page = openPage();
    const auto figureTexts = [&] {
        QStringList out;
        for (QLabel *l : part<ui::Figure>(page, "ListedFigure")->findChildren<QLabel *>())
            out << l->text();
        return out.join(QLatin1Char('\n'));
    };
    // Climbs exactly two parents, from the tile to its entrance and on to the holder, whose bottom
    // margin is the gap. Another layer between them would make this read the wrong margins.
    const auto gapBelow = [&](const QString &id) {
        // The tile sits in its entrance, in the row's holder.
        return tileOf(page, id)->parentWidget()->parentWidget()->layout()->contentsMargins().bottom();
    };
    // Sums the whole table, which matches the listed costs only because no cost in this test is
    // transferred.
    const auto sum = [&] { return format::moneyIqd(repo.sum(QStringLiteral("SELECT SUM(amount) FROM costs"))); };
    QPointer<ui::Figure> figure = part<ui::Figure>(page, "ListedFigure");
    ASSERT_NE(figure, nullptr);
    // A deleted tile turns its QPointer null, so a new tile that happened to get the same address
    // could not pass for the old one.
    QList<QPointer<CostTile>> tiles;
    for (const QString &id : {a, b, c})
        tiles << tileOf(page, id);
    ASSERT_EQ(page->tiles(), (QList<CostTile *>{tiles.at(0), tiles.at(1), tiles.at(2)}));
    EXPECT_TRUE(figureTexts().contains(sum()));
    tick(page, c);

    // A cost's amount moves: every tile and the figure stay, with the new figures.
    Repo::CostInput in;
    in.id = a;
    in.type = models::CostType::of(10);
    // The amount becomes 9000 + 2000 = 11000. The date stays as it was, so the order of the tiles
    // must not change either.
    in.parts = {{models::CostPart::labor, 9000}, {models::CostPart::inspection, 2000}};
    in.date = QStringLiteral("2026-03-10");
    repo.saveCost(in);
    settle();
    EXPECT_EQ(part<ui::Figure>(page, "ListedFigure"), figure.data());
    EXPECT_TRUE(figureTexts().contains(sum())) << figureTexts().toStdString();
    EXPECT_TRUE(figureTexts().contains(u"3 كلفة"_s));
    EXPECT_EQ(page->tiles(), (QList<CostTile *>{tiles.at(0), tiles.at(1), tiles.at(2)}));
    EXPECT_EQ(tiles.at(0)->cost().amount, page->listed().at(0).amount);
    // The ticked cost was not the one edited, so its 25000 still stands in the bar.
    EXPECT_EQ(bar(page, "SelectionSum"), u"محدّد 1 — "_s + amountText({kRename}));
    EXPECT_EQ(gapBelow(b), 10);

    // The last one, ticked, deleted: its selection goes, the one above is last now and has no gap below.
    repo.deleteCost(tileOf(page, c)->cost());
    settle();
    EXPECT_EQ(page->tiles(), (QList<CostTile *>{tiles.at(0), tiles.at(1)}));
    EXPECT_TRUE(page->selection().isEmpty());
    EXPECT_EQ(bar(page, "SelectionSum"), QString());
    // Now `b` is the last row and loses its gap, while `a` above it keeps 10. The gap depends on
    // the position, so a kept tile must have it set again.
    EXPECT_EQ(gapBelow(a), 10);
    EXPECT_EQ(gapBelow(b), 0);
    EXPECT_TRUE(figureTexts().contains(sum()));
    EXPECT_TRUE(figureTexts().contains(u"2 كلفة"_s));
    EXPECT_EQ(part<ui::Figure>(page, "ListedFigure"), figure.data());
}

// The figure and the selection bar move by the costs a save read again, not
// by a pass over the book: after every write (a cost added, edited, moved to
// another day, readied, deleted, transferred by a plain statement) they must
// say what a count over the whole list says, in both filters.
TEST_F(Page, TheCountsFollowEveryWrite)
{
    // Keeps the stored type and replaces day and parts. The id has to exist, as constFirst() on an
    // empty list is not allowed.
    const auto edit = [&](const QString &id, const char *day, qint64 labor) {
        const models::Cost was = repo.costsWhere(QStringLiteral("c.id = ?"), {id}).constFirst();
        Repo::CostInput in;
        in.id = id;
        in.type = models::CostType::of(was.type);
        in.parts = {{models::CostPart::labor, labor}};
        in.date = QString::fromLatin1(day);
        repo.saveCost(in);
    };
    for (const ui::CostsFilter filter : {ui::CostsFilter::open, ui::CostsFilter::all}) {
        SCOPED_TRACE(filter == ui::CostsFilter::open ? "open costs" : "all costs");
        repo.exec(QStringLiteral("DELETE FROM costs"));
        // `a` and `b` share a day and the others have one each, so the steps below cover both a
        // day that loses its only cost and one that keeps another.
        const QString a = addCost(1, {}, "2026-03-10");
        const QString b = addCost(5, {}, "2026-03-10");
        const QString c = addCost(10, {}, "2026-03-08");
        const QString d = addCost(1, {}, "2026-03-07");
        const QString e = addCost(5, {}, "2026-03-06");
        repo.setCostsReady({d}, true);
        const QString old = addCost(1, {}, "2026-03-01");
        setTransferred(old, "2026-03-02");
        // A plain statement further down gives this transfer to another cost, so that it points to
        // one that exists.
        const QString transferId =
            repo.queryOne(QStringLiteral("SELECT transfer_id FROM costs WHERE id = ?"), {old}).value(QStringLiteral("transfer_id")).toString();
        ASSERT_FALSE(transferId.isEmpty());
        CostsPage *page = openPage();
        page->setFilter(filter);
        settle();
        // Two open costs and one ready one, so both buttons show a count from the start: 2 to
        // prepare and 1 to take back.
        tick(page, a);
        tick(page, d);
        tick(page, e);
        // What a count over the whole list shows.
        const auto expected = [&] {
            // Works on a copy, so counting here leaves the page's own selection alone.
            QSet<QString> selected = page->selection();
            const QList<models::Cost> listed = repo.costs(TransferScope::cash, ui::transferredOf(filter));
            const CostsPage::Sets s = CostsPage::setsOf(listed, selected);
            qint64 total = 0, selectedSum = 0;
            for (const models::Cost &x : listed)
                total += x.amount;
            for (const models::Cost &x : s.selected)
                selectedSum += x.amount;
            // A count of zero gives "", just as bar() does for a hidden item.
            const auto shown = [](qsizetype n, const QString &text) { return n > 0 ? text : QString(); };
            QStringList out{QString::number(listed.size()) + u" كلفة"_s, format::moneyIqd(total),
                            shown(s.selectedOpen.size(), u"تجهيز للترحيل ("_s + QString::number(s.selectedOpen.size()) + u')'),
                            shown(s.selectedReady.size(), u"إلغاء التجهيز ("_s + QString::number(s.selectedReady.size()) + u')'),
                            shown(s.ready.size(), u"تفاصيل الكلف المجهّزة ("_s + QString::number(s.ready.size()) + u')'),
                            shown(s.selected.size(), u"محدّد "_s + QString::number(s.selected.size()) + u" — "_s
                                                         + format::moneyIqd(selectedSum)),
                            QString::number(s.allSelected ? Qt::Checked : s.selected.isEmpty() ? Qt::Unchecked
                                                                                                : Qt::PartiallyChecked),
                            QString::number(selected.size())};
            return out.join(u'\n');
        };
        const auto shown = [&] {
            QStringList out;
            // The figure's labels may carry U+200F, the right-to-left mark, which the expected
            // lines are built without.
            for (QLabel *l : part<ui::Figure>(page, "ListedFigure")->findChildren<QLabel *>())
                out << l->text().remove(QChar(0x200F));
            out << bar(page, "Prepare") << bar(page, "Unprepare") << bar(page, "ReadyDetails")
                << bar(page, "SelectionSum") << QString::number(part<QCheckBox>(page, "SelectAll")->checkState())
                << QString::number(page->selection().size());
            return out.join(u'\n');
        };
        // Checked before the first write, so that a difference already present is not put down to
        // a step. Plain strings are compared because the test library prints them readably.
        ASSERT_EQ(shown().toStdString(), expected().toStdString());
        // Set by the first step and used by the one that ticks it, both through a reference.
        QString added;
        const struct
        {
            const char *name;
            // The steps build on each other: costs are edited before they are deleted, and the
            // added one exists before it is ticked. Their order cannot be changed freely.
            std::function<void()> write;
        } steps[] = {
            {"a cost added", [&] { added = addCost(10, {}, "2026-03-12"); }},
            {"a ticked cost's amount", [&] { edit(a, "2026-03-10", 41000); }},
            {"a ticked cost to another day", [&] { edit(e, "2026-03-11", 7000); }},
            {"an unticked cost to a day of its own", [&] { edit(c, "2026-03-04", 3000); }},
            {"the new cost ticked, then readied", [&] {
                 // Ticked while open and then readied, so it has to move from the Prepare count to
                 // the Unprepare count without leaving the selection.
                 tick(page, added);
                 repo.setCostsReady({added}, true);
             }},
            {"a ticked ready cost taken back", [&] { repo.setCostsReady({d}, false); }},
            {"a ticked cost transferred by a plain statement", [&] {
                 repo.exec(QStringLiteral("UPDATE costs SET transfer_id = ?, ready = 0 WHERE id = ?"), {transferId, e});
                 // exec() alone would leave the page unaware, so the change is announced by hand.
                 // The cost then leaves the list of open costs but stays listed under the filter
                 // for all.
                 repo.notify();
             }},
            {"a ticked cost deleted", [&] { repo.deleteCost(repo.costsWhere(QStringLiteral("c.id = ?"), {a}).constFirst()); }},
            {"an unticked cost deleted", [&] { repo.deleteCost(repo.costsWhere(QStringLiteral("c.id = ?"), {b}).constFirst()); }},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.name);
            step.write();
            settle();
            // The expected text is worked out after settle(), because it starts from the selection
            // that the page has by then brought up to date.
            EXPECT_EQ(shown().toStdString(), expected().toStdString());
        }
    }
}
