#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>

// The program's fourteen named colours of one look.
struct Palette
{
    QColor ink;        // main text, app bar titles
    QColor muted;      // secondary text, unselected navigation
    QColor background; // page background
    QColor surface;    // dialogs, inputs, navigation bars
    QColor line;       // input borders and dividers
    QColor accent;     // icons, selected labels, primary
    QColor accent2;    // second accent
    QColor soft;       // soft fill, navigation indicators
    QColor strong;     // strong fill of totals cards
    QColor danger;     // errors and violations
    QColor success;    // transferred, good
    QColor warn;       // ready, warnings
    QColor card;       // card fill
    QColor cardBorder; // card border

    static Palette light();
    static Palette dark();
    // The same palette with the formal look's four colours.
    Palette formal(bool dark) const;
    // Each colour interpolated on its own by `t` (0 gives this palette).
    Palette lerp(const Palette &other, qreal t) const;
    bool operator==(const Palette &o) const;
};

namespace theme {

enum class Brightness { Light, Dark };

// A complete theme of the toolkit: the palette, the QPalette and one style
// sheet for the standard widgets, and the values custom-painted widgets read.
struct Theme
{
    Brightness brightness = Brightness::Light;
    bool formal = false;
    QString fontFamily; // empty: the platform's default font
    Palette pal;
    QPalette qpalette;
    QString styleSheet;
    int radius = 12;      // fields, buttons (3 in the formal look)
    int cardRadius = 18;  // cards (2 in the formal look)
    int dialogRadius = 28; // dialogs (4 in the formal look)

    bool dark() const { return brightness == Brightness::Dark; }
    // The base font of the theme at `pixelSize` and `weight`.
    QFont font(qreal pixelSize = 14, int weight = QFont::Normal) const;
};

// Builds a theme. Stores the formal flag that rr() and rad() read first.
Theme buildTheme(Brightness brightness, const QString &fontFamily, bool formal);

// The formal flag of the last theme built.
bool formalLook();
// A corner radius x, at most 3 in the formal look.
qreal rr(qreal x);
// One corner radius: 3 in the formal look, 28 otherwise.
qreal rad();

// The theme in effect (the one the root applied last) and its change signal.
const Theme &current();
void setCurrent(const Theme &t);

class Notifier : public QObject
{
    Q_OBJECT

public:
    static Notifier &instance();

Q_SIGNALS:
    void changed();
};

// Registers the bundled fonts (Tajawal, Cairo, Material Icons) with the font
// database, from the build's asset folder or the source tree's. Safe to call
// more than once. Returns the number of font files loaded in total.
int loadFonts();
// Registers only the bundled files of one family, named by the files' prefix
// ("Tajawal", "Cairo", "MaterialIcons", "MaterialIconsOutlined",
// "MaterialIconsRound"): the start registers what the current look draws
// and the rest comes when first used. True when the family has files.
bool loadFontFiles(const QString &prefix);
// Folders searched for the bundled fonts, in order.
QStringList fontFolders();

// `c` with its alpha replaced by `alpha` (0..1).
QColor alpha(const QColor &c, qreal alpha);
// `over` laid on the opaque `ground` by its alpha: the colour seen.
QColor over(const QColor &over, const QColor &ground);
// The contrast ratio of two opaque colours by their relative luminance (1
// for the same colour, 21 for black on white).
qreal contrast(const QColor &a, const QColor &b);
// `text` darkened (on a light ground) or lightened (on a dark one) in small
// steps until it reads on `ground` at `ratio` (4.5: ordinary text); `text`
// itself when it already does.
QColor readableOn(const QColor &text, const QColor &ground, qreal ratio = 4.5);

} // namespace theme

// The palette of the theme in effect and two colours derived from it.
struct PaletteOf
{
    static const Palette &pal();
    // The colour of the violation books.
    static QColor overrun();
    // The colour of electronic collection; follows the theme in effect.
    static QColor electronic();
    // The one orange: the minimum grade, late and warning notices.
    static QColor orange();
};
