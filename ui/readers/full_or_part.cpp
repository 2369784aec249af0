/*
 * A two-way switch between full and part, drawn as one capsule with a sliding fill. Clicks and
 * keys do not change it: they report the wanted value through the callback, and the owner must
 * answer with setPartial(), which moves the fill.
 */
#include "ui/readers/full_or_part.h"
#include "ui/readers/capsule_halves.h"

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

// ---- FullOrPart ----------------------------------------------------------------------

FullOrPart::FullOrPart(bool partial, std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_partial(partial)
    , m_pos(partial ? 1 : 0)
    , m_onChanged(std::move(onChanged))
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("FullOrPart"));
    markPressable(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(42);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("كامل أو قسط"));
    // The position runs from 0 for full to 1 for part; each animation step stores it and repaints.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pos = v.toReal();
        update();
    });
}

void FullOrPart::setPartial(bool partial)
{
    // An owner may push the same value repeatedly, as on each keystroke in an amount; returning
    // here lets a running slide go on undisturbed.
    if (partial == m_partial)
        return;
    m_partial = partial;
    // Stopped before the jump below, or a slide still running would go on overwriting the
    // position.
    m_anim->stop();
    if (reducedMotion() || !isVisible()) {
        m_pos = partial ? 1 : 0;
        update();
        return;
    }
    // Starts from where the fill is now, so turning back in mid-slide at 0.4 runs from 0.4 to 0
    // without a jump.
    m_anim->setStartValue(m_pos);
    m_anim->setEndValue(partial ? 1.0 : 0.0);
    m_anim->setDuration(180);
    m_anim->start();
}

// Part is the left half and full the right. At a width of 202 the inset box is 200 wide, so part
// covers 1 to 101 and full 101 to 201.
QRectF FullOrPart::half(bool partial) const
{
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal w = box.width() / 2;
    return partial ? QRectF(box.left(), box.top(), w, box.height()) : QRectF(box.left() + w, box.top(), w, box.height());
}

void FullOrPart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHalves(p, QRectF(rect()).adjusted(1, 1, -1, -1), m_pos, QStringLiteral("كامل"), QStringLiteral("قسط"),
                PaletteOf::pal().accent, partColor(), theme::current().font(15, QFont::Bold), hasFocus());
}

void FullOrPart::mouseReleaseEvent(QMouseEvent *e)
{
    // Acts on release, so a press can be cancelled by dragging off the switch before letting go.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    const bool value = half(true).contains(e->position());
    if (m_onChanged)
        m_onChanged(value);
}

void FullOrPart::keyPressEvent(QKeyEvent *e)
{
    // Space or Enter flips; the arrows pick the half they point to (right is
    // "كامل" in right to left).
    std::optional<bool> value;
    // A press asks for the opposite value, while an arrow names a fixed one and is reported even
    // if that half is already selected.
    if (isPress(e))
        value = !m_partial;
    else if (e->key() == Qt::Key_Left)
        value = true;
    else if (e->key() == Qt::Key_Right)
        value = false;
    // Other keys go to the base class, which lets them travel on to the parent.
    if (!value) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (m_onChanged)
        m_onChanged(*value);
}

} // namespace ui
