/*
 * Plays a child widget's entrance by animating a picture of it in place of the child itself. The
 * constructor hides the child, the first show event starts a staggered delay, begin() takes the
 * picture and runs the animation, and paintEvent draws it until the finished handler shows the
 * real child. With reduced motion or a live Settled the child is there from the start.
 */
#include "ui/frame/entrance.h"

#include "ui/frame/count_up.h"
#include "ui/frame/motion.h"

#include <QEasingCurve>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace ui {

Entrance::Entrance(int index, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_index(index)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Entrance"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(child);
    QSizePolicy sp = child->sizePolicy();
    // The hidden child keeps its room in the layout, so nothing around it moves when it appears.
    sp.setRetainSizeWhenHidden(true);
    child->setSizePolicy(sp);
    setSizePolicy(sp);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(durationMs);
    if (s_settled > 0) {
        m_scheduled = true;
        m_progress = 1;
    }
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        m_progress = 1;
        m_snapshot = QPixmap();
        m_child->show();
        update();
    });
    if (reducedMotion() || s_settled > 0)
        m_progress = 1;
    else
        child->hide();
}

int Entrance::delayMs(int index)
{
    // Example: index 9 waits 45 ms like index 1, and -1 gives 7 * 45 = 315, as the second modulo
    // lifts negative remainders.
    return (((index % 8) + 8) % 8) * 45;
}

qreal Entrance::spring(qreal t)
{
    return cubicBezier(0.175, 0.885, 0.32, 1.4, t);
}

qreal Entrance::fade(qreal t)
{
    return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(qMin<qreal>(1, t / 0.55));
}

void Entrance::showEvent(QShowEvent *)
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // The figures held back with the child count from now, while it waits
    // and slides in: shown only at the end, they would start counting then.
    for (CountUp *c : m_child->findChildren<CountUp *>())
        c->startNow();
    if (reducedMotion()) {
        m_progress = 1;
        m_child->show();
        return;
    }
    QTimer::singleShot(delayMs(m_index), this, [this] {
        // If the widget was hidden during the delay, the child is shown without a run.
        if (isVisible())
            begin();
        else {
            m_progress = 1;
            m_child->show();
        }
    });
}

void Entrance::begin()
{
    m_started = true;
    m_snapshot = snapshot(m_child);
    m_anim->start();
}

void Entrance::paintEvent(QPaintEvent *)
{
    if (m_progress >= 1 || m_child->isVisible() || m_snapshot.isNull())
        return;
    const qreal s = spring(m_progress);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(qBound<qreal>(0, fade(m_progress), 1));
    const QPointF c(width() / 2.0, height() / 2.0);
    p.translate(0, (1 - s) * 0.12 * height());
    p.translate(c);
    // At s = 0 the picture is 12 % of the height low and at scale 0.9; an overshoot of s = 1.1
    // puts it slightly high, at 1.01.
    const qreal k = 0.9 + 0.1 * s;
    p.scale(k, k);
    p.translate(-c);
    p.drawPixmap(m_child->geometry().topLeft(), m_snapshot);
}

} // namespace ui
