/*
 * A push button whose background the base class paints while the icon and label are drawn over it
 * as one centred group. The label is kept in a member and not in the button's own text, so the
 * base class does not draw it a second time.
 */
#include "ui/frame/wide_add_button.h"

#include "core/icons.h"
#include "core/theme.h"

#include <QPainter>

namespace ui {

WideAddButton::WideAddButton(const QString &label, const QString &icon, std::function<void()> onPressed,
                             QWidget *parent)
    : QPushButton(parent)
    , m_label(label)
    , m_icon(icon)
{
    setObjectName(QStringLiteral("WideAddButton"));
    // The button's own text stays empty, so a screen reader has only this name; setLabel() must
    // keep it in step.
    setAccessibleName(label);
    setFixedHeight(54);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("border-radius: %1px; min-height: 36px; max-height: 36px;").arg(theme::rr(14)));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [onPressed] {
        if (onPressed)
            onPressed();
    });
}

void WideAddButton::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    update();
}

void WideAddButton::paintEvent(QPaintEvent *event)
{
    // The fill comes from the style sheet; icon and label are centred here.
    QPushButton::paintEvent(event);
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor fg = isEnabled() ? (t.dark() ? QColor(0x0F, 0x16, 0x1E) : QColor(Qt::white)) : theme::alpha(t.pal.ink, 0.38);
    const QFont f = t.font(17, QFont::ExtraBold);
    const qreal textW = QFontMetricsF(f).horizontalAdvance(m_label);
    const qreal total = 24 + 8 + textW;
    // At width 300 with a text of 100 the group is 132 wide and starts at 84. Left to right, the
    // icon is at 84 and the text at 116; right to left, the text is at 84 and the icon at 192. A
    // label too long for the button makes this negative and is cut at both ends, not elided.
    const qreal x0 = (width() - total) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconRect = rtl ? QRectF(x0 + total - 24, 0, 24, height()) : QRectF(x0, 0, 24, height());
    const QRectF textRect = rtl ? QRectF(x0, 0, textW + 1, height()) : QRectF(x0 + 32, 0, textW + 1, height());
    icons::draw(p, iconRect, m_icon, fg, 24);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(textRect, Qt::AlignCenter, m_label);
}

} // namespace ui
