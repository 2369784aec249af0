/*
 * Paints a rounded, tinted strip with a lock icon and wrapped text. Its height follows its width,
 * so measuring and painting must share the same font, margins and icon gap, or text gets clipped.
 */
#include "ui/frame/locked_banner.h"

#include "core/icons.h"
#include "core/theme.h"

#include <QPainter>

namespace ui {

LockedBanner::LockedBanner(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("LockedBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int LockedBanner::heightForWidth(int w) const
{
    const QFontMetrics fm(theme::current().font(14, QFont::DemiBold));
    // 24 is both margins, 30 the icon plus a gap of 10: a width of 400 leaves 346 for text.
    const QRect r = fm.boundingRect(QRect(0, 0, qMax(40, w - 24 - 30), 2000), Qt::TextWordWrap, m_text);
    // Never lower than the icon: one short line still gives 44.
    return std::max(20, r.height()) + 24;
}

QSize LockedBanner::sizeHint() const
{
    return {400, heightForWidth(width() > 0 ? width() : 400)};
}

void LockedBanner::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(t.pal.warn, 0.10));
    const qreal r = theme::rr(12);
    p.drawRoundedRect(QRectF(rect()), r, r);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF icon = rtl ? QRectF(width() - 12 - 20, 12, 20, 20) : QRectF(12, 12, 20, 20);
    icons::draw(p, icon, QStringLiteral("lock"), t.pal.warn, 20);
    const QRectF text = rtl ? QRectF(12, 12, width() - 24 - 30, height() - 24) : QRectF(42, 12, width() - 24 - 30, height() - 24);
    p.setFont(t.font(14, QFont::DemiBold));
    p.setPen(t.pal.warn);
    // The side is already chosen from rtl; without AlignAbsolute Qt would mirror it again.
    p.drawText(text, Qt::AlignVCenter | Qt::TextWordWrap | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, m_text);
}

} // namespace ui
