/*
 * A row of joined buttons of which at most one is checked. The buttons paint just their icon,
 * label and focus ring; the row beneath paints the fill of the checked one, the dividers and the
 * outline, so it repaints when a button toggles or the theme changes. An item's index in the list
 * is also its button's id in the group, which ties values to buttons. A tap goes through choose(),
 * which selects and then signals, while setSelected() selects without emitting chosen().
 */
#include "ui/frame/segments.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/widgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

namespace ui {

namespace {

// One segment: its icon and label centred; the fill and the outline are
// drawn by the row around it.
class SegmentButton : public QAbstractButton
{
public:
    SegmentButton(const Segments::Item &item, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(item.icon)
    {
        setText(item.label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont f = sized(14, 600);
        if (!item.fontFamily.isEmpty())
            f.setFamilies({item.fontFamily});
        setFont(f);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // 26 is the icon's 18 and its gap of 8, 28 the room at the sides: a label 60 wide with an
        // icon asks for 60 + 26 + 28 = 114.
        return {fm.horizontalAdvance(text()) + (m_icon.isEmpty() ? 0 : 26) + 28, 42};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette &pal = PaletteOf::pal();
        const QFontMetrics fm(font());
        // When a label would be cut, every segment drops its icon: the words
        // are the choice ("حسب الجهاز" on a narrow window).
        const bool withIcon = !m_icon.isEmpty() && allFitWithIcons();
        const int iconW = withIcon ? 18 : 0;
        const int gap = withIcon ? 8 : 0;
        // 12 is kept free at the sides; qMax stops a very narrow segment from giving a negative
        // width.
        const int avail = qMax(0, width() - 12 - iconW - gap);
        const int textW = qMin(fm.horizontalAdvance(text()) + 2, avail);
        const QString shown = fm.horizontalAdvance(text()) + 2 <= avail ? text()
                                                                        : fm.elidedText(text(), Qt::ElideRight, avail);
        // Right to left: the icon leads at the right.
        const int right = (width() + textW + iconW + gap) / 2;
        // Icon, gap and label are centred as one block that ends at `right`. In a segment of 200
        // with a text width of 82, right is (200 + 82 + 18 + 8) / 2 = 154: the icon spans 136 to
        // 154, the label 46 to 128, with 46 free on either side.
        if (withIcon)
            icons::draw(p, QRectF(right - iconW, (height() - iconW) / 2.0, iconW, iconW), m_icon,
                        isChecked() ? pal.ink : pal.accent, 18);
        p.setPen(isEnabled() ? pal.ink : pal.muted);
        p.setFont(font());
        p.drawText(QRect(right - iconW - gap - textW, 0, textW, height()), Qt::AlignCenter, shown);
        if (hasFocus())
            drawFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), qMin(theme::rr(18), (height() - 4) / 2.0));
    }

private:
public:
    // Room for the icon and the whole label.
    bool fitsWithIcon() const
    {
        // The same sums as in paintEvent(): 2 and 12 round the label, 18 + 8 for the icon. Change
        // them together, or the row keeps its icons while a label is cut.
        return QFontMetrics(font()).horizontalAdvance(text()) + 2 + 12 + (m_icon.isEmpty() ? 0 : 18 + 8) <= width();
    }

private:
    bool allFitWithIcons() const
    {
        // The row asks its buttons in turn, so one narrow segment takes the icon from them all.
        // Under a parent of another class the icon stays.
        const auto *row = qobject_cast<const Segments *>(parentWidget());
        return !row || row->iconsShown();
    }
    QString m_icon;
};

} // namespace

Segments::Segments(const QList<Item> &items, QWidget *parent)
    : QWidget(parent)
    , m_items(items)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("Segments"));
    m_group->setExclusive(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        const Item &it = items[i];
        auto *b = new SegmentButton(it, this);
        b->setObjectName(QStringLiteral("segment_") + it.value);
        b->setAccessibleName(it.label);
        m_group->addButton(b, i);
        // Equal stretch without spacing makes the segments touch, so a divider can stand on their
        // common edge.
        row->addWidget(b, 1);
        // clicked() does not come from setChecked(), so a selection made in code sends no
        // chosen().
        connect(b, &QAbstractButton::clicked, this, [this, v = it.value] { choose(v); });
        connect(b, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
    }
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, qOverload<>(&QWidget::update));
}

bool Segments::iconsShown() const
{
    // Measured at each call from the present widths, so a resize leaves nothing stale.
    for (const SegmentButton *b : findChildren<const SegmentButton *>(Qt::FindDirectChildrenOnly))
        if (!b->fitsWithIcon())
            return false;
    return true;
}

void Segments::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette &pal = PaletteOf::pal();
    // Half a pixel in, so the outline of width 1 covers whole pixels and is not cut at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = qMin(theme::rr(21), box.height() / 2);
    QPainterPath outline;
    outline.addRoundedRect(box, r, r);
    if (QAbstractButton *on = m_group->checkedButton()) {
        p.save();
        // The fill is a plain rectangle; the clip rounds it where it meets the ends of the row.
        p.setClipPath(outline);
        p.fillRect(on->geometry(), pal.soft);
        p.restore();
    }
    p.setPen(QPen(pal.line, 1));
    const auto buttons = m_group->buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        // Position, not index, finds the leftmost segment: right to left, the first item stands at
        // the right.
        const QRect g = buttons[i]->geometry();
        // A divider at the left edge of every segment but the leftmost.
        if (g.left() > 1)
            p.drawLine(QPointF(g.left() + 0.5, box.top()), QPointF(g.left() + 0.5, box.bottom()));
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

void Segments::setSelected(const QString &value)
{
    // A value that no item has leaves the selection as it was.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == value)
            m_group->button(i)->setChecked(true);
}

void Segments::clearSelection()
{
    // An exclusive group keeps one button checked; let go of it for a moment.
    m_group->setExclusive(false);
    for (QAbstractButton *b : m_group->buttons())
        b->setChecked(false);
    // Without this, the next choice would leave the former segment checked beside the new one.
    m_group->setExclusive(true);
    update();
}

QString Segments::selected() const
{
    // The id is -1 while nothing is checked, and the answer is then an empty string.
    const int id = m_group->checkedId();
    return id < 0 ? QString() : m_items[id].value;
}

QAbstractButton *Segments::button(const QString &value) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == value)
            return m_group->button(i);
    return nullptr;
}

void Segments::choose(const QString &value)
{
    // Selected first, so a slot that asks selected() gets the new value. Tapping the checked
    // segment again signals too.
    setSelected(value);
    Q_EMIT chosen(value);
}

} // namespace ui
