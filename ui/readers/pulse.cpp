/*
 * Frames a child widget with a pulsing border and glow. setActive() starts or stops the looping
 * animation, each value of which is eased into m_t, and paintEvent() derives the glow's width and
 * both opacities from m_t alone. With reduced motion the animation is not started and m_t stays at
 * 1.
 */
#include "ui/readers/pulse.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/readers/load_type_picker.h"

#include <QAction>
#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QVariantAnimation>

namespace ui {

// ---- Pulse ------------------------------------------------------------------------------------

Pulse::Pulse(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Pulse"));
    auto *box = new QVBoxLayout(this);
    // The margin leaves a strip of 4 around the child where the frame shows; the child covers what
    // is painted beneath it.
    box->setContentsMargins(4, 4, 4, 4);
    child->setParent(this);
    box->addWidget(child);
    // One loop runs 0 to 1 and back to 0 in 1700 ms, so it restarts without a jump.
    m_anim->setStartValue(0.0);
    m_anim->setKeyValueAt(0.5, 1.0);
    m_anim->setEndValue(0.0);
    m_anim->setDuration(2 * 850);
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // The easing is applied to the value, not to time: a value of 0.25 gives m_t = 0.125 and a
        // border opacity of about 0.52.
        m_t = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(v.toReal());
        update();
    });
}

void Pulse::setActive(bool active)
{
    // A repeated call with the same state must not restart a running pulse.
    if (active == m_active)
        return;
    m_active = active;
    if (active && !reducedMotion()) {
        m_anim->start();
    } else {
        m_anim->stop();
        m_t = 1; // still: the frame at its strongest
    }
    update();
}

void Pulse::paintEvent(QPaintEvent *)
{
    if (!m_active)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor danger = PaletteOf::pal().danger;
    // The inset keeps the border, 2.5 wide and centred on this rectangle, inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // The shadow: a few widening rings fading out, 4 to 16 wide.
    const qreal blur = 4 + 12 * m_t;
    // Drawn from widest and faintest to narrowest and strongest. At m_t = 1 the widths are 16,
    // 10.7 and 5.3 with opacities 0.075, 0.1 and 0.15; at m_t = 0 the rings are fully transparent.
    for (int i = 3; i >= 1; --i) {
        p.setPen(QPen(theme::alpha(danger, 0.3 * m_t / (i + 1)), blur * i / 3.0));
        p.drawRoundedRect(box, 16, 16);
    }
    p.setPen(QPen(theme::alpha(danger, borderOpacity(m_t)), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 16, 16);
}

} // namespace ui
