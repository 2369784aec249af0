/*
 * Paints a rounded tag with an icon and a transfer day, giving way to a shorter wording when
 * squeezed. The constructor builds both wordings once, and the size hints measure them in the font
 * that painting uses. text() then chooses between them from the current width at every paint.
 */
#include "ui/frame/transferred_tag.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"

#include <QPainter>

namespace ui {

TransferredTag::TransferredTag(const QString &dayKey, bool shortForm, QWidget *parent)
    : QWidget(parent)
    , m_text(textFor(dayKey, shortForm))
    , m_short(textFor(dayKey, true))
{
    setObjectName(QStringLiteral("TransferredTag"));
    // Never wider than its text; narrower, down to the short form.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString TransferredTag::textFor(const QString &dayKey, bool shortForm)
{
    return shortForm ? QStringLiteral("رُحّل ") + format::dayShort(dayKey)
                     : QStringLiteral("تاريخ الترحيل: ") + format::dayLabel(dayKey);
}

QSize TransferredTag::sizeOf(const QString &text)
{
    const QFontMetrics fm(theme::current().font(13.5, QFont::Bold));
    // 10 of padding on each side, a 16 icon, a gap of 6, the text and 2 to spare: a text 100 wide
    // gives 144.
    return {20 + 16 + 6 + fm.horizontalAdvance(text) + 2, std::max(16, fm.height()) + 8};
}

QSize TransferredTag::sizeHint() const { return sizeOf(m_text); }

QSize TransferredTag::minimumSizeHint() const { return sizeOf(m_short).boundedTo(sizeHint()); }

QString TransferredTag::text() const
{
    // A tag that is not visible may not have its laid-out width yet, so it reports the full
    // wording.
    return width() >= sizeHint().width() || !isVisible() ? m_text : m_short;
}

void TransferredTag::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    const QColor c = t.pal.success;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = theme::rr(8);
    p.setPen(QPen(theme::alpha(c, 0.35), 1));
    p.setBrush(theme::alpha(c, 0.14));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF icon = rtl ? QRectF(width() - 10 - 16, 0, 16, height()) : QRectF(10, 0, 16, height());
    icons::draw(p, icon, QStringLiteral("outbox"), c, 16);
    // The text starts at 10 + 16 + 6 = 32, and these numbers must match sizeOf(): a tag 144 wide
    // leaves 102 for a text of 100.
    const QRectF text = rtl ? QRectF(10, 0, width() - 20 - 22, height()) : QRectF(32, 0, width() - 20 - 22, height());
    p.setFont(t.font(13.5, QFont::Bold));
    p.setPen(c);
    // The side is already chosen from the direction, so AlignAbsolute keeps Qt from mirroring it a
    // second time.
    p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, this->text());
}

} // namespace ui
