/*
 * Plays the opening sequence as a function of one progress value, m_t. The animation, or setT(),
 * passes it to setProgress(), and paintEvent turns it into the strength of each part through
 * valuesAt(). Playing starts once the widget has been shown and is not held, whichever comes last.
 * At the end finish() calls m_onDone; the widget neither hides nor deletes itself.
 */
#include "ui/frame/intro.h"

#include "core/theme.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace ui {

namespace {

qreal ease(QEasingCurve::Type type, qreal x)
{
    return QEasingCurve(type).valueForProgress(x);
}

} // namespace

IntroScreen::IntroScreen(std::function<void()> onDone, QWidget *parent)
    : QWidget(parent)
    , m_onDone(std::move(onDone))
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("IntroScreen"));
    // Until the hole opens the panel covers every pixel: nothing beneath it
    // is painted, neither at the first frame nor at each step of the intro.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_anim->setDuration(durationMs);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        setProgress(v.toReal());
        // A tap that jumps from before stillFrom to openingAt misses this range, so the signal is
        // not sent then.
        if (!m_still && m_t >= stillFrom && m_t < openingAt) {
            m_still = true;
            Q_EMIT stillUntilOpening();
        }
    });
    connect(m_anim, &QVariantAnimation::finished, this, &IntroScreen::finish);
}

void IntroScreen::setProgress(qreal t)
{
    m_t = t;
    // Once the hole opens, the pixels inside it are left unpainted, so Qt has to draw what lies
    // beneath first. The attribute is set again if setT() goes back.
    const bool covers = valuesAt(t).opening <= 0;
    if (testAttribute(Qt::WA_OpaquePaintEvent) != covers)
        setAttribute(Qt::WA_OpaquePaintEvent, covers);
    update();
}

IntroScreen::Values IntroScreen::valuesAt(qreal t)
{
    Values v;
    v.draw = span(t, 0, 0.39);
    v.bolt = ease(QEasingCurve::InCubic, span(t, 0.30, 0.44));
    // The glow climbs to 0.6 with the bolt, jumps to 1 as the bolt lands at 0.44, then sinks to
    // 0.55 by 0.63.
    v.glow = t < 0.44 ? 0.6 * v.bolt : 1 - 0.45 * ease(QEasingCurve::OutQuad, span(t, 0.44, 0.63));
    v.title = ease(QEasingCurve::OutCubic, span(t, 0.47, 0.64));
    v.opening = ease(QEasingCurve::InOutCubic, span(t, 0.79, 1.0));
    // The logo is gone by 0.86, when the hole has reached only about 15% of its radius.
    v.fade = span(t, 0.79, 0.86);
    return v;
}

QPointF IntroScreen::holeCentre(const QSizeF &w)
{
    if (w.width() >= 760)
        return {w.width() - 52, 54};
    return {w.width() / 2, w.height() / 2};
}

// The distance to the farthest corner. At 1360 x 860 the centre is (1308, 54) and the farthest
// corner (0, 860), which gives about 1536.
qreal IntroScreen::holeRadius(const QSizeF &w)
{
    const QPointF c = holeCentre(w);
    qreal r = 0;
    for (const QPointF corner : {QPointF(0, 0), QPointF(w.width(), 0), QPointF(0, w.height()),
                                 QPointF(w.width(), w.height())})
        r = std::max(r, std::hypot(corner.x() - c.x(), corner.y() - c.y()));
    return r;
}

qreal IntroScreen::logoSide(const QSizeF &w)
{
    // A window of 400 x 800 gives 168. From a shorter side of about 714 on, the limit of 300
    // holds.
    return std::min(0.42 * std::min(w.width(), w.height()), 300.0);
}

qreal IntroScreen::t() const
{
    return m_t;
}

void IntroScreen::setT(qreal t)
{
    // Stopped first, or the next step would overwrite t. Stopping partway does not send finished,
    // so m_onDone is not called.
    m_anim->stop();
    setProgress(t);
}

void IntroScreen::showEvent(QShowEvent *)
{
    if (m_started)
        return;
    m_started = true;
    // This comes before the check of m_held: reduced motion ends the intro even while it is held,
    // and release() then has nothing to start.
    if (reducedMotion()) {
        setProgress(1);
        // After the current frame.
        QTimer::singleShot(0, this, &IntroScreen::finish);
        return;
    }
    // A picture set through setT() before the first show stays as it is.
    if (!m_held && m_anim->state() == QAbstractAnimation::Stopped && m_t == 0)
        m_anim->start();
}

void IntroScreen::hold()
{
    m_held = true;
}

void IntroScreen::release()
{
    if (!m_held)
        return;
    m_held = false;
    // When released before it is shown, the intro is left for showEvent to start.
    if (m_started && !m_done && !reducedMotion() && m_anim->state() == QAbstractAnimation::Stopped && m_t == 0)
        m_anim->start();
}

void IntroScreen::tap()
{
    if (m_done || m_t >= openingAt || m_anim->state() != QAbstractAnimation::Running)
        return;
    // Jumps to 2607 ms and plays on from there, so the opening still takes its full 693 ms.
    m_anim->setCurrentTime(int(std::lround(openingAt * durationMs)));
}

void IntroScreen::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    tap();
}

void IntroScreen::finish()
{
    if (m_done)
        return;
    // Set before the call, so that m_onDone cannot run twice even if it leads back here.
    m_done = true;
    if (m_onDone)
        m_onDone();
}

void IntroScreen::paintEvent(QPaintEvent *)
{
    if (!m_painted) {
        m_painted = true;
        Q_EMIT firstPainted();
    }
    const Values v = valuesAt(m_t);
    const QSizeF size = this->size();
    QPainter p(this);
    const QColor panelColour(0x2D, 0x2F, 0x33);
    QPainterPath panel;
    panel.addRect(rect());
    const qreal hole = holeRadius(size) * v.opening;
    if (hole > 0) {
        QPainterPath circle;
        circle.addEllipse(holeCentre(size), hole, hole);
        panel = panel.subtracted(circle);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(panel, panelColour);
    } else {
        // Without the hole the panel is the whole rectangle: a plain fill,
        // where the antialiased path's rasteriser took 3 ms of the first
        // frame at 1360 x 860.
        p.fillRect(rect(), panelColour);
        p.setRenderHint(QPainter::Antialiasing);
    }

    const qreal opacity = 1 - v.fade;
    // The first picture is the bare panel: nothing on it asks for a font.
    if (opacity <= 0 || (v.draw <= 0 && v.bolt <= 0 && v.glow <= 0 && v.title <= 0))
        return;
    // Keeps the fading logo out of the hole, which opens right behind it in a narrow window.
    p.setClipPath(panel);
    const qreal d = logoSide(size);
    // The lower limit keeps the font size above zero in a window with next to no room.
    const QFont f = theme::current().font(qMax<qreal>(1, 0.15 * d), QFont::ExtraBold);
    const QFontMetricsF fm(f);
    const qreal block = d + 0.12 * d + fm.height();
    const qreal top = (size.height() - block) / 2;
    const QRectF logoRect((size.width() - d) / 2, top, d, d);
    p.setOpacity(opacity);
    LogoPainter lp;
    lp.draw = v.draw;
    lp.bolt = v.bolt;
    lp.glow = v.glow;
    lp.paint(p, logoRect);

    if (v.title > 0) {
        p.setOpacity(opacity * v.title);
        p.setFont(f);
        p.setPen(QColor(0xE4, 0xE7, 0xEB));
        // The title rises by 14 as it appears: at 0.5 it is 7 below its final place and half as
        // opaque.
        const QRectF titleRect(0, logoRect.bottom() + 0.12 * d + (1 - v.title) * 14, size.width(), fm.height());
        p.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Varnod"));
    }
}

} // namespace ui
