/*
 * Draws a rounded button that says how many more entries a press shows and how many remain. A left
 * release inside it goes through press() to the callback; the count stays as it is until the owner
 * calls setRemaining(). sizeHint() and paintEvent() measure the same text with the same margins,
 * so those numbers must change together.
 */
#include "ui/frame/more_button.h"

#include "core/icons.h"
#include "core/theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

MoreButton::MoreButton(int remaining, std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent)
    , m_remaining(remaining)
    , m_onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("MoreButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MoreButton::setRemaining(int remaining)
{
    if (remaining == m_remaining)
        return;
    m_remaining = remaining;
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString MoreButton::textFor(int remaining)
{
    // Names ten at most: 25 remaining gives 10 and 25, while 4 gives 4 and 4.
    return QStringLiteral("عرض %1 أخرى — المتبقي %2").arg(qMin(remaining, 10)).arg(remaining);
}

QSize MoreButton::sizeHint() const
{
    const QFontMetrics fm(theme::current().font(14, QFont::Bold));
    // Across: 18 of padding on each side, then 20 for the icon and 6 between it and the text.
    // Down: 8 of the height is the space paintEvent() leaves above and below the box.
    return {fm.horizontalAdvance(text()) + 36 + 26, fm.height() + 24 + 8};
}

void MoreButton::press()
{
    if (m_onPressed)
        m_onPressed();
}

void MoreButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        press();
}

void MoreButton::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = theme::current().font(14, QFont::Bold);
    const QFontMetricsF fm(f);
    const qreal w = fm.horizontalAdvance(text()) + 36 + 26;
    const QRectF box((width() - w) / 2, 4, w, height() - 8);
    p.setPen(Qt::NoPen);
    // Multiplied by the colour's own alpha, so a soft colour already translucent at 0.8 comes to
    // 0.36.
    p.setBrush(theme::alpha(pal.soft, 0.45 * pal.soft.alphaF()));
    const qreal r = theme::rr(14);
    p.drawRoundedRect(box, r, r);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconRect = rtl ? QRectF(box.right() - 18 - 20, box.top(), 20, box.height())
                                : QRectF(box.left() + 18, box.top(), 20, box.height());
    icons::draw(p, iconRect, QStringLiteral("keyboard_double_arrow_down"), pal.accent, 20);
    p.setFont(f);
    p.setPen(pal.accent);
    // Leaves out the padding and the icon's 26 on the side where the icon stands. A text 140 wide
    // makes a box of 202, and 140 remain here.
    const QRectF textRect = rtl ? box.adjusted(18, 0, -18 - 26, 0) : box.adjusted(18 + 26, 0, -18, 0);
    p.drawText(textRect, Qt::AlignCenter, text());
}

} // namespace ui
