/*
 * Paints a dark capsule and lays a scrolling column of destination buttons over it, with a toggle
 * beside it that widens or narrows the bar. The constructor only keeps state and callbacks;
 * build() makes the children later, because it reads the list from the shell above. One number,
 * m_capsule, ties the parts together: setOpen() animates it, place() and paintEvent() work from
 * it, and widthChanged() tells listeners that totalWidth() is different. Picks and toggles only
 * run the callbacks; the look changes through setIndex() and setOpen().
 */
#include "ui/frame/side_bar.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/bar_parts.h"
#include "ui/frame/home_logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/paint_parts.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/scroll_hint.h"
#include "ui/frame/shell.h"
#include "ui/frame/side_button.h"
#include "ui/frame/side_toggle.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace ui {

namespace {

class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        // 10 px above the line, 1 px of line and 10 px below.
        setFixedHeight(21);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF((width() - 28) / 2.0, 10, 28, 1), white(0.14));
    }
};

} // namespace

SideBar::SideBar(int index, std::function<void(int)> select, std::function<void()> home, bool open,
                 std::function<void()> toggle, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_select(std::move(select))
    , m_home(std::move(home))
    , m_open(open)
    , m_toggleAction(std::move(toggle))
    , m_capsule(open ? 216 : 76)
    , m_widthAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("SideBar"));
    // Given as a function, not a rectangle, because the capsule's width and the bar's height
    // change later.
    markOpaqueFace(this, 32, [this] {
        const int inset = outerInset();
        return fromStart(this, inset, inset, m_capsule, height() - 2 * inset);
    });
    connect(m_widthAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Stored first: place() and totalWidth() both read it.
        m_capsule = v.toReal();
        place();
        Q_EMIT widthChanged();
    });
}

namespace {
// The capsule's colours at its ends; the scroll's fades there take them.
constexpr quint32 capsuleTop = 0xFF1C2532;
constexpr quint32 capsuleBottom = 0xFF14202E;
} // namespace

int SideBar::outerInset() const
{
    return theme::current().formal ? 0 : 14;
}

int SideBar::totalWidth() const
{
    // The 26 px hold the toggle: a 3 px gap, its 22 px and 1 to spare. With an inset of 14, the
    // open bar takes 14 + 216 + 26 = 256 and the closed one 116. Rounding up keeps a fractional
    // width during the animation from losing its last pixel.
    return outerInset() + int(std::ceil(m_capsule)) + 26;
}

// Must run once only: another call would append a second set of buttons.
void SideBar::build()
{
    const ShellItems items = ShellItems::of(this);
    m_scroll = scrollingArea(this);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No bar in the narrow capsule: a fade at the edge beyond which more
    // destinations lie (settings, at 768 px high) shows that it scrolls.
    upDownFade(m_scroll, c32(capsuleTop), c32(capsuleBottom), theme::current().formal ? 0 : theme::rr(32));
    // No stop of its own: Tab and the arrows go from button to button, and
    // the area still scrolls to the one focused.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Otherwise the scroll area and its content could paint a background over the capsule.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addSpacing(16);
    m_logo = new HomeLogo([this] {
        if (m_home)
            m_home();
    });
    col->addWidget(m_logo, 0, Qt::AlignHCenter);
    col->addSpacing(18);
    const Destinations &list = *items.list;
    auto addButton = [&](int i) {
        const Destination &d = list[i];
        auto *b = new SideButton(d.icon, d.alert, d.channels, d.label, [this, i] {
            // A click leaves no focus on a button of the bar: a press on the
            // focused one came from the keyboard.
            QWidget *f = QApplication::focusWidget();
            // Read before the callback runs, since the pick may itself move the focus.
            const bool byKey = f && isAncestorOf(f);
            if (m_select)
                m_select(i);
            if (byKey)
                Q_EMIT pickedByKey();
        });
        if (d.sessionDot)
            b->showSessionDot();
        // setIndex() and setOpen() may have come before there were buttons, so each button takes
        // the stored state here.
        b->setSelected(i == m_index);
        b->setOpen(m_open);
        m_buttons.append(b);
        // Kept in step with m_buttons: entry k is the list position that button k opens.
        m_buttonIndex.append(i);
        col->addWidget(b);
    };
    // A split past the end means one group and no divider: 9 with 7 entries gives 7. With 12
    // entries, 0 to 8 stand above the divider and 9 to 11 below it.
    const int split = qMin<int>(items.split, list.size());
    for (int i = 0; i < split; ++i)
        addButton(i);
    col->addStretch(1);
    if (split < list.size()) {
        col->addWidget(new Divider(content));
        for (int i = split; i < list.size(); ++i)
            addButton(i);
    }
    col->addSpacing(14);
    m_scroll->setWidget(content);
    // A child of the bar, not of the scrolled content: it stands outside the capsule, where the
    // scroll area would clip it.
    m_toggle = new SideToggle(m_open, [this] {
        if (m_toggleAction)
            m_toggleAction();
    }, sideDuration(), this);
    place();
}

void SideBar::setIndex(int index)
{
    m_index = index;
    for (int k = 0; k < m_buttons.size(); ++k)
        m_buttons[k]->setSelected(m_buttonIndex[k] == index);
}

void SideBar::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    for (SideButton *b : std::as_const(m_buttons))
        b->setOpen(open);
    if (m_toggle)
        m_toggle->setOpen(open);
    // A running animation would go on writing m_capsule over the width set below.
    m_widthAnim->stop();
    const int d = sideDuration();
    if (d == 0) {
        m_capsule = open ? 216 : 76;
        place();
        Q_EMIT widthChanged();
        return;
    }
    // Starts from the width of this moment, so a toggle midway turns back without a jump, for
    // example from 150 to 76.
    m_widthAnim->setStartValue(m_capsule);
    m_widthAnim->setEndValue(open ? 216.0 : 76.0);
    m_widthAnim->setDuration(d);
    m_widthAnim->setEasingCurve(QEasingCurve::OutCubic);
    m_widthAnim->start();
}

void SideBar::place()
{
    const int inset = outerInset();
    const QRectF capsule = fromStart(this, inset, inset, m_capsule, height() - 2 * inset);
    // A resize can arrive before build() has made the children.
    if (m_scroll)
        m_scroll->setGeometry(capsule.toRect());
    if (m_toggle) {
        // 22 by 28 is the toggle's fixed size; raising it keeps it above the scroll area.
        const QRectF t = fromStart(this, inset + m_capsule + 3, inset + 26, 22, 28);
        m_toggle->move(t.topLeft().toPoint());
        m_toggle->raise();
    }
    update();
}

void SideBar::resizeEvent(QResizeEvent *)
{
    place();
}

void SideBar::paintEvent(QPaintEvent *event)
{
    const auto paintCapsule = [this](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        const bool formal = theme::current().formal;
        const int inset = outerInset();
        const QRectF capsule = fromStart(this, inset, inset, m_capsule, height() - 2 * inset);
        const qreal r = formal ? 0 : theme::rr(32);
        if (!formal)
            drawShadow(p, capsule, r, QColor(0, 0, 0, 0x33), 24, QPointF(0, 8));
        QLinearGradient g(capsule.topLeft(), capsule.bottomLeft());
        g.setColorAt(0, c32(capsuleTop));
        g.setColorAt(0.5, c32(0xFF2D2F33));
        g.setColorAt(1, c32(capsuleBottom));
        QPainterPath path;
        path.addRoundedRect(capsule, r, r);
        p.fillPath(path, g);
    };
    QPainter p(this);
    // While the bar widens or narrows no frame is kept.
    if (m_widthAnim->state() == QAbstractAnimation::Running) {
        // Every frame has another width, so a kept picture would serve only once.
        m_kept.drop();
        paintCapsule(p);
        return;
    }
    // The last argument is the width in 64ths of a pixel: 4864 when closed, 13824 when open.
    m_kept.paint(p, this, event->region(), paintCapsule, quint64(qRound(m_capsule * 64)));
}

} // namespace ui
