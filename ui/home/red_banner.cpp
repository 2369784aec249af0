/*
 * Paints a tinted, outlined box with an icon at the start edge and wrapped text beside it.
 * heightForWidth() measures with the font and insets that paintEvent() draws with, so the two must
 * change together.
 */
#include "ui/home/red_banner.h"

#include "core/icons.h"
#include "core/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace ui {

RedBanner::RedBanner(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("RedBanner"));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int RedBanner::heightForWidth(int w) const
{
    const QFontMetrics fm(theme::current().font(14, QFont::DemiBold));
    // At 400 wide the text gets 400 - 24 - 30 = 346: 12 of padding on each side, 20 for the icon
    // and a gap of 10. The floor of 40 keeps a very narrow width measurable.
    const QRect r = fm.boundingRect(QRect(0, 0, qMax(40, w - 24 - 30), 2000), Qt::TextWordWrap, m_text);
    // The text counts as at least the icon's 20, so the least height is 44.
    return std::max(20, r.height()) + 24;
}

QSize RedBanner::sizeHint() const
{
    return {400, heightForWidth(width() > 0 ? width() : 400)};
}

void RedBanner::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    const QColor red = PaletteOf::overrun();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::alpha(red, 0.22), 1));
    p.setBrush(theme::alpha(red, 0.09));
    const qreal r = theme::rr(12);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF icon = rtl ? QRectF(width() - 12 - 20, 12, 20, 20) : QRectF(12, 12, 20, 20);
    icons::draw(p, icon, QStringLiteral("report"), red, 20);
    const QRectF text =
        rtl ? QRectF(12, 12, width() - 24 - 30, height() - 24) : QRectF(42, 12, width() - 24 - 30, height() - 24);
    p.setFont(t.font(14, QFont::DemiBold));
    p.setPen(red);
    p.drawText(text, Qt::AlignVCenter | Qt::TextWordWrap | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
               m_text);
}

} // namespace ui
