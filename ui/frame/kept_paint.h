#pragma once

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QTextLayout>

#include <functional>
#include <memory>

class QLabel;
class QPainter;
class QTransform;
class QWidget;

namespace ui {

// A widget's own painting kept in a pixmap. A child that changes over a card
// repaints the card beneath it, and Qt runs the card's whole paintEvent for
// that (clipping does not skip text shaping or rounded rectangles): through
// this the card copies the exposed part of its kept picture instead. The
// picture is drawn again only when the widget's size, its device pixel ratio,
// the look (any theme change) or its own content changed; the widget calls
// touch() in the setters that change what it draws, and passes any further
// state the picture depends on (focus, a text) as `state`.
//
// Animated painting does not go through it: a widget that moves paints
// directly (drop() frees the picture), so no frame of an animation is kept.
class KeptPaint
{
public:
    using Draw = std::function<void(QPainter &)>;

    // Paints the exposed part of `w` from the kept picture, first drawing the
    // picture with `draw` (the whole widget in its own coordinates, on a
    // transparent ground, with the widget's font, pen and direction) when
    // something it depends on changed.
    void paint(QPainter &p, const QWidget *w, const QRegion &exposed, const Draw &draw, quint64 state = 0);
    // The content changed: the next paint draws the picture again.
    void touch() { ++m_stamp; }
    void drop();
    bool kept() const { return !m_pixmap.isNull(); }
    // Pictures drawn so far (tests and benchmarks).
    int renders() const { return m_renders; }

    // Moves on with every change of the look.
    static quint64 lookGeneration();

private:
    QPixmap m_pixmap;
    quint64 m_stamp = 0;
    quint64 m_keptStamp = 0;
    quint64 m_keptState = 0;
    quint64 m_keptLook = 0;
    Qt::LayoutDirection m_keptDirection = Qt::LayoutDirectionAuto;
    int m_renders = 0;
};

// One line of plain text laid out once. QPainter::drawText shapes its text
// on every call, and on a kept transparent picture text would blend
// differently than on the card (no gamma-correct blending over translucent
// pixels): this draws the same pixels as drawText(rect, flags, text), shaping
// again only when the text, the painter's font or direction, the flags or the
// rectangle's size change.
class KeptText
{
public:
    void draw(QPainter &p, const QRectF &rect, int flags, const QString &text);
    // Where draw() puts the text's line (its ink may stand out of it by a
    // little: a glyph's overhang), in the rectangle's coordinates.
    QRectF lineBox(const QFont &font, Qt::LayoutDirection direction, const QRectF &rect, int flags,
                   const QString &text);
    // The width of `text` in `font` (what QFontMetricsF::horizontalAdvance
    // gives), from the same layout a draw in that font then uses.
    qreal advance(const QFont &font, Qt::LayoutDirection direction, const QString &text);

private:
    void layOut(const QFont &font, Qt::LayoutDirection direction, const QString &text);
    void place(const QRectF &rect, int flags);
    std::unique_ptr<QTextLayout> m_layout;
    QString m_text;
    QFont m_font;
    Qt::LayoutDirection m_direction = Qt::LayoutDirectionAuto;
    int m_flags = -1;
    QSizeF m_size;
    QPointF m_at; // the text's top left in its rectangle
    bool m_clipped = false;
};

// A plain label whose text is drawn from a layout made once (ui::KeptText),
// for labels over a motion: a step of the turning logo beneath repaints them,
// and QLabel shapes its text again at every paint. Draws what the label
// draws; a rich or selectable text, a wrapped text longer than its line or a
// disabled label is painted by QLabel as ever. The keeper lives with the label.
void keepLabelText(QLabel *label);

// Copies the exposed part of a picture drawn at the painter's origin (the
// widget's own coordinates), in the picture's pixel ratio.
void copyExposed(QPainter &p, const QPixmap &picture, const QRegion &exposed);

// A card's face through its kept picture, with the lift and press of its
// HoverLift and Pressable (ui::cardTransform): while it is lifted or pressed
// the face is painted as it stands and nothing is kept. Focus is part of
// the picture's state.
void paintCardFace(KeptPaint &kept, QPainter &p, QWidget *card, const QRegion &exposed,
                   const std::function<void(QPainter &, const QTransform &)> &face);

} // namespace ui
