#include "ui/frame/flow_layout.h"

namespace ui {

namespace {

// An item's width in a run of `room`: its hint, narrowed to the run for an
// item that may shrink (an elided line), never below its minimum.
QSize fitted(const QLayoutItem *item, int room)
{
    QSize s = item->sizeHint();
    if (room > 0 && s.width() > room)
        s.setWidth(qMax(room, item->minimumSize().width()));
    return s;
}

} // namespace

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_h(hSpacing)
    , m_v(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize FlowLayout::sizeHint() const
{
    int w = 0, h = 0;
    for (const QLayoutItem *item : m_items) {
        const QSize s = item->sizeHint();
        w += s.width() + (w ? m_h : 0);
        h = qMax(h, s.height());
    }
    return {w, h};
}

QSize FlowLayout::minimumSize() const
{
    QSize s;
    for (const QLayoutItem *item : m_items)
        s = s.expandedTo(item->minimumSize());
    return s;
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect &rect, bool apply) const
{
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    const int n = int(m_items.size());
    int y = 0;
    for (int first = 0; first < n;) {
        // One run: as many items as fit, always at least one.
        int end = first, used = 0, lineHeight = 0;
        for (; end < n; ++end) {
            const QSize s = fitted(m_items[end], rect.width());
            const int need = end > first ? used + m_h + s.width() : s.width();
            if (end > first && need > rect.width())
                break;
            used = need;
            lineHeight = qMax(lineHeight, s.height());
        }
        if (apply) {
            const int gaps = end - first - 1;
            const int extra = m_spread && gaps > 0 ? qMax(0, rect.width() - used) / gaps : 0;
            int x = 0;
            for (int i = first; i < end; ++i) {
                const QSize s = fitted(m_items[i], rect.width());
                // An item wider than the row keeps its start at the row's left edge.
                const int left = rtl ? qMax(rect.left(), rect.right() + 1 - x - s.width()) : rect.left() + x;
                const int top = rect.top() + y + (m_centred ? (lineHeight - s.height()) / 2 : 0);
                m_items[i]->setGeometry(QRect(QPoint(left, top), s));
                x += s.width() + m_h + extra;
            }
        }
        y += lineHeight;
        first = end;
        if (first < n)
            y += m_v;
    }
    return y;
}

} // namespace ui
