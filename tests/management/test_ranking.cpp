// The ranking page of branches and governorates: its yearly notes, the
// branches in view, the governorates' entries on screen, the controls and
// what they load, updates in place and the print, over chosen replies.
#include "chosen_replies.h"

#include "printing/report.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/show_more.h"
#include "ui/roles/director_shell.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"
#include "ui/management/grow_bar.h"
#include "ui/management/standing_card.h"
#include "ui/management/ranking.h"

#include "ui/reports/report_preview.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace models;
using namespace ui;
using chosen::branch;
using chosen::collected;

namespace {

const QString maysan = QStringLiteral("ميسان");
const QString basra = QStringLiteral("البصرة");

// The id serves as the name too, so the expected lists of names can be written with the short ids.
BranchInfo info(const QString &id, qint64 cycle, const QString &gov = QStringLiteral("ميسان"))
{
    return mgmt::branch(id, gov, cycle, id);
}

QStringList names(const QList<Standing> &list)
{
    QStringList out;
    for (const Standing &s : list)
        out << s.name;
    return out;
}

} // namespace

class Ranking : public ChosenTest
{
};

// The ranking's figures are tested on their own (tests/standings); here the
// page's notes, and that an admin ranks only the branches in view.
TEST_F(Ranking, YearlyNotesAndTheScope)
{
    as(QStringLiteral("admin"), maysan);
    // The current day is handed to the note as an argument, so these cases need neither the
    // fixture's clock nor a page.
    struct Case
    {
        const char *name;
        QDate today;
        int year;
        QString note;
    };
    // The finished months of the current year are those before the running one: 10 March gives 2.
    // A past year gives its full 12 whatever the day, and a later year gives none, with the same
    // text as January.
    const QList<Case> cases = {
        {"January: nothing finished", {2026, 1, 20}, 2026,
         QStringLiteral("لا يوجد شهر مكتمل بعد في هذه السنة لحساب النسبة السنوية.")},
        {"February: one month", {2026, 2, 20}, 2026, QStringLiteral("النسبة السنوية محسوبة على الأشهر المكتملة: 1 شهر.")},
        {"March: January and February", {2026, 3, 10}, 2026,
         QStringLiteral("النسبة السنوية محسوبة على الأشهر المكتملة: 2 أشهر.")},
        {"last year: twelve months", {2026, 3, 10}, 2025,
         QStringLiteral("النسبة السنوية محسوبة على الأشهر المكتملة: 12 أشهر.")},
        {"a later year", {2026, 3, 10}, 2027,
         QStringLiteral("لا يوجد شهر مكتمل بعد في هذه السنة لحساب النسبة السنوية.")},
    };
    for (const Case &c : cases) {
        // A fresh choice is made for each case because it is changed below. It starts out ranking
        // by percentage, which is why the first check sets only the period.
        RankingPage::Choice choice;
        choice.yearly = true;
        choice.year = c.year;
        choice.month = QStringLiteral("2026-03");
        EXPECT_EQ(RankingPage::noteFor(choice, c.today), c.note) << c.name;
        // The note explains how the yearly percentage is worked out, so a ranking by amount has
        // none, whatever the year.
        choice.byPercent = false;
        EXPECT_EQ(RankingPage::noteFor(choice, c.today), QString()) << c.name;
    }

    // Another governorate is out of the department's view, even asked for its governorates.
    RankingData data;
    // "x" has 100 of 100 and "a" has 90 of 100, so "x" would lead the list if it were let through.
    // Its absence therefore comes from the scope and not from a low rank.
    data.branches << info("a", 100) << info("x", 100, basra);
    data.collection["a"]["2026-03"] = mgmt::sums(90);
    data.collection["x"]["2026-03"] = mgmt::sums(100);
    RankingPage::Choice choice;
    choice.month = QStringLiteral("2026-03");
    choice.year = 2026;
    EXPECT_EQ(names(RankingPage::standings(data, choice, QDate(2026, 3, 10), false)), QStringList{"a"});
    choice.governorates = true;
    // For the department the choice of governorates changes nothing: the entry is still the branch
    // "a", not one named after Maysan.
    EXPECT_EQ(names(RankingPage::standings(data, choice, QDate(2026, 3, 10), false)), QStringList{"a"});
    // A director ranks the governorate chosen, or every governorate.
    as(QStringLiteral("director"));
    choice.governorates = false;
    // The governorate chosen cuts the list only while branches are ranked. It stays set when the
    // governorates are ranked next, and both are listed: Basra with 100% before Maysan with 90%.
    choice.governorate = basra;
    EXPECT_EQ(names(RankingPage::standings(data, choice, QDate(2026, 3, 10), true)), QStringList{"x"});
    choice.governorates = true;
    EXPECT_EQ(names(RankingPage::standings(data, choice, QDate(2026, 3, 10), true)), (QStringList{basra, maysan}));
}

TEST_F(Ranking, GovernorateEntries)
{
    as(QStringLiteral("director"));
    // On screen: "محافظة " and the count with the best branch.
    replies.branches = {branch("b1", "b1", basra, 1000), branch("b2", "b2", basra, 3000), branch("b3", "b3", basra, 0)};
    // The best branch depends on the measure. "b1" has 900 of 1000, or 90%, and "b2" 1500 of 3000,
    // or 50%. "b3" has the largest amount, 7000, but no cycle, so it has no percentage and can be
    // best by amount only.
    replies.collection = {collected("b1", "2026-03", 900), collected("b2", "2026-03", 1500), collected("b3", "2026-03", 7000)};
    auto *page = show(new RankingPage);
    page->setGovernorates(true);
    QCoreApplication::processEvents();
    ASSERT_EQ(page->cards().size(), 1);
    EXPECT_EQ(page->cards()[0]->title(), QStringLiteral("محافظة البصرة"));
    // The count takes in "b3" as well, although it has no part in the percentage.
    EXPECT_EQ(page->cards()[0]->subtitle(), QStringLiteral("3 فرع • الأفضل: b1"));
    page->setByPercent(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->cards()[0]->subtitle(), QStringLiteral("3 فرع • الأفضل: b3"));
    // There is nothing to pick while the governorates themselves are ranked, so the picker is
    // hidden.
    EXPECT_FALSE(page->governorateSelect()->isVisibleTo(page));
}

TEST_F(Ranking, TheDepartmentsPageAndItsControls)
{
    as(QStringLiteral("admin"), maysan);
    replies.branches = {branch("a", QStringLiteral("فرع مبيعات العمارة"), maysan, 1000),
                        branch("b", QStringLiteral("فرع مبيعات المجر"), maysan, 2000),
                        branch("c", QStringLiteral("فرع مبيعات الكحلاء"), maysan, 0),
                        branch("x", QStringLiteral("فرع مبيعات الزبير"), basra, 100)};
    // "a" has 850 of 1000 and "b" 1700 of 2000, both exactly 85%, so the percentage alone cannot
    // order them. "c" has neither a cycle nor a collection, and "x" lies outside the department's
    // governorate.
    replies.collection = {collected("a", "2026-03", 850), collected("b", "2026-03", 1700), collected("x", "2026-03", 100)};
    // The upper limit is set to the very percentage that the two branches reach, which checks that
    // a limit reached counts as passed.
    replies.govSettings = {chosen::limits(maysan, 85, 60)};
    auto *page = show(new RankingPage);
    ASSERT_EQ(page->view()->state(), LoadedView::State::Data);
    ASSERT_NE(page->govChip(), nullptr);
    QList<StandingCard *> cards = page->cards();
    ASSERT_EQ(cards.size(), 3);
    // Of the two at 85% the one with the larger amount, 1700 against 850, comes first and takes
    // the first medal.
    EXPECT_EQ(cards[0]->title(), QStringLiteral("فرع مبيعات المجر"));
    EXPECT_EQ(cards[0]->chipText(), QStringLiteral("85.0%  جيد"));
    EXPECT_EQ(cards[0]->medal(), QColor(0xFFE2B33C));
    EXPECT_EQ(cards[1]->medal(), QColor(0xFFA9B4C2));
    EXPECT_EQ(cards[2]->chipText(), QStringLiteral("بلا دورة"));
    EXPECT_FALSE(cards[2]->medal()); // third, but without a percentage
    EXPECT_DOUBLE_EQ(cards[2]->bar()->target(), 0);
    EXPECT_EQ(cards[0]->figureTexts(), (QStringList{QStringLiteral("الجباية المرحّلة: 1,700"), QStringLiteral("الدورة: 2,000")}));
    // A cycle of 0 is shown as a dash and not as a number, in line with the chip that says there
    // is no cycle.
    EXPECT_EQ(cards[2]->figureTexts()[1], QStringLiteral("الدورة: —"));
    // Opening the page asks for the collection once. The count is followed through the rest of the
    // test to tell the controls that load from those that only sort what is already there.
    EXPECT_EQ(replies.collectionCalls, 1);
    // The period controls: the month cannot pass the current one.
    ASSERT_NE(page->monthStepper(), nullptr);
    EXPECT_FALSE(page->monthStepper()->nextButton()->isEnabled());

    // By amount: no load; an amount of 0 wins no medal.
    page->setByPercent(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(replies.collectionCalls, 1);
    // The cards are fetched again after each change instead of keeping the old list, since a
    // rebuild may order or replace them differently.
    cards = page->cards();
    EXPECT_EQ(cards[0]->amountText(), QStringLiteral("1,700 د.ع"));
    EXPECT_FALSE(cards[2]->medal());
    // An empty reply leaves the three branches listed with amounts of 0. Even the first of them
    // gets no medal, so a medal needs an amount and not just a place.
    replies.collection = {};
    page->view()->reload();
    settleView(page);
    cards = page->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_FALSE(cards[0]->medal());
    EXPECT_EQ(replies.collectionCalls, 2);

    // The year: a load, its next button only before the current year.
    page->setYearly(true);
    settleView(page);
    EXPECT_EQ(replies.collectionCalls, 3);
    EXPECT_TRUE(page->nextYearButton()->isVisibleTo(page));
    // The page opens on the current year, so the way forward stays closed until one step back has
    // been made.
    EXPECT_FALSE(page->nextYearButton()->isEnabled());
    EXPECT_FALSE(page->monthStepper()->isVisibleTo(page));
    page->previousYearButton()->click();
    settleView(page);
    EXPECT_EQ(page->year(), 2025);
    EXPECT_EQ(replies.collectionCalls, 4);
    EXPECT_TRUE(page->nextYearButton()->isEnabled());
    page->setByPercent(true);
    QCoreApplication::processEvents();
    auto *note = page->findChild<QLabel *>(QStringLiteral("RankingNote"));
    ASSERT_NE(note, nullptr);
    // The year went back while the page ranked by amount, and the note for 2025 appears once the
    // percentage is chosen again: 12 finished months, without another load.
    EXPECT_EQ(note->text(), QStringLiteral("النسبة السنوية محسوبة على الأشهر المكتملة: 12 أشهر."));
    EXPECT_EQ(replies.collectionCalls, 4);
}

TEST_F(Ranking, AReloadAndAGovernorateChosenKeepThePlace)
{
    as(QStringLiteral("director"));
    for (int i = 0; i < 25; ++i) {
        const QString id = QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0'));
        replies.branches.append(branch(id, QStringLiteral("فرع مبيعات رقم %1").arg(i), i < 22 ? basra : maysan, 1000));
        // The amounts rise by 10 with each branch, from 100 to 340 of a cycle of 1000, so no two
        // are equal and the order after a reload cannot depend on how ties are settled.
        replies.collection.append(collected(id, "2026-03", 100 + i * 10));
    }
    auto *page = show(new RankingPage, 1000, 700);
    ShowMore *list = page->list();
    ASSERT_NE(list, nullptr);
    // No governorate was asked for, and the page opens on Basra, which has 22 of the 25 branches.
    // That is enough for the 20 cards opened below.
    EXPECT_EQ(page->governorate(), basra);
    ASSERT_EQ(list->shown(), 10);
    list->moreButton()->press();
    QCoreApplication::processEvents();
    ASSERT_EQ(list->shown(), 20);
    auto *scroll = qobject_cast<QScrollArea *>(page->body());
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    // The bar must be able to reach 400, or the value set would be clamped and the comparison
    // after the reload would mean nothing.
    ASSERT_GT(bar->maximum(), 400);
    bar->setValue(400);
    QPushButton *print = page->findChild<QPushButton *>(QStringLiteral("RankingPrint"));
    print->setFocus();
    // These are the card objects themselves, so the equality after the reload demands the same
    // widgets in the same order, not just the same texts.
    const QList<StandingCard *> before = page->cards();
    const int requests = int(fake->requests.size());

    page->view()->reload();
    settleView(page);
    // This makes sure that the reload really went to the server; without it an unchanged page
    // would prove nothing.
    EXPECT_GT(int(fake->requests.size()), requests);
    EXPECT_EQ(page->list(), list);
    EXPECT_EQ(list->shown(), 20);
    EXPECT_EQ(bar->value(), 400);
    EXPECT_EQ(QApplication::focusWidget(), print);
    EXPECT_EQ(page->cards(), before);

    // Another governorate in the picker: the last result regrouped, no request.
    const int after = int(fake->requests.size());
    page->governorateSelect()->choose(1); // ميسان
    QCoreApplication::processEvents();
    EXPECT_EQ(int(fake->requests.size()), after);
    EXPECT_EQ(page->governorate(), maysan);
    // Only the last three branches, "b22" to "b24", lie in Maysan. The list object is kept
    // although it now holds fewer cards than were opened before.
    EXPECT_EQ(page->cards().size(), 3);
    EXPECT_EQ(page->list(), list);
    EXPECT_EQ(QApplication::focusWidget(), print);
    // The chip's scope is a store notification: a rebuild, no request.
    GovScope::choose(basra);
    QCoreApplication::processEvents();
    EXPECT_EQ(int(fake->requests.size()), after);
}

// A director's branch ranking not asked for a governorate opens on one that
// has branches, and the branches of none are reached under "بلا محافظة"; the
// first administrator's branch has none until one is set.
TEST_F(Ranking, ItOpensOnAGovernorateWithBranches)
{
    const QString none = QStringLiteral("بلا محافظة");
    // An empty governorate stands for branches that have none, while a missing scope means that
    // none was asked for. The two must not be mixed up, so the scope is optional instead of an
    // empty string.
    struct Case
    {
        const char *name;
        QList<QPair<QString, QString>> branches; // name, governorate
        std::optional<QString> scope;
        QString opens;
        QStringList cards;
        bool noneEntry;
    };
    const QString a = QStringLiteral("فرع مبيعات العمارة"), z = QStringLiteral("فرع مبيعات الزبير"),
                  m = QStringLiteral("فرع مبيعات المركز");
    // Basra is preferred when it has branches, even though Maysan is loaded first in that case.
    // Without it the page takes a governorate that has some, and the entry for none only if
    // nothing else is left. A scope that was asked for is kept even when it leaves the page
    // without cards.
    const QList<Case> cases = {
        {"Maysan and none: Maysan", {{a, maysan}, {m, QString()}}, std::nullopt, maysan, {a}, true},
        {"none only: none", {{m, QString()}}, std::nullopt, QString(), {m}, true},
        {"Basra holds: Basra", {{a, maysan}, {z, basra}}, std::nullopt, basra, {z}, false},
        {"the scope asked stays", {{a, maysan}, {m, QString()}}, basra, basra, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        as(QStringLiteral("director"));
        // The scope has to be chosen before the page is built, because the test is about where the
        // page opens.
        if (c.scope)
            GovScope::choose(*c.scope);
        replies.branches = {};
        replies.collection = {};
        int i = 0;
        for (const auto &[name, gov] : c.branches) {
            const QString id = QStringLiteral("b%1").arg(++i);
            replies.branches.append(branch(id, name, gov, 1000));
            replies.collection.append(collected(id, "2026-03", 500));
        }
        auto *page = show(new RankingPage);
        ASSERT_EQ(page->view()->state(), LoadedView::State::Data);
        EXPECT_EQ(page->governorate(), c.opens);
        EXPECT_EQ(names(page->shown()), c.cards);
        GovSelect *pick = page->governorateSelect();
        ASSERT_NE(pick, nullptr);
        // The picker names the entry for none by its own label; the others get the word for
        // governorate in front.
        EXPECT_EQ(pick->text(), c.opens.isEmpty() ? none : QStringLiteral("محافظة ") + c.opens);
        const QList<GovSelect::Entry> entries = pick->entries();
        // The picker has four entries, and a fifth for the branches without a governorate only
        // when there are such branches. It comes last, which the pick below relies on.
        ASSERT_EQ(entries.size(), c.noneEntry ? 5 : 4);
        if (!c.noneEntry)
            continue;
        EXPECT_EQ(entries.last().label, none);
        pick->choose(int(entries.size()) - 1);
        QCoreApplication::processEvents();
        // Picking that entry is kept as an empty governorate. This has to survive the reload below
        // and not be taken for "nothing chosen", which would send the page back to Maysan in the
        // first case.
        EXPECT_EQ(page->governorate(), QString());
        EXPECT_EQ(names(page->shown()), QStringList{m});
        // A reload keeps the pick.
        page->view()->reload();
        settleView(page);
        EXPECT_EQ(page->governorate(), QString());
        // The scope is cleared so that what this case picked cannot decide where the next one
        // opens.
        GovScope::choose(std::nullopt);
    }
}

// "More" places its rows on the next turn of the loop; until then the cards
// are the ones already placed.
TEST_F(Ranking, CardsRightAfterMore)
{
    as(QStringLiteral("director"));
    // Fifteen branches fill the first ten places and leave five for the next step, so the count
    // can only be 10 before the loop runs and 15 after it.
    for (int i = 0; i < 15; ++i) {
        const QString id = QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0'));
        replies.branches.append(branch(id, QStringLiteral("فرع مبيعات رقم %1").arg(i), basra, 1000));
        replies.collection.append(collected(id, "2026-03", 100 + i * 10));
    }
    auto *page = show(new RankingPage, 1000, 700);
    ShowMore *list = page->list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(page->cards().size(), 10);
    list->moreButton()->press();
    EXPECT_EQ(page->cards().size(), 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->cards().size(), 15);
}

TEST_F(Ranking, ThePrintFollowsTheScreen)
{
    as(QStringLiteral("director"));
    replies.branches = {branch("a", QStringLiteral("فرع مبيعات العمارة"), maysan, 1000),
                        branch("b", QStringLiteral("فرع مبيعات المجر"), maysan, 1000),
                        branch("c", QStringLiteral("فرع مبيعات الزبير"), basra, 2000),
                        branch("d", QStringLiteral("فرع مبيعات أبو الخصيب"), basra, 0)};
    // "a" and "b" are equal in percentage, 500 of 1000, and in amount, so neither measure can put
    // one before the other. "c" and "d" in Basra must stay out of the first report, which is for
    // Maysan.
    replies.collection = {collected("a", "2026-03", 500), collected("b", "2026-03", 500),
                          collected("c", "2026-03", 1900), collected("d", "2026-03", 300)};
    // The page is opened inside the director's shell and not on its own, and the preview at the
    // end is looked for in the whole window, since it opens over the page and not within it.
    auto *page = openIn<RankingPage>(new DirectorPage, Dest::ranking);
    ASSERT_NE(page, nullptr);
    page->setGovernorate(maysan);
    QCoreApplication::processEvents();
    // The report is taken anew after each change of the controls: it is a copy of the choice at
    // that moment, and the first one would not follow the switch to governorates.
    reports::Report r = page->report();
    EXPECT_TRUE(r.fileName.startsWith(QStringLiteral("varnod_ranking_")));
    EXPECT_EQ(r.title, QStringLiteral("ترتيب فروع المبيعات حسب النسبة الشهرية"));
    EXPECT_EQ(r.governorate, maysan);
    ASSERT_FALSE(r.tables.isEmpty());
    // Equal entries print in the order shown, which is the load order.
    const QList<Standing> shown = page->shown();
    ASSERT_EQ(names(shown), (QStringList{QStringLiteral("فرع مبيعات العمارة"), QStringLiteral("فرع مبيعات المجر")}));
    chosen::savePdf(r, QStringLiteral("ranking-branches"));
    page->setGovernorates(true);
    QCoreApplication::processEvents();
    r = page->report();
    EXPECT_EQ(r.title, QStringLiteral("ترتيب المحافظات حسب النسبة الشهرية"));
    // A ranking of governorates covers more than one, so the report names none, although Maysan
    // was picked before.
    EXPECT_EQ(r.governorate, QString());
    chosen::savePdf(r, QStringLiteral("ranking-governorates"));
    // The preview opens over the page.
    page->print();
    // The preview is awaited because it need not be there as soon as print() returns.
    EXPECT_TRUE(mgmt::waitFor([&] { return m_window->findChild<reports::ReportPreviewPage *>() != nullptr; }));
}

TEST_F(Ranking, Pictures)
{
    if (!ScreenTestShot::wanted())
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    for (const char *who : {"admin", "director"}) {
        as(QString::fromLatin1(who), maysan);
        replies.branches = {branch("a", QStringLiteral("فرع مبيعات العمارة"), maysan, 1000000),
                            branch("b", QStringLiteral("فرع مبيعات المجر الكبير والقرى التابعة له"), maysan, 2000000),
                            branch("c", QStringLiteral("فرع مبيعات الكحلاء"), maysan, 0),
                            branch("d", QStringLiteral("فرع مبيعات علي الغربي"), maysan, 500000),
                            branch("e", QStringLiteral("فرع مبيعات الزبير"), basra, 900000)};
        // The figures give the cards different looks: 85%, 97.5%, 40%, about 78%, and one branch
        // with an amount but no cycle. The branch in Basra is there for the director; the
        // department's scope leaves it out.
        replies.collection = {collected("a", "2026-03", 850000), collected("b", "2026-03", 1950000),
                              collected("c", "2026-03", 120000), collected("d", "2026-03", 200000),
                              collected("e", "2026-03", 700000)};
        for (bool dark : {false, true})
            for (int w : {1360, 420}) {
                applyLook(dark);
                // A new page is built for each look and width, so the switches made for the extra
                // pictures below do not carry over into the next round.
                auto *page = show(new RankingPage, w, 860);
                shot(m_window.get(), QStringLiteral("ranking-%1-%2-%3").arg(QLatin1String(who)).arg(w).arg(dark ? "dark" : "light"));
                // The governorates are pictured for the director only, as a department's ranking
                // stays with its branches. One width is enough here, so the file name carries the
                // look alone.
                if (QString::fromLatin1(who) == QLatin1String("director") && w == 1360) {
                    page->setGovernorates(true);
                    page->setByPercent(false);
                    QCoreApplication::processEvents();
                    shot(m_window.get(), QStringLiteral("ranking-governorates-%1").arg(dark ? "dark" : "light"));
                }
                if (w == 420) {
                    page->setYearly(true);
                    // Changing to the year starts a load, unlike the switches above, so the page
                    // has to settle and not just run the loop once before the picture is taken.
                    settleView(page);
                    shot(m_window.get(), QStringLiteral("ranking-yearly-%1-%2").arg(QLatin1String(who)).arg(dark ? "dark" : "light"));
                }
            }
    }
}
