#pragma once

#include "ui/book/book_rows.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPropertyAnimation;

namespace ui {

// Every row of a register's book painted into one viewport: a prefix sum of
// the row heights finds the first row on screen, so a list of 100,000
// serials scrolls like a short one. Clicks, tooltips and a keyboard cursor
// map to serials.
class SlotList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit SlotList(QWidget *parent = nullptr);

    // The book is borrowed; the caller keeps it alive while it is shown.
    void setBook(const RegisterBook *book, QList<BookRow> rows, QList<int> heights);
    // Another book of the same segments and slots (a write to the
    // reservations): rows, heights, scroll and the drawn caches stay.
    void swapBook(const RegisterBook *book);
    void setPicked(const QSet<int> &serials);
    void setPlanned(const QSet<int> &planned);
    void setOnTap(std::function<void(int serial)> tap) { m_tap = std::move(tap); }

    const QList<BookRow> &rows() const { return m_rows; }
    // Offset of the top of row `index` (the total height for rows.size()).
    qint64 offsetOf(int index) const;
    // The row holding a content y, or -1.
    int rowAt(qint64 y) const;
    // The row of a slot, or -1 when the filters hide it.
    int rowOfSlot(int slot) const;
    // The serial under a viewport point, or none.
    std::optional<int> serialAt(const QPoint &viewportPos) const;
    // The cell of a serial in viewport coordinates (empty when not shown).
    QRect cellRect(int serial) const;
    // Scrolls to `offset` in 380 ms, ease-out cubic (at once with reduced motion).
    void animateTo(int offset);
    QPropertyAnimation *animation() const { return m_anim; }

    std::optional<int> cursor() const { return m_cursor; }
    void setCursor(int serial);

    // Paint time of the last frame, for the bench.
    qint64 lastPaintNanos() const { return m_paintNanos; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Geometry
    {
        QRectF label; // state column
        qreal cellsLeft = 0, cellWidth = 0;
    };
    Geometry geometry(const QRect &rowRect) const;
    void updateRange();
    void paintSlot(QPainter &p, const QRect &r, int slot, bool shaded);
    void paintPart(QPainter &p, const QRect &r, const BookSegment &seg);
    void paintBlock(QPainter &p, const QRect &r, const BookRow &row);
    void paintCell(QPainter &p, const QRectF &r, int column, int serial, bool firstAccount, bool forNewPlot);
    struct Sprite
    {
        QPixmap pixmap;
        QPointF offset; // from the drawn area's top left to the pixmap's
    };
    enum LabelFont { LabelSmall, LabelState };
    struct Label
    {
        std::shared_ptr<QTextLayout> layout;
        qreal width = 0;
    };
    // `elideTo` < 0: never cut.
    const Label &label(LabelFont font, const QString &text, int elideTo);
    // At the top right of `r`, as drawText with AlignRight | AlignTop.
    void drawLabel(QPainter &p, const QRectF &r, LabelFont font, const QColor &color, const QString &text,
                   bool elide = false);
    const Sprite &sprite(int key, const QRectF &area, const std::function<void(QPainter &)> &draw);
    QRectF cellRectIn(const QRect &rowRect, int slot, int serial) const;
    void moveCursor(int key);
    void ensureVisible(int serial);

    const RegisterBook *m_book = nullptr;
    QList<BookRow> m_rows;
    std::vector<qint64> m_prefix; // m_prefix[i] = top of row i; back() = total
    std::vector<int> m_rowOfSlot; // slot -> row index, -1 when hidden
    QSet<int> m_picked;
    QSet<int> m_planned;
    std::function<void(int)> m_tap;
    QPropertyAnimation *m_anim;
    std::optional<int> m_cursor;
    std::optional<int> m_pressed;
    qint64 m_paintNanos = 0;
    qreal m_cellPx = 13;
    qreal m_fittedFor = -1;
    QFont m_fonts[4];
    qreal m_numberWidth[4] = {};
    // Each weight's digit glyphs, shaped once: a frame draws a few hundred
    // numbers, and laying each out as text cost more than the frame.
    QRawFont m_raw[4];
    quint32 m_digitGlyph[4][10] = {};
    qreal m_digitAdvance[4][10] = {};
    qreal m_ascent[4] = {};
    qreal m_starWidth = 0;
    qreal m_spriteRatio = 0;
    QHash<int, Sprite> m_sprites;
    QHash<QString, Label> m_labels; // by font, width cut to and text; dropped with the fitted size // by look (or strike) and column; dropped with the fitted size
};

} // namespace ui
