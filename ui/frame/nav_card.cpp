/*
 * Draws a tappable navigation row: an icon in a tinted square at the reading start, a title with
 * an optional subtitle, and a chevron at the far end. The constructor hands clicks and keys to
 * tapWith, which runs the callback. The size hint and the painting repeat the same paddings and
 * fonts, so a change to one needs the same change in the other. Theme and layout direction are
 * read afresh on each paint, not stored.
 */
#include "ui/frame/nav_card.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/amounts.h"
#include "ui/frame/motion.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

NavCard::NavCard(const QString &icon, const QString &title, const QString &subtitle, std::function<void()> onTap,
                 std::optional<QColor> color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_onTap(std::move(onTap))
    , m_color(color)
{
    setObjectName(QStringLiteral("NavCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    // An empty callback fails the condition, so it is never called, which would throw. Releases
    // still end at the card even then. The key taps need the focus that StrongFocus allows.
    tapWith(this, [this] { m_onTap(); }, [this] { return bool(m_onTap); }, TapOption::KeepReleases);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize NavCard::sizeHint() const
{
    const QFontMetrics ft(theme::current().font(17, QFont::ExtraBold));
    const QFontMetrics fs(theme::current().font(13.5));
    const int text = ft.height() + (m_subtitle.isEmpty() ? 0 : 4 + fs.height());
    // The 32 is the 16 px padding above and below, the 4 the 2 px inset outside the border. Text
    // up to 50 px high gives 50 + 32 + 4 = 86.
    return {360, qMax(50, text) + 32 + 4};
}

void NavCard::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    const Palette &pal = t.pal;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setTransform(cardTransform(this));
    const QRectF card = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal r = t.cardRadius;
    QPainterPath path;
    path.addRoundedRect(card, r, r);
    p.fillPath(path, pal.card);
    p.setPen(QPen(hasFocus() ? pal.accent : pal.cardBorder, 1));
    p.drawPath(path);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF inner = card.adjusted(16, 16, -16, -16);
    const QRectF square = rtl ? QRectF(inner.right() - 50, inner.center().y() - 25, 50, 50)
                              : QRectF(inner.left(), inner.center().y() - 25, 50, 50);
    const QColor fill = m_color ? theme::alpha(*m_color, 0.13) : theme::alpha(pal.soft, 0.7);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const qreal sr = theme::rr(16);
    p.drawRoundedRect(square, sr, sr);
    icons::draw(p, square, m_icon, m_color.value_or(pal.accent), 28);

    const QRectF chevron = rtl ? QRectF(inner.left(), inner.top(), 24, inner.height())
                               : QRectF(inner.right() - 24, inner.top(), 24, inner.height());
    icons::draw(p, chevron, rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"), pal.muted, 24);

    // The text takes what the square and chevron leave: at width 360, left to right, it runs from
    // 84 to 310; mirrored, from 50 to 276.
    const QRectF text = rtl ? QRectF(chevron.right() + 8, inner.top(), square.left() - 16 - chevron.right() - 8,
                                     inner.height())
                            : QRectF(square.right() + 16, inner.top(), chevron.left() - 8 - square.right() - 16,
                                     inner.height());
    const QFont ft = t.font(17, QFont::ExtraBold);
    const QFont fs = t.font(13.5);
    const QFontMetricsF mt(ft), ms(fs);
    const qreal block = mt.height() + (m_subtitle.isEmpty() ? 0 : 4 + ms.height());
    const qreal top = text.top() + (text.height() - block) / 2;
    // AlignAbsolute keeps Qt from swapping left and right a second time in a right-to-left layout.
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignTop;
    p.setFont(ft);
    p.setPen(m_color.value_or(pal.ink));
    p.drawText(QRectF(text.left(), top, text.width(), mt.height()), align,
               elided(mt, m_title, text.width()));
    if (!m_subtitle.isEmpty()) {
        p.setFont(fs);
        p.setPen(pal.muted);
        p.drawText(QRectF(text.left(), top + mt.height() + 4, text.width(), ms.height()), align,
                   elided(ms, m_subtitle, text.width()));
    }
}

} // namespace ui
