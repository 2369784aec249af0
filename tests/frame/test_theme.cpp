/*
 * Tests the theme at two levels: the values that theme::buildTheme returns or leaves stored for
 * functions such as theme::rr, and what Qt draws or lays out from the resulting style sheet.
 * Building a theme changes state shared by the whole process, so the plain tests that build one
 * finish on the light, informal look. Fixture tests choose their look through applyLook or saved
 * settings before reading anything. The drawing tests then show a button, run pending events, grab
 * the window as an image and judge single pixels of it.
 */
#include "frame_fixture.h"

#include "core/icons.h"
#include "core/theme.h"
#include "app/main.h"
#include "ui/frame/dialogs.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// The formal look caps rr at 3 and sets rad to 3; the other look hands rr's argument back and has
// rad at 28. The rows with 2 and 3 lie below and on the cap: an rr that returned a fixed 3 would
// fail where rr(2) must stay 2.
TEST(Theme, CornerRadiiFollowTheLook)
{
    struct Case
    {
        bool formal;
        qreal x, rr;
        qreal rad;
    } cases[] = {
        {true, 20, 3, 3}, {true, 2, 2, 3}, {true, 3, 3, 3}, {false, 20, 20, 28}, {false, 2, 2, 28},
    };
    for (const Case &c : cases) {
        // The returned theme is dropped on purpose: rr and rad take no theme and answer from what
        // the latest build stored.
        theme::buildTheme(theme::Brightness::Light, {}, c.formal);
        EXPECT_EQ(theme::rr(c.x), c.rr) << "formal " << c.formal << " x " << c.x;
        EXPECT_EQ(theme::rad(), c.rad);
        // The dark theme stores the same flag.
        theme::buildTheme(theme::Brightness::Dark, {}, c.formal);
        EXPECT_EQ(theme::rr(c.x), c.rr);
    }
    // The loop ends on a dark build, and the stored look outlives the test, so the light one is
    // put back for whatever runs next.
    theme::buildTheme(theme::Brightness::Light, {}, false);
}

TEST(Theme, FormalPaletteReplacesFourColours)
{
    const theme::Theme dark = theme::buildTheme(theme::Brightness::Dark, {}, true);
    EXPECT_EQ(dark.pal.card.rgba(), 0xFF18232Fu);
    EXPECT_EQ(dark.pal.surface.rgba(), 0xFF1E2C3Cu);
    EXPECT_EQ(dark.pal.background.rgba(), 0xFF0E151Du);
    EXPECT_EQ(dark.pal.cardBorder.rgba(), 0xFF34465Au);
    const theme::Theme light = theme::buildTheme(theme::Brightness::Light, {}, false);
    // rgba() packs a colour as 0xAARRGGBB, so this card is white at alpha 242 of 255, slightly
    // see-through, while the formal colours above are opaque.
    EXPECT_EQ(light.pal.card.rgba(), 0xF2FFFFFFu);
    EXPECT_EQ(light.pal.ink.rgba(), 0xFF1B2B3Du);
    EXPECT_EQ(light.radius, 12);
    const theme::Theme formalLight = theme::buildTheme(theme::Brightness::Light, {}, true);
    EXPECT_EQ(formalLight.pal.background.rgba(), 0xFFEDF1F5u);
    // Compared with the informal palette instead of a number: the formal look may replace surfaces
    // but has to leave the accent alone.
    EXPECT_EQ(formalLight.pal.accent, light.pal.accent);
    EXPECT_EQ(formalLight.radius, 3);
    EXPECT_EQ(formalLight.cardRadius, 2);
    theme::buildTheme(theme::Brightness::Light, {}, false);
}

TEST(Theme, LerpInterpolatesEachColour)
{
    const Palette a = Palette::light(), b = Palette::dark();
    EXPECT_EQ(a.lerp(b, 0), a);
    EXPECT_EQ(a.lerp(b, 1), b);
    const Palette mid = a.lerp(b, 0.5);
    // Adding 1 before the integer division rounds a half up: reds of 10 and 21 give 32 / 2 = 16,
    // where plain division would give 15.
    EXPECT_EQ(mid.ink.red(), (a.ink.red() + b.ink.red() + 1) / 2);
}

// The sheet is searched as plain text, so spacing counts: "border-radius:3px" without the blank
// would not match.
TEST(Theme, StyleSheetCarriesThePaletteAndShapes)
{
    const theme::Theme formal = theme::buildTheme(theme::Brightness::Light, {}, true);
    EXPECT_TRUE(formal.styleSheet.contains(QStringLiteral("border-radius: 3px")));
    EXPECT_TRUE(formal.styleSheet.contains(QStringLiteral("border-bottom: 3px solid #336699")));
    const theme::Theme round = theme::buildTheme(theme::Brightness::Light, {}, false);
    EXPECT_TRUE(round.styleSheet.contains(QStringLiteral("border-radius: 12px")));
    EXPECT_EQ(round.qpalette.color(QPalette::Highlight).rgba(), 0xFF336699u);
}

// Adds nothing to FrameTest but a suite name. GoogleTest wants one fixture class per suite, so
// these tests cannot join Theme, which uses plain TEST.
class ThemeSettings : public FrameTest
{
};

TEST_F(ThemeSettings, SettingsChooseTheLook)
{
    struct Case
    {
        QString theme, look, font;
        bool dark, formal;
        QString family;
    } cases[] = {
        {"dark", "formal", "cairo", true, true, "Cairo"},
        {"light", "", "system", false, false, ""},
        {"light", "formal", "", false, true, "Tajawal"},
    };
    // Goes the whole way from saved settings to a built theme. An empty look means informal; an
    // empty font falls back to Tajawal, while "system" yields an empty family name.
    for (const Case &c : cases) {
        Repo::instance().saveSettings({{"theme", c.theme}, {"look", c.look}, {"font", c.font}});
        const theme::Theme t = VarnodApp::themeFromSettings();
        EXPECT_EQ(t.dark(), c.dark) << c.theme.toStdString();
        EXPECT_EQ(t.formal, c.formal);
        EXPECT_EQ(t.fontFamily, c.family);
        // formalLook is given no theme, so this checks that themeFromSettings also updates the
        // stored look.
        EXPECT_EQ(theme::formalLook(), c.formal);
    }
}

// PaletteOf takes no theme either, so each check depends on the applyLook call before it, whose
// arguments are dark, then formal.
TEST_F(ThemeSettings, ElectronicColourFollowsTheThemeInEffect)
{
    applyLook(true, false);
    EXPECT_EQ(PaletteOf::electronic().rgba(), 0xFF8DB4E6u);
    EXPECT_EQ(PaletteOf::overrun(), PaletteOf::pal().danger);
    applyLook(false, false);
    EXPECT_EQ(PaletteOf::electronic().rgba(), 0xFF3B6CA6u);
}

TEST_F(ThemeSettings, BundledFontsLoadUnderTheirFamilies)
{
    // One file stands for the whole set: if no folder has it the test is skipped, but if it is
    // there and another family is missing, the test fails.
    bool any = false;
    for (const QString &dir : theme::fontFolders())
        any = any || QDir(dir).exists(QStringLiteral("Tajawal-Regular.ttf"));
    if (!any)
        GTEST_SKIP() << "fonts not installed (scripts/setup.d/10-fonts.sh)";
    const QStringList families = QFontDatabase::families();
    for (const char *f : {"Tajawal", "Cairo", "Material Icons", "Material Icons Outlined", "Material Icons Round"})
        EXPECT_TRUE(families.contains(QString::fromLatin1(f))) << f;
    EXPECT_TRUE(icons::fontsLoaded());
    // The icon font has the glyph itself: no fallback box.
    const QFontMetrics fm(icons::font(QStringLiteral("home"), 24));
    EXPECT_TRUE(fm.inFont(QChar(0xe88a)));
    // The suffix selects the font family, not another code: the glyph is looked up under plain
    // "settings" and must exist in the outlined font.
    const QFontMetrics fo(icons::font(QStringLiteral("settings_outlined"), 24));
    EXPECT_EQ(icons::font(QStringLiteral("settings_outlined"), 24).family(), QStringLiteral("Material Icons Outlined"));
    EXPECT_TRUE(fo.inFont(QChar(char16_t(icons::codepoint(QStringLiteral("settings"))))));
}

// Style suffixes are ignored in the lookup, so "home_rounded" gives the code of "home". An unknown
// name gives 0, which therefore means "not found", and an empty glyph.
TEST(Icons, NamesMapToCodepoints)
{
    EXPECT_EQ(icons::codepoint(QStringLiteral("home")), 0xe88au);
    EXPECT_EQ(icons::codepoint(QStringLiteral("chevron_left")), 0xe5cbu);
    EXPECT_EQ(icons::codepoint(QStringLiteral("payments_outlined")), icons::codepoint(QStringLiteral("payments")));
    EXPECT_EQ(icons::codepoint(QStringLiteral("home_rounded")), 0xe88au);
    EXPECT_EQ(icons::codepoint(QStringLiteral("no_such_icon")), 0u);
    EXPECT_TRUE(icons::glyph(QStringLiteral("no_such_icon")).isEmpty());
    // The first and last names of the table are found too.
    EXPECT_NE(icons::codepoint(QString::fromLatin1(icons::detail::table[0].name)), 0u);
    EXPECT_NE(icons::codepoint(QString::fromLatin1(icons::detail::table[icons::detail::tableSize - 1].name)), 0u);
}

} // namespace

// Each button kind has its own look in every theme: a filled button is filled
// with the accent, the others leave the card's colour around their text.
TEST_F(ThemeSettings, ButtonKindsAreDrawnAsTheirKind)
{
    struct Look
    {
        bool dark, formal;
    };
    // An empty kind leaves the property unset, which is how a plain filled button is made.
    struct Kind
    {
        const char *kind;
        bool filled;
    };
    const Look looks[] = {{false, false}, {true, false}, {false, true}};
    const Kind kinds[] = {{"", true}, {"danger", true}, {"outlined", false}, {"text", false}};
    for (const Look &l : looks) {
        applyLook(l.dark, l.formal);
        for (const Kind &k : kinds) {
            QWidget *win = window(300, 120);
            // The window paints its own ground because a pixel of it is the reference for the
            // button's colour.
            win->setAutoFillBackground(true);
            auto *b = new QPushButton(QStringLiteral("معاينة وطباعة"), win);
            // Set before the button is shown: Qt does not re-evaluate a [kind=...] selector by
            // itself when the property changes after polishing.
            if (*k.kind)
                b->setProperty("kind", QString::fromLatin1(k.kind));
            b->setGeometry(20, 30, 200, 48);
            b->show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(theme::current().styleSheet.contains(QStringLiteral("[kind=\"%1\"]").arg(QString::fromLatin1(k.kind)))
                        || !*k.kind)
                << k.kind;
            // A point inside the button, clear of its text and corners.
            const QImage img = win->grab().toImage();
            // With the button at (20, 30) this is pixel (28, 54), halfway down its 48 rows; (5, 5)
            // below lies outside it.
            const QColor at = img.pixelColor(b->x() + 8, b->y() + 24);
            const QColor around = img.pixelColor(5, 5);
            // Works both ways: a filled kind must differ from the ground, and any other kind that
            // gained a fill fails too.
            EXPECT_EQ(at != around, k.filled) << "kind \"" << k.kind << "\" dark " << l.dark << " formal " << l.formal
                                               << ": " << at.name().toStdString() << " on "
                                               << around.name().toStdString();
            shot(win, QStringLiteral("button-%1-%2%3")
                          .arg(*k.kind ? QString::fromLatin1(k.kind) : QStringLiteral("filled"),
                               l.dark ? QStringLiteral("dark") : QStringLiteral("light"),
                               l.formal ? QStringLiteral("-formal") : QString()));
        }
    }
}

// A button's icon stands beside its label, on the side the label is read from,
// however wide the button is laid out, under the theme's kinds and under a
// sheet of the button's own (the settings page's outlined buttons). The
// program lays its buttons out right to left.
TEST_F(ThemeSettings, AButtonsIconStandsByItsLabel)
{
    struct Case
    {
        const char *kind;
        const char *ownSheet;
        int width; // 0: the button's own width
    };
    const char *settingsSheet = "QPushButton { background: transparent; color: #336699; border: 1px solid #c0c0c0;"
                                " border-radius: 20px; padding: 8px 18px; }";
    const Case cases[] = {
        {"outlined", "", 360}, {"outlined", "", 0}, {"outlined", settingsSheet, 360},
        {"", "", 360},         {"text", "", 360},   {"tonal", "", 360},
    };
    applyLook(false, false);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("kind \"") + c.kind + "\" sheet \"" + c.ownSheet + "\" width "
                     + std::to_string(c.width));
        QWidget *win = window(420, 100);
        win->setAutoFillBackground(true);
        auto *b = new QPushButton(QStringLiteral("سجل الدخول"), win);
        if (*c.kind)
            b->setProperty("kind", QString::fromLatin1(c.kind));
        if (*c.ownSheet)
            b->setStyleSheet(QString::fromLatin1(c.ownSheet));
        // A flat magenta square replaces a real icon so that its pixels can be told from the
        // label's by colour alone.
        QPixmap mark(18, 18);
        mark.fill(QColor(255, 0, 255));
        b->setIcon(QIcon(mark));
        b->setIconSize(QSize(18, 18));
        // The size hint depends on the sheet's padding and font, so the style must be applied
        // before the rows with width 0 read it.
        b->ensurePolished();
        b->setGeometry(30, 26, c.width ? c.width : b->sizeHint().width(), 48);
        b->show();
        QCoreApplication::processEvents();
        // Cropped to the button, so the coordinates below count from its own corner.
        const QImage img = win->grab().toImage().copy(b->geometry());
        const auto isMark = [](QColor px) { return px.red() > 200 && px.green() < 80 && px.blue() > 200; };
        const QColor ground = img.pixelColor(6, img.height() / 2);
        // Sums the three channel differences: #336699 on white gives 204 + 153 + 102 = 459 and
        // counts, while faint smoothing close to the ground stays under 120.
        const auto isInk = [&](QColor px) {
            return !isMark(px) && qAbs(px.red() - ground.red()) + qAbs(px.green() - ground.green())
                                          + qAbs(px.blue() - ground.blue()) > 120;
        };
        // Both ranges start empty, left end past the image and right end at -1. The first hit sets
        // both ends, and a colour never found leaves -1 for the asserts to catch.
        int markLeft = img.width(), markRight = -1, inkLeft = img.width(), inkRight = -1;
        // The middle band, clear of the rounded corners' border.
        for (int x = 4; x < img.width() - 4; ++x) {
            for (int y = img.height() / 2 - 8; y <= img.height() / 2 + 8; ++y) {
                const QColor px = img.pixelColor(x, y);
                if (isMark(px)) {
                    markLeft = qMin(markLeft, x);
                    markRight = qMax(markRight, x);
                } else if (isInk(px)) {
                    inkLeft = qMin(inkLeft, x);
                    inkRight = qMax(inkRight, x);
                }
            }
        }
        ASSERT_GE(markRight, 0) << "the icon is drawn";
        ASSERT_GE(inkRight, 0) << "the label is drawn";
        EXPECT_LT(inkRight, markLeft) << "the label reads on from the icon, leftwards";
        EXPECT_LE(markLeft - inkRight, 10) << "label " << inkLeft << ".." << inkRight << ", icon " << markLeft << ".."
                                           << markRight;
        // Takes icon and label as one block. Ink at 120..200 and the icon at 208..225 in a 360
        // wide button give 172, which is 8 off the middle and fails.
        const int middle = (qMin(inkLeft, markLeft) + qMax(inkRight, markRight)) / 2;
        EXPECT_NEAR(middle, img.width() / 2, 6) << "icon and label stand together in the middle";
        shot(win, QStringLiteral("button-icon-%1-%2")
                      .arg(*c.kind ? QString::fromLatin1(c.kind) : QStringLiteral("filled"))
                      .arg(c.width));
    }
}

// An icon button keeps its glyph whole when a screen colours it with a style
// sheet of its own, in a bar's violations sheet too: the theme holds the
// unpadded look, not the button's own sheet.
TEST_F(ThemeSettings, IconButtonsKeepTheirGlyphUnderAnyOwnSheet)
{
    // No sheet, a rule with a selector, bare declarations, and a rule that adds a border: each
    // meets the theme's own rules differently.
    const char *sheets[] = {"", "QPushButton { color: white; }", "color: red;",
                            "QPushButton { color: red; border: 2px solid transparent; }"};
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        for (const char *sheet : sheets) {
            QWidget *win = window(300, 120);
            // What a bar on the violations fill sets for its text buttons.
            win->setStyleSheet(QStringLiteral("QPushButton[kind=\"text\"] { color: white; background: transparent; }"));
            QPushButton *b = ui::iconButton(QStringLiteral("visibility_outlined"), 24, win);
            if (*sheet)
                b->setStyleSheet(QString::fromLatin1(sheet));
            b->show();
            QCoreApplication::processEvents();
            QStyleOptionButton opt;
            opt.initFrom(b);
            // initFrom copies the widget's general state and rectangle but not a button's text, so
            // that is set by hand.
            opt.text = b->text();
            const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
            // Allows one pixel of rounding: a glyph 24 wide passes in a room of 23 and fails in
            // 22.
            EXPECT_GE(room.width() + 1, b->fontMetrics().horizontalAdvance(b->text()))
                << "sheet \"" << sheet << "\" dark " << dark;
        }
    }
}
