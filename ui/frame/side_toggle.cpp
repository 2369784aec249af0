/*
 * Draws a chevron that breathes while it is shown and turns half round when the bar opens. The
 * breath is not stored: idle ticks ask for repaints, and paintEvent() works it out from
 * m_breathClock. Being registered with IdleTick, from showEvent() to hideEvent(), is what counts
 * as breathing. The turn is m_turn, 0 closed and 1 open, animated by setOpen(); a tap only runs
 * the callback.
 */
#include "ui/frame/side_toggle.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/bar_parts.h"
#include "ui/frame/hover_tip.h"
#include "ui/frame/motion.h"
#include "ui/frame/paint_parts.h"
#include "ui/frame/widgets.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace ui {

SideToggle::SideToggle(bool open, std::function<void()> onTap, int durationMs, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_open(open)
    , m_turn(open ? 1 : 0)
    , m_turnAnim(new QVariantAnimation(this))
{
    Q_UNUSED(durationMs);
    setObjectName(QStringLiteral("SideToggle"));
    setFixedSize(22, 28);
    setCursor(Qt::PointingHandCursor);
    connect(m_turnAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_turn = v.toReal();
        update();
    });
    setFocusPolicy(Qt::TabFocus); // the keyboard's: a click leaves no ring behind
    new HoverTip(this, 300);
    tapWith(
        this,
        [this] {
            if (m_onTap)
                m_onTap();
        },
        {}, TapOption::KeepReleases | TapOption::NoRepeat);
    updateTexts();
}

void SideToggle::updateTexts()
{
    // Both texts tell what a tap will do, not the present state, so they must change with m_open.
    setToolTip(m_open ? QStringLiteral("إخفاء الأسماء") : QStringLiteral("إظهار أسماء الأدوات"));
    setAccessibleName(m_open ? QStringLiteral("تضييق الشريط الجانبي") : QStringLiteral("توسيع الشريط الجانبي"));
}

void SideToggle::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    updateTexts();
    // Starts from the present angle, so a change midway turns back without a jump.
    animate(m_turnAnim, m_turn, open ? 1 : 0, sideDuration());
}

void SideToggle::showEvent(QShowEvent *)
{
    if (reducedMotion()) {
        IdleTick::instance().stop(this);
    } else if (!breathing()) {
        // Restarted only when no breath is running, so another show event does not throw it back
        // to the beginning.
        m_breathClock.start();
        // A slow breath needs no 60 frames a second: the idle frame looks
        // the same and keeps the idle program cheap (it breathes for as long
        // as it is shown), on the same ticks as the turning logo.
        IdleTick::instance().start(this, IdleTick::frameMs, [this] { update(); });
    }
}

qreal SideToggle::breath() const
{
    // 0 -> 1 -> 0, 1800 ms each way; 1 when it stands still.
    if (!breathing())
        return 1;
    // 900 ms gives 0.5 on the way up, 2700 ms gives 1.5 and so 0.5 on the way down, and 3600 ms
    // starts again at 0.
    const qreal pos = std::fmod(m_breathClock.elapsed(), 3600.0) / 1800.0;
    return pos < 1 ? pos : 2 - pos;
}

void SideToggle::hideEvent(QHideEvent *)
{
    // A hidden toggle asks for no repaints, and the next show begins a new breath.
    IdleTick::instance().stop(this);
}

bool SideToggle::breathing() const
{
    return IdleTick::instance().active(this);
}

void SideToggle::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void SideToggle::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void SideToggle::paintEvent(QPaintEvent *)
{
    // 1 is the strongest look, kept under the mouse and whenever nothing breathes.
    qreal t = 1;
    if (!m_hovered && !reducedMotion() && breathing())
        t = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(breath());
    const bool dark = theme::current().dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The weakest breath has opacity 0.35 and scale 0.92, the strongest 1 and 1.06.
    p.setOpacity(0.35 + 0.65 * t);
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(0.92 + 0.14 * t, 0.92 + 0.14 * t);
    p.rotate(180 * m_turn);
    p.translate(-c);
    constexpr int side = 40; // room for the glow's glyph around the 26 px box
    // Twice the screen's density, so the picture stays sharp while it is scaled and turned.
    const qreal dpr = devicePixelRatioF() * 2;
    // The glyph and its glow are drawn again only when the density or the theme's darkness
    // changes; each breath just redraws the stored picture.
    if (m_chevron.isNull() || m_chevron.devicePixelRatio() != dpr || m_chevronDark != dark) {
        m_chevron = QPixmap(QSize(side, side) * dpr);
        m_chevron.setDevicePixelRatio(dpr);
        m_chevron.fill(Qt::transparent);
        m_chevronDark = dark;
        QPainter into(&m_chevron);
        into.setRenderHint(QPainter::Antialiasing);
        const QRectF r((side - 26) / 2.0, (side - 26) / 2.0, 26, 26);
        // Glow behind the chevron.
        QColor glow = dark ? c32(0xFF3FB5FF) : c32(0xFF1E63B5);
        glow.setAlphaF(0.55f * 0.5f);
        icons::draw(into, r, QStringLiteral("chevron_left"), glow, 30);
        icons::draw(into, r, QStringLiteral("chevron_left"), dark ? QColor(Qt::white) : c32(0xFF1E63B5), 26);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 40 px picture is centred on a 22 by 28 widget, so what reaches past its edges is cut
    // off.
    p.drawPixmap(QRectF(c.x() - side / 2.0, c.y() - side / 2.0, side, side), m_chevron, QRectF(m_chevron.rect()));
    if (hasFocus()) {
        // The focus ring must neither turn, breathe nor fade with the chevron.
        p.resetTransform();
        p.setOpacity(1);
        drawFocusRing(p, QRectF(rect()), 6, PaletteOf::pal().accent);
    }
}

void SideToggle::keyPressEvent(QKeyEvent *e)
{
    // The arrows walk on from here as they do from a SideButton.
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)
        walkBar(this, e->key() == Qt::Key_Down);
    else
        QWidget::keyPressEvent(e);
}

} // namespace ui
