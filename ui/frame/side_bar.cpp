#include "ui/frame/keyboard.h"
#include "ui/frame/side_bar.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/shell.h"
#include "ui/frame/widgets.h"

#include <QApplication>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace ui {

namespace {

// Up and Down walk the bar's stops round, never out of the bar into the page.
void walkBar(QWidget *from, bool down)
{
    QWidget *bar = from;
    while (bar && !qobject_cast<SideBar *>(bar))
        bar = bar->parentWidget();
    if (bar)
        cycleFocusWithin(bar, down);
}

constexpr qreal kPi = 3.14159265358979323846;

QColor c32(quint32 v)
{
    return QColor::fromRgba(v);
}

QColor white(qreal a)
{
    return theme::alpha(Qt::white, a);
}

QColor mixColor(const QColor &a, const QColor &b, qreal t)
{
    auto m = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()), m(a.alpha(), b.alpha()));
}

int sideDuration()
{
    return reducedMotion() ? 0 : 320;
}

void animate(QVariantAnimation *a, qreal from, qreal to, int ms, QEasingCurve::Type curve = QEasingCurve::OutCubic)
{
    a->stop();
    if (ms <= 0 || reducedMotion()) {
        a->setStartValue(to);
        a->setEndValue(to);
        a->setDuration(1);
        a->start();
        return;
    }
    a->setStartValue(from);
    a->setEndValue(to);
    a->setDuration(ms);
    a->setEasingCurve(curve);
    a->start();
}

// The focus ring of the bars' buttons on the dark capsule: the dark look's
// accent, which reads on it in both looks.
QColor capsuleRing() { return Palette::dark().accent; }

} // namespace

HoverTip::HoverTip(QWidget *owner, int delayMs)
    : QObject(owner)
    , m_owner(owner)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(delayMs);
    connect(m_timer, &QTimer::timeout, this, &HoverTip::show);
    owner->installEventFilter(this);
}

bool HoverTip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_owner)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        m_owner->update(); // the focus ring
        break;
    case QEvent::ToolTip:
        return true; // shown by the timer, above the button, not by Qt below the pointer
    case QEvent::Enter:
        if (!m_owner->toolTip().isEmpty())
            m_timer->start();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        m_timer->stop();
        if (m_shown) {
            QToolTip::hideText();
            m_shown = false;
        }
        break;
    default:
        break;
    }
    return false;
}

int HoverTip::delayMs() const { return m_timer->interval(); }

void HoverTip::show()
{
    const QString text = m_owner->toolTip();
    if (text.isEmpty() || !m_owner->isVisible())
        return;
    const QPoint top = m_owner->mapToGlobal(QPoint(m_owner->width() / 2, 0));
    QToolTip::showText(top, text, m_owner);
    // Qt puts the tip below the point: lift it above the button, centred.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            w->move(top.x() - w->width() / 2, top.y() - w->height() - 6);
    m_shown = true;
}

namespace {

// A rectangle mirrored for the right-to-left layout: `x` counts from the
// start edge.
QRectF fromStart(const QWidget *w, qreal x, qreal y, qreal width, qreal height)
{
    if (w->layoutDirection() == Qt::RightToLeft)
        return {w->width() - x - width, y, width, height};
    return {x, y, width, height};
}

// The store's answer: any reader day waiting in the cash box whose channel is
// one of ours. Every dot asks the same question, which the store answers once
// per write.
bool daysWaiting(const QList<models::Channel> &channels)
{
    const QList<models::Channel> waiting = Repo::instance().waitingChannels();
    for (models::Channel c : channels)
        if (waiting.contains(c))
            return true;
    return false;
}

WaitingDot::Probe &probe()
{
    static WaitingDot::Probe p = daysWaiting;
    return p;
}

} // namespace

// ---- WaitingDot ------------------------------------------------------------------

WaitingDot::WaitingDot(const QList<models::Channel> &channels, QWidget *parent)
    : QWidget(parent)
    , m_channels(channels)
{
    setObjectName(QStringLiteral("WaitingDot"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(10, 10);
    connect(&Repo::instance(), &Repo::changed, this, &WaitingDot::reload);
    reload();
}

void WaitingDot::setProbe(Probe p)
{
    probe() = std::move(p);
}

void WaitingDot::reload()
{
    bool lit = false;
    try {
        lit = !m_channels.isEmpty() && probe() && probe()(m_channels);
    } catch (const std::exception &) {
        lit = false; // a failed load shows no dot; the next notification retries
    }
    // Most notifications leave the dot as it was: no repaint of the button then.
    const bool changed = lit != m_lit;
    m_lit = lit;
    setVisible(lit);
    if (changed)
        update();
}

void WaitingDot::paintEvent(QPaintEvent *)
{
    if (!m_lit)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c32(0xFFFF3B30));
    p.drawEllipse(QRectF(0, 0, 10, 10));
}

// ---- SideButton ----------------------------------------------------------------------

SideButton::SideButton(const QString &icon, bool alert, const QList<models::Channel> &channels,
                       const QString &label, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_alert(alert)
    , m_label(label)
    , m_onTap(std::move(onTap))
    , m_scaleAnim(new QVariantAnimation(this))
    , m_labelAnim(new QVariantAnimation(this))
    , m_fillAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("SideButton"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setFixedHeight(56);
    setAttribute(Qt::WA_Hover);
    connect(m_scaleAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toReal();
        update();
    });
    connect(m_labelAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_labelOpacity = v.toReal();
        update();
    });
    connect(m_fillAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fillT = v.toReal();
        update();
    });
    if (!channels.isEmpty())
        m_dot = new WaitingDot(channels, this);
    setToolTip(label);
    // A keyboard reaches every entry: Tab, the arrow keys, Enter or Space.
    setFocusPolicy(Qt::TabFocus); // the keyboard's: a click leaves no ring behind
    new HoverTip(this, 250);
    tapWith(
        this,
        [this] {
            if (m_onTap)
                m_onTap();
        },
        {}, TapOption::KeepReleases | TapOption::NoRepeat);
}

void SideButton::setSelected(bool s)
{
    if (s == m_selected)
        return;
    m_selected = s;
    animate(m_fillAnim, m_fillT, s ? 1 : 0, 260);
    animateTo();
}

void SideButton::setOpen(bool o)
{
    if (o == m_open && m_labelAnim->state() == QAbstractAnimation::Stopped && m_labelOpacity == (o ? 1 : 0))
        return;
    m_open = o;
    setToolTip(o ? QString() : m_label);
    animate(m_labelAnim, m_labelOpacity, o ? 1 : 0, 220);
    animateTo();
}

void SideButton::animateTo()
{
    const qreal target = (m_hovered && !m_selected && !m_open && !reducedMotion()) ? 1.08 : 1.0;
    if (qFuzzyCompare(target, m_scale) && m_scaleAnim->state() == QAbstractAnimation::Stopped)
        return;
    animate(m_scaleAnim, m_scale, target, 180);
}

void SideButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    animateTo();
    update();
}

void SideButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    animateTo();
    update();
}

bool SideButton::event(QEvent *e)
{
    if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::Resize) {
        if (m_dot) {
            const QRectF box = rect().adjusted(14, 4, -14, -4);
            const QRectF cell = fromStart(this, 14, box.top(), 48, 48);
            // 3 above the cell's top, 9 in from its end edge.
            const qreal x = layoutDirection() == Qt::RightToLeft ? cell.left() + 9 : cell.right() - 9 - 10;
            m_dot->move(int(x), int(cell.top() - 3));
        }
    }
    return QWidget::event(e);
}

void SideButton::keyPressEvent(QKeyEvent *e)
{
    // Up and down walk the bar's buttons.
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        walkBar(this, e->key() == Qt::Key_Down);
        return;
    }
    QWidget::keyPressEvent(e);
}

QColor SideButton::fillColor() const
{
    const QColor idle = m_hovered ? white(0.1) : QColor(0, 0, 0, 0);
    const QColor sel = m_alert ? c32(0xFFFFDDDD) : c32(0xFFD6E8FA);
    return mixColor(idle, sel, m_fillT);
}

QColor SideButton::iconColor() const
{
    if (m_alert)
        return m_selected ? c32(0xFFB3261E) : c32(0xFFFF6B6F);
    if (m_selected)
        return c32(0xFF13243A);
    return m_hovered ? white(0.95) : white(0.62);
}

QColor SideButton::labelColor() const
{
    if (m_alert)
        return m_selected ? c32(0xFFB3261E) : c32(0xFFFF8A8D);
    if (m_selected)
        return c32(0xFF13243A);
    return m_hovered ? white(0.95) : white(0.78);
}

void SideButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF c = rect().center();
    p.translate(c);
    p.scale(m_scale, m_scale);
    p.translate(-c);

    const QRectF box = QRectF(rect()).adjusted(14, 4, -14, -4);
    const qreal r = theme::rr(24);
    if (m_fillT > 0.01) {
        QColor sh = m_alert ? c32(0xFFFF6B6F) : c32(0xFF3FB5FF);
        sh.setAlphaF(float(0.45 * m_fillT));
        drawShadow(p, box, r, sh, 16);
    }
    QPainterPath clip;
    clip.addRoundedRect(box, r, r);
    p.setClipPath(clip);
    p.fillPath(clip, fillColor());
    if (hasFocus())
        drawFocusRing(p, box, r, capsuleRing());

    const QRectF cell = fromStart(this, 14, box.top(), 48, 48);
    icons::draw(p, cell, m_icon, iconColor(), 22);

    if (m_labelOpacity > 0.01) {
        const QRectF labelRect = layoutDirection() == Qt::RightToLeft
            ? QRectF(box.left() + 8, box.top(), cell.left() - box.left() - 8, box.height())
            : QRectF(cell.right(), box.top(), box.right() - cell.right() - 8, box.height());
        if (labelRect.width() > 4) {
            QFont f = theme::current().font(14.5, m_selected ? QFont::ExtraBold : QFont::DemiBold);
            // One line that fades out at its end edge when it does not fit.
            const qreal dpr = devicePixelRatioF();
            QImage layer((labelRect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(dpr);
            layer.fill(Qt::transparent);
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::TextAntialiasing);
            lp.setFont(f);
            lp.setPen(labelColor());
            const QRectF local(0, 0, labelRect.width(), labelRect.height());
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            lp.setLayoutDirection(layoutDirection());
            lp.drawText(local, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::TextSingleLine, m_label);
            if (QFontMetricsF(f).horizontalAdvance(m_label) > local.width()) {
                QLinearGradient fade(rtl ? QPointF(0, 0) : QPointF(local.width(), 0),
                                     rtl ? QPointF(18, 0) : QPointF(local.width() - 18, 0));
                fade.setColorAt(0, QColor(0, 0, 0, 0));
                fade.setColorAt(1, QColor(0, 0, 0, 255));
                lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                lp.fillRect(local, fade);
            }
            lp.end();
            p.setOpacity(m_labelOpacity);
            p.drawImage(labelRect.topLeft(), layer);
            p.setOpacity(1);
        }
    }
}

// ---- SideToggle --------------------------------------------------------------------------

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
    setToolTip(m_open ? QStringLiteral("إخفاء الأسماء") : QStringLiteral("إظهار أسماء الأدوات"));
    setAccessibleName(m_open ? QStringLiteral("تضييق الشريط الجانبي") : QStringLiteral("توسيع الشريط الجانبي"));
}

void SideToggle::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    updateTexts();
    animate(m_turnAnim, m_turn, open ? 1 : 0, sideDuration());
}

void SideToggle::showEvent(QShowEvent *)
{
    if (reducedMotion()) {
        IdleTick::instance().stop(this);
    } else if (!breathing()) {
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
    const qreal pos = std::fmod(m_breathClock.elapsed(), 3600.0) / 1800.0;
    return pos < 1 ? pos : 2 - pos;
}

void SideToggle::hideEvent(QHideEvent *)
{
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
    qreal t = 1;
    if (!m_hovered && !reducedMotion() && breathing())
        t = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(breath());
    const bool dark = theme::current().dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.35 + 0.65 * t);
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(0.92 + 0.14 * t, 0.92 + 0.14 * t);
    p.rotate(180 * m_turn);
    p.translate(-c);
    constexpr int side = 40; // room for the glow's glyph around the 26 px box
    const qreal dpr = devicePixelRatioF() * 2;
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
    p.drawPixmap(QRectF(c.x() - side / 2.0, c.y() - side / 2.0, side, side), m_chevron, QRectF(m_chevron.rect()));
    if (hasFocus()) {
        p.resetTransform();
        p.setOpacity(1);
        drawFocusRing(p, QRectF(rect()), 6, PaletteOf::pal().accent);
    }
}

// ---- HomeLogo ------------------------------------------------------------------------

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
    return m_pulse->state() == QAbstractAnimation::Running ? m_pulse->currentValue().toReal() : 0.0;
}

void SideToggle::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)
        walkBar(this, e->key() == Qt::Key_Down);
    else
        QWidget::keyPressEvent(e);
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
        s = v < 0.35 ? 1 + 0.14 * QEasingCurve(QEasingCurve::OutQuad).valueForProgress(v / 0.35)
                     : 1.14 - 0.14 * QEasingCurve(QEasingCurve::OutElastic).valueForProgress((v - 0.35) / 0.65);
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
        p.resetTransform();
        drawFocusRing(p, QRectF(rect()), theme::rr(24), capsuleRing());
    }
}

// ---- SideBar -------------------------------------------------------------------------

namespace {

class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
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
    markOpaqueFace(this, 32, [this] {
        const int inset = outerInset();
        return fromStart(this, inset, inset, m_capsule, height() - 2 * inset);
    });
    connect(m_widthAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_capsule = v.toReal();
        place();
        Q_EMIT widthChanged();
    });
}

int SideBar::outerInset() const
{
    return theme::current().formal ? 0 : 14;
}

int SideBar::totalWidth() const
{
    return outerInset() + int(std::ceil(m_capsule)) + 26;
}

void SideBar::build()
{
    const ShellItems items = ShellItems::of(this);
    m_scroll = scrollingArea(this);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own: Tab and the arrows go from button to button, and
    // the area still scrolls to the one focused.
    m_scroll->setFocusPolicy(Qt::NoFocus);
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
            const bool byKey = f && isAncestorOf(f);
            if (m_select)
                m_select(i);
            if (byKey)
                Q_EMIT pickedByKey();
        });
        b->setSelected(i == m_index);
        b->setOpen(m_open);
        m_buttons.append(b);
        m_buttonIndex.append(i);
        col->addWidget(b);
    };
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
    m_widthAnim->stop();
    const int d = sideDuration();
    if (d == 0) {
        m_capsule = open ? 216 : 76;
        place();
        Q_EMIT widthChanged();
        return;
    }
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
    if (m_scroll)
        m_scroll->setGeometry(capsule.toRect());
    if (m_toggle) {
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
        g.setColorAt(0, c32(0xFF1C2532));
        g.setColorAt(0.5, c32(0xFF2D2F33));
        g.setColorAt(1, c32(0xFF14202E));
        QPainterPath path;
        path.addRoundedRect(capsule, r, r);
        p.fillPath(path, g);
    };
    QPainter p(this);
    // While the bar widens or narrows no frame is kept.
    if (m_widthAnim->state() == QAbstractAnimation::Running) {
        m_kept.drop();
        paintCapsule(p);
        return;
    }
    m_kept.paint(p, this, event->region(), paintCapsule, quint64(qRound(m_capsule * 64)));
}

// ---- HomePulse -------------------------------------------------------------------------

HomePulse::HomePulse(QWidget *host)
    : QObject(host)
    , m_host(host)
    , m_anim(new QVariantAnimation(this))
{
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(1500);
    connect(m_anim, &QVariantAnimation::valueChanged, m_host, qOverload<>(&QWidget::update));
    connect(m_anim, &QVariantAnimation::finished, m_host, qOverload<>(&QWidget::update));
}

void HomePulse::setTick(int tick)
{
    if (tick == m_tick)
        return;
    m_tick = tick;
    if (tick != 0 && !reducedMotion()) {
        m_anim->stop();
        m_anim->start();
    }
}

bool HomePulse::running() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

qreal HomePulse::paint(QPainter &p, const QPointF &c, const QColor &color) const
{
    if (!running())
        return 1;
    const qreal v = m_anim->currentValue().toReal();
    const qreal m = std::fmod(2 * v, 1.0);
    const qreal e = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m);
    const qreal k = std::sin(kPi * QEasingCurve(QEasingCurve::OutQuad).valueForProgress(m));
    const qreal d = 24 + 26 * e;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(theme::alpha(color, 0.2 * (1 - e)));
    p.setPen(QPen(theme::alpha(color, 0.7 * (1 - e)), 2));
    p.drawEllipse(c, d / 2, d / 2);
    p.restore();
    return 1 + 0.12 * k;
}

// ---- GlassBar ----------------------------------------------------------------------------

GlassBar::GlassBar(const QList<int> &items, int selection, std::function<void(int)> onTap, int tick,
                   QWidget *parent)
    : QWidget(parent)
    , m_items(items)
    , m_selection(selection)
    , m_onTap(std::move(onTap))
    , m_pill(selection)
    , m_pillAnim(new QVariantAnimation(this))
    , m_popAnim(new QVariantAnimation(this))
    , m_pulse(new HomePulse(this))
{
    setObjectName(QStringLiteral("phone-bar"));
    markPressable(this);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus); // the keyboard's: a click leaves no ring behind
    setCursor(Qt::PointingHandCursor);
    m_pulse->setTick(tick);
    connect(m_pillAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pill = v.toReal();
        update();
    });
    m_popAnim->setStartValue(0.82);
    m_popAnim->setEndValue(1.0);
    m_popAnim->setDuration(420);
    m_popAnim->setEasingCurve(QEasingCurve::OutElastic);
    connect(m_popAnim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void GlassBar::setState(const QList<int> &items, int selection, int tick)
{
    const bool changed = items != m_items || selection != m_selection;
    m_items = items;
    if (selection != m_selection) {
        m_selection = selection;
        if (reducedMotion()) {
            m_pillAnim->stop();
            m_pill = selection;
        } else {
            m_pillAnim->stop();
            m_pillAnim->setStartValue(m_pill);
            m_pillAnim->setEndValue(qreal(selection));
            m_pillAnim->setDuration(380);
            m_pillAnim->setEasingCurve(QEasingCurve::OutBack);
            m_pillAnim->start();
            m_popPosition = selection;
            m_popAnim->stop();
            m_popAnim->start();
        }
    }
    m_pulse->setTick(tick);
    if (changed)
        update();
}

void GlassBar::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

qreal GlassBar::iconScale(int position) const
{
    if (position == m_popPosition && m_popAnim->state() == QAbstractAnimation::Running)
        return m_popAnim->currentValue().toReal();
    return 1;
}

QRectF GlassBar::barRect() const
{
    return QRectF(rect()).adjusted(20, 4, -20, -8);
}

int GlassBar::positionAt(const QPoint &pt) const
{
    const QRectF bar = barRect();
    if (m_items.isEmpty() || !bar.contains(pt))
        return -1;
    const qreal w = bar.width() / m_items.size();
    const qreal fromStartX = layoutDirection() == Qt::RightToLeft ? bar.right() - pt.x() : pt.x() - bar.left();
    return qBound(0, int(fromStartX / w), int(m_items.size()) - 1);
}

void GlassBar::mouseReleaseEvent(QMouseEvent *e)
{
    const int pos = positionAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && pos >= 0 && m_onTap)
        m_onTap(pos);
}

void GlassBar::mouseMoveEvent(QMouseEvent *e)
{
    setCursor(positionAt(e->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void GlassBar::leaveEvent(QEvent *)
{
    unsetCursor();
}

void GlassBar::keyPressEvent(QKeyEvent *e)
{
    const int n = int(m_items.size());
    if (n == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (isPress(e) && !e->isAutoRepeat()) {
        if (m_onTap)
            m_onTap(qBound(0, m_focus, n - 1));
        return;
    }
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        // Positions count from the start edge: the right in right to left.
        const bool towardEnd = (e->key() == Qt::Key_Left) == (layoutDirection() == Qt::RightToLeft);
        m_focus = qBound(0, m_focus + (towardEnd ? 1 : -1), n - 1);
        update();
        return;
    }
    if (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) {
        m_focus = e->key() == Qt::Key_Home ? 0 : n - 1;
        update();
        return;
    }
    QWidget::keyPressEvent(e);
}

void GlassBar::focusInEvent(QFocusEvent *e)
{
    m_focus = qBound(0, m_selection, qMax(0, int(m_items.size()) - 1));
    update();
    QWidget::focusInEvent(e);
}

void GlassBar::focusOutEvent(QFocusEvent *e)
{
    update();
    QWidget::focusOutEvent(e);
}

void GlassBar::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    const bool dark = t.dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bar = barRect();
    // Scaled about the bar's bottom centre while the user scrolls down.
    const QPointF pivot(bar.center().x(), bar.bottom());
    p.translate(pivot);
    p.scale(m_scale, m_scale);
    p.translate(-pivot);

    const qreal r = theme::rr(31);
    if (!t.formal)
        drawShadow(p, bar, r, QColor(0, 0, 0, dark ? 102 : 26), 24, QPointF(0, 8));
    QPainterPath path;
    path.addRoundedRect(bar, r, r);
    p.fillPath(path, dark ? c32(0xD11C1D21) : c32(0xDBF8F8FA));
    p.setPen(QPen(dark ? white(0.07) : white(0.85), 0.8));
    p.drawPath(path);

    const int n = int(m_items.size());
    if (n == 0)
        return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal w = bar.width() / n;
    auto itemRect = [&](qreal pos) {
        const qreal x = rtl ? bar.right() - w * (pos + 1) : bar.left() + w * pos;
        return QRectF(x, bar.top(), w, bar.height());
    };
    // Selection pill.
    const QRectF pill = itemRect(m_pill).adjusted(4, 4, -4, -4);
    const qreal pr = theme::rr(27);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? white(0.1) : QColor(0, 0, 0, qRound(0.055 * 255)));
    p.drawRoundedRect(pill, pr, pr);

    const QColor selected = dark ? c32(0xFF5AAEF2) : c32(0xFF2481CC);
    const QColor other = dark ? c32(0xFF8D8E93) : c32(0xFF8A8A8F);
    const ShellItems items = ShellItems::of(this);
    const QFont labelBold = t.font(10.5, QFont::Bold);
    const QFont labelNormal = t.font(10.5, QFont::Medium);
    for (int i = 0; i < n; ++i) {
        const int dest = m_items[i];
        if (!items.list || dest < 0 || dest >= items.list->size())
            continue;
        const Destination &d = items.list->at(dest);
        const bool sel = i == m_selection;
        const QColor col = sel ? selected : other;
        const QRectF cell = itemRect(i);
        const QFontMetricsF fm(sel ? labelBold : labelNormal);
        const qreal labelH = fm.height() * 1.0;
        const qreal block = 26 + 1 + labelH;
        const qreal top = cell.top() + (cell.height() - block) / 2;
        const QPointF iconCentre(cell.center().x(), top + 13);
        qreal scale = iconScale(i);
        if (dest == 0)
            scale *= m_pulse->paint(p, iconCentre, selected);
        p.save();
        p.translate(iconCentre);
        p.scale(scale, scale);
        p.translate(-iconCentre);
        icons::draw(p, QRectF(iconCentre.x() - 15, iconCentre.y() - 15, 30, 30),
                    d.selectedIcon.isEmpty() ? d.icon : d.selectedIcon, col, 26);
        p.restore();
        p.setFont(sel ? labelBold : labelNormal);
        p.setPen(col);
        const QRectF labelRect(cell.left() + 4, top + 27, cell.width() - 8, labelH);
        p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(d.label, Qt::ElideRight, labelRect.width()));
        if (hasFocus() && i == m_focus)
            drawFocusRing(p, cell.adjusted(2, 2, -2, -2), theme::rr(27), PaletteOf::pal().accent);
    }
}

// ---- BarVeil -----------------------------------------------------------------------------

BarVeil::BarVeil(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BarVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BarVeil::paintEvent(QPaintEvent *)
{
    const QColor base = theme::current().dark() ? c32(0xFF0A1118) : c32(0xFFF4F8F7);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, theme::alpha(base, 0));
    g.setColorAt(0.35, theme::alpha(base, 0.5));
    g.setColorAt(0.7, theme::alpha(base, 0.9));
    g.setColorAt(1, theme::alpha(base, 1));
    QPainter p(this);
    p.fillRect(rect(), g);
}

} // namespace ui
