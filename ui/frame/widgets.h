#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QWidget>

class QPainter;
class QScrollArea;

// The look every widget of the program shares: fonts of the running theme,
// palette tones that follow a look change, the focus ring, dividers and the
// content of a scroll area.
namespace ui {

// A font of the running theme's family at `pixelSize` and `weight`; only the
// size and weight are pinned, so a font change of the program reaches it.
QFont sized(qreal pixelSize, int weight = QFont::Normal);

// Marks a label's colour as one of the palette's: "muted", "danger",
// "accent", "accent2", "success", "warn" or "ink". restyle() applies the marks of a whole widget tree;
// the pages call it when the theme changes.
void tone(QWidget *w, const char *role);
void restyle(QWidget *root);
// The palette's colour now for such a role (the ink for any other).
QColor colourOf(const QByteArray &role);

// The keyboard focus of a drawn widget: a ring 2 wide just inside `box`, in
// `colour` (the palette's accent when none is given).
void drawFocusRing(QPainter &p, const QRectF &box, qreal radius, const QColor &colour = QColor());

// A thin line in the palette's line colour.
QFrame *divider(QWidget *parent = nullptr);

// Puts `content` in `area`, over what lies behind: QScrollArea::setWidget
// turns the content's background fill on, which under the style sheet's
// transparent brush fills nothing at every repaint of it, so it is turned
// off again after.
void setScrollContent(QScrollArea *area, QWidget *content);

} // namespace ui
