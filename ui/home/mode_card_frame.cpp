/*
 * Draws a tappable gradient card whose icon box and chevron are painted, not child widgets. The
 * layout only reserves their room, and setContent() puts the one real widget between them.
 * paintEvent() hands the drawing to paintCardFace() with m_kept, which calls back into
 * paintFace().
 */
#include "ui/home/mode_card_frame.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/motion.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

namespace ui {

// ---- ModeCardFrame -----------------------------------------------------------------

ModeCardFrame::ModeCardFrame(const QList<QColor> &gradient, const QString &icon, QWidget *parent)
    : QWidget(parent)
    , m_gradient(gradient)
    , m_icon(icon)
{
    // The face is marked opaque only if every colour is: one translucent stop lets the background
    // show through.
    if (std::all_of(gradient.cbegin(), gradient.cend(), [](const QColor &c) { return c.alpha() == 255; }))
        markOpaqueFace(this, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Before its Pressable, which must still see the release.
    tapWith(this, [this] { tap(); });
    new Pressable(this);
    m_row = new QHBoxLayout(this);
    // 12 on the right, 16 on the left, whatever the direction (layout
    // margins are not mirrored).
    m_row->setContentsMargins(16, 14, 12, 14);
    m_row->setSpacing(0);
    // These three spacers are items 0, 1 and 2 of the row, an order setContent() depends on.
    m_row->addSpacing(44); // the icon box, painted
    m_row->addSpacing(14);
    m_row->addSpacing(24); // the chevron, painted
    setMinimumHeight(72);
}

void ModeCardFrame::setContent(QWidget *content)
{
    m_content = content;
    // Index 2 lies after the gap and before the chevron's room. Meant to be called once, as an
    // earlier content is not taken out.
    m_row->insertWidget(2, content, 1);
}

void ModeCardFrame::tap()
{
    if (m_tap)
        m_tap();
}

void ModeCardFrame::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintCardFace(m_kept, painter, this, event->region(), [this](QPainter &p, const QTransform &lift) {
        paintFace(p, lift);
    });
}

void ModeCardFrame::paintFace(QPainter &p, const QTransform &lift)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(lift);
    const QRectF box = QRectF(rect());
    const qreal r = theme::rr(22);
    QLinearGradient g(box.topRight(), box.topLeft());
    // Three colours land at 0, 0.5 and 1; a single one goes to 0, avoiding a division by zero.
    for (int i = 0; i < m_gradient.size(); ++i)
        g.setColorAt(m_gradient.size() == 1 ? 0 : qreal(i) / (m_gradient.size() - 1), m_gradient[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(box, r, r);
    if (hasFocus()) {
        p.setPen(QPen(theme::alpha(Qt::white, 0.8), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the ring inside the
        // card.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), r, r);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QMargins m = m_row->contentsMargins();
    // Must match the layout, which mirrors its items but not its margins. At width 300 the box
    // starts at 300 - 12 - 44 = 244 right to left, and at 16 left to right.
    const qreal startX = rtl ? width() - m.right() - 44 : m.left();
    const QRectF iconBox(startX, (height() - 44) / 2.0, 44, 44);
    const qreal ir = theme::rr(14);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(Qt::white, 0.14));
    p.drawRoundedRect(iconBox, ir, ir);
    icons::draw(p, iconBox, m_icon, Qt::white, 24);
    // The chevron takes the opposite end: at width 300, x is 16 right to left and 264 left to
    // right.
    const qreal endX = rtl ? m.left() : width() - m.right() - 24;
    icons::draw(p, QRectF(endX, (height() - 24) / 2.0, 24, 24), rtl ? QStringLiteral("chevron_left")
                                                                  : QStringLiteral("chevron_right"),
                theme::alpha(Qt::white, 0.74), 22);
}

} // namespace ui
