// The home's section tables, where each code leads and the cards' colours.
#include "frame_fixture.h"

#include "ui/frame/page_stack.h"
#include "ui/frame/shell.h"
#include "ui/frame/branch_modes.h"
#include "ui/home/home_sections.h"
#include "ui/roles/branch_shell.h"

#include <QCoreApplication>

using models::Channel;
using models::HomeMode;
namespace hp = ui::home_page;

namespace {

// These tests pin down what a section's whole-number code means on the home: its card, its page,
// its colours and its dots. homeSections() picks the six cards by the branch mode, which is shared
// state set with setBranchMode() and not held by any test object. openHomeSection() then takes a
// code and pushes a page, switches that mode, or selects a destination of the surrounding shell.
// sectionPage() alone covers the codes that push. As the mode outlasts a single call, a test sets
// it before relying on it and the routing test puts it back to ordinary.
class Sections : public FrameTest
{
protected:
    ui::Shell *shell(int width)
    {
        QWidget *w = window(width, 800);
        auto *s = new ui::BranchShell(w);
        s->resize(width, 800);
        s->show();
        QCoreApplication::processEvents();
        return s;
    }
    // Pages are told apart by object name, so those names are part of what the tests rely on.
    static QString top(ui::Shell *s) { return s->currentPage()->objectName(); }
};

models::HomeStats stats()
{
    // All figures differ, so a count placed on the wrong card cannot pass unnoticed.
    models::HomeStats s;
    s.todayCash = 1100;
    s.todayElectronic = 2200;
    s.todayOverruns = 3300;
    s.openCosts = 4;
    s.readySheets = 5;
    return s;
}

} // namespace

TEST_F(Sections, SixPerModeWithTheReadersFifthAndTheModesCounts)
{
    const struct
    {
        HomeMode mode;
        QList<int> codes;
        // -1 means the card has no count, which is different from a count of 0; money says whether
        // the count is an amount.
        QList<qint64> counts;
        QList<bool> money;
        QString first;
    } cases[] = {
        {HomeMode::ordinary, {1, 2, 3, 4, 9, 6}, {1100, 4, 2200, 5, -1, -1}, {true, false, true, false, false, false},
         "الجباية اليومية"},
        {HomeMode::overruns, {101, 102, 103, 104, 9, 106}, {3300, -1, -1, -1, -1, -1},
         {true, false, false, false, false, false}, "قوائم التجاوزات"},
        {HomeMode::electronic, {201, 202, 203, 204, 9, 206}, {2200, -1, -1, -1, -1, -1},
         {true, false, false, false, false, false}, "الجباية اليومية"},
    };
    EXPECT_EQ(hp::homeReaders(), 9);
    for (const auto &c : cases) {
        // Set before homeSections(), which is given only the figures and takes the mode from the
        // shared state.
        hp::setBranchMode(c.mode);
        const QList<ui::HomeSection> list = hp::homeSections(stats());
        // An ASSERT, because list[0] and list[4] are read below.
        ASSERT_EQ(list.size(), 6);
        QList<int> codes;
        QList<qint64> counts;
        QList<bool> money;
        for (const ui::HomeSection &s : list) {
            codes << s.code;
            counts << s.count;
            money << s.money;
        }
        EXPECT_EQ(codes, c.codes) << int(c.mode);
        EXPECT_EQ(counts, c.counts) << int(c.mode);
        EXPECT_EQ(money, c.money) << int(c.mode);
        EXPECT_EQ(list[0].title, c.first);
        EXPECT_EQ(list[4].title, QStringLiteral("قارئو المقياس"));
        EXPECT_EQ(list[4].badge, QStringLiteral("القرّاء والأمناء"));
    }
}

TEST_F(Sections, PushedCodesOpenTheirPagesWithTheirChannelOrScope)
{
    const struct
    {
        int code;
        const char *page;
        const char *channel;
        const char *scope;
    } cases[] = {
        {101, "SheetsPage", "overruns", ""},          {102, "SheetsPage", "overrun_costs", ""},
        {103, "EOverrunsPage", "", "eOverruns"},      {104, "TransferPage", "", "overruns"},
        {106, "OverrunsMonthlyPage", "", "overruns"}, {201, "SheetsPage", "e_readers", ""},
        {202, "CostsPage", "", "electronic"},         {203, "TransferPage", "", "electronic"},
        {204, "ClosuresPage", "", "electronic"},      {206, "StatementsPage", "", ""},
    };
    for (const auto &c : cases) {
        // The page comes back without an owner, so the test holds it and deletes it after each
        // case.
        std::unique_ptr<QWidget> page(hp::sectionPage(c.code));
        ASSERT_TRUE(page) << c.code;
        EXPECT_EQ(page->objectName(), QString::fromLatin1(c.page)) << c.code;
        // A property that was not set reads as an empty text too, so "" also covers pages without
        // a channel or scope.
        EXPECT_EQ(page->property("channel").toString(), QString::fromLatin1(c.channel)) << c.code;
        EXPECT_EQ(page->property("scope").toString(), QString::fromLatin1(c.scope)) << c.code;
    }
    // Null is the answer both for codes handled another way, such as 3 and 4, and for gaps such as
    // 105 and 205.
    for (const int code : {0, 1, 2, 3, 4, 6, 9, 11, 105, 205, -1})
        EXPECT_EQ(hp::sectionPage(code), nullptr) << code;
}

TEST_F(Sections, RoutingInsideAndOutsideTheShell)
{
    ui::Shell *s = shell(1360);
    QWidget *home = s->currentPage();
    // 103 and 206 push on the home tab; back returns home.
    for (const int code : {103, 206, 101, 201}) {
        hp::openHomeSection(home, code);
        QCoreApplication::processEvents();
        EXPECT_EQ(s->index(), 0) << code;
        // Two deep is the home and the pushed page; back() below returns to one, so each round
        // starts alike.
        EXPECT_EQ(s->stack(0)->depth(), 2) << code;
        EXPECT_EQ(top(s), QString::fromLatin1(code == 206 ? "StatementsPage" : code == 103 ? "EOverrunsPage" : "SheetsPage"));
        s->back();
        QCoreApplication::processEvents();
    }
    // 3 switches the mode and stays home.
    hp::openHomeSection(home, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(hp::branchMode(), HomeMode::electronic);
    EXPECT_EQ(s->index(), 0);
    // Back to ordinary, so the last check of this test can tell whether a call outside a shell
    // changed the mode.
    hp::setBranchMode(HomeMode::ordinary);
    // Shell codes select their destination.
    hp::openHomeSection(s->currentPage(), 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(s->index(), 4);
    // A code naming no destination does nothing and throws nothing.
    for (const int code : {-1, 12, 42, 105})
        EXPECT_NO_THROW(hp::openHomeSection(s->currentPage(), code)) << code;
    EXPECT_EQ(s->index(), 4);

    // Outside a shell nothing opens and the mode stays.
    QWidget alone;
    // 3 would switch the mode and 4 select a destination inside a shell, so each way of routing is
    // tried without one.
    for (const int code : {3, 4, 103, 9})
        EXPECT_NO_THROW(hp::openHomeSection(&alone, code));
    EXPECT_EQ(hp::branchMode(), HomeMode::ordinary);
}

TEST_F(Sections, ColoursTintsAndDots)
{
    const Palette &p = PaletteOf::pal();
    const struct
    {
        int code;
        QColor colour;
        std::optional<QColor> tint;
    } cases[] = {
        {4, p.success, std::nullopt},
        {104, p.success, PaletteOf::overrun()},
        {204, p.success, PaletteOf::electronic()},
        {9, p.accent2, std::nullopt},
        {100, p.accent2, std::nullopt},
        {200, p.accent2, PaletteOf::overrun()}, // 200 reduces to 100
        {201, p.accent, PaletteOf::electronic()},
        {1, p.accent, std::nullopt},
        {102, p.warn, PaletteOf::overrun()},
        {3, QColor::fromRgba(0xFF1E9BB0), std::nullopt},
        {106, QColor::fromRgba(0xFF7E5BC2), PaletteOf::overrun()},
    };
    // The colour goes by the code within its hundred: 4, 104 and 204 are alike. The tint goes by
    // range: none at 100, the overrun colour from 102 to 200, the electronic one at 201.
    for (const auto &c : cases) {
        EXPECT_EQ(hp::sectionColor(c.code), c.colour) << c.code;
        EXPECT_EQ(hp::modeTint(c.code), c.tint) << c.code;
    }
    EXPECT_EQ(hp::dotChannels(1), QList<Channel>{Channel::cash});
    // Codes 3 and 201 lead to the same channel, so both cards watch eReaders.
    EXPECT_EQ(hp::dotChannels(3), QList<Channel>{Channel::eReaders});
    EXPECT_EQ(hp::dotChannels(101), QList<Channel>{Channel::overruns});
    EXPECT_EQ(hp::dotChannels(103), QList<Channel>{Channel::eOverruns});
    EXPECT_EQ(hp::dotChannels(201), QList<Channel>{Channel::eReaders});
    for (const int code : {2, 4, 9, 6, 102, 104, 106, 202, 206})
        EXPECT_TRUE(hp::dotChannels(code).isEmpty()) << code;
}
