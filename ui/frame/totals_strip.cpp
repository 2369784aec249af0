/*
 * Shows labelled amounts on a filled strip, with the last item as the grand total. place() holds
 * two layouts: a wide one, where the items flow along wrapping rows, and a narrow one, where the
 * others share even columns and the total stands under a divider. heightForWidth() and sizeHint()
 * call it for the height alone, resizeEvent() and setItems() also to move the labels. It leaves
 * the divider's position in a property that paintEvent() reads.
 */
#include "ui/frame/totals_strip.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/amounts.h"
#include "ui/frame/count_up.h"
#include "ui/frame/labels.h"
#include "ui/frame/paint_parts.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

namespace ui {

TotalsStrip::TotalsStrip(const QList<LabelledAmount> &items, const QSet<int> &counts, QWidget *parent)
    : QWidget(parent)
    , m_items(items)
    , m_counts(counts)
{
    setObjectName(QStringLiteral("TotalsStrip"));
    const theme::Theme &t = theme::current();
    for (int i = 0; i < items.size(); ++i) {
        m_labels << label(items[i].first, t.font(13), white(0.75), this);
        // An item whose index is in counts is shown without the dinar suffix.
        m_amounts << new CountUp(items[i].second, t.font(17, QFont::ExtraBold), Qt::white,
                                 counts.contains(i) ? QString() : dinar, this);
    }
    // The last item gets two pairs of labels: one in the lists for the wide layout and this one
    // for the narrow layout. place() shows one pair and hides the other. An empty list falls back
    // to a default item, as last() needs an element.
    const LabelledAmount last = items.isEmpty() ? LabelledAmount() : items.last();
    m_totalLabel = label(last.first, t.font(14.5, QFont::DemiBold), white(0.75), this);
    m_totalAmount = new CountUp(last.second, t.font(22, QFont::ExtraBold), Qt::white, dinar, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Changes the figures in place, which works only while the labels are the same in number, text and
// order. False means that nothing was touched.
bool TotalsStrip::setItems(const QList<LabelledAmount> &items)
{
    if (items.size() != m_items.size())
        return false;
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).first != m_items.at(i).first)
            return false;
    if (items == m_items)
        return true;
    const int w = width();
    // This measures the old items, so it must run before they are replaced; the parent layout is
    // then asked for a new size only if the height differs.
    const int before = place(w, false);
    m_items = items;
    for (int i = 0; i < items.size(); ++i)
        m_amounts[i]->setValue(items.at(i).second);
    if (!items.isEmpty())
        m_totalAmount->setValue(items.last().second);
    if (place(w, false) != before)
        updateGeometry();
    // New figures can need other widths at the same height, where no resize event would come to
    // place them.
    if (w > 0)
        place(w, true);
    return true;
}

// With fewer than two items there is nothing to set above a divider, so the wide layout holds at
// any width. The narrow branch of place() relies on this when it calls last() on its lists.
bool TotalsStrip::wraps(qreal innerWidth, int items)
{
    return innerWidth >= 520 || items < 2;
}

QList<int> TotalsStrip::narrowRows(int items)
{
    // Up to three items share one row, more go in pairs: 5 gives rows of 2, 2 and 1.
    return narrowRows(items, items <= 3 ? items : 2);
}

QList<int> TotalsStrip::narrowRows(int items, int perRow)
{
    // A perRow of 0 would never lower the count in the loop below.
    if (items <= 0 || perRow <= 0)
        return {};
    QList<int> rows;
    for (int left = items; left > 0; left -= perRow)
        rows << qMin(perRow, left);
    return rows;
}

int TotalsStrip::narrowPerRow(qreal innerWidth) const
{
    // As many in a row as the layout takes, fewer where a figure would
    // shrink below the legible size in its share.
    const int others = int(m_items.size()) - 1;
    if (others <= 0)
        return 0;
    const QFontMetricsF fa(theme::current().font(narrowAmountPx, QFont::ExtraBold));
    const auto legible = [&](int perRow) {
        // The room is a column less a gap of 12: three in a row at an inner width of 300 leave 88
        // for each figure.
        const qreal room = innerWidth / perRow - 12;
        for (int i = 0; i < others; ++i) {
            const QString text = format::money(m_items[i].second) + (m_counts.contains(i) ? QString() : dinar);
            // The text is measured at narrowAmountPx and scaled in proportion to legibleMoneyPx,
            // which saves a second font.
            if (fa.horizontalAdvance(text) * legibleMoneyPx / narrowAmountPx > room)
                return false;
        }
        return true;
    };
    // Starts from the most a row may hold and drops one at a time. One per row is accepted even
    // where a figure does not fit.
    int perRow = others <= 3 ? others : 2;
    while (perRow > 1 && !legible(perRow))
        --perRow;
    return perRow;
}

int TotalsStrip::heightForWidth(int w) const
{
    return place(w, false);
}

QSize TotalsStrip::sizeHint() const
{
    const int w = width() > 0 ? width() : 600;
    return {w, place(w, false)};
}

void TotalsStrip::resizeEvent(QResizeEvent *)
{
    place(width(), true);
}

int TotalsStrip::place(int width, bool apply) const
{
    const theme::Theme &t = theme::current();
    const qreal inner = width - 40;
    const int n = int(m_items.size());
    auto *self = const_cast<TotalsStrip *>(this);
    if (wraps(inner, n)) {
        const QFontMetrics fl(t.font(13));
        qreal x = 0, y = 14, rowH = 0;
        for (int i = 0; i < n; ++i) {
            const bool total = i == n - 1;
            const QFont af = t.font(total ? 22 : 17, QFont::ExtraBold);
            const QFontMetrics fa(af);
            const QString amountText = format::money(m_items[i].second) + (m_counts.contains(i) ? QString() : dinar);
            // An item is as wide as the longer of its label and figure, plus 2 px to spare.
            const qreal w = std::max(fl.horizontalAdvance(m_items[i].first), fa.horizontalAdvance(amountText)) + 2;
            const qreal h = fl.height() + 2 + fa.height();
            if (x > 0 && x + w > inner) {
                x = 0;
                y += rowH + 8;
                rowH = 0;
            }
            if (apply) {
                m_labels[i]->setGeometry(QRectF(startX(this, 20 + x, w), y, w, fl.height()).toRect());
                m_amounts[i]->setGeometry(QRectF(startX(this, 20 + x, w), y + fl.height() + 2, w, fa.height()).toRect());
                // Set on each pass, because the narrow layout gives the same labels another font.
                m_amounts[i]->setTextFont(af);
                m_labels[i]->show();
                m_amounts[i]->show();
            }
            rowH = std::max(rowH, h);
            x += w + 32;
        }
        if (apply) {
            m_totalLabel->hide();
            m_totalAmount->hide();
        }
        return int(std::ceil(y + rowH + 14));
    }
    // Narrow: the others in rows, then the grand total under a divider.
    const QFontMetrics fl(t.font(13));
    const QFontMetrics fa(t.font(narrowAmountPx, QFont::ExtraBold));
    const int perRow = narrowPerRow(inner);
    const QList<int> rows = narrowRows(n - 1, perRow);
    const qreal share = inner / qMax(1, perRow);
    qreal y = 14;
    int i = 0;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r]; ++c, ++i) {
            // The last column of a full row runs to the inner edge; the other cells keep 12 px
            // free before their neighbour.
            const bool lastOfFull = rows[r] == perRow && c == perRow - 1;
            const qreal w = share - (lastOfFull ? 0 : 12);
            if (apply) {
                m_amounts[i]->setTextFont(t.font(narrowAmountPx, QFont::ExtraBold));
                m_labels[i]->setGeometry(QRectF(startX(this, 20 + c * share, w), y, w, fl.height()).toRect());
                m_amounts[i]->setGeometry(QRectF(startX(this, 20 + c * share, w), y + fl.height() + 2, w, fa.height()).toRect());
                m_labels[i]->show();
                m_amounts[i]->show();
            }
        }
        y += fl.height() + 2 + fa.height();
        if (r + 1 < rows.size())
            y += 10;
    }
    y += 10;
    // place() is const, as heightForWidth() has to call it, so the divider's position is handed to
    // paintEvent() through the cast pointer.
    self->setProperty("dividerY", y);
    y += 1 + 10;
    const QFontMetrics ft(t.font(22, QFont::ExtraBold));
    const QFontMetrics ftl(t.font(14.5, QFont::DemiBold));
    const qreal rowH = std::max(ft.height(), ftl.height());
    if (apply) {
        m_labels.last()->hide();
        m_amounts.last()->hide();
        const QString amountText = format::money(m_items.last().second) + dinar;
        // Half the row, or what the label leaves when the figure needs more.
        const qreal room = std::max<qreal>(inner / 2, inner - ftl.horizontalAdvance(m_items.last().first) - 12);
        // With an inner width of 400 and a label 120 wide, the figure may take max(200, 400 - 120
        // - 12) = 268. A shorter figure takes its own width plus 2, and the label gets the rest
        // less a gap of 12.
        const qreal aw = std::min<qreal>(ft.horizontalAdvance(amountText) + 2, room);
        m_totalAmount->setGeometry(QRectF(startX(this, 20 + inner - aw, aw), y, aw, rowH).toRect());
        m_totalLabel->setGeometry(QRectF(startX(this, 20, inner - aw - 12), y, inner - aw - 12, rowH).toRect());
        m_totalLabel->show();
        m_totalAmount->show();
    }
    return int(std::ceil(y + rowH + 14));
}

void TotalsStrip::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = theme::rr(16);
    p.setPen(Qt::NoPen);
    p.setBrush(t.pal.strong);
    p.drawRoundedRect(QRectF(rect()), r, r);
    // The same test on the same inner width as in place(), so the divider is drawn just where the
    // narrow layout made room for it.
    if (!wraps(width() - 40, int(m_items.size()))) {
        const qreal y = property("dividerY").toReal();
        p.fillRect(QRectF(20, y, width() - 40, 1), white(0.16));
    }
}

} // namespace ui
