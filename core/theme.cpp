/*
 * Turns a brightness, a font family and a formal flag into a complete look: the palette comes
 * first, and the QPalette and style sheet are derived from it. setCurrent() stores a look and
 * announces it, while current() and PaletteOf read it back. The formal flag also lives in a global
 * that building and setting both write and the radius helpers read. Bundled fonts are registered
 * once per file name, and the colour helpers blend colours or raise contrast. The shared state is
 * plain, so these calls belong on the GUI thread.
 */
#include "core/theme.h"
#include "build_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

#include <cmath>
#include <optional>

namespace {

// Takes 0xAARRGGBB and keeps the alpha, which QColor's own constructor from a QRgb would drop:
// 0x30FFFFFF stays white at alpha 48.
QColor argb(quint32 v)
{
    return QColor::fromRgba(v);
}

// Building a look is enough to change this, so rr() and rad() can answer for a theme that was
// built but not yet set.
bool g_formal = false;

// The look set last; the first look is built only when it is read before
// any is set (a start sets its own before reading it).
std::optional<theme::Theme> &currentTheme()
{
    static std::optional<theme::Theme> t;
    return t;
}

// The short hex form has no alpha, so translucent colours take the rgba() form with alpha on the 0
// to 255 scale: 0xF2FFFFFF becomes rgba(255,255,255,242).
QString css(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Joins the rules into one sheet. Among rules of equal weight the later one wins, so the general
// button rules must stay ahead of their kind variants. Each arg() call fills the lowest
// placeholders still open, so the order of the calls has to follow the numbering.
QString styleSheetOf(const theme::Theme &t)
{
    const Palette &p = t.pal;
    const int r = t.radius;
    const bool formal = t.formal;
    // Filled buttons are pills in the ordinary look, square-ish in the formal one.
    const int buttonRadius = formal ? r : 20;
    // The tip inverts the look: a dark box on light pages and a light one on dark pages, with
    // tipFg chosen to match. Only the ordinary look lets a little of the page through.
    const QColor tipBg = formal ? (t.dark() ? argb(0xFFE7EDF4) : argb(0xFF1B2B3D)) : theme::alpha(p.ink, 0.92);
    const QColor tipFg = t.dark() ? argb(0xFF0F161E) : argb(0xFFFFFFFF);
    // Disabled colours are the ink thinned out, not a fixed grey, so they follow light and dark
    // alike.
    const QColor disabledFill = theme::alpha(p.ink, 0.12);
    const QColor disabledText = theme::alpha(p.ink, 0.38);

    QString s;
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: %3px; padding: 6px 10px; }\n")
             .arg(css(tipBg), css(tipFg))
             .arg(formal ? 2 : 8);
    // Pages are transparent so the backdrop shows behind every screen.
    s += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }\n");
    // The three colours fill %1 to %3, the radius %4 and the selection colour %5.
    s += QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {"
                        " background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                        " padding: 9px 12px; selection-background-color: %5; }\n")
             .arg(css(p.surface), css(p.ink), css(p.line))
             .arg(r)
             .arg(css(theme::alpha(p.accent, 0.35)));
    // The border grows by one pixel and the padding shrinks by one, so the text stays put on
    // focus: 1 + 9 equals 2 + 8 vertically, and 1 + 12 equals 2 + 11 horizontally.
    s += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus"
                        " { border: 2px solid %1; padding: 8px 11px; }\n")
             .arg(css(p.accent));
    s += QStringLiteral("QLineEdit:disabled { color: %1; }\n").arg(css(disabledText));
    // The popup list is a view of its own and needs its own colours. %2 appears twice and one
    // argument fills both, so a selected row keeps the ink colour.
    s += QStringLiteral("QComboBox::drop-down { border: none; width: 28px; }\n"
                        "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                        " selection-background-color: %4; selection-color: %2; outline: none; }\n")
             .arg(css(p.surface), css(p.ink), css(p.line), css(p.soft));
    // Buttons: filled by default; kind="text" for text buttons, kind="danger" for red ones.
    // The alignment is named so that the style sheet lays out icon and label
    // itself: the platform's layout parts them in a right-to-left button wider
    // than the two, the label going to the far end.
    s += QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                        " padding: 9px 20px; font-weight: 700; min-height: 22px; text-align: center; }\n"
                        "QPushButton:hover { background: %4; }\n"
                        "QPushButton:pressed { background: %5; }\n"
                        "QPushButton:disabled { background: %6; color: %7; }\n")
             .arg(css(p.accent), css(t.dark() ? argb(0xFF0F161E) : argb(0xFFFFFFFF)))
             .arg(buttonRadius)
             .arg(css(p.accent.lighter(t.dark() ? 110 : 115)), css(p.accent.darker(112)), css(disabledFill),
                  css(disabledText));
    // One attribute weighs as much as one pseudo-state, so this later rule also beats the plain
    // :disabled rule; without its own :disabled line a disabled danger button would stay red. Qt
    // matches the property when it polishes the widget, so a kind changed afterwards needs a new
    // polish.
    s += QStringLiteral("QPushButton[kind=\"danger\"] { background: %1; color: white; }\n"
                        "QPushButton[kind=\"danger\"]:hover { background: %2; }\n"
                        "QPushButton[kind=\"danger\"]:disabled { background: %3; color: %4; }\n")
             .arg(css(p.danger), css(p.danger.lighter(112)), css(disabledFill), css(disabledText));
    // Hover and press tint whatever lies behind the button with 8% and 16% of the accent. The
    // narrower side padding replaces the 20px of a filled button.
    s += QStringLiteral("QPushButton[kind=\"text\"] { background: transparent; color: %1; padding: 9px 14px; }\n"
                        "QPushButton[kind=\"text\"]:hover { background: %2; }\n"
                        "QPushButton[kind=\"text\"]:pressed { background: %3; }\n"
                        "QPushButton[kind=\"text\"]:disabled { background: transparent; color: %4; }\n")
             .arg(css(p.accent), css(theme::alpha(p.accent, 0.08)), css(theme::alpha(p.accent, 0.16)),
                  css(disabledText));
    // The first factor works out to plain 0.45; hovering raises the same soft fill to 0.75.
    s += QStringLiteral("QPushButton[kind=\"tonal\"] { background: %1; color: %2; }\n"
                        "QPushButton[kind=\"tonal\"]:hover { background: %3; }\n")
             .arg(css(theme::alpha(p.soft, 0.45 * 255 / 255.0)), css(p.accent), css(theme::alpha(p.soft, 0.75)));
    // kind="outlined": a second action beside a filled one, its icon in the accent colour.
    s += QStringLiteral("QPushButton[kind=\"outlined\"] { background: transparent; color: %1; border: 1px solid %2;"
                        " padding: 8px 19px; }\n"
                        "QPushButton[kind=\"outlined\"]:hover { background: %3; border-color: %1; }\n"
                        "QPushButton[kind=\"outlined\"]:pressed { background: %4; border-color: %1; }\n"
                        "QPushButton[kind=\"outlined\"]:disabled { background: transparent; color: %5; border-color: %6; }\n")
             .arg(css(p.accent), css(theme::alpha(p.accent, 0.5)), css(theme::alpha(p.accent, 0.08)),
                  css(theme::alpha(p.accent, 0.16)), css(disabledText), css(disabledFill));
    // Icon buttons (ui::iconButton, marked iconButton="true"): the glyph is
    // their text, drawn without a text button's padding, whatever colour
    // sheet a screen later gives the button itself.
    s += QStringLiteral("QPushButton[iconButton=\"true\"], QPushButton[kind=\"text\"][iconButton=\"true\"],"
                        " QPushButton[kind=\"danger\"][iconButton=\"true\"], QPushButton[kind=\"tonal\"][iconButton=\"true\"],"
                        " QPushButton[kind=\"outlined\"][iconButton=\"true\"] { padding: 0; font-weight: 400; }\n");
    // On focus the 2px border takes the place of 2px of padding (6 = 2 + 4), so the icon does not
    // move.
    s += QStringLiteral("QToolButton { background: transparent; border: none; border-radius: %1px; padding: 6px; color: %2; }\n"
                        "QToolButton:hover { background: %3; }\n"
                        "QToolButton:focus { border: 2px solid %4; padding: 4px; }\n")
             .arg(formal ? r : 20)
             .arg(css(p.ink), css(theme::alpha(p.ink, 0.08)), css(p.accent));
    s += QStringLiteral("QCheckBox, QRadioButton { color: %1; spacing: 8px; }\n").arg(css(p.ink));
    // Items get a smaller radius than the menu around them, 6 inside 10 in the ordinary look and 2
    // inside the theme radius in the formal one.
    s += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: 6px; }\n"
                        "QMenu::item { padding: 8px 18px; border-radius: %5px; }\n"
                        "QMenu::item:selected { background: %6; }\n")
             .arg(css(p.surface), css(p.ink), css(p.line))
             .arg(formal ? r : 10)
             .arg(formal ? 2 : 6)
             .arg(css(p.soft));
    // The arrow buttons are sized to nothing and the page areas are transparent, which leaves only
    // the handle visible. Its minimum length keeps it easy to grab in very long content.
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
                        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
                        "QScrollBar::handle { background: %1; border-radius: %2px; min-height: 28px; min-width: 28px; }\n"
                        "QScrollBar::handle:hover { background: %3; }\n"
                        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
             .arg(css(theme::alpha(p.muted, 0.35)))
             .arg(formal ? 1 : 3)
             .arg(css(theme::alpha(p.muted, 0.6)));
    // Unselected tabs carry a transparent underline as thick as the selected one, so choosing a
    // tab does not shift its label.
    if (formal) {
        s += QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 10px 18px; border: none;"
                            " border-bottom: 3px solid transparent; }\n"
                            "QTabBar::tab:selected { color: %2; border-bottom: 3px solid %2; font-weight: 700; }\n")
                 .arg(css(p.muted), css(p.accent));
    } else {
        s += QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 10px 18px; border: none;"
                            " border-bottom: 2px solid transparent; }\n"
                            "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; font-weight: 700; }\n")
                 .arg(css(p.muted), css(p.accent));
    }
    // 4 and 5 are QFrame's HLine and VLine, the separator shapes; other frames are not matched.
    s += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; background: %1; border: none;"
                        " max-height: 1px; }\n")
             .arg(css(p.line));
    return s;
}

// Gives the same look to whatever paints from palette roles instead of the style sheet.
QPalette qpaletteOf(const theme::Theme &t)
{
    const Palette &p = t.pal;
    QPalette q;
    const QColor onAccent = t.dark() ? argb(0xFF0F161E) : argb(0xFFFFFFFF);
    // All three groups are filled, because a role left out would keep the default palette's
    // colour. Only the three text roles differ when disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool dis = group == QPalette::Disabled;
        q.setColor(group, QPalette::Window, p.background);
        q.setColor(group, QPalette::WindowText, dis ? theme::alpha(p.ink, 0.38) : p.ink);
        q.setColor(group, QPalette::Base, p.surface);
        q.setColor(group, QPalette::AlternateBase, p.background);
        q.setColor(group, QPalette::Text, dis ? theme::alpha(p.ink, 0.38) : p.ink);
        q.setColor(group, QPalette::Button, p.surface);
        q.setColor(group, QPalette::ButtonText, dis ? theme::alpha(p.ink, 0.38) : p.ink);
        q.setColor(group, QPalette::BrightText, onAccent);
        q.setColor(group, QPalette::Highlight, p.accent);
        q.setColor(group, QPalette::HighlightedText, onAccent);
        q.setColor(group, QPalette::PlaceholderText, p.muted);
        // Opaque in both looks, whereas the style sheet's ordinary tip is ink at 92%.
        q.setColor(group, QPalette::ToolTipBase, t.dark() ? argb(0xFFE7EDF4) : argb(0xFF1B2B3D));
        q.setColor(group, QPalette::ToolTipText, t.dark() ? argb(0xFF0F161E) : argb(0xFFFFFFFF));
        q.setColor(group, QPalette::Link, p.accent);
        q.setColor(group, QPalette::LinkVisited, p.accent2);
        // The roles from here to Shadow are those a style draws bevels and frames with; all but
        // the shadow are taken from the palette, so such edges match the look.
        q.setColor(group, QPalette::Light, p.surface.lighter(110));
        q.setColor(group, QPalette::Midlight, p.line);
        q.setColor(group, QPalette::Mid, p.line.darker(110));
        q.setColor(group, QPalette::Dark, p.muted);
        q.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
    }
    return q;
}

} // namespace

// The values are positional and follow the field order of Palette. All are QColor, so two swapped
// entries would still compile. The card is slightly translucent (alpha 242 of 255) and its border
// opaque.
Palette Palette::light()
{
    return {argb(0xFF1B2B3D), argb(0xFF5E6E80), argb(0xFFF4F7FB), argb(0xFFFFFFFF), argb(0xFFDCE6F1),
            argb(0xFF336699), argb(0xFF77A0C6), argb(0xFFC6DDF3), argb(0xFF336699), argb(0xFFE83137),
            argb(0xFF2E7D5B), argb(0xFFB7791F), argb(0xF2FFFFFF), argb(0xFFFFFFFF)};
}

// Same field order as light(). Here the card border is a faint white, alpha 48 of 255, instead of
// an opaque colour.
Palette Palette::dark()
{
    return {argb(0xFFE7EDF4), argb(0xFF93A4B6), argb(0xFF0F161E), argb(0xFF1E2C3C), argb(0xFF2E3E50),
            argb(0xFF7FB0E0), argb(0xFF8DB4DA), argb(0xFF223A55), argb(0xFF1E3A58), argb(0xFFFF6B6F),
            argb(0xFF5BCB94), argb(0xFFE5B05C), argb(0xF21C2A3A), argb(0x30FFFFFF)};
}

// A palette does not know its own brightness, so `dark` must match the one it is called on. Cards
// become fully opaque here, and their border takes the same colour as the dividers.
Palette Palette::formal(bool dark) const
{
    Palette p = *this;
    p.background = argb(dark ? 0xFF0E151D : 0xFFEDF1F5);
    p.line = argb(dark ? 0xFF34465A : 0xFFCCD7E3);
    p.card = argb(dark ? 0xFF18232F : 0xFFFFFFFF);
    p.cardBorder = argb(dark ? 0xFF34465A : 0xFFCCD7E3);
    return p;
}

// Works channel by channel, alpha included, and rounds: 27 towards 231 at 0.5 gives 129. `t` must
// lie in 0 to 1; beyond that a channel can leave 0 to 255 and the colour becomes invalid.
static QColor mix(const QColor &a, const QColor &b, qreal t)
{
    auto m = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()), m(a.alpha(), b.alpha()));
}

// Positional like light() and dark(). A field added to Palette but not here would come out as an
// invalid colour.
Palette Palette::lerp(const Palette &o, qreal t) const
{
    return {mix(ink, o.ink, t),         mix(muted, o.muted, t),     mix(background, o.background, t),
            mix(surface, o.surface, t), mix(line, o.line, t),       mix(accent, o.accent, t),
            mix(accent2, o.accent2, t), mix(soft, o.soft, t),       mix(strong, o.strong, t),
            mix(danger, o.danger, t),   mix(success, o.success, t), mix(warn, o.warn, t),
            mix(card, o.card, t),       mix(cardBorder, o.cardBorder, t)};
}

// Compares exactly, with no tolerance. A new field has to be added here too, or two palettes
// differing only in it would count as equal.
bool Palette::operator==(const Palette &o) const
{
    return ink == o.ink && muted == o.muted && background == o.background && surface == o.surface
        && line == o.line && accent == o.accent && accent2 == o.accent2 && soft == o.soft && strong == o.strong
        && danger == o.danger && success == o.success && warn == o.warn && card == o.card
        && cardBorder == o.cardBorder;
}

namespace theme {

// Without a family it starts from the application's font and keeps that font's other settings. The
// size is rounded and held to at least 1, as QFont refuses a pixel size of 0 or less.
QFont Theme::font(qreal pixelSize, int weight) const
{
    QFont f = fontFamily.isEmpty() ? QGuiApplication::font() : QFont(fontFamily);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Builds without applying: current() and the signal are untouched until setCurrent() is given the
// result. Only the global formal flag changes at once.
Theme buildTheme(Brightness brightness, const QString &fontFamily, bool formal)
{
    g_formal = formal;
    Theme t;
    t.brightness = brightness;
    t.formal = formal;
    t.fontFamily = fontFamily;
    t.pal = brightness == Brightness::Dark ? Palette::dark() : Palette::light();
    if (formal)
        t.pal = t.pal.formal(brightness == Brightness::Dark);
    t.radius = formal ? 3 : 12;
    t.cardRadius = formal ? 2 : 18;
    t.dialogRadius = formal ? 4 : 28;
    // These two come last because they read what is set above: both need the palette and
    // brightness, and the sheet also needs the formal flag and the field radius.
    t.qpalette = qpaletteOf(t);
    t.styleSheet = styleSheetOf(t);
    return t;
}

bool formalLook()
{
    return g_formal;
}

// A limit, not a replacement: in the formal look 12 becomes 3 but 2 stays 2.
qreal rr(qreal x)
{
    return g_formal ? qMin<qreal>(x, 3) : x;
}

qreal rad()
{
    return g_formal ? 3 : 28;
}

// Returns a reference to the stored theme, so a later setCurrent() changes what the holder sees;
// copy it to keep the old look.
const Theme &current()
{
    std::optional<Theme> &t = currentTheme();
    // Building this light, ordinary default also resets the formal flag, so a formal look should
    // be set before the first read.
    if (!t)
        t = buildTheme(Brightness::Light, QString(), false);
    return *t;
}

// Stores the theme and its flag before emitting, so that slots already read the new look. The flag
// is written again because another theme may have been built since this one. The signal goes out
// even when nothing differs.
void setCurrent(const Theme &t)
{
    currentTheme() = t;
    g_formal = t.formal;
    Q_EMIT Notifier::instance().changed();
}

// The one object to connect to; it belongs to the thread that asks for it first.
Notifier &Notifier::instance()
{
    static Notifier n;
    return n;
}

// The order decides which copy of a font wins when several folders hold the same file name: the
// build's asset folder, then those beside the program, then the source tree.
QStringList fontFolders()
{
    QStringList dirs;
#ifdef VARNOD_ASSET_DIR
    dirs << QStringLiteral(VARNOD_ASSET_DIR "/fonts");
#endif
    // applicationDirPath() needs an application object, so without one these two folders are left
    // out.
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts")
             << QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/fonts");
#ifdef VARNOD_SOURCE_ASSETS
    dirs << QStringLiteral(VARNOD_SOURCE_ASSETS "/fonts");
#endif
    return dirs;
}

namespace {

// Keyed by the bare file name without its folder, so a second copy in a later folder is taken as
// already loaded.
QHash<QString, int> &loadedFiles() // file name -> font id
{
    static QHash<QString, int> files;
    return files;
}

// The bundled font files, first folder first; listed once.
const QFileInfoList &bundledFiles()
{
    // The result is kept for the whole run. If the first call comes before the application object
    // exists, the folders beside the program stay unsearched. A folder that does not exist just
    // adds nothing.
    static const QFileInfoList files = [] {
        QFileInfoList all;
        for (const QString &dir : fontFolders())
            all += QDir(dir).entryInfoList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.woff")},
                                           QDir::Files, QDir::Name);
        return all;
    }();
    return files;
}

// Registers the bundled files whose names start with `prefix` + "-" (every
// file with an empty prefix), each once.
int registerFiles(const QString &prefix)
{
    // Counts matching files that are usable, whether registered now or earlier. A file the font
    // database refuses is neither counted nor remembered, so the next call tries it again.
    int found = 0;
    for (const QFileInfo &f : bundledFiles()) {
        // The dash keeps families apart: "MaterialIcons" must not also match
        // "MaterialIconsOutlined-" files.
        if (!prefix.isEmpty() && !f.fileName().startsWith(prefix + QLatin1Char('-')))
            continue;
        if (loadedFiles().contains(f.fileName())) {
            ++found;
            continue;
        }
        const int id = QFontDatabase::addApplicationFont(f.absoluteFilePath());
        if (id >= 0) {
            loadedFiles().insert(f.fileName(), id);
            ++found;
        }
    }
    return found;
}

} // namespace

// The total comes from the table, so it includes files that loadFontFiles() registered before.
int loadFonts()
{
    registerFiles(QString());
    return int(loadedFiles().size());
}

// An empty prefix is turned away here because registerFiles() would take it as a request for every
// file.
bool loadFontFiles(const QString &prefix)
{
    if (prefix.isEmpty())
        return false;
    return registerFiles(prefix) > 0;
}

// Replaces the alpha instead of multiplying it, so a translucent colour can become more opaque.
// Values outside 0 to 1 are clamped.
QColor alpha(const QColor &c, qreal a)
{
    QColor r = c;
    r.setAlphaF(float(qBound<qreal>(0, a, 1)));
    return r;
}

// The result is opaque and the ground's own alpha is ignored. Black at alpha 0.5 on white gives a
// mid grey, 0 * 0.5 + 1 * 0.5 in each channel.
QColor over(const QColor &top, const QColor &ground)
{
    const qreal a = top.alphaF();
    auto m = [a](qreal t, qreal g) { return t * a + g * (1 - a); };
    return QColor::fromRgbF(float(m(top.redF(), ground.redF())), float(m(top.greenF(), ground.greenF())),
                            float(m(top.blueF(), ground.blueF())));
}

namespace {
// Undoes the sRGB curve before weighting, since stored values are not proportional to light. The
// weights add up to 1, so black gives 0 and white 1; alpha plays no part.
qreal luminance(const QColor &c)
{
    auto lin = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
} // namespace

// The lighter colour goes on top whichever argument it is, so the order does not matter. Black and
// white give 1.05 / 0.05 = 21, and the added 0.05 keeps the divisor above zero.
qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor readableOn(const QColor &text, const QColor &ground, qreal ratio)
{
    // Near a luminance of 0.18 black and white contrast about equally with the ground (both about
    // 4.6), so above it darkening has more room and below it lightening has.
    const bool darken = luminance(ground) > 0.18;
    QColor c = text;
    c.setAlpha(255);
    // 40 steps of 0.025 span the whole lightness range, so the text can reach black or white. The
    // cap also ends the loop when no colour meets the ratio, and the last one reached is returned.
    for (int step = 0; step < 40 && contrast(c, ground) < ratio; ++step) {
        float h, s, l, a;
        // Only the lightness moves; hue and saturation are carried over, so a red text stays red
        // until it nears black or white. The text's alpha was dropped above, as contrast is
        // measured between opaque colours.
        c.getHslF(&h, &s, &l, &a);
        l = darken ? qMax(0.f, l - 0.025f) : qMin(1.f, l + 0.025f);
        c = QColor::fromHslF(h, s, l, 1);
    }
    return c;
}

} // namespace theme

// Refers into the theme in effect, so it follows setCurrent(); a copied colour does not.
const Palette &PaletteOf::pal()
{
    return theme::current().pal;
}

QColor PaletteOf::overrun()
{
    return theme::current().pal.danger;
}

// Chosen by brightness alone and kept outside Palette, so the formal look and lerp() leave it
// unchanged. Fetch it again after a change of theme.
QColor PaletteOf::electronic()
{
    return argb(theme::current().dark() ? 0xFF8DB4E6 : 0xFF3B6CA6);
}

QColor PaletteOf::orange()
{
    return argb(theme::current().dark() ? 0xFFFFA24D : 0xFFD9700A);
}
