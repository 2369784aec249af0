/*
 * Shows the logo as a button that swells and glows for 520 ms when pressed. press() starts the
 * animation and then calls m_onTap; each step asks for a repaint, and paintEvent picks one of two
 * ways to draw. At rest it copies a kept picture, and during the pulse it draws the logo afresh,
 * since each frame differs.
 */
#include "ui/frame/home_logo.h"

#include "core/theme.h"
#include "ui/frame/bar_parts.h"
#include "ui/frame/hover_tip.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/paint_parts.h"
#include "ui/frame/widgets.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace ui {

HomeLogo::HomeLogo(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_pulse(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("HomeLogo"));
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("الرئيسية"));
    setAccessibleName(QStringLiteral("الرئيسية"));
    setFocusPolicy(Qt::TabFocus); // the keyboard's: a click leaves no ring behind
    new HoverTip(this, 300);
    tapWith(this, [this] { press(); }, {}, TapOption::KeepReleases | TapOption::NoRepeat);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(520);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

qreal HomeLogo::pulse() const
{
    // A stopped animation keeps its last value, 1, so the state is checked: rest has to read as 0
    // for paintEvent to use the kept picture.
    return m_pulse->state() == QAbstractAnimation::Running ? m_pulse->currentValue().toReal() : 0.0;
}

void HomeLogo::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)
        walkBar(this, e->key() == Qt::Key_Down);
    else
        QWidget::keyPressEvent(e);
}

void HomeLogo::press()
{
    if (!reducedMotion()) {
        // start() does nothing on a running animation, so a second press stops it first to begin
        // again.
        m_pulse->stop();
        m_pulse->start();
    }
    if (m_onTap)
        m_onTap();
}

void HomeLogo::paintEvent(QPaintEvent *event)
{
    const qreal v = pulse();
    QPainter p(this);
    if (v <= 0) {
        // The focus ring is part of the picture, so focus is passed as its state and a change
        // renders it anew.
        m_kept.paint(p, this, event->region(), [this](QPainter &into) { paintLogo(into, 0); }, hasFocus() ? 1 : 0);
        return;
    }
    m_kept.drop();
    paintLogo(p, v);
}

void HomeLogo::paintLogo(QPainter &p, qreal v)
{
    qreal s = 1, f = 0;
    if (v > 0) {
        // Both halves meet at 1.14 when v = 0.35. The elastic return swings a little below 1
        // before it settles.
        s = v < 0.35 ? 1 + 0.14 * QEasingCurve(QEasingCurve::OutQuad).valueForProgress(v / 0.35)
                     : 1.14 - 0.14 * QEasingCurve(QEasingCurve::OutElastic).valueForProgress((v - 0.35) / 0.65);
        // The flash peaks at v = 0.3. On the way down, v = 0.65 gives 1 - 0.75 = 0.25.
        f = v < 0.3 ? v / 0.3 : 1 - QEasingCurve(QEasingCurve::OutQuad).valueForProgress((v - 0.3) / 0.7);
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
    if (f > 0.01) {
        QColor sh = c32(0xFF3FB5FF);
        sh.setAlphaF(float(0.8 * f));
        drawShadow(p, QRectF(rect()).adjusted(8, 8, -8, -8), 16, sh, 30 * f, {}, 4 * f);
    }
    LogoPainter lp;
    lp.glow = 0.55 + 0.45 * f;
    lp.paint(p, rect());
    if (hasFocus()) {
        // The ring keeps the widget's size while the logo beneath it is scaled.
        p.resetTransform();
        drawFocusRing(p, QRectF(rect()), theme::rr(24), capsuleRing());
    }
}

} // namespace ui
