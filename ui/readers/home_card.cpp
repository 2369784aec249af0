/*
 * Draws a tappable card in two layers: the face behind, through the kept picture, and the texts
 * over it from a list of placed lines. set() stores new data and marks both layers for renewal,
 * and the next paint event rebuilds the lines before drawing them. The small box functions are
 * shared by the face and the line layout, so the icon and the badge number land on the grounds
 * painted for them. Title and icon are fixed at construction; value, subtitle, colour and badge
 * can change.
 */
#include "ui/readers/home_card.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/readers/reader_app.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace ui {

// ---- HomeCard -------------------------------------------------------------------------

HomeCard::HomeCard(const QString &icon, const QString &title, const QString &value, const QString &subtitle,
                   const QColor &color, std::function<void()> onTap, int badge, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_title(title)
    , m_value(value)
    , m_subtitle(subtitle)
    , m_color(color)
    , m_badge(badge)
{
    setObjectName(QStringLiteral("HomeCard"));
    markOpaqueFace(this, 18, 1); // within its border
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(150);
    tapWith(this, std::move(onTap));
    new HoverLift(this);
    new Pressable(this);
}

void HomeCard::set(const QString &value, const QString &subtitle, const QColor &color, int badge)
{
    // Setting the same values again must cost nothing, or each refresh of the home would throw
    // away the picture and the shaped texts.
    if (value == m_value && subtitle == m_subtitle && color == m_color && badge == m_badge)
        return;
    m_value = value;
    m_subtitle = subtitle;
    m_color = color;
    m_badge = badge;
    // The face shows the colour and the badge, the lines show these and the value and subtitle
    // too, so both are renewed whichever value changed.
    m_kept.touch();
    m_linesStale = true;
    update();
}

namespace {

constexpr qreal cardPad = 14;

// Half a pixel in on each side, so a border one pixel wide covers whole pixels and stays sharp: a
// card 200 wide gets a box from 0.5 to 199.5.
QRectF cardBox(const QWidget *w) { return QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5); }

QRectF iconBoxOf(const QRectF &box, bool rtl)
{
    return QRectF(rtl ? box.right() - cardPad - 38 : box.left() + cardPad, box.top() + cardPad, 38, 38);
}

// The corner opposite the icon, for the chevron or the badge. The extra 7 puts both boxes on one
// centre line, as 7 + 24 / 2 is half of 38.
QRectF endBoxOf(const QRectF &box, bool rtl)
{
    return QRectF(rtl ? box.left() + cardPad : box.right() - cardPad - 30, box.top() + cardPad + 7, 30, 24);
}

// The pill keeps its outer edge on the end box and grows towards the icon. A number 8 wide stays
// at the minimum 24, a circle at height 24; one 20 wide gives 34.
QRectF badgePill(const QRectF &endBox, bool rtl, const QString &n, const QFont &font)
{
    const qreal w = qMax<qreal>(24, QFontMetrics(font).horizontalAdvance(n) + 14);
    return QRectF(rtl ? endBox.left() : endBox.right() - w, endBox.top(), w, 24);
}

} // namespace

// Rebuilds the lines only when the data, the size, the look or the direction differs from the last
// layout. Fonts and palette colours are stored in each line, so anything new that influences them
// has to join this test.
void HomeCard::layOutLines()
{
    const quint64 look = KeptPaint::lookGeneration();
    if (!m_linesStale && m_linesSize == size() && m_linesLook == look && m_linesDirection == layoutDirection())
        return;
    m_linesStale = false;
    m_linesSize = size();
    m_linesLook = look;
    m_linesDirection = layoutDirection();
    m_lines.clear();
    const Palette &pal = PaletteOf::pal();
    const theme::Theme &t = theme::current();
    const QRectF box = cardBox(this);
    const bool rtl = isRightToLeft();
    const QRectF iconBox = iconBoxOf(box, rtl);
    // An icon without a glyph gets no line; its tinted ground is still painted by the face.
    if (!icons::glyph(m_icon).isEmpty())
        m_lines.append({iconBox, Qt::AlignCenter, icons::font(m_icon, 22), m_color, icons::glyph(m_icon), true});
    const QRectF endBox = endBoxOf(box, rtl);
    // The end corner holds either the chevron or the badge: below 1 there is no badge, and the
    // chevron points away from the icon.
    if (m_badge < 1) {
        const QString chevron = rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right");
        if (!icons::glyph(chevron).isEmpty())
            m_lines.append({endBox, Qt::AlignCenter, icons::font(chevron, 22), pal.muted, icons::glyph(chevron), true});
    } else {
        const QString n = QString::number(m_badge);
        // paintFace() measures the pill with this same font and number; a change here alone would
        // leave the number off its pill.
        const QFont bf = t.font(12.5, QFont::Bold);
        m_lines.append({badgePill(endBox, rtl, n, bf), Qt::AlignCenter, bf, Qt::white, n, false});
    }
    // The side is already chosen for the direction, and AlignAbsolute keeps Qt from mirroring it a
    // second time, which would send right-to-left text to the left.
    const int side = int(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft)) | Qt::AlignVCenter;
    const QRectF text(box.left() + cardPad, iconBox.bottom() + 8, box.width() - 2 * cardPad,
                      box.bottom() - iconBox.bottom() - 12);
    const QFont tf = t.font(14.5, QFont::Bold);
    const QFontMetrics tfm(tf);
    m_lines.append({QRectF(text.left(), text.top(), text.width(), tfm.height()), side, tf, pal.ink,
                    elided(tfm, m_title, int(text.width())), false});
    const QFont vf = t.font(19, QFont::ExtraBold);
    const QFontMetrics vfm(vf);
    const qreal vy = text.top() + tfm.height() + 2;
    // An amount keeps its dinar suffix on the reading side.
    const QString value = (m_value.size() && m_value.at(0).isDigit() ? QString(QChar(0x200F)) : QString()) + m_value;
    // The fitted font may differ from vf, yet the row below is placed by the height of vf, so the
    // subtitle does not move with the length of the amount.
    const FittedText fit = fitText(vf, value, int(text.width())); // an amount is never elided
    m_lines.append({QRectF(text.left(), vy, text.width(), vfm.height()), side, fit.font, m_color, fit.text, false});
    const QFont sf = t.font(12.5, QFont::Normal);
    const QFontMetrics sfm(sf);
    // At most two lines; a longer subtitle ends with an ellipsis.
    const qreal sy = vy + vfm.height() + 2;
    QString rest = m_subtitle;
    // Each turn places one line and leaves the remainder in rest. Clearing rest ends the loop, so
    // a short subtitle takes one line and an empty one none.
    for (int lineNo = 0; lineNo < 2 && !rest.isEmpty(); ++lineNo) {
        QString shown = rest;
        if (sfm.horizontalAdvance(rest) > text.width()) {
            // The second line is the last one, so it takes all that is left and is elided instead
            // of broken.
            if (lineNo == 1) {
                shown = elided(sfm, rest, int(text.width()));
                rest.clear();
            } else {
                int cut = int(rest.size());
                // Steps back from space to space until the part before it fits. With "alpha beta
                // gamma" and room for ten letters, cut goes from 16 to 10, the line shows "alpha
                // beta", and "gamma" remains once the space is trimmed.
                while (cut > 0 && sfm.horizontalAdvance(rest.left(cut)) > text.width())
                    cut = int(rest.lastIndexOf(QLatin1Char(' '), cut - 1));
                if (cut <= 0)
                    cut = int(rest.size());
                shown = rest.left(cut);
                rest = rest.mid(cut).trimmed();
            }
        } else {
            rest.clear();
        }
        m_lines.append({QRectF(text.left(), sy + lineNo * sfm.height(), text.width(), sfm.height()), side, sf,
                        pal.muted, shown, false});
    }
    // Cleared before the resize so that no shaped text of the old lines survives. Entry i belongs
    // to line i, which paintEvent() relies on.
    m_texts.clear();
    m_texts.resize(size_t(m_lines.size()));
}

// Paints what belongs to the kept picture, and no text. It is handed to paintCardFace() as a
// callback, so it may not run at every paint event.
void HomeCard::paintFace(QPainter &p, const QTransform &lift)
{
    const Palette &pal = PaletteOf::pal();
    p.setRenderHint(QPainter::Antialiasing);
    // Combined with the transform already on the painter, not put in its place, since the painter
    // may be that of a picture.
    p.setTransform(lift, true);
    const qreal r = theme::rr(18);
    const QRectF box = cardBox(this);
    p.setPen(QPen(hasFocus() ? pal.accent : pal.cardBorder, hasFocus() ? 2 : 1));
    p.setBrush(pal.card);
    p.drawRoundedRect(box, r, r);
    const bool rtl = isRightToLeft();
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(m_color, 0.14));
    p.drawRoundedRect(iconBoxOf(box, rtl), theme::rr(12), theme::rr(12));
    if (m_badge >= 1) {
        p.setBrush(pal.danger);
        p.drawRoundedRect(badgePill(endBoxOf(box, rtl), rtl, QString::number(m_badge),
                                    theme::current().font(12.5, QFont::Bold)),
                          12, 12);
    }
}

// The face comes first, as the lines lie on top of it; laying them out costs nothing while their
// keys still match.
void HomeCard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintCardFace(m_kept, p, this, event->region(),
                  [this](QPainter &into, const QTransform &lift) { paintFace(into, lift); });
    // The texts are drawn on the card as it stands (text blends differently
    // on a kept transparent picture), and only where they are exposed:
    // clipping would still shape them.
    layOutLines();
    // The lines are stored in the card's resting coordinates but the exposed region is in the
    // widget's, so a lifted card has to map the region back before the two are compared.
    const QTransform lift = cardTransform(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(lift);
    // By the exposed region as it stands: a step of the backdrop's drift
    // exposes the card's edges and corners alone.
    const QRegion exposed = lift.isIdentity() ? event->region() : QRegion(lift.inverted().mapRect(event->rect()));
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines.at(i);
        // The rectangle is rounded outwards, so a line touched on a fraction of a pixel is still
        // drawn.
        if (!exposed.intersects(l.rect.toAlignedRect()))
            continue;
        p.setFont(l.font);
        p.setPen(l.color);
        p.setLayoutDirection(l.glyph ? Qt::LeftToRight : layoutDirection());
        m_texts[size_t(i)].draw(p, l.rect, l.flags, l.text);
    }
}

} // namespace ui
