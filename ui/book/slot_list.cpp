/*
 * Paints a register's rows straight into a scroll area's viewport, with no child widget per row,
 * and turns points and keys back into serials. setBook has to come first: it builds the prefix
 * sums and the slot-to-row index that painting, hit testing and cursor moves all read. Painting
 * and hit testing share geometry() and cellRectIn(), so a change there moves both together.
 * paintEvent fits the fonts to the cell width and drops the sprite and label caches when that
 * width, the theme or, for sprites, the pixel ratio changes. Clicks and the Enter and Space keys
 * end in the m_tap callback.
 */
#include "ui/book/slot_list.h"
#include "ui/book/weighted_font.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/platform/platform.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// Compares the text of `tone`, not the pointer, so equal names from different places match. An
// unknown name falls back to the accent colour.
QColor toneColor(const Palette &pal, const char *tone)
{
    const QByteArray t(tone);
    if (t == "success")
        return pal.success;
    if (t == "warn")
        return pal.warn;
    if (t == "danger")
        return pal.danger;
    if (t == "muted")
        return pal.muted;
    if (t == "ink")
        return pal.ink;
    return pal.accent;
}

// Lines of cells repeat every 38 + 6 = 44 pixels below the 9 pixel pad, so the third line starts
// at 9 + 2 * 44 = 97. The row heights passed to setBook have to leave room for this, or cells run
// into the next row.
constexpr int lineHeight = 38;
constexpr int lineGap = 6;
constexpr int bandPad = 9;
constexpr int sideMargin = 12;
constexpr int labelWidth = 132;

} // namespace

// ---- slot list ---------------------------------------------------------------------

SlotList::SlotList(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_anim(new QPropertyAnimation(this))
{
    setObjectName(QStringLiteral("SlotList"));
    markPressable(this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    // Animating the bar's own value keeps animated scrolling on the same path as the wheel and the
    // keys.
    m_anim->setTargetObject(verticalScrollBar());
    m_anim->setPropertyName("value");
    m_anim->setDuration(380);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, viewport(), [this] {
        // Cell widths are at least 1, so -1 matches none and the next paint rebuilds the fonts,
        // sprites and labels with the new theme.
        m_fittedFor = -1;
        viewport()->update();
    });
}

void SlotList::setBook(const RegisterBook *book, QList<BookRow> rows, QList<int> heights)
{
    // The picked and planned sets are left as they are, and so is the scroll value unless the new
    // range cuts it.
    m_book = book;
    m_rows = std::move(rows);
    // One entry more than there are rows: heights 66, 97, 97 give 0, 66, 163, 260. Row i then
    // spans m_prefix[i] to m_prefix[i + 1], and the last entry is the total. A height missing from
    // the list counts as 0.
    m_prefix.assign(size_t(m_rows.size()) + 1, 0);
    for (int i = 0; i < m_rows.size(); ++i)
        m_prefix[size_t(i) + 1] = m_prefix[size_t(i)] + heights.value(i);
    // Slots without a row keep -1. Headings and slot numbers outside the book are passed over, and
    // if a slot had two rows the later one would win.
    m_rowOfSlot.assign(size_t(book ? book->slotCount() : 0), -1);
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).kind == BookRow::SlotRow && m_rows.at(i).slot >= 0 &&
            size_t(m_rows.at(i).slot) < m_rowOfSlot.size())
            m_rowOfSlot[size_t(m_rows.at(i).slot)] = i;
    // A cursor outside the new book's serials would be used to look up slots that it lacks. A null
    // book clears it too, so code that finds a cursor may count on a book.
    if (m_cursor && (!book || *m_cursor < book->from() || *m_cursor > book->to()))
        m_cursor.reset();
    // Reads the new total, so it has to follow the prefix sums.
    updateRange();
    viewport()->update();
}

void SlotList::swapBook(const RegisterBook *book)
{
    // m_rowOfSlot and m_prefix are not rebuilt, so slot numbers must mean the same in both books.
    // The sprites and labels can stay because they are keyed by look, column and text, not by
    // serial.
    m_book = book;
    if (m_cursor && (!book || *m_cursor < book->from() || *m_cursor > book->to()))
        m_cursor.reset();
    viewport()->update();
}

void SlotList::setPicked(const QSet<int> &serials)
{
    m_picked = serials;
    viewport()->update();
}

void SlotList::setPlanned(const QSet<int> &planned)
{
    m_planned = planned;
    viewport()->update();
}

qint64 SlotList::offsetOf(int index) const
{
    if (m_prefix.empty())
        return 0;
    // An index below 0 gives 0 and one past the end gives the total height.
    return m_prefix[size_t(std::clamp<qint64>(index, 0, qint64(m_prefix.size()) - 1))];
}

int SlotList::rowAt(qint64 y) const
{
    if (m_rows.isEmpty() || y < 0 || y >= m_prefix.back())
        return -1;
    // Finds the first top beyond y; the row before it holds y. With tops 0, 66, 163, a y of 65
    // gives row 0 and a y of 66 gives row 1. Rows of height 0 are stepped over.
    auto it = std::upper_bound(m_prefix.begin(), m_prefix.end(), y);
    return int(it - m_prefix.begin()) - 1;
}

int SlotList::rowOfSlot(int slot) const
{
    if (slot < 0 || size_t(slot) >= m_rowOfSlot.size())
        return -1;
    return m_rowOfSlot[size_t(slot)];
}

void SlotList::updateRange()
{
    const qint64 total = m_prefix.empty() ? 0 : m_prefix.back();
    const int page = viewport()->height();
    // The total is 64 bits wide but a scroll bar holds an int, hence the clamp. A total of 5000 in
    // a 700 pixel viewport gives a maximum of 4300, and a list shorter than the viewport gives 0.
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(total - page, 0, INT_MAX)));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(40);
}

void SlotList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The range depends on the viewport's height, so each resize has to set it again.
    updateRange();
}

SlotList::Geometry SlotList::geometry(const QRect &r) const
{
    Geometry g;
    // QRect::right() is the last pixel inside, so 1 is added to get the true edge. For a row 1000
    // wide starting at 0, the right edge is 988, the label takes 132 and starts at 856, and the
    // cells are (856 - 10 - 12) / 10 = 83.4 wide.
    const qreal right = r.right() + 1 - sideMargin;
    const qreal label = std::clamp<qreal>(r.width() * 0.16, 88, labelWidth);
    g.label = QRectF(right - label, r.top(), label, r.height());
    g.cellsLeft = r.left() + sideMargin;
    // The floor of 1 keeps the width positive in a very narrow window, because serialAt divides by
    // it.
    g.cellWidth = std::max<qreal>(1, (g.label.left() - 10 - g.cellsLeft) / 10.0);
    return g;
}

QRectF SlotList::cellRectIn(const QRect &rowRect, int slot, int serial) const
{
    const Geometry g = geometry(rowRect);
    const int i = serial - m_book->slotStart(slot);
    const int line = i / 10, column = i % 10;
    // Right to left: the first serial of a line stands at its start edge.
    const qreal cellsRight = g.cellsLeft + 10 * g.cellWidth;
    return QRectF(cellsRight - (column + 1) * g.cellWidth, rowRect.top() + bandPad + line * (lineHeight + lineGap),
                  g.cellWidth, lineHeight);
}

QRect SlotList::cellRect(int serial) const
{
    if (!m_book)
        return {};
    // A serial scrolled out of view still gets a rectangle, above or below the viewport. Only a
    // missing book or a slot without a row gives an empty one.
    const int slot = m_book->slotOf(serial);
    const int row = rowOfSlot(slot);
    if (row < 0)
        return {};
    // Subtracted in 64 bits and narrowed afterwards, because content offsets can exceed an int.
    const qint64 top = m_prefix[size_t(row)] - verticalScrollBar()->value();
    const QRect rr(0, int(top), viewport()->width(), int(m_prefix[size_t(row) + 1] - m_prefix[size_t(row)]));
    return cellRectIn(rr, slot, serial).toAlignedRect();
}

std::optional<int> SlotList::serialAt(const QPoint &pos) const
{
    if (!m_book)
        return std::nullopt;
    const qint64 y = qint64(pos.y()) + verticalScrollBar()->value();
    const int row = rowAt(y);
    if (row < 0 || m_rows.at(row).kind != BookRow::SlotRow)
        return std::nullopt;
    const int slot = m_rows.at(row).slot;
    const QRect rr(0, int(m_prefix[size_t(row)] - verticalScrollBar()->value()), viewport()->width(),
                   int(m_prefix[size_t(row) + 1] - m_prefix[size_t(row)]));
    // The line and column under the point, then a check against that cell.
    const Geometry g = geometry(rr);
    const qreal cellsRight = g.cellsLeft + 10 * g.cellWidth;
    // The inverse of cellRectIn, counted from the right edge. With cells 83.4 wide ending at 846,
    // x = 600 gives 246 / 83.4 = 2.95, so column 2. The floor matters: a point just right of the
    // cells becomes -1 and is rejected, where plain truncation would make it column 0.
    const int column = int(std::floor((cellsRight - pos.x()) / g.cellWidth));
    const int line = int(std::floor(qreal(pos.y() - rr.top() - bandPad) / (lineHeight + lineGap)));
    if (column < 0 || column > 9 || line < 0)
        return std::nullopt;
    const qint64 s = qint64(m_book->slotStart(slot)) + line * 10 + column;
    // The first test drops the blank places after a short last line, the second the 6 pixel gap
    // between lines.
    if (s > m_book->slotEnd(slot) || !cellRectIn(rr, slot, int(s)).contains(pos))
        return std::nullopt;
    return int(s);
}

void SlotList::paintEvent(QPaintEvent *)
{
    QElapsedTimer timer;
    timer.start();
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_book || m_rows.isEmpty()) {
        m_paintNanos = timer.nsecsElapsed();
        return;
    }
    const int top = verticalScrollBar()->value();
    const int h = viewport()->height();
    // The cells' numbers shrink with the window so six digits always fit.
    const qreal cellWidth = geometry(viewport()->rect()).cellWidth;
    // Sprites are pixmaps made for one pixel ratio. The labels are text layouts, so they survive
    // this change.
    if (viewport()->devicePixelRatioF() != m_spriteRatio) {
        m_spriteRatio = viewport()->devicePixelRatioF();
        m_sprites.clear();
    }
    // An exact comparison is enough, as the same viewport width computes the same value again.
    if (cellWidth != m_fittedFor) {
        // Measured at the heaviest weight, so one size serves all four. If `need` were 80, a cell
        // of 66 would give 13 * 60 / 80 = 9.75, while a cell of 90 would give 13.65 and be held at
        // 13.
        const qreal need = QFontMetricsF(weighted(13, 800)).horizontalAdvance(QStringLiteral("000000")) + 16 + 10;
        m_cellPx = std::clamp<qreal>(13 * (cellWidth - 6) / need, 8, 13);
        m_fittedFor = cellWidth;
        m_sprites.clear();
        // Label keys do not include the theme's font, so this clear is also what refreshes the
        // labels after a theme change.
        m_labels.clear();
        // The four weights of the looks, made once per size.
        const int weights[4] = {400, 600, 700, 800};
        for (int i = 0; i < 4; ++i) {
            m_fonts[i] = weighted(m_cellPx, weights[i]);
            m_numberWidth[i] = QFontMetricsF(m_fonts[i]).horizontalAdvance(QStringLiteral("000000"));
        }
        m_starWidth = QFontMetricsF(m_fonts[3]).horizontalAdvance(QStringLiteral("*")) + 1;
        for (int i = 0; i < 4; ++i) {
            m_raw[i] = QRawFont::fromFont(m_fonts[i]);
            const QList<quint32> glyphs = m_raw[i].glyphIndexesForString(QStringLiteral("0123456789"));
            const QList<QPointF> advances = m_raw[i].advancesForGlyphIndexes(glyphs);
            // The size checks leave the tables alone when the raw font yields no glyphs; paintCell
            // draws the number as plain text if the raw font is invalid.
            for (int d = 0; d < 10 && d < glyphs.size() && d < advances.size(); ++d) {
                m_digitGlyph[i][d] = glyphs.at(d);
                m_digitAdvance[i][d] = advances.at(d).x();
            }
            // Distance from the middle of a text line down to its baseline. An ascent of 12 in a
            // height of 15 gives 4.5, which paintCell adds to the box's centre.
            m_ascent[i] = QFontMetricsF(m_fonts[i]).ascent() - QFontMetricsF(m_fonts[i]).height() / 2;
        }
    }
    // The first row may begin above the viewport and gets a negative y. rowAt gives -1 when `top`
    // lies past the content, and then painting starts at row 0.
    int row = std::max(0, rowAt(top));
    for (; row < m_rows.size(); ++row) {
        const qint64 y = m_prefix[size_t(row)] - top;
        if (y >= h)
            break;
        const QRect r(0, int(y), viewport()->width(), int(m_prefix[size_t(row) + 1] - m_prefix[size_t(row)]));
        const BookRow &br = m_rows.at(row);
        switch (br.kind) {
        case BookRow::SlotRow:
            // Shading follows the slot number, not the row's place, so a slot keeps its stripe
            // when filters hide its neighbours.
            paintSlot(p, r, br.slot, br.slot % 2 == 1);
            break;
        case BookRow::PartHead:
            paintPart(p, r, m_book->segments().at(br.segment));
            break;
        case BookRow::BlockHead:
            paintBlock(p, r, br);
            break;
        }
    }
    m_paintNanos = timer.nsecsElapsed();
}

void SlotList::paintSlot(QPainter &p, const QRect &r, int slot, bool shaded)
{
    const Palette &pal = PaletteOf::pal();
    if (shaded) {
        // The raster engine hands a fill of 96 lines or more to its thread
        // pool, and on a busy machine the wait for it cost more than the fill.
        const QColor tint = theme::alpha(pal.line, 0.18);
        // The tint is translucent, so strips must meet without overlapping or the seams would
        // darken. A row 97 high is filled as 64 and then 33 lines.
        for (int y = r.top(); y <= r.bottom(); y += 64)
            p.fillRect(QRect(r.left(), y, r.width(), std::min(64, r.bottom() + 1 - y)), tint);
    }
    const bool planned = m_planned.contains(slot);
    const Geometry g = geometry(r);
    const book_rows::BandState st = book_rows::bandState(*m_book, slot, planned);
    // The label's lines start 9, 26 and 45 pixels below the row's top. The third is drawn only
    // when there is a count.
    QRectF lr = g.label.adjusted(0, bandPad, 0, 0);
    // Slots count from 0 in the code and from 1 on screen.
    drawLabel(p, lr, LabelSmall, pal.muted, u"حصة "_s + QString::number(slot + 1));
    lr.adjust(0, 17, 0, 0);
    drawLabel(p, lr, LabelState, toneColor(pal, st.tone), st.text, true);
    if (!st.count.isEmpty()) {
        lr.adjust(0, 19, 0, 0);
        drawLabel(p, lr, LabelSmall, pal.muted, st.count);
    }
    // An empty optional equals no serial, so a slot without an original marks no cell.
    const std::optional<int> original = m_book->originalOf(slot);
    const int first = m_book->slotStart(slot);
    for (int s = first; s <= m_book->slotEnd(slot); ++s)
        paintCell(p, cellRectIn(r, slot, s), (s - first) % 10, s, original == s, planned);
}

// The rows' texts are laid out once and kept: shaping Arabic anew for every
// row of every frame cost a third of the frame.
const SlotList::Label &SlotList::label(LabelFont font, const QString &text, int elideTo)
{
    // The separator keeps the numbers apart, and the text comes last so nothing in it can be taken
    // for one of them. Width is part of the key because a cut text differs for each width.
    QString key = QString::number(int(font)) + QLatin1Char('\x1f') + QString::number(elideTo) + QLatin1Char('\x1f') + text;
    auto it = m_labels.constFind(key);
    if (it != m_labels.constEnd())
        return *it;
    // Elided texts add an entry for each width, so the cache is emptied past 4096 entries. A
    // reference returned earlier is then dead: use each result before the next call, as drawLabel
    // does.
    if (m_labels.size() > 4096)
        m_labels.clear();
    const QFont f = font == LabelState ? theme::current().font(13, QFont::Bold) : theme::current().font(12);
    Label l;
    const QString shown = elideTo >= 0 ? QFontMetrics(f).elidedText(text, Qt::ElideRight, elideTo) : text;
    l.layout = std::make_shared<QTextLayout>(shown, f);
    QTextOption option;
    option.setTextDirection(layoutDirection());
    // No line width is set, so the text stays on one line at its natural width, which drawLabel
    // needs to place it.
    option.setWrapMode(QTextOption::NoWrap);
    l.layout->setTextOption(option);
    l.layout->setCacheEnabled(true);
    l.layout->beginLayout();
    QTextLine line = l.layout->createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    l.layout->endLayout();
    l.width = line.isValid() ? line.naturalTextWidth() : 0;
    return *m_labels.insert(key, l);
}

void SlotList::drawLabel(QPainter &p, const QRectF &r, LabelFont font, const QColor &color, const QString &text,
                         bool elide)
{
    const Label &l = label(font, text, elide ? int(r.width()) : -1);
    p.setPen(color);
    // The layout begins at its left end, so it is moved back by its width: a right edge of 988 and
    // a width of 60 start it at 928.
    l.layout->draw(&p, QPointF(r.right() - l.width, r.top()));
}

// A cell's box and the strike over a reserved number are drawn once per look
// and column and then copied: a frame shows a few hundred cells, and filling
// each rounded box anew (the raster engine hands every such fill to its
// thread pool) cost more than the frame. Rows start at whole pixels, so the
// cells of one column share their fraction of a pixel and the copies match
// what drawing in place gave.
const SlotList::Sprite &SlotList::sprite(int key, const QRectF &area, const std::function<void(QPainter &)> &draw)
{
    // `draw` runs only on a miss. Whatever it paints must therefore follow from the key, or a
    // later cell would get an earlier cell's picture.
    auto it = m_sprites.find(key);
    if (it != m_sprites.end())
        return *it;
    Sprite sp;
    // Two spare pixels on each side keep smoothed edges and pen width from being cut off. An area
    // starting at x = 100.4 gets a pixmap starting at 98, so its offset is -2.4.
    const QRect whole = area.toAlignedRect().adjusted(-2, -2, 2, 2);
    sp.offset = QPointF(whole.topLeft()) - area.topLeft();
    const qreal dpr = viewport()->devicePixelRatioF();
    QPixmap pm(whole.size() * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter q(&pm);
    q.setRenderHint(QPainter::Antialiasing);
    // Lets `draw` use viewport coordinates, as if it painted in place.
    q.translate(-QPointF(whole.topLeft()));
    draw(q);
    q.end();
    sp.pixmap = pm;
    return *m_sprites.insert(key, sp);
}

void SlotList::paintCell(QPainter &p, const QRectF &cell, int column, int serial, bool firstAccount, bool forNewPlot)
{
    const Palette &pal = PaletteOf::pal();
    const CellLook l = book_rows::cellLook(*m_book, serial, firstAccount, m_picked.contains(serial), forNewPlot, pal);
    const QRectF box = cell.adjusted(2, 1, -2, -1);
    const qreal radius = theme::rr(8);
    auto blit = [&](const Sprite &sp, const QRectF &area) {
        // The fraction of a pixel is already in the pixmap, so area plus offset lands on a whole
        // pixel (100.4 - 2.4 = 98). Rounding only removes floating point noise.
        p.drawPixmap(QPointF(area.topLeft() + sp.offset).toPoint(), sp.pixmap);
    };
    if (l.fill.alpha() > 0 || l.borderWidth > 0) {
        // Columns 0 to 9 fit in the 16 places of each look, so look 3 in column 4 has key 52.
        // Strikes start at 256, so look values have to stay below 16.
        blit(sprite(int(l.look) * 16 + column, box, [&](QPainter &q) {
            q.setPen(l.borderWidth > 0 ? QPen(l.border, l.borderWidth) : Qt::NoPen);
            q.setBrush(l.fill.alpha() > 0 ? QBrush(l.fill) : Qt::NoBrush);
            // A pen straddles its path, so moving the path in by half the border width keeps the
            // stroke inside the box.
            q.drawRoundedRect(box.adjusted(l.borderWidth / 2, l.borderWidth / 2, -l.borderWidth / 2, -l.borderWidth / 2),
                              radius, radius);
        }), box);
    }
    // Drawn in place rather than cached, since at most one cell has the ring and only while the
    // list has focus.
    if (m_cursor == serial && hasFocus()) {
        p.setPen(QPen(pal.accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
    // Icon, number and star side by side, centred, left to right.
    const QString number = book_rows::shortAccount(*m_book, serial);
    // Picks the index into m_fonts and its companion arrays, so the steps have to match the
    // weights listed in paintEvent.
    const int w = l.weight >= 800 ? 3 : l.weight >= 700 ? 2 : l.weight >= 600 ? 1 : 0;
    const QFont &f = m_fonts[w];
    const qreal iconW = l.icon.isEmpty() ? 0 : m_cellPx + 2;
    const QFont &starFont = m_fonts[3];
    const qreal starW = l.strike ? m_starWidth : 0;
    const qreal textW = m_numberWidth[w]; // the numbers' digits share one width
    // Icon, number and star are centred as one group, so an icon or star shifts the number off the
    // middle.
    qreal x = box.center().x() - (iconW + textW + starW) / 2;
    if (!l.icon.isEmpty()) {
        icons::draw(p, QRectF(x, box.top(), iconW - 1, box.height()), l.icon, l.iconColor, m_cellPx + 1);
        x += iconW;
    }
    p.setFont(f);
    p.setPen(l.text);
    const QRectF tr(x, box.top(), textW + 1, box.height());
    if (m_raw[w].isValid()) {
        QGlyphRun run;
        run.setRawFont(m_raw[w]);
        QList<quint32> glyphs(6);
        QList<QPointF> at(6);
        qreal pen = 0;
        // Reads exactly six characters, so `number` has to hold at least six. The clamp keeps
        // other characters inside the ten-digit tables.
        for (int i = 0; i < 6; ++i) {
            const int d = std::clamp(number.at(i).unicode() - u'0', 0, 9);
            glyphs[i] = m_digitGlyph[w][d];
            at[i] = QPointF(pen, 0);
            pen += m_digitAdvance[w][d];
        }
        run.setGlyphIndexes(glyphs);
        run.setPositions(at);
        p.drawGlyphRun(QPointF(x, box.center().y() + m_ascent[w]), run);
    } else {
        p.drawText(tr, Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, number);
    }
    if (l.strike) {
        const qreal y = box.center().y() + 1;
        const QRectF line(tr.left(), y - 1, textW, 2);
        // An icon moves the number sideways and changes its fraction of a pixel, so strikes with
        // an icon use keys from 272 and those without from 256.
        blit(sprite(256 + (iconW > 0) * 16 + column, line, [&](QPainter &q) {
            q.setPen(QPen(theme::alpha(pal.muted, 0.7), 1.2));
            q.drawLine(QPointF(tr.left(), y), QPointF(tr.left() + textW, y));
        }), line);
        // m_starWidth was measured in this heaviest font, whatever weight the number has.
        p.setFont(starFont);
        p.setPen(pal.danger);
        p.drawText(QRectF(tr.left() + textW + 1, box.top(), starW + 2, box.height()),
                   Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("*"));
    }
}

void SlotList::paintPart(QPainter &p, const QRect &r, const BookSegment &seg)
{
    const Palette &pal = PaletteOf::pal();
    const qreal right = r.right() + 1 - sideMargin;
    p.setPen(Qt::NoPen);
    p.setBrush(seg.shop ? pal.warn : pal.accent2);
    p.drawRoundedRect(QRectF(right - 4, r.top() + 9, 4, r.height() - 18), 2, 2);
    const QRectF text(r.left() + sideMargin, r.top(), right - 14 - (r.left() + sideMargin), r.height());
    p.setFont(theme::current().font(14, QFont::Bold));
    p.setPen(pal.ink);
    const QString title = book_rows::partTitle(seg);
    const int flags = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
    p.drawText(text, flags, title);
    // Has to be measured while the bold title font is still set; the smaller font follows on the
    // next line.
    const qreal tw = p.fontMetrics().horizontalAdvance(title) + 14;
    p.setFont(theme::current().font(12.5));
    p.setPen(pal.muted);
    // The subtitle ends where the title begins, less a gap of 14, and is cut to the width left
    // over.
    const QRectF rest = text.adjusted(0, 0, -tw, 0);
    p.drawText(rest, flags, p.fontMetrics().elidedText(book_rows::partSubtitle(seg), Qt::ElideRight, int(rest.width())));
}

void SlotList::paintBlock(QPainter &p, const QRect &r, const BookRow &row)
{
    const Palette &pal = PaletteOf::pal();
    // Anchored to the bottom: 44 high and ending 6 above the row's end. Any extra row height falls
    // above the bar, where the divider goes.
    QRectF bar(r.left() + sideMargin, r.bottom() + 1 - 50, r.width() - 2 * sideMargin, 44);
    if (!row.first) {
        p.setPen(QPen(pal.line, 1));
        // The half pixel centres the 1 pixel pen on a pixel row, so the line stays sharp.
        p.drawLine(QPointF(bar.left(), r.top() + 16.5), QPointF(bar.right(), r.top() + 16.5));
    }
    const book_rows::BlockTitleInfo info = book_rows::blockTitleInfo(*m_book, row.title);
    p.setPen(Qt::NoPen);
    p.setBrush(info.outside ? theme::alpha(pal.muted, 0.55) : pal.accent);
    p.drawRoundedRect(bar, theme::rr(12), theme::rr(12));
    const QRectF inner = bar.adjusted(14, 0, -14, 0);
    icons::draw(p, QRectF(inner.right() - 22, inner.top(), 22, inner.height()),
                info.outside ? QStringLiteral("keyboard_control") : QStringLiteral("grid_view_rounded"), Qt::white, 20);
    p.setFont(theme::current().font(15, QFont::Bold));
    p.setPen(Qt::white);
    // Leaves 30 at the right for the 22 wide icon and a gap of 8.
    const QRectF titleRect = inner.adjusted(0, 0, -30, 0);
    p.drawText(titleRect, Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter, row.title);
    if (!info.range.isEmpty()) {
        QColor faded(Qt::white);
        faded.setAlphaF(0.85);
        p.setPen(faded);
        p.setFont(theme::current().font(13));
        p.drawText(inner, Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, info.range);
    }
}

void SlotList::mousePressEvent(QMouseEvent *event)
{
    // Only remembers the serial; the tap waits for a release over the same one, so dragging off a
    // cell cancels it.
    if (event->button() == Qt::LeftButton)
        m_pressed = serialAt(event->position().toPoint());
    QAbstractScrollArea::mousePressEvent(event);
}

void SlotList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const std::optional<int> at = serialAt(event->position().toPoint());
    // Cleared before m_tap runs, so the callback never meets a press that is still pending.
    const std::optional<int> pressed = std::exchange(m_pressed, std::nullopt);
    // serialAt gives a serial only when there is a book, so m_book can be read once `at` is set.
    // The cursor is set directly, without scrolling, since the cell is already under the pointer.
    if (at && at == pressed && m_book->onStep(*at)) {
        m_cursor = *at;
        if (m_tap)
            m_tap(*at);
    } else if (at && at == pressed && m_book->isReserved(*at) && m_tap) {
        m_tap(*at); // a reserved serial off the step still opens its spares
    }
    viewport()->update();
}

bool SlotList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The position is in viewport coordinates, as serialAt expects. Passing the cell's
        // rectangle makes Qt hide the tip once the pointer leaves that cell.
        if (const std::optional<int> s = serialAt(help->pos()))
            QToolTip::showText(help->globalPos(), book_rows::cellTip(*m_book, *s), viewport(), cellRect(*s));
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void SlotList::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // An existing cursor is kept. Otherwise headings are skipped and the first slot from the top
    // of the view gets it, without scrolling.
    if (!m_cursor && m_book) {
        // The first serial on screen.
        const int row = std::max(0, rowAt(verticalScrollBar()->value()));
        for (int i = row; i < m_rows.size(); ++i)
            if (m_rows.at(i).kind == BookRow::SlotRow) {
                m_cursor = m_book->slotStart(m_rows.at(i).slot);
                break;
            }
    }
    viewport()->update();
}

void SlotList::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Needs a book, because ensureVisible reads it to find the slot.
void SlotList::setCursor(int serial)
{
    m_cursor = serial;
    ensureVisible(serial);
    viewport()->update();
}

void SlotList::ensureVisible(int serial)
{
    const int slot = m_book->slotOf(serial);
    const int row = rowOfSlot(slot);
    if (row < 0)
        return;
    const int line = (serial - m_book->slotStart(slot)) / 10;
    // Scrolls only as far as needed, with the pad as margin. In a row at 1000, position 23 spans
    // 1097 to 1135; from the top of a 600 pixel viewport the bar moves to 1135 + 9 - 600 = 544. A
    // hidden slot leaves the scroll alone.
    const qint64 top = m_prefix[size_t(row)] + bandPad + line * (lineHeight + lineGap);
    const qint64 bottom = top + lineHeight;
    QScrollBar *bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(int(top - bandPad));
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(int(bottom + bandPad - viewport()->height()));
}

void SlotList::moveCursor(int key)
{
    if (!m_book || !m_cursor)
        return;
    const int slot = m_book->slotOf(*m_cursor);
    int row = rowOfSlot(slot);
    if (row < 0)
        return;
    const int index = *m_cursor - m_book->slotStart(slot);
    const int length = m_book->slotEnd(slot) - m_book->slotStart(slot) + 1;
    // Steps over headings in direction `dir` and gives -1 when no slot row is left that way.
    auto nextSlotRow = [&](int from, int dir) {
        for (int i = from + dir; i >= 0 && i < m_rows.size(); i += dir)
            if (m_rows.at(i).kind == BookRow::SlotRow)
                return i;
        return -1;
    };
    // Right to left: Left reads on to the next serial.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int delta = 0;
    switch (key) {
    case Qt::Key_Left: delta = rtl ? 1 : -1; break;
    case Qt::Key_Right: delta = rtl ? -1 : 1; break;
    case Qt::Key_Down: delta = 10; break;
    case Qt::Key_Up: delta = -10; break;
    default: break;
    }
    int target = index + delta;
    if (key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
        const int dir = key == Qt::Key_PageDown ? 1 : -1;
        // Aims one viewport height from the top of the current row. The clamp to the content lets
        // a page past either end stop at the outermost row.
        const qint64 goal = m_prefix[size_t(row)] + dir * qint64(viewport()->height());
        int r = std::clamp(rowAt(std::clamp<qint64>(goal, 0, m_prefix.back() - 1)), 0, int(m_rows.size()) - 1);
        // On a heading, takes the next slot below, or the one above if none follows.
        if (m_rows.at(r).kind != BookRow::SlotRow)
            r = nextSlotRow(r, 1) >= 0 ? nextSlotRow(r, 1) : nextSlotRow(r, -1);
        if (r >= 0)
            setCursor(m_book->slotStart(m_rows.at(r).slot) +
                      std::min(index % 10, m_book->slotEnd(m_rows.at(r).slot) - m_book->slotStart(m_rows.at(r).slot)));
        return;
    }
    // Still inside the slot. In a slot of 45, Down from position 37 gives 47, which is past the
    // end and goes on to the next slot row.
    if (target >= 0 && target < length) {
        setCursor(m_book->slotStart(slot) + target);
        return;
    }
    const int r = nextSlotRow(row, target < 0 ? -1 : 1);
    if (r < 0)
        return;
    const int other = m_rows.at(r).slot;
    const int otherLength = m_book->slotEnd(other) - m_book->slotStart(other) + 1;
    int at;
    // Sideways moves enter at the first or last serial. Down enters the first line and Up the last
    // line, both keeping the column where it exists: Up from column 7 into a slot of 45 gives 40 +
    // 7 = 47, held at 44.
    if (std::abs(delta) == 1)
        at = delta > 0 ? 0 : otherLength - 1;
    else if (delta > 0)
        at = std::min(index % 10, otherLength - 1);
    else
        at = std::min(((otherLength - 1) / 10) * 10 + index % 10, otherLength - 1);
    setCursor(m_book->slotStart(other) + at);
}

void SlotList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!m_cursor)
            focusInEvent(nullptr);
        moveCursor(event->key());
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Accepts the same serials as a mouse click: those on the step and reserved ones.
        if (m_cursor && m_tap && (m_book->onStep(*m_cursor) || m_book->isReserved(*m_cursor)))
            m_tap(*m_cursor);
        viewport()->update();
        event->accept();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void SlotList::animateTo(int offset)
{
    QScrollBar *bar = verticalScrollBar();
    // Clamped first, so the easing ends on a value the bar can reach and does not hit the limit
    // early.
    offset = std::clamp(offset, 0, bar->maximum());
    // A running animation would go on overwriting the value, even one set directly below.
    m_anim->stop();
    if (platform::motion().reduced()) {
        bar->setValue(offset);
        return;
    }
    // Starting from the present value lets a new target take over in mid-scroll without a jump.
    m_anim->setStartValue(bar->value());
    m_anim->setEndValue(offset);
    m_anim->start();
}

} // namespace ui
