#pragma once

#include "core/theme.h"
#include "data/records/reservation_book.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRawFont>
#include <QTextLayout>
#include <QCoro/QCoroTask>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPropertyAnimation;

namespace ui {

// ---- what the book's rows show, apart from painting --------------------------

// The look of one cell, first match wins.
enum class CellCase { picked, pending, reserved, kept, free, between };

struct CellLook
{
    CellCase look = CellCase::free;
    QColor fill;   // transparent: none
    QColor border; // transparent: none
    qreal borderWidth = 0;
    QColor text;
    int weight = 600; // CSS weight
    QString icon;     // hourglass_top_rounded, home_rounded or empty
    QColor iconColor;
    bool strike = false; // a reserved number, struck through and starred
    bool tappable = true;
};

namespace book_rows {

// `firstAccount`: the serial is its plot's first account.
CellLook cellLook(const RegisterBook &book, int serial, bool firstAccount, bool picked, bool forNewPlot,
                  const Palette &pal);
// The whole account, and for a pending one the note that it waits for its cost.
QString cellTip(const RegisterBook &book, int serial);
// The last six digits of a serial's account: the serial and its check digit.
QString shortAccount(const RegisterBook &book, int serial);

// The state line of a slot band and, for a plot's first slot, its count line.
struct BandState
{
    QString text;
    const char *tone; // "success", "warn" or "accent"
    QString count;    // empty: no count line
};
BandState bandState(const RegisterBook &book, int slot, bool forNewPlot);

// Part title: "block — label" over "s شواغر بعد كل حساب • الخطوة t".
QString partTitle(const BookSegment &segment);
QString partSubtitle(const BookSegment &segment);

// Block title: whether it is the heading of the stretches outside blocks,
// and "من a إلى b" for a block heading (empty otherwise).
struct BlockTitleInfo
{
    bool outside = false;
    QString range;
};
BlockTitleInfo blockTitleInfo(const RegisterBook &book, const QString &title);

// The outside marker's text.
QString outsideBlocks();

} // namespace book_rows

// One row of the slot list.
struct BookRow
{
    enum Kind { BlockHead, PartHead, SlotRow };
    Kind kind = SlotRow;
    QString title;    // BlockHead
    bool first = false; // BlockHead: the list's first row
    int segment = -1; // PartHead
    int slot = -1;    // SlotRow
};

// ---- the slot list -----------------------------------------------------------------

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

// A label over a large value.
class BookFigure : public QWidget
{
    Q_OBJECT

public:
    BookFigure(const QString &label, const QString &value, bool ltr, QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString value() const;

private:
    QLabel *m_value;
};

// A label over a drop-down; `onChanged` gets the index of the chosen entry.
class BookPicker : public QWidget
{
    Q_OBJECT

public:
    BookPicker(const QString &label, const QStringList &items, int current, std::function<void(int)> onChanged,
               QWidget *parent = nullptr);
    QComboBox *combo() const { return m_combo; }

private:
    QComboBox *m_combo;
};

// The cell swatches under the list and one hint line.
class Legend : public QWidget
{
    Q_OBJECT

public:
    explicit Legend(bool editSpares, QWidget *parent = nullptr);
    static QString hintFor(bool editSpares);
};

namespace reservation_book_page {
// The colour guide over its sample book; the last row quotes `step`.
QCoro::Task<> showBookGuide(QWidget *context, int step);
// The guide's seven rows: serial, first account, picked, title, text, status.
struct GuideRow
{
    int serial;
    bool firstAccount;
    bool picked;
    QString title;
    QString text;
    QString status;
};
QList<GuideRow> guideRows(int step);
RegisterBook guideBook();
} // namespace reservation_book_page

} // namespace ui
