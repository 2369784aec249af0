#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Text labels made one way for every screen, and the colours they are
// given in style sheets.
namespace ui {

// The colour's name as a style sheet takes it, alpha first ("#ffrrggbb").
QString colorName(const QColor &c);
// The style sheet of a widget whose text is `c` over whatever lies behind it:
// "color: #ffrrggbb; background: transparent;".
QString colorSheet(const QColor &c);

// What a label does with a text longer than its room: grows to hold it,
// wraps it over lines, or cuts it with "…" (an ElidedLabel: money never).
enum class LabelFit { grow, wrap, elide };

// A label of plain text (no text from a store, a backend or a person is ever
// read as markup) in `font`, coloured by a palette role ("ink", "muted", …, as
// `tone` marks it: it follows a look change through `restyle`; no role keeps
// the colour it inherits) or by a fixed colour (`colorSheet`).
QLabel *label(const QString &text, const QFont &font, const char *role, QWidget *parent, LabelFit fit = LabelFit::grow);
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent,
              LabelFit fit = LabelFit::grow);
// The same in the running theme's family at a pixel size and weight (`sized`).
QLabel *label(const QString &text, qreal size, int weight, const char *role, QWidget *parent,
              LabelFit fit = LabelFit::grow);
QLabel *label(const QString &text, qreal size, int weight, const QColor &color, QWidget *parent,
              LabelFit fit = LabelFit::grow);

// Shows plain `text` in `l` as rich text for the sake of its line height
// (`lineHeight` in percent): the text escaped, its line breaks kept, and
// every paragraph right to left whatever its first word (a paragraph that
// begins with a file's name would otherwise run left to right and scatter
// its brackets). The text itself stays in the property "plainText".
void setSpacedText(QLabel *l, const QString &text, int lineHeight = 160);

} // namespace ui
