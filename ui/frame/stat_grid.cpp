/*
 * Lays amount cards out in rows that wrap with the width. place() both measures and positions:
 * heightForWidth() and sizeHint() call it only for the height, resizeEvent() to move the cards, so
 * the reported height and the real layout come from the same sums. The card widths come from
 * cardWidths(), which asks columns() how many fit side by side.
 */
#include "ui/frame/stat_grid.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/count_up.h"
#include "ui/frame/labels.h"
#include "ui/frame/paint_parts.h"

#include <QPainter>

namespace ui {

namespace {

class StatCard : public QWidget
{
public:
    StatCard(const StatItem &item, QWidget *parent)
        : QWidget(parent)
        , m_item(item)
    {
        setObjectName(QStringLiteral("StatCard"));
        const theme::Theme &t = theme::current();
        m_amount = new CountUp(item.amount, t.font(17, QFont::ExtraBold), item.amount != 0 ? t.pal.accent : t.pal.muted,
                               dinar, this);
    }
    static int cardHeight()
    {
        const theme::Theme &t = theme::current();
        // Padding of 12, the icon row (at least the 18 px icon), a gap of 6, the amount line and
        // 12 again. resizeEvent() and paintEvent() repeat parts of this sum, so they must change
        // with it.
        return 12 + std::max(18, QFontMetrics(t.font(13)).height()) + 6 + QFontMetrics(t.font(17, QFont::ExtraBold)).height() + 12;
    }
    CountUp *amount() const { return m_amount; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const theme::Theme &t = theme::current();
        const int top = 12 + std::max(18, QFontMetrics(t.font(13)).height()) + 6;
        m_amount->setGeometry(14, top, width() - 28, QFontMetrics(t.font(17, QFont::ExtraBold)).height());
    }
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &t = theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(t.pal.cardBorder, 1));
        p.setBrush(t.pal.card);
        p.drawRoundedRect(card, t.cardRadius, t.cardRadius);
        const int rowH = std::max(18, QFontMetrics(t.font(13)).height());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF icon = rtl ? QRectF(width() - 14 - 18, 12, 18, rowH) : QRectF(14, 12, 18, rowH);
        icons::draw(p, icon, m_item.icon, t.pal.warn, 18);
        const QFont f = t.font(13);
        const QFontMetricsF fm(f);
        // The text gives up 24 px on the icon's side: 18 for the icon and 6 between them.
        const QRectF text = rtl ? QRectF(14, 12, width() - 28 - 24, rowH) : QRectF(14 + 24, 12, width() - 28 - 24, rowH);
        p.setFont(f);
        p.setPen(t.pal.muted);
        // AlignAbsolute stops Qt from mirroring left and right once more, as rtl has already
        // picked the side.
        p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
                   fm.elidedText(m_item.label, Qt::ElideRight, text.width()));
    }

private:
    StatItem m_item;
    CountUp *m_amount;
};

} // namespace

StatGrid::StatGrid(const QList<StatItem> &items, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StatGrid"));
    for (const StatItem &item : items)
        m_cards << new StatCard(item, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int StatGrid::columns(qreal width, int items)
{
    // The lower bound of 1 keeps the division in cardWidths() valid for an empty list.
    if (width >= 760)
        return qBound(1, items, 5);
    if (width >= 500)
        return 3;
    return 2;
}

QList<qreal> StatGrid::cardWidths(qreal width, int items)
{
    const int cols = columns(width, items);
    // The gaps are 10 px, and half a pixel less per card leaves slack for the fit test in place().
    // At 520 with 3 columns: (520 - 20) / 3 - 0.5 = 166.17.
    const qreal w = (width - (cols - 1) * 10) / cols - 0.5;
    QList<qreal> out(items, w);
    if (cols == 2 && items % 2 == 1)
        out.last() = width;
    return out;
}

int StatGrid::heightForWidth(int w) const
{
    return place(w, false);
}

QSize StatGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 600;
    return {w, place(w, false)};
}

void StatGrid::resizeEvent(QResizeEvent *)
{
    place(width(), true);
}

int StatGrid::place(int width, bool apply) const
{
    const int n = int(m_cards.size());
    if (n == 0)
        return 0;
    const QList<qreal> widths = cardWidths(width, n);
    const int h = StatCard::cardHeight();
    qreal x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
        // A card at the start of a row stays there even if it is too wide, as wrapping it would
        // only leave an empty row above.
        if (x > 0 && x + widths[i] > width + 0.01) {
            x = 0;
            y += h + 10;
        }
        if (apply)
            m_cards[i]->setGeometry(QRectF(startX(this, x, widths[i]), y, widths[i], h).toRect());
        x += widths[i] + 10;
    }
    return int(y + h);
}

} // namespace ui
