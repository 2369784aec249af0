#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QPainter;
class QRectF;

// Icons are glyphs of the Material Icons font, named as the font names them
// ("home", "chevron_left"). A name may end in "_outlined" or "_rounded" to
// take that style ("_sharp" draws the filled one); without that font loaded
// the filled glyph stands in.
namespace icons {

namespace detail {
struct Entry
{
    const char *name;
    char32_t code;
};
extern const Entry table[];
extern const int tableSize;
} // namespace detail

// Codepoint of `name`, or 0 for a name the font does not have.
char32_t codepoint(const QString &name);
// The glyph as a text of one character, empty for an unknown name.
QString glyph(const QString &name);
// The icon font (filled or outlined, after the name) at `pixelSize`.
QFont font(const QString &name, qreal pixelSize);
// Whether the icon fonts were loaded (tests check that the set-up ran).
bool fontsLoaded();

// Draws the icon centred in `rect`, at `pixelSize`, in `color`.
void draw(QPainter &p, const QRectF &rect, const QString &name, const QColor &color, qreal pixelSize);
// The icon as a QIcon for standard buttons.
QIcon icon(const QString &name, const QColor &color, int pixelSize = 24);

} // namespace icons
