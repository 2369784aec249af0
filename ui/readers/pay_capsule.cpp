/*
 * Offers cash or electronic payment as two halves, with an optional round pin button beside them.
 * The halves keep no kind of their own: they read it from the capsule when painting or handling a
 * key, and hand the wanted kind to the callback. Neither a choice nor a press of the pin changes
 * the capsule by itself; set() brings the new kind and pin state, repaints the halves and restyles
 * the pin.
 */
#include "ui/readers/pay_capsule.h"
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
#include <QVariantAnimation>

namespace ui {

using models::PayKind;

// ---- PayCapsule -----------------------------------------------------------------------------

namespace {

class PayHalves : public QWidget
{
public:
    // The capsule is both parent and source of the kind, so the plain pointer in m_owner stays
    // valid as long as the halves are in use.
    PayHalves(PayCapsule *owner, std::function<void(PayKind)> onChanged)
        : QWidget(owner)
        , m_owner(owner)
        , m_onChanged(std::move(onChanged))
    {
        setObjectName(QStringLiteral("PayHalves"));
        markPressable(this);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(54);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("نوع الاستلام"));
    }
    QSize sizeHint() const override { return {260, 54}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Position 1 marks the electronic half and 0 the cash half, in the order of the labels,
        // colours and icons that follow.
        paintHalves(p, QRectF(rect()).adjusted(1, 1, -1, -1), m_owner->kind() == PayKind::electronic ? 1 : 0,
                    models::label(PayKind::cash), models::label(PayKind::electronic), pal.success, pal.accent,
                    theme::current().font(15, QFont::Bold), hasFocus(), QStringLiteral("payments"),
                    QStringLiteral("credit_card"));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Letting go outside the halves cancels the press. Inside, the physical side decides: at a
        // width of 260, x = 129 is electronic and x = 130 is cash. Pressing the half already
        // chosen reports it again.
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
            return;
        // The left half is electronic in right to left.
        m_onChanged(e->position().x() < width() / 2.0 ? PayKind::electronic : PayKind::cash);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // A press key switches to the other kind, while the arrows name a side and so report the
        // same kind however often they are pressed. Other keys go to the base class, or they would
        // be swallowed here.
        if (isPress(e))
            m_onChanged(m_owner->kind() == PayKind::cash ? PayKind::electronic : PayKind::cash);
        else if (e->key() == Qt::Key_Left)
            m_onChanged(PayKind::electronic);
        else if (e->key() == Qt::Key_Right)
            m_onChanged(PayKind::cash);
        else
            QWidget::keyPressEvent(e);
    }

private:
    PayCapsule *m_owner;
    std::function<void(PayKind)> m_onChanged;
};

} // namespace

// An empty onPin means a capsule without a pin button. onChanged has no such meaning: the halves
// call it without a test, so it has to be callable.
PayCapsule::PayCapsule(PayKind kind, bool pinned, std::function<void(PayKind)> onChanged, std::function<void()> onPin,
                       QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_pinned(pinned)
{
    setObjectName(QStringLiteral("PayCapsule"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_halves = new PayHalves(this, std::move(onChanged));
    row->addWidget(m_halves, 1);
    if (onPin) {
        m_pin = new QPushButton(this);
        m_pin->setObjectName(QStringLiteral("PayPin"));
        m_pin->setFixedSize(34, 34);
        m_pin->setFocusPolicy(Qt::StrongFocus);
        m_pin->setCursor(Qt::PointingHandCursor);
        // The glyph shows as a check mark only in the icon font; the sheets of restylePin() set no
        // font and so leave it in place.
        m_pin->setFont(icons::font(QStringLiteral("check"), 20));
        m_pin->setText(icons::glyph(QStringLiteral("check")));
        // onPin is moved into the connection here, after the test above, and must not be used
        // further down.
        connect(m_pin, &QPushButton::clicked, this, [onPin = std::move(onPin)] { onPin(); });
        row->addWidget(m_pin);
    }
    restylePin();
}

// When pinned, the tip tells the state and how to undo it; otherwise it tells what a press will
// do. Both name the kind.
QString PayCapsule::pinTip(PayKind kind, bool pinned)
{
    return pinned ? QStringLiteral("مثبّت على ") + models::label(kind) + QStringLiteral(" لكل القوائم — اضغط لإلغاء التثبيت")
                  : QStringLiteral("تثبيت ") + models::label(kind) + QStringLiteral(" لكل القوائم");
}

// The pin is restyled even when only the kind has changed, as its tip names the kind.
void PayCapsule::set(PayKind kind, bool pinned)
{
    m_kind = kind;
    m_pinned = pinned;
    m_halves->update();
    restylePin();
}

void PayCapsule::restylePin()
{
    // A capsule made without onPin has nothing to style.
    if (!m_pin)
        return;
    const Palette &pal = PaletteOf::pal();
    m_pin->setToolTip(pinTip(m_kind, m_pinned));
    m_pin->setAccessibleName(pinTip(m_kind, m_pinned));
    // The radius of 17 is half the fixed size of 34, which makes the button a circle. Pinned, it
    // is filled and focus only recolours the border; unpinned, it is an outline that focus also
    // thickens from 1.5 to 2.
    m_pin->setStyleSheet(m_pinned ? QStringLiteral("QPushButton { border-radius: 17px; background: %1; color: white;"
                                                   " border: 2px solid %1; padding: 0; }"
                                                   " QPushButton:focus { border-color: %2; }")
                                        .arg(colorName(pal.success), colorName(pal.ink))
                                  : QStringLiteral("QPushButton { border-radius: 17px; background: transparent;"
                                                   " color: %1; border: 1.5px solid %1; padding: 0; }"
                                                   " QPushButton:focus { border: 2px solid %2; }")
                                        .arg(colorName(pal.muted), colorName(pal.accent)));
}

} // namespace ui
