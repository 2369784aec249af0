// The hubs of the electronic and violations books: every card opens its
// screen on the tab it was tapped on, and the violations hub's banner.
#include "frame_fixture.h"

#include "core/format.h"
#include "ui/costs/costs_page.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/nav_card.h"
#include "ui/frame/nav_list.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/shell.h"
#include "ui/frame/branch_modes.h"
#include "ui/home/e_overruns_page.h"
#include "ui/home/electronic_page.h"
#include "ui/home/hub_page.h"
#include "ui/home/inventory_page.h"
#include "ui/home/overruns_monthly_page.h"
#include "ui/home/overruns_page.h"
#include "ui/home/red_banner.h"
#include "ui/sheets/sheets_page.h"
#include "ui/transfers/closures_page.h"
#include "ui/transfers/transfer_page.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

using models::Channel;
using models::HomeMode;
using models::TransferScope;

namespace {

// Opens the three hub pages inside a real shell and checks where each card leads, the violations
// hub's red banner and the colour of the titles. The fixture's open builds a window and a shell
// whose single destination makes the chosen hub, and hubOf takes the page on top of stack 0. The
// tests press Return on cards, let events run and hand the pushed page to expectBook with an
// expected record. The enumerators' integer values index the three title lists of the card test,
// so they must stay 0 to 2.
enum class Hub { electronic, overruns, eOverruns };

class Hubs : public StillFrameTest
{
protected:
    // A shell whose one destination is the hub.
    ui::Shell *open(Hub hub, int width, int height = 860)
    {
        ui::Destination d;
        d.label = u"المركز"_s;
        d.icon = QStringLiteral("credit_card");
        // Captured by value, because the shell calls the builder after the switch argument's scope
        // may be gone; eOverruns breaks out to the last return, so every path yields a page.
        d.builder = [hub]() -> QWidget * {
            switch (hub) {
            case Hub::electronic:
                return new ui::ElectronicPage;
            case Hub::overruns:
                return new ui::OverrunsPage;
            case Hub::eOverruns:
                break;
            }
            return new ui::EOverrunsPage;
        };
        // The shell is given a pointer to this list, so it is a fixture member and not a local
        // that would die when open returns.
        m_list = {d};
        QWidget *w = window(width, height);
        auto *s = new ui::Shell(&m_list, 9, w);
        // Nothing here lays the shell out, so it takes the window's size by hand.
        s->resize(w->size());
        s->show();
        QCoreApplication::processEvents();
        return s;
    }
    // Null when the top page is not a hub, for instance while a pushed page still covers it.
    static ui::HubPage *hubOf(ui::Shell *s) { return qobject_cast<ui::HubPage *>(s->stack(0)->top()); }

    ui::Destinations m_list;
};

// What the pushed page shows of the book it was opened on.
struct Opened
{
    // Compared with the page's objectName, so it has to match that string exactly.
    const char *page;
    // An empty optional means "do not check": the monthly report's row leaves both empty and is
    // judged by its objectName alone.
    std::optional<Channel> channel;
    std::optional<TransferScope> scope;
};

// The ASSERT lines leave only this function, not the calling test, so after a wrong page the
// caller still goes back and tries the next card.
void expectBook(QWidget *page, const Opened &want)
{
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QString::fromLatin1(want.page));
    if (want.channel) {
        auto *sheets = qobject_cast<ui::SheetsPage *>(page);
        ASSERT_NE(sheets, nullptr);
        EXPECT_EQ(sheets->channel(), *want.channel);
        EXPECT_EQ(sheets->windowTitle(), models::label(*want.channel));
    }
    if (!want.scope)
        return;
    // The costs page is asked for its scope directly. Transfer and closures pages are judged by
    // their window title, which must equal what titleFor gives for the wanted scope.
    if (auto *costs = qobject_cast<ui::CostsPage *>(page))
        EXPECT_EQ(costs->scope(), *want.scope);
    else if (qobject_cast<ui::TransferPage *>(page))
        EXPECT_EQ(page->windowTitle(), ui::TransferPage::titleFor(*want.scope));
    else if (qobject_cast<ui::ClosuresPage *>(page))
        EXPECT_EQ(page->windowTitle(), ui::ClosuresPage::titleFor(*want.scope));
    else if (auto *inventory = qobject_cast<ui::InventoryPage *>(page)) {
        // Only the violations books' inventory opens a month's report.
        EXPECT_EQ(bool(inventory->source().monthReport), *want.scope == TransferScope::overruns);
        // A page pushed from a hub stands on its own and needs its own bar, which an embedded
        // inventory does not have.
        EXPECT_FALSE(inventory->embedded());
    } else
        ADD_FAILURE() << "no page of a scope: " << want.page;
}

} // namespace

// Works in two steps for each hub: the titles shown must equal the table's rows for that hub in
// the same order, then each card is pressed, its page checked and the shell sent back. Moving a
// row in the table therefore changes the expected order of the cards.
TEST_F(Hubs, EveryCardOpensItsScreenOnTheTab)
{
    const struct
    {
        Hub hub;
        const char *title;
        Opened opened;
    } cases[] = {
        {Hub::electronic, "الجباية اليومية", {"SheetsPage", Channel::eReaders, {}}},
        {Hub::electronic, "الكلف الإلكترونية", {"CostsPage", {}, TransferScope::electronic}},
        {Hub::electronic, "ترحيل الجباية الإلكترونية", {"TransferPage", {}, TransferScope::electronic}},
        {Hub::electronic, "الغلق النصف شهري والشهري", {"ClosuresPage", {}, TransferScope::electronic}},
        {Hub::overruns, "قوائم التجاوزات", {"SheetsPage", Channel::overruns, {}}},
        {Hub::overruns, "كلف التجاوزات", {"SheetsPage", Channel::overrunCosts, {}}},
        {Hub::overruns, "ترحيل التجاوزات", {"TransferPage", {}, TransferScope::overruns}},
        {Hub::overruns, "الغلق الشهري — التجاوزات", {"ClosuresPage", {}, TransferScope::overruns}},
        {Hub::overruns, "قوائم التجاوزات الإلكترونية", {"SheetsPage", Channel::eOverruns, {}}},
        {Hub::overruns, "كلف التجاوزات الإلكترونية", {"SheetsPage", Channel::eOverrunCosts, {}}},
        {Hub::overruns, "ترحيل التجاوزات الإلكترونية", {"TransferPage", {}, TransferScope::eOverruns}},
        {Hub::overruns, "الغلق الشهري — التجاوزات الإلكترونية", {"ClosuresPage", {}, TransferScope::eOverruns}},
        {Hub::overruns, "التقرير الشهري", {"OverrunsMonthlyPage", {}, {}}},
        {Hub::overruns, "الجرد السنوي للتجاوزات", {"InventoryPage", {}, TransferScope::overruns}},
        {Hub::eOverruns, "قوائم التجاوزات الإلكترونية", {"SheetsPage", Channel::eOverruns, {}}},
        {Hub::eOverruns, "كلف التجاوزات الإلكترونية", {"SheetsPage", Channel::eOverrunCosts, {}}},
        {Hub::eOverruns, "ترحيل التجاوزات الإلكترونية", {"TransferPage", {}, TransferScope::eOverruns}},
        {Hub::eOverruns, "الغلق الشهري — التجاوزات الإلكترونية", {"ClosuresPage", {}, TransferScope::eOverruns}},
    };
    // The cards of each hub, in the order of the table.
    QList<QStringList> titles(3);
    // Splits the 18 rows into lists of 4, 10 and 4 titles, so a card that is missing, extra or out
    // of place fails the comparison below.
    for (const auto &c : cases)
        titles[int(c.hub)] << QString::fromUtf8(c.title);

    for (const Hub hub : {Hub::electronic, Hub::overruns, Hub::eOverruns}) {
        SCOPED_TRACE(int(hub));
        ui::Shell *s = open(hub, 1360);
        ui::HubPage *page = hubOf(s);
        ASSERT_NE(page, nullptr);
        QStringList shown;
        for (const ui::NavCard *card : page->cards())
            shown << card->title();
        EXPECT_EQ(shown, titles[int(hub)]);

        int index = 0;
        for (const auto &c : cases) {
            if (c.hub != hub)
                continue;
            SCOPED_TRACE(c.title);
            // index moves only on rows of this hub, which keeps row and card in step. value()
            // gives null past the end, so a hub with too few cards fails the assertion instead of
            // reading out of range.
            ui::NavCard *card = page->cards().value(index++);
            ASSERT_NE(card, nullptr);
            QTest::keyClick(card, Qt::Key_Return);
            QCoreApplication::processEvents();
            // Depth 2 is the hub plus the pushed page. Asserted, because going on from a wrong
            // depth would make the later rows meaningless.
            ASSERT_EQ(s->stack(0)->depth(), 2);
            expectBook(s->stack(0)->top(), c.opened);
            s->back();
            QCoreApplication::processEvents();
            // The hub must be on top again before the next card is pressed.
            ASSERT_EQ(s->stack(0)->depth(), 1);
        }
    }
}

TEST_F(Hubs, TheMonthlyCardOpensTheStoresGenericReport)
{
    ui::Shell *s = open(Hub::overruns, 1360);
    ui::HubPage *page = hubOf(s);
    // If no card has this title nothing is pushed, the top page stays the hub, and the cast below
    // gives null and fails the test.
    for (ui::NavCard *card : page->cards())
        if (card->title() == u"التقرير الشهري"_s)
            QTest::keyClick(card, Qt::Key_Return);
    QCoreApplication::processEvents();
    auto *monthly = qobject_cast<ui::OverrunsMonthlyPage *>(s->stack(0)->top());
    ASSERT_NE(monthly, nullptr);
    EXPECT_EQ(monthly->appBar()->title(), u"التقرير الشهري للتجاوزات"_s);
    // Opened from the card, the report starts on the current month of the local clock.
    EXPECT_EQ(monthly->month(), format::monthKey(format::localNow()));
    EXPECT_EQ(monthly->state(), ui::OverrunsMonthlyPage::State::Data);
}

TEST_F(Hubs, TheRedBannerAlwaysHeadsTheViolationsHub)
{
    // Whatever the mode and the books hold, the banner comes first.
    for (const HomeMode mode : {HomeMode::ordinary, HomeMode::overruns, HomeMode::electronic}) {
        SCOPED_TRACE(int(mode));
        // The mode outlives the shell, so it is set before the hub is built and put back to
        // ordinary after the loop.
        ui::home_page::setBranchMode(mode);
        ui::Shell *s = open(Hub::overruns, 420);
        ui::HubPage *page = hubOf(s);
        auto *banner = page->list()->findChild<ui::RedBanner *>();
        ASSERT_NE(banner, nullptr);
        // isVisible is true only when every ancestor is shown too, so this also covers the list
        // around the banner.
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(banner->text(), ui::OverrunsPage::bannerText());
        // Both positions are mapped to the page, since y values relative to different parents
        // could not be compared.
        for (const ui::NavCard *card : page->cards())
            EXPECT_LT(banner->mapTo(page, QPoint(0, 0)).y(), card->mapTo(page, QPoint(0, 0)).y());
    }
    ui::home_page::setBranchMode(HomeMode::ordinary);
    // Only that hub has it.
    for (const Hub hub : {Hub::electronic, Hub::eOverruns}) {
        ui::Shell *s = open(hub, 1360);
        EXPECT_EQ(hubOf(s)->findChild<ui::RedBanner *>(), nullptr);
    }
}

TEST_F(Hubs, TitlesInTheViolationsColourOnTheirHubs)
{
    const struct
    {
        Hub hub;
        const char *title;
        bool red;
    } cases[] = {
        {Hub::electronic, "الجباية الإلكترونية", false},
        {Hub::overruns, "التجاوزات", true},
        {Hub::eOverruns, "التجاوزات الإلكترونية", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // The previous round ended in the dark look, so each hub starts from the light one.
        applyLook(false, false);
        ui::Shell *s = open(c.hub, 1360);
        ui::HubPage *page = hubOf(s);
        EXPECT_EQ(page->appBar()->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(page->windowTitle(), QString::fromUtf8(c.title));
        // The look changes while the hub is open: its red follows.
        for (const bool dark : {false, true}) {
            applyLook(dark, false);
            QCoreApplication::processEvents();
            const QString css = page->appBar()->titleLabel()->styleSheet();
            // The palette is read after applyLook, so the colour looked for is that of the present
            // look. The electronic hub must not contain it in either look.
            EXPECT_EQ(css.contains(PaletteOf::overrun().name(QColor::HexArgb), Qt::CaseInsensitive), c.red)
                << dark << css.toStdString();
        }
        // The cards built for the new look still open their screens.
        ASSERT_FALSE(page->cards().isEmpty());
        // The cards are asked for again, as those from before the change of look may have been
        // replaced.
        QTest::keyClick(page->cards().first(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(s->stack(0)->depth(), 2);
    }
}

TEST_F(Hubs, Screens)
{
    // Pictures are made only on request; an ordinary run skips this test.
    if (!shotsWanted())
        GTEST_SKIP() << "VARNOD_SHOTS names no folder";
    const struct
    {
        Hub hub;
        const char *name;
    } hubs[] = {
        {Hub::electronic, "hub_electronic"}, {Hub::overruns, "hub_overruns"}, {Hub::eOverruns, "hub_eoverruns"}};
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        // Each look gives three wide and three narrow pictures plus one of the scrolled violations
        // hub, 14 in all, with names such as hub_overruns_420_dark_end.
        for (const int width : {1360, 420}) {
            for (const auto &h : hubs) {
                ui::Shell *s = open(h.hub, width, width == 420 ? 900 : 860);
                if (width == 420 && h.hub == Hub::overruns) {
                    // The narrow list is long: the lower half as well.
                    shot(m_window.get(),
                         QStringLiteral("%1_%2_%3").arg(QString::fromUtf8(h.name)).arg(width).arg(dark ? "dark" : "light"));
                    QScrollArea *scroll = hubOf(s)->list()->scrollArea();
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    shot(m_window.get(),
                         QStringLiteral("%1_%2_%3_end").arg(QString::fromUtf8(h.name)).arg(width).arg(dark ? "dark" : "light"));
                    // The upper half was already taken above, so the common shot below is passed
                    // over.
                    continue;
                }
                shot(m_window.get(), QStringLiteral("%1_%2_%3").arg(QString::fromUtf8(h.name)).arg(width).arg(dark ? "dark" : "light"));
            }
        }
    }
}
