#include "ui/frame/logo.h"

#include "ui/frame/intro.h"
#include "ui/frame/motion.h"

#include <QBackingStore>
#include <QEasingCurve>
#include <QHash>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ui {

namespace {

constexpr qreal kPi = 3.14159265358979323846;
const QPointF kCentre(1035, 910);

struct Ring
{
    qreal radius;
    QList<QPair<qreal, qreal>> arcs;
    QRgb color;
    qreal k;  // rotation factor
    qreal d;  // swing-in angle (degrees)
};

const QList<Ring> &rings()
{
    static const QList<Ring> r = {
        {558, {{-41.7, 109.5}, {138.3, 289.2}}, 0xFFA3A9B1, 1.0, -48},
        {690, {{-110.0, -85.5}, {150.7, 232.2}, {-37.3, -7.8}, {11.7, 44.0}, {78.2, 91.2}}, 0xFF7D838B, -0.7, 48},
        {822, {{-106.8, -71.5}, {164.3, 199.7}, {8.3, 50.9}, {85.3, 108.9}}, 0xFF5E646C, 0.55, -48},
    };
    return r;
}

const QPolygonF &boltPolygon()
{
    static const QPolygonF poly({{1633, 145}, {1090, 840}, {1365, 840}, {437, 1676}, {978, 980}, {703, 980}});
    return poly;
}

// Angles in radians, clockwise on screen (y down).
QPainterPath arcPath(qreal radius, qreal start, qreal sweep)
{
    QPainterPath path;
    const int steps = qMax(2, int(std::ceil(std::abs(sweep) / (kPi / 90))));
    for (int i = 0; i <= steps; ++i) {
        const qreal a = start + sweep * i / steps;
        const QPointF pt(kCentre.x() + radius * std::cos(a), kCentre.y() + radius * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    return path;
}

// The blurred bolt, drawn once per target size.
const QImage &boltGlow(qreal scale)
{
    static QHash<int, QImage> cache;
    const int key = qRound(scale * 10000);
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    const qreal sigma = 60 * scale;
    const int pad = int(std::ceil(sigma * 3));
    const QRectF bounds = boltPolygon().boundingRect();
    QImage img(int(std::ceil(bounds.width() * scale)) + 2 * pad, int(std::ceil(bounds.height() * scale)) + 2 * pad,
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(pad, pad);
    p.scale(scale, scale);
    p.translate(-bounds.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3F, 0xB5, 0xFF));
    p.drawPolygon(boltPolygon());
    p.end();
    blurImage(img, sigma);
    if (cache.size() > 16)
        cache.clear();
    return *cache.insert(key, img);
}

} // namespace

qreal LogoPainter::ringProgress(int ring, qreal draw)
{
    qreal m = span(draw, 0.16 * ring, 0.16 * ring + 0.68);
    if (m > 0 && m < 1)
        m = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m);
    return m;
}

bool LogoPainter::operator==(const LogoPainter &o) const
{
    return draw == o.draw && bolt == o.bolt && glow == o.glow && rotation == o.rotation && threeD == o.threeD;
}

void LogoPainter::paint(QPainter &p, const QRectF &target) const
{
    const qreal w = target.width(), h = target.height();
    const qreal s = std::min(w / designWidth, h / designHeight);
    if (s <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(target.x() + (w - designWidth * s) / 2, target.y() + (h - designHeight * s) / 2);
    p.scale(s, s);

    if (glow > 0) {
        QRadialGradient g(kCentre, 520);
        QColor c(0x3F, 0xB5, 0xFF);
        c.setAlphaF(float(qBound<qreal>(0, 0.35 * glow, 1)));
        g.setColorAt(0, c);
        c.setAlphaF(0);
        g.setColorAt(1, c);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(kCentre, 520, 520);
    }

    struct Piece
    {
        QPainterPath path;
        QColor color;
        bool front;
    };
    QList<Piece> pieces;
    const QList<Ring> &rs = rings();
    for (int i = 0; i < rs.size(); ++i) {
        const Ring &ring = rs[i];
        const qreal m = ringProgress(i, draw);
        if (m <= 0)
            continue;
        QColor color = QColor::fromRgba(ring.color);
        color.setAlphaF(float(m));
        for (const auto &arc : ring.arcs) {
            const qreal start = ((1 - m) * ring.d + arc.first) * kPi / 180 + ring.k * rotation;
            const qreal sweep = (arc.second - arc.first) * m * kPi / 180;
            if (!threeD) {
                pieces.append({arcPath(ring.radius, start, sweep), color, false});
                continue;
            }
            // Cut at every multiple of 180 degrees; the lower half is in front
            // for rings 0 and 2 and behind for ring 1.
            qreal a = start;
            const qreal end = start + sweep;
            while (a < end - 1e-9) {
                const qreal next = std::min(end, (std::floor(a / kPi + 1e-9) + 1) * kPi);
                const qreal mid = (a + next) / 2;
                const bool lower = std::sin(mid) > 0;
                const bool front = (i == 1) ? !lower : lower;
                pieces.append({arcPath(ring.radius, a, next - a), color, front});
                a = next;
            }
        }
    }
    auto strokePieces = [&](bool front) {
        for (const Piece &pc : pieces) {
            if (pc.front != front)
                continue;
            QPen pen(pc.color, 66);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(pc.path);
        }
    };
    strokePieces(false);

    if (bolt > 0) {
        p.save();
        p.setClipRect(QRectF(0, 0, 2000, 145 + 40 + 1531 * bolt));
        if (glow > 0) {
            const QImage &img = boltGlow(s);
            const QRectF bounds = boltPolygon().boundingRect();
            const qreal pad = std::ceil(60 * s * 3) / s;
            // On top of the caller's opacity: the intro fades the whole logo.
            const qreal base = p.opacity();
            p.setOpacity(base * std::min(0.75 * glow, 1.0));
            p.drawImage(QRectF(bounds.x() - pad, bounds.y() - pad, img.width() / s, img.height() / s), img);
            p.setOpacity(base);
        }
        QLinearGradient g(QPointF(1633, 145), QPointF(437, 1676));
        g.setColorAt(0, QColor(0x1E, 0x88, 0xE5));
        g.setColorAt(0.5, QColor(0x40, 0xC4, 0xFF));
        g.setColorAt(1, QColor(0x1E, 0x88, 0xE5));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPolygon(boltPolygon());
        p.restore();
    }
    if (threeD)
        strokePieces(true);
    p.restore();
}

// ---- LiveLogo ----------------------------------------------------------------

LiveLogo::LiveLogo(qreal opacity, QWidget *parent)
    : QWidget(parent)
    , m_opacity(opacity)
    , m_entry(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_entry->setDuration(2200);
    m_entry->setStartValue(0.0);
    m_entry->setEndValue(1.0);
    connect(m_entry, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

bool LiveLogo::turning() const
{
    return IdleTick::instance().active(this);
}

int LiveLogo::stepMs() const
{
    // The time the outer ring's rim takes to move a pixel and a half, within
    // bounds.
    const qreal s = std::min(width() / LogoPainter::designWidth, height() / LogoPainter::designHeight);
    qreal fastest = 0; // the rim that moves most per turn, in design units
    for (const Ring &r : rings())
        fastest = std::max(fastest, (r.radius + 33) * std::abs(r.k));
    const qreal rim = fastest * s * 2 * kPi; // pixels per turn
    if (rim <= 0)
        return 1000;
    return qBound(fastestStepMs, int(turnMs * 1.5 / rim), 1000);
}

LogoPainter LiveLogo::painter() const
{
    const qreal e = m_entry->currentValue().isValid() ? m_entry->currentValue().toReal() : 0.0;
    qint64 turned = m_turnedMs + (m_clock.isValid() ? m_clock.elapsed() : 0);
    if (turning())
        turned -= turned % std::max(1, stepMs()); // the step shown, not the time between steps
    LogoPainter lp;
    lp.draw = span(e, 0, 0.65);
    lp.bolt = QEasingCurve(QEasingCurve::InCubic).valueForProgress(span(e, 0.5, 0.8));
    lp.glow = 0;
    lp.rotation = qreal(turned % turnMs) / turnMs * 2 * kPi;
    lp.threeD = true;
    return lp;
}

void LiveLogo::showEvent(QShowEvent *)
{
    if (reducedMotion()) {
        m_entry->stop();
        m_entry->setCurrentTime(m_entry->duration());
        IdleTick::instance().stop(this);
        update();
        return;
    }
    m_beneathStale = true;
    if (m_entry->state() == QAbstractAnimation::Stopped && m_entry->currentTime() == 0)
        m_entry->start();
    if (!turning()) {
        m_clock.start();
        IdleTick::instance().start(this, m_stepMs = stepMs(), [this] { step(); });
    }
}

void LiveLogo::hideEvent(QHideEvent *)
{
    // Nothing turns unseen; the turn goes on from where it was.
    if (turning()) {
        m_turnedMs += m_clock.elapsed();
        m_clock.invalidate();
        IdleTick::instance().stop(this);
    }
}

void LiveLogo::step()
{
    if (m_stepMs != stepMs())
        IdleTick::instance().start(this, m_stepMs = stepMs(), [this] { step(); });
    // While the rings draw in, the entry's own frames paint. Scrolled out of
    // sight or under a window covering it whole, nothing is painted.
    if (m_entry->state() == QAbstractAnimation::Running)
        return;
    const QWindow *shownIn = window()->windowHandle();
    if (shownIn && !shownIn->isExposed())
        return;
    if (visibleRegion().isEmpty())
        return;
    // The step alone repaints this rect only, opaque: what lies beneath is
    // laid down from what was kept. The paint that follows sees through
    // again, so that any other paint, a grab or a snapshot of a page draws
    // the logo over what Qt paints beneath it, as ever. While the widget
    // shows the turned picture, only the tiles the turn changes repaint.
    const QRegion changed = (m_turnedShown ? turnTo(painter().rotation) : QRegion(rect())) & visibleRegion();
    if (changed.isEmpty())
        return;
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    update(changed);
}

bool LiveLogo::beneathKept() const
{
    const qreal dpr = devicePixelRatioF();
    return !m_beneathStale && !m_beneath.isNull() && m_beneath.devicePixelRatio() == dpr
        && m_beneath.size() == (QSizeF(size()) * dpr).toSize() && m_beneathAt == mapTo(window(), QPoint());
}

void LiveLogo::keepBeneath()
{
    QWidget *top = window();
    const qreal dpr = devicePixelRatioF();
    const QRect mine(mapTo(top, QPoint()), size());
    // In the window's own pixels where it keeps them in an image: a step
    // then copies it down as it stands, converting nothing.
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    if (QBackingStore *store = top->backingStore())
        if (QPaintDevice *device = store->paintDevice(); device && device->devType() == QInternal::Image)
            if (const QImage::Format shown = static_cast<const QImage *>(device)->format();
                shown == QImage::Format_RGB32 || shown == QImage::Format_ARGB32_Premultiplied)
                format = shown;
    m_beneath = QImage((QSizeF(size()) * dpr).toSize(), format);
    m_beneath.setDevicePixelRatio(dpr);
    m_beneath.fill(Qt::transparent);
    for (const QPointer<QWidget> &w : std::as_const(m_under))
        if (w)
            w->removeEventFilter(this);
    m_under.clear();
    m_keeping = true;
    QRect shown;
    // In the order the window paints: each widget, then its children from
    // the lowest up, until this one; each alone, within this rect.
    const std::function<bool(QWidget *, const QRect &)> walk = [&](QWidget *w, const QRect &clip) {
        const QPoint at = w->mapTo(top, QPoint());
        const QRect inside = clip & QRect(at, w->size());
        if (w == this) {
            shown = inside;
            return true;
        }
        const QRect part = inside & mine;
        if (part.isEmpty() && !w->isAncestorOf(this))
            return false;
        if (!part.isEmpty()) {
            w->render(&m_beneath, part.topLeft() - mine.topLeft(), QRegion(part.translated(-at)),
                      w == top ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
            w->installEventFilter(this);
            m_under.append(w);
        }
        for (QObject *child : w->children()) {
            auto *c = qobject_cast<QWidget *>(child);
            if (c && !c->isWindow() && c->isVisible() && walk(c, inside))
                return true;
        }
        return false;
    };
    walk(top, QRect(QPoint(), top->size()));
    m_keeping = false;
    m_beneathShown = shown;
    m_beneathAt = mine.topLeft();
    m_beneathStale = false;
}

bool LiveLogo::eventFilter(QObject *watched, QEvent *event)
{
    // A widget beneath paints where this rect is, or up to its edge (the
    // rect of an opaque child is left out of its parent's paint): what was
    // kept is old.
    if (event->type() == QEvent::Paint && !m_keeping && !m_beneathStale && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        const QRect edge = m_beneathShown.adjusted(-1, -1, 1, 1).translated(-w->mapTo(window(), QPoint()));
        if (static_cast<QPaintEvent *>(event)->region().intersects(edge))
            m_beneathStale = true;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// Angles along a ring: a power of two, so that a turn wraps with a mask.
constexpr int kAngles = 1 << 14;
// A ring's pixels in buckets of 16 angles each.
constexpr int kBucketShift = 4;
constexpr int kBuckets = kAngles >> kBucketShift;

// Each channel of a premultiplied pixel times a/255, two channels at a time.
inline uint byteMul(uint x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// A premultiplied pixel over another.
inline uint over(uint top, uint under)
{
    return top + byteMul(under, 255 - (top >> 24));
}

} // namespace

void LiveLogo::keepPictures()
{
    const qreal dpr = devicePixelRatioF();
    if (m_picturesAt == size() && m_picturesDpr == dpr && !m_bolt.isNull())
        return;
    m_picturesAt = size();
    m_picturesDpr = dpr;
    m_turnedAt = -1;
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    m_bolt = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_bolt.setDevicePixelRatio(dpr);
    m_bolt.fill(Qt::transparent);
    {
        QPainter p(&m_bolt);
        p.setOpacity(m_opacity);
        LogoPainter bolt;
        bolt.draw = 0; // no ring
        bolt.threeD = false;
        bolt.paint(p, rect());
    }
    m_turned = m_bolt.copy();
    m_rings.clear();
    if (pixels.isEmpty())
        return;

    // In device pixels from here on.
    const qreal s = std::min(width() / LogoPainter::designWidth, height() / LogoPainter::designHeight) * dpr;
    const QPointF origin((pixels.width() - LogoPainter::designWidth * s) / 2,
                         (pixels.height() - LogoPainter::designHeight * s) / 2);
    const QPointF c = origin + kCentre * s;
    const QList<Ring> &rs = rings();
    for (const Ring &r : rs) {
        RingPixels ring;
        // Along the ring: 255 inside an arc, falling to 0 over one pixel at
        // its flat ends, which stand on radii.
        ring.along = QByteArray(kAngles, '\0');
        const qreal pixelsPerDegree = 2 * kPi * r.radius * s / 360;
        for (const auto &arc : r.arcs) {
            // From a pixel before the arc to a pixel after it, the distance
            // in pixels inside it (negative outside).
            const qreal margin = 1 / pixelsPerDegree;
            const int from = int(std::floor((arc.first - margin) / 360 * kAngles));
            const int to = int(std::ceil((arc.second + margin) / 360 * kAngles));
            for (int j = from; j <= to; ++j) {
                const qreal deg = (j + 0.5) * 360.0 / kAngles;
                const qreal inside = std::min(deg - arc.first, arc.second - deg) * pixelsPerDegree;
                const int cover = qRound(std::clamp(inside + 0.5, 0.0, 1.0) * 255);
                char &at = ring.along[j & (kAngles - 1)];
                at = char(std::max(int(uchar(at)), cover));
            }
        }
        const QColor base = QColor::fromRgba(r.color);
        for (int a = 0; a < 256; ++a) {
            const qreal alpha = m_opacity * a / 255.0;
            ring.colour[a] = qRgba(qRound(base.red() * alpha), qRound(base.green() * alpha),
                                   qRound(base.blue() * alpha), qRound(255 * alpha));
        }
        m_rings.append(ring);
    }
    // The pixels the bands cover, with their smoothing across the band.
    const QRgb *bolt = reinterpret_cast<const QRgb *>(m_bolt.constBits());
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const qreal dx = x + 0.5 - c.x(), dy = y + 0.5 - c.y();
            const qreal d = std::hypot(dx, dy);
            for (int i = 0; i < rs.size(); ++i) {
                const qreal inner = (rs[i].radius - 33) * s, outer = (rs[i].radius + 33) * s;
                const qreal across = std::clamp(std::min(d - inner, outer - d) + 0.5, 0.0, 1.0);
                if (across <= 0)
                    continue;
                qreal a = std::atan2(dy, dx); // clockwise on screen, y down
                if (a < 0)
                    a += 2 * kPi;
                RingPixel px;
                px.offset = y * pixels.width() + x;
                px.angle = quint16(int(a / (2 * kPi) * kAngles) & (kAngles - 1));
                px.across = quint8(qRound(across * 255));
                // The lower half of rings 0 and 2 passes in front of the
                // bolt, the upper half of ring 1.
                const bool lower = dy > 0;
                px.bolt = !qAlpha(bolt[px.offset])           ? OnBolt::clear
                          : (i == 1 ? !lower : lower) ? OnBolt::front
                                                       : OnBolt::behind;
                m_rings[i].pixels.append(px);
                break;
            }
        }
    // By angle, in buckets, with the runs of angles where the coverage along
    // changes: a turn visits the buckets those runs pass over.
    for (RingPixels &ring : m_rings) {
        std::stable_sort(ring.pixels.begin(), ring.pixels.end(),
                         [](const RingPixel &a, const RingPixel &b) { return a.angle < b.angle; });
        ring.bucketStart = QList<int>(kBuckets + 1, 0);
        for (const RingPixel &px : std::as_const(ring.pixels))
            ++ring.bucketStart[(px.angle >> kBucketShift) + 1];
        for (int b = 0; b < kBuckets; ++b)
            ring.bucketStart[b + 1] += ring.bucketStart[b];
        const uchar *along = reinterpret_cast<const uchar *>(ring.along.constData());
        for (int j = 0; j < kAngles; ++j) {
            if (along[j] == along[(j - 1) & (kAngles - 1)])
                continue;
            if (!ring.ends.isEmpty() && ring.ends.last().second == j - 1)
                ring.ends.last().second = j;
            else
                ring.ends.append({j, j});
        }
    }
}

QRegion LiveLogo::turnTo(qreal rotation)
{
    const bool anew = m_turnedAt < 0 || m_bolt.isNull() || m_picturesAt != size()
        || m_picturesDpr != devicePixelRatioF();
    keepPictures();
    if (rotation == m_turnedAt || m_rings.isEmpty())
        return anew ? QRegion(rect()) : QRegion();
    m_turnedAt = rotation;
    // Only the arcs' ends move in a turn: the pixels that change are marked
    // in tiles, so that a step repaints those and not the whole logo with
    // every widget over it. Each rectangle of a repaint costs Qt more than
    // its pixels do (a clip, a copy and a blend each, for the logo and for
    // every text over it): tiles of 16 make half the rectangles of 8 for
    // some more pixels, a fifth less a step.
    constexpr int tile = 16;
    const int w = m_turned.width();
    const int cols = (w + tile - 1) / tile, rows = (m_turned.height() + tile - 1) / tile;
    QList<bool> moved(qsizetype(cols) * rows, false);
    const QList<Ring> &rs = rings();
    const QRgb *bolt = reinterpret_cast<const QRgb *>(m_bolt.constBits());
    QRgb *out = reinterpret_cast<QRgb *>(m_turned.bits());
    const auto put = [&](int offset, QRgb v) {
        if (out[offset] == v)
            return;
        out[offset] = v;
        moved[(offset / w / tile) * cols + (offset % w) / tile] = true;
    };
    for (int i = 0; i < m_rings.size(); ++i) {
        RingPixels &ring = m_rings[i];
        // Where the arcs stand turned, in the table's angles.
        const qreal turns = rs[i].k * rotation / (2 * kPi);
        const int shift = int(std::floor((turns - std::floor(turns)) * kAngles)) & (kAngles - 1);
        const uchar *along = reinterpret_cast<const uchar *>(ring.along.constData());
        const auto lay = [&](qsizetype from, qsizetype to) {
            for (qsizetype n = from; n < to; ++n) {
                const RingPixel &px = ring.pixels[n];
                const uint cover = (along[(px.angle - shift) & (kAngles - 1)] * uint(px.across) + 127) / 255;
                const QRgb colour = ring.colour[cover];
                switch (px.bolt) {
                case OnBolt::clear:
                    put(px.offset, colour);
                    break;
                case OnBolt::front:
                    put(px.offset, over(colour, bolt[px.offset]));
                    break;
                case OnBolt::behind:
                    put(px.offset, over(bolt[px.offset], colour));
                    break;
                }
            }
        };
        // A pixel at angle a shows along[a - shift]: turned from `was` by
        // `by`, it changes only if a run of changing coverage lies between
        // a - was and a - was - by, so only the angles the ends' runs pass
        // over are visited (a step moves a rim some pixels; the whole ring
        // when nothing is laid down yet or the turn jumped).
        const int was = ring.shift;
        int by = (shift - was) & (kAngles - 1);
        if (by >= kAngles / 2)
            by -= kAngles;
        ring.shift = shift;
        if (was < 0 || std::abs(by) > kAngles / 8) {
            lay(0, ring.pixels.size());
            continue;
        }
        if (by == 0)
            continue;
        // Each run [first, last] of changing angles makes the pixels at
        // [first + was + min(by, 0), last + was + max(by, 0)] change; a
        // bucket more on each side covers the rounding.
        const int base = was + std::min(by, 0);
        bool open = false;
        int from = 0, to = 0; // the angles to visit, merged, unwrapped
        const auto visit = [&] {
            const int fromBucket = (from >> kBucketShift) - 1, toBucket = (to >> kBucketShift) + 1;
            for (int b = fromBucket; b <= toBucket;) {
                // Consecutive buckets, up to the wrap, as one span of pixels.
                const int at = b & (kBuckets - 1);
                const int upTo = std::min(toBucket, b + (kBuckets - 1 - at));
                lay(ring.bucketStart[at], ring.bucketStart[(upTo & (kBuckets - 1)) + 1]);
                b = upTo + 1;
            }
        };
        for (const auto &[first, last] : std::as_const(ring.ends)) {
            const int lo = first + base, hi = last + base + std::abs(by);
            if (open && lo <= to + 2 * (1 << kBucketShift)) {
                to = std::max(to, hi);
                continue;
            }
            if (open)
                visit();
            open = true;
            from = lo;
            to = hi;
        }
        if (open)
            visit();
    }
    if (anew)
        return QRegion(rect());
    // The moved tiles, a run of them along a row as one rectangle, in the
    // widget's own pixels (rounded out).
    const qreal dpr = m_turned.devicePixelRatio();
    QRegion changed;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols;) {
            if (!moved[qsizetype(r) * cols + c]) {
                ++c;
                continue;
            }
            const int from = c;
            while (c < cols && moved[qsizetype(r) * cols + c])
                ++c;
            const QRectF device(from * tile, r * tile, (c - from) * tile, tile);
            const QRectF logical(device.topLeft() / dpr, device.size() / dpr);
            changed += logical.toAlignedRect() & rect();
        }
    return changed;
}

void LiveLogo::paintTurned(QPainter &p, qreal rotation)
{
    turnTo(rotation);
    p.drawImage(QPointF(0, 0), m_turned);
}

void LiveLogo::paintEvent(QPaintEvent *event)
{
    // A step's paint: the window left this rect to it. Any paint after it
    // sees through again (the window takes it as it paints it).
    const bool alone = testAttribute(Qt::WA_OpaquePaintEvent);
    if (alone) {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        if (!beneathKept())
            keepBeneath();
    }
    QPainter p(this);
    const LogoPainter lp = painter();
    const bool turned = m_entry->state() != QAbstractAnimation::Running && turning();
    if (alone || turned) {
        // Rectangle by rectangle, each under a clip of its own: under the
        // clip of a region of several the raster engine leaves its fast
        // copies and blends.
        const QRegion more = turned ? turnTo(lp.rotation) : QRegion();
        for (const QRect &r : event->region()) {
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
            if (alone) {
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(QPointF(0, 0), m_beneath);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            if (turned)
                p.drawImage(QPointF(0, 0), m_turned);
            p.restore();
        }
        if (turned) {
            m_still = QPixmap();
            // The turn moved on since the step that asked for this paint:
            // the pixels it changed beyond this region follow at once.
            const QRegion behind = (more & visibleRegion()) - event->region();
            if (m_turnedShown && !behind.isEmpty()) {
                setAttribute(Qt::WA_OpaquePaintEvent, true);
                update(behind);
            }
            m_turnedShown = m_turnedShown || (visibleRegion() - event->region()).isEmpty();
            return;
        }
    }
    m_turnedShown = false;
    if (m_entry->state() == QAbstractAnimation::Running) {
        m_still = QPixmap();
        p.setOpacity(m_opacity);
        lp.paint(p, rect());
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_still.isNull() || m_still.size() != pixels || m_still.devicePixelRatio() != dpr || lp != m_stillOf) {
        m_still = QPixmap(pixels);
        m_still.setDevicePixelRatio(dpr);
        m_still.fill(Qt::transparent);
        QPainter into(&m_still);
        into.setOpacity(m_opacity);
        lp.paint(into, rect());
        m_stillOf = lp;
    }
    p.drawPixmap(0, 0, m_still);
}

} // namespace ui
