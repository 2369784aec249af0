#include "ui/frame/motion.h"

#include "core/platform/platform.h"
#include "core/theme.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/kept_paint.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEasingCurve>
#include <QHash>
#include <QKeyEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace ui {

bool isPress(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
}

namespace {

class Tapper : public QObject
{
public:
    Tapper(QWidget *target, std::function<void()> tap, std::function<bool()> when, TapOptions options)
        : QObject(target)
        , m_target(target)
        , m_tap(std::move(tap))
        , m_when(std::move(when))
        , m_options(options)
    {
        target->installEventFilter(this);
        markPressable(target);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A disabled widget takes no input: Qt would not run its handlers.
        if (watched != m_target || !m_target->isEnabled())
            return false;
        const bool release = event->type() == QEvent::MouseButtonRelease;
        // Kept releases end here even when the widget cannot tap now.
        const bool kept = release && m_options.testFlag(TapOption::KeepReleases);
        if (m_when && !m_when())
            return kept;
        bool hit = false;
        if (release) {
            const auto *e = static_cast<QMouseEvent *>(event);
            hit = (e->button() == Qt::LeftButton || m_options.testFlag(TapOption::AnyButton))
                  && m_target->rect().contains(e->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const auto *e = static_cast<QKeyEvent *>(event);
            hit = isPress(e) && !(e->isAutoRepeat() && m_options.testFlag(TapOption::NoRepeat));
        }
        if (hit)
            m_tap(); // may delete the widget, and this with it
        return hit || kept;
    }

private:
    QWidget *m_target;
    std::function<void()> m_tap;
    std::function<bool()> m_when;
    TapOptions m_options;
};

} // namespace

void tapWith(QWidget *target, std::function<void()> tap, std::function<bool()> when, TapOptions options)
{
    new Tapper(target, std::move(tap), std::move(when), options);
}

bool reducedMotion()
{
    return platform::motion().reduced();
}

qreal cubicBezier(qreal x1, qreal y1, qreal x2, qreal y2, qreal t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // Solve x(s) = t by bisection, then return y(s).
    auto bez = [](qreal a, qreal b, qreal s) {
        const qreal u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    qreal lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (bez(x1, x2, s) < t)
            lo = s;
        else
            hi = s;
    }
    return bez(y1, y2, s);
}

// ---- IdleTick ----------------------------------------------------------------

IdleTick &IdleTick::instance()
{
    static IdleTick *tick = new IdleTick; // lives as long as the program
    return *tick;
}

IdleTick::IdleTick()
    : m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &IdleTick::tick);
    m_clock.start();
}

void IdleTick::start(QObject *who, int everyMs, std::function<void()> step)
{
    for (Member &m : m_members)
        if (m.who == who) {
            m.everyMs = everyMs;
            m.step = std::move(step);
            retime();
            return;
        }
    m_members.append({who, everyMs, m_clock.elapsed(), std::move(step)});
    connect(who, &QObject::destroyed, this, [this, who] { stop(who); });
    retime();
}

void IdleTick::stop(QObject *who)
{
    for (qsizetype i = 0; i < m_members.size(); ++i)
        if (m_members[i].who == who) {
            disconnect(who, &QObject::destroyed, this, nullptr);
            m_members.removeAt(i);
            retime();
            return;
        }
}

bool IdleTick::active(const QObject *who) const
{
    return std::any_of(m_members.cbegin(), m_members.cend(), [who](const Member &m) { return m.who == who; });
}

int IdleTick::intervalMs() const
{
    return m_timer->isActive() ? m_timer->interval() : 0;
}

void IdleTick::retime()
{
    if (m_members.isEmpty()) {
        m_timer->stop();
        return;
    }
    int fastest = m_members.first().everyMs;
    for (const Member &m : std::as_const(m_members))
        fastest = std::min(fastest, m.everyMs);
    if (!m_timer->isActive() || m_timer->interval() != fastest)
        m_timer->start(std::max(1, fastest));
}

void IdleTick::tick()
{
    const qint64 now = m_clock.elapsed();
    const int slack = m_timer->interval() / 2;
    // A step may stop or start members: walk a copy.
    const QList<Member> members = m_members;
    for (const Member &m : members) {
        if (now - m.last < m.everyMs - slack || !active(m.who))
            continue;
        for (Member &kept : m_members)
            if (kept.who == m.who)
                kept.last = now;
        m.step();
    }
    // The steps' repaints now, in this turn of the event loop, not in one
    // more woken for them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// ---- AppBackdrop -----------------------------------------------------------

namespace {

constexpr int driftLegMs = 20000;
// Twice a second at most: one step of the slow gradient is below what the
// eye notices, and each repaint redraws the whole window in front.
constexpr int tickMs = 500;

QColor lerpColor(const QColor &a, const QColor &b, qreal t)
{
    auto m = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}

// The widgets marked with an opaque face: its corners' radius in the
// look's units (ui::theme::rr takes it to the look shown) and its box.
struct Face
{
    qreal radius;
    std::function<QRectF()> box;
};

QHash<const QObject *, Face> &faces()
{
    static QHash<const QObject *, Face> marked;
    return marked;
}

} // namespace

void markOpaqueFace(QWidget *w, qreal radius, std::function<QRectF()> box)
{
    if (!faces().contains(w))
        QObject::connect(w, &QObject::destroyed, [](QObject *gone) { faces().remove(gone); });
    faces().insert(w, {radius, std::move(box)});
}

void markOpaqueFace(QWidget *w, qreal radius, int inset)
{
    markOpaqueFace(w, radius, [w, inset] { return QRectF(w->rect()).adjusted(inset, inset, -inset, -inset); });
}

QRegion opaqueFace(const QWidget *w)
{
    const auto it = faces().constFind(w);
    if (it == faces().cend() || !w->isVisible() || !cardTransform(w).isIdentity())
        return {};
    // An effect (an opacity, a blur) paints the face as it likes.
    for (const QWidget *a = w; a; a = a->parentWidget())
        if (a->graphicsEffect())
            return {};
    // The whole pixels inside the box, less its rounded corners: a cross of
    // the straight edges' bands and the square whose corners touch the arcs.
    const QRectF f = it->box();
    const QPoint from(int(std::ceil(f.left())), int(std::ceil(f.top())));
    const QPoint to(int(std::floor(f.right())), int(std::floor(f.bottom())));
    const QRect box = QRect(from, QSize(to.x() - from.x(), to.y() - from.y())) & w->rect();
    const qreal r = theme::rr(it->radius);
    const int round = int(std::ceil(r));
    if (box.width() <= 2 * round || box.height() <= 2 * round)
        return {};
    const int arc = int(std::ceil(r * (1 - M_SQRT1_2))) + 1;
    return QRegion(box.adjusted(round, 0, -round, 0)) | QRegion(box.adjusted(0, round, 0, -round))
        | QRegion(box.adjusted(arc, arc, -arc, -arc));
}

AppBackdrop::AppBackdrop(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AppBackdrop"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &AppBackdrop::refresh);
}

void AppBackdrop::setChild(QWidget *child)
{
    if (m_child == child)
        return;
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
        child->show();
    }
}

bool AppBackdrop::drifting() const
{
    return IdleTick::instance().active(this);
}

QList<AppBackdrop::Blob> AppBackdrop::blobsFor(bool dark)
{
    auto c = [](quint32 v) { return QColor::fromRgba(v); };
    if (dark)
        return {{0.9, -0.9, 520, c(0xFF1B3A5E)}, {-0.8, 0.7, 560, c(0xFF0F3A3C)}};
    return {{0.9, -0.9, 520, c(0xFFCFE4F8)},
            {-0.8, 0.75, 560, c(0xFFCDEDE3)},
            {-0.6, -0.6, 380, c(0xFFF7E6D8)},
            {0.6, 0.8, 420, c(0xFFDCE8FA)}};
}

void AppBackdrop::refresh()
{
    const bool still = theme::current().formal || reducedMotion();
    if (still) {
        if (drifting()) {
            m_phase = std::fmod(m_phase + (QDateTime::currentMSecsSinceEpoch() - m_startMs), 2.0 * driftLegMs);
            IdleTick::instance().stop(this);
        }
    } else if (!drifting() && isVisible()) {
        m_startMs = QDateTime::currentMSecsSinceEpoch();
        // On the idle motions' ticks, so that its checks wake nothing more.
        IdleTick::instance().start(this, tickMs, [this] { tick(); });
    }
    m_blobLook = -1;
    wholeAhead();
}

void AppBackdrop::wholeAhead()
{
    // The whole is painted at the drift as it stands: the faces show that.
    QColor top, bottom;
    gradientColors(&top, &bottom);
    m_wholeTop = top.rgb();
    m_wholeBottom = bottom.rgb();
    m_wholeKnown = true;
    update();
}

void AppBackdrop::tick()
{
    const qreal pos = std::fmod(m_phase + (QDateTime::currentMSecsSinceEpoch() - m_startMs), 2.0 * driftLegMs);
    stepTo(pos < driftLegMs ? pos / driftLegMs : 2.0 - pos / driftLegMs);
}

void AppBackdrop::stepTo(qreal drift)
{
    m_drift = drift;
    QColor top, bottom;
    gradientColors(&top, &bottom);
    if (top.rgb() == m_lastTop && bottom.rgb() == m_lastBottom)
        return;
    // Behind a face that is not wholly opaque the gradient shows a little:
    // once it has moved so far that the faces would show it a level off,
    // the step repaints them too.
    const auto moved = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    if (!m_wholeKnown || std::max(moved(top.rgb(), m_wholeTop), moved(bottom.rgb(), m_wholeBottom)) > faceLagLevels)
        wholeAhead();
    else
        update(driftRegion());
}

QRegion AppBackdrop::driftRegion() const
{
    // A card's face hides the gradient: the drift leaves it, and the labels,
    // figures and icons on it, as they stand. Only the gaps between
    // the faces, their edges and corners and what lies over those repaint.
    QRegion region(rect());
    for (auto it = faces().cbegin(); it != faces().cend(); ++it) {
        const auto *w = static_cast<const QWidget *>(it.key());
        if (w->window() != window() || !isAncestorOf(w))
            continue;
        const QRegion face = opaqueFace(w);
        if (!face.isEmpty())
            region -= (face & w->visibleRegion()).translated(w->mapTo(this, QPoint()));
    }
    return region;
}

void AppBackdrop::gradientColors(QColor *top, QColor *bottom) const
{
    gradientAt(theme::current().dark(), m_drift, top, bottom);
}

void AppBackdrop::gradientAt(bool dark, qreal drift, QColor *top, QColor *bottom)
{
    auto c = [](quint32 v) { return QColor::fromRgba(v); };
    const QColor t1 = c(dark ? 0xFF111C28 : 0xFFE6F0FA), b1 = c(dark ? 0xFF070B10 : 0xFFCFDDEB);
    const QColor t2 = c(dark ? 0xFF1F161C : 0xFFF8E9E9), b2 = c(dark ? 0xFF0C080B : 0xFFE8D4D6);
    // Each repaint of the gradient repaints the whole window in front of it
    // (some 5 ms), so a leg moves in a few steps: eight in the light look
    // (its colours move 13.6 apart, CIE76), seven in the dark (9.8). A step
    // is a difference of 2.2 at most, below what the eye tells apart even
    // side by side (2.3).
    const int steps = dark ? 7 : 8;
    static const QEasingCurve inOut(QEasingCurve::InOutCubic);
    const qreal t = std::round(inOut.valueForProgress(drift) * steps) / steps;
    *top = lerpColor(t1, t2, t);
    *bottom = lerpColor(b1, b2, t);
}

void AppBackdrop::ensureBlobs()
{
    const bool dark = theme::current().dark();
    const int look = dark ? 1 : 0;
    if (m_blobSize == size() && m_blobLook == look && !m_blobs.isNull())
        return;
    m_blobSize = size();
    m_blobLook = look;
    // The blur of sigma 90 is done at an eighth of the size: the result is
    // smooth by nature, so the loss of detail cannot be seen.
    constexpr qreal k = 8.0;
    const QSize small(qMax(1, int(std::ceil(width() / k)) + 1), qMax(1, int(std::ceil(height() / k)) + 1));
    m_blobs = QImage(small, QImage::Format_ARGB32_Premultiplied);
    m_blobs.fill(Qt::transparent);
    QPainter p(&m_blobs);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal alpha = dark ? 0.3 : 0.45;
    for (const Blob &b : blobsFor(dark)) {
        const qreal d = b.diameter / k;
        const qreal x = (b.ax + 1) / 2 * (width() / k - d);
        const qreal y = (b.ay + 1) / 2 * (height() / k - d);
        p.setBrush(theme::alpha(b.color, alpha));
        p.drawEllipse(QRectF(x, y, d, d));
    }
    p.end();
    blurImage(m_blobs, 90.0 / k);
    // Kept at full size: a step of the drift then blends them as they are
    // instead of scaling them up again.
    QImage full((size() * devicePixelRatioF()), QImage::Format_ARGB32_Premultiplied);
    full.setDevicePixelRatio(devicePixelRatioF());
    full.fill(Qt::transparent);
    QPainter up(&full);
    up.setRenderHint(QPainter::SmoothPixmapTransform);
    up.drawImage(QRectF(0, 0, m_blobs.width() * k, m_blobs.height() * k), m_blobs);
    up.end();
    m_blobs = full;
    ++m_blobRenders;
}

void AppBackdrop::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const theme::Theme &t = theme::current();
    if (t.formal) {
        p.fillRect(rect(), t.pal.background);
        return;
    }
    QColor top, bottom;
    gradientColors(&top, &bottom);
    m_lastTop = top.rgb();
    m_lastBottom = bottom.rgb();
    ensureBlobs();
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    const qreal dpr = m_blobs.devicePixelRatio();
    // The gradient and the blobs are laid down for each exposed rectangle,
    // straight into the window: no composed picture to keep up to date (a
    // drift step would compose and then copy the whole window), and the
    // small regions of the idle motions read no more than the blobs' pixels
    // there. Each rectangle under a clip of its own (under the clip of a
    // region of several the raster engine leaves its fast fills and blends),
    // in bands of a few rows: Qt hands a taller fill to its threads, and
    // waking them costs an idle program more than the pixels.
    auto lay = [&](const QRect &r) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        constexpr int band = 40;
        for (int y = r.top(); y <= r.bottom(); y += band) {
            const QRect b(r.left(), y, r.width(), std::min(band, r.bottom() + 1 - y));
            p.fillRect(b, g);
            p.drawImage(QRectF(b), m_blobs, QRectF(QPointF(b.topLeft()) * dpr, QSizeF(b.size()) * dpr));
        }
        p.restore();
    };
    // A drift step's region (the gaps between the cards) holds a hundred
    // rectangles or so: still laid one by one.
    const QRegion &exposed = event->region();
    if (exposed.rectCount() > 256) {
        lay(exposed.boundingRect());
        return;
    }
    for (const QRect &r : exposed)
        lay(r);
}

void AppBackdrop::resizeEvent(QResizeEvent *)
{
    wholeAhead();
    if (m_child)
        m_child->setGeometry(rect());
}

void AppBackdrop::showEvent(QShowEvent *)
{
    refresh();
}

void AppBackdrop::hideEvent(QHideEvent *)
{
    if (drifting()) {
        m_phase = std::fmod(m_phase + (QDateTime::currentMSecsSinceEpoch() - m_startMs), 2.0 * driftLegMs);
        IdleTick::instance().stop(this);
    }
}

// ---- blur ------------------------------------------------------------------

namespace {

void boxBlurH(const QImage &src, QImage &dst, int r)
{
    const int w = src.width(), h = src.height();
    const int div = 2 * r + 1;
    for (int y = 0; y < h; ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        QRgb *out = reinterpret_cast<QRgb *>(dst.scanLine(y));
        int sa = 0, sr = 0, sg = 0, sb = 0;
        for (int i = -r; i <= r; ++i) {
            const QRgb px = in[qBound(0, i, w - 1)];
            sa += qAlpha(px), sr += qRed(px), sg += qGreen(px), sb += qBlue(px);
        }
        for (int x = 0; x < w; ++x) {
            out[x] = qRgba(sr / div, sg / div, sb / div, sa / div);
            const QRgb add = in[qMin(x + r + 1, w - 1)];
            const QRgb sub = in[qMax(x - r, 0)];
            sa += qAlpha(add) - qAlpha(sub);
            sr += qRed(add) - qRed(sub);
            sg += qGreen(add) - qGreen(sub);
            sb += qBlue(add) - qBlue(sub);
        }
    }
}

} // namespace

void blurImage(QImage &img, qreal sigma)
{
    if (img.isNull() || sigma <= 0)
        return;
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of this radius approximate a Gaussian of `sigma`.
    const int r = qMax(1, qRound(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0));
    QImage tmp(img.size(), img.format());
    QTransform rot;
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurH(img, tmp, r);
        img.swap(tmp);
    }
    QImage t = img.transformed(QTransform().rotate(90));
    QImage t2(t.size(), t.format());
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurH(t, t2, r);
        t.swap(t2);
    }
    img = t.transformed(QTransform().rotate(-90));
}

// ---- HoverLift / Pressable -------------------------------------------------

HoverLift::HoverLift(QWidget *target)
    : QObject(target)
    , m_target(target)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("HoverLift"));
    m_anim->setDuration(220);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_value = v.toReal();
        m_target->update();
    });
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
}

bool HoverLift::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        setHovered(true);
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
    case QEvent::Hide:
        setHovered(false);
        break;
    default:
        break;
    }
    return false;
}

void HoverLift::setHovered(bool h)
{
    if (h == m_hovered)
        return;
    m_hovered = h;
    const qreal target = (h && !reducedMotion()) ? 1.0 : 0.0;
    m_anim->stop();
    if (reducedMotion()) {
        m_value = target;
        m_target->update();
        return;
    }
    m_anim->setStartValue(m_value);
    m_anim->setEndValue(target);
    m_anim->start();
}

Pressable::Pressable(QWidget *target)
    : QObject(target)
    , m_target(target)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Pressable"));
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toReal();
        m_target->update();
    });
    target->installEventFilter(this);
}

bool Pressable::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        setPressed(true);
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::Hide:
    case QEvent::FocusOut:
        setPressed(false);
        break;
    default:
        break;
    }
    return false; // only watched: the press still reaches the widget
}

void Pressable::setPressed(bool p)
{
    if (p == m_pressed)
        return;
    m_pressed = p;
    const qreal target = (p && !reducedMotion()) ? 0.965 : 1.0;
    m_anim->stop();
    if (reducedMotion()) {
        m_scale = target;
        m_target->update();
        return;
    }
    m_anim->setDuration(p ? 90 : 340);
    m_anim->setEasingCurve(p ? QEasingCurve::OutQuad : QEasingCurve::OutBack);
    m_anim->setStartValue(m_scale);
    m_anim->setEndValue(target);
    m_anim->start();
}

QPixmap snapshot(QWidget *w)
{
    // A widget of no size (not laid out yet, or taken down as its window
    // closes) has no picture: a pixmap of no size has no paint engine, and
    // painting on it only tells stderr so.
    if (!w || w->size().isEmpty())
        return QPixmap();
    const qreal dpr = w->devicePixelRatioF();
    QPixmap pm(w->size() * dpr);
    if (pm.isNull())
        return QPixmap();
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    w->render(&pm, QPoint(), QRegion(), QWidget::DrawChildren);
    return pm;
}

QTransform cardTransform(const QWidget *w)
{
    qreal scale = 1, lift = 0;
    if (auto *h = w->findChild<HoverLift *>(QString(), Qt::FindDirectChildrenOnly)) {
        scale *= 1 + 0.012 * h->value();
        lift = 0.012 * w->height() * h->value();
    }
    if (auto *p = w->findChild<Pressable *>(QString(), Qt::FindDirectChildrenOnly))
        scale *= p->scale();
    QTransform t;
    const QPointF c(w->width() / 2.0, w->height() / 2.0);
    t.translate(c.x(), c.y() - lift);
    t.scale(scale, scale);
    t.translate(-c.x(), -c.y());
    return t;
}

} // namespace ui

namespace ui {

void drawShadow(QPainter &p, const QRectF &rect, qreal radius, const QColor &color, qreal blur, const QPointF &offset,
                qreal spread)
{
    if (color.alpha() == 0 || rect.isEmpty())
        return;
    // Shadows are drawn often (every repaint of a bar or card) and change
    // rarely: each size, radius, blur and colour is made once.
    static QHash<QString, QImage> cache;
    const QRectF r = rect.adjusted(-spread, -spread, spread, spread);
    const qreal sigma = blur / 2;
    const int pad = int(std::ceil(sigma * 3)) + 1;
    const QString key = QStringLiteral("%1x%2-%3-%4-%5")
                            .arg(qRound(r.width()))
                            .arg(qRound(r.height()))
                            .arg(radius)
                            .arg(sigma)
                            .arg(QColor(color.red(), color.green(), color.blue()).rgb());
    auto it = cache.find(key);
    if (it == cache.end()) {
        const int w = qRound(r.width()) + 2 * pad;
        const int h = qRound(r.height()) + 2 * pad;
        // A wide blur (a dialog's) is made at a half or a quarter of the
        // size and drawn back up: nothing a soft shadow shows is lost, and
        // the first paint of a large panel costs a fraction of the blur.
        const int scale = sigma >= 12 ? 4 : sigma >= 6 ? 2 : 1;
        QImage img((w + scale - 1) / scale, (h + scale - 1) / scale, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setPen(Qt::NoPen);
        ip.setBrush(Qt::black);
        ip.scale(1.0 / scale, 1.0 / scale);
        ip.drawRoundedRect(QRectF(pad, pad, qRound(r.width()), qRound(r.height())), radius, radius);
        ip.end();
        blurImage(img, sigma / scale);
        QPainter tp(&img);
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(img.rect(), QColor(color.red(), color.green(), color.blue()));
        tp.end();
        if (scale > 1)
            img = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (cache.size() > 96)
            cache.clear();
        it = cache.insert(key, img);
    }
    p.save();
    p.setOpacity(p.opacity() * color.alphaF());
    p.drawImage(QPointF(r.x() - pad + offset.x(), r.y() - pad + offset.y()), *it);
    p.restore();
}

} // namespace ui
