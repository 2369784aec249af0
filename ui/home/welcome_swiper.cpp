/*
 * Shows one of two pages at a time and slides between them, with two indicators painted below.
 * m_shift is the single source of the pages' positions: drags and the slide animation change it,
 * then place() moves the pages. Mouse events are caught by an event filter on the pages and their
 * descendants and become dragStart, dragUpdate and dragEnd, in that order. dragEnd either turns
 * the page through go() or slides back. The second page lies to the left of the first, so a drag
 * to the right reveals it.
 */
#include "ui/home/welcome_swiper.h"

#include "core/theme.h"
#include "ui/frame/motion.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace ui {

// ---- WelcomeSwiper -----------------------------------------------------------------

WelcomeSwiper::WelcomeSwiper(QWidget *first, QWidget *second, QWidget *parent)
    : QWidget(parent)
    , m_pages{first, second}
    , m_anim(new QVariantAnimation(this))
    , m_indicatorAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("WelcomeSwiper"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() only when the size policy says so.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Qt delivers a mouse event to the child under the pointer first, and a child that accepts it
    // keeps it from the page. Filtering the descendants too lets a drag start on any of them.
    for (QWidget *p : m_pages) {
        p->setParent(this);
        p->installEventFilter(this);
        for (QWidget *c : p->findChildren<QWidget *>())
            c->installEventFilter(this);
    }
    m_pages[1]->raise(); // the second page is drawn above the first
    m_anim->setDuration(380);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shift = v.toReal();
        place();
    });
    m_indicatorAnim->setDuration(260);
    m_indicatorAnim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_indicatorAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_indicator = v.toReal();
        update();
    });
}

// The first page alone sets the height; the second is given the same room.
int WelcomeSwiper::pageHeight(int w) const
{
    QWidget *f = m_pages[0];
    return f->hasHeightForWidth() ? f->heightForWidth(w) : f->sizeHint().height();
}

// 10 of gap and 7 for the indicators, together the 17 that place() takes off again.
int WelcomeSwiper::heightForWidth(int w) const { return pageHeight(w) + 10 + 7; }

QSize WelcomeSwiper::sizeHint() const { return {360, heightForWidth(360)}; }

void WelcomeSwiper::resizeEvent(QResizeEvent *)
{
    // The stride follows the width, so a resting page has to be put back in its place after a
    // resize. A drag or a running slide keeps its own shift.
    if (!m_dragging && m_anim->state() != QAbstractAnimation::Running)
        m_shift = m_page * stride();
    place();
}

// At a width of 360 the stride is 376. With the first page shown the shift is 0 and page 1 stands
// at -376; with the second shown the shift is 376, page 0 stands at 376 and page 1 at 0.
qreal WelcomeSwiper::offsetOf(int i) const { return m_shift - i * stride(); }

void WelcomeSwiper::place()
{
    const int h = qMax(0, height() - 17);
    for (int i = 0; i < 2; ++i)
        m_pages[i]->setGeometry(qRound(offsetOf(i)), 0, width(), h);
    update();
}

// Starts from the present shift, so a slide that is interrupted continues from where it is. During
// a drag, or with reduced motion, the pages jump there directly.
void WelcomeSwiper::animateTo(qreal shift)
{
    m_anim->stop();
    if (reducedMotion() || m_dragging) {
        m_shift = shift;
        place();
        return;
    }
    m_anim->setStartValue(m_shift);
    m_anim->setEndValue(shift);
    m_anim->start();
}

void WelcomeSwiper::go(int index)
{
    m_page = std::clamp(index, 0, 1);
    m_drag = 0;
    // Cleared before animateTo(), which would jump instead of sliding while a drag is on.
    m_dragging = false;
    animateTo(m_page * stride());
    m_indicatorAnim->stop();
    if (reducedMotion()) {
        m_indicator = m_page;
        update();
    } else {
        m_indicatorAnim->setStartValue(m_indicator);
        m_indicatorAnim->setEndValue(qreal(m_page));
        m_indicatorAnim->start();
    }
}

void WelcomeSwiper::dragStart()
{
    m_dragging = true;
    // A slide still running would overwrite the shift that the drag sets.
    m_anim->stop();
}

void WelcomeSwiper::dragUpdate(qreal dx)
{
    // The test looks at where the drag would end up, not at the direction of this step. On the
    // first page 40 to the right counts in full, while 40 to the left from rest moves the page by
    // only 10.
    const qreal d = m_drag + dx;
    // Towards a side without a page the drag only gives a little.
    if ((m_page == 0 && d < 0) || (m_page == 1 && d > 0))
        m_drag += dx * 0.25;
    else
        m_drag = d;
    m_shift = m_page * stride() + m_drag;
    place();
}

void WelcomeSwiper::dragEnd(qreal velocity)
{
    // Either distance or speed turns the page: at a stride of 376 the drag must pass about 68
    // pixels, or the release be faster than 350 pixels per second in the right direction.
    const qreal limit = 0.18 * stride();
    if (m_page == 0 && (m_drag > limit || velocity > 350)) {
        m_dragging = false;
        go(1);
        return;
    }
    if (m_page == 1 && (m_drag < -limit || velocity < -350)) {
        m_dragging = false;
        go(0);
        return;
    }
    m_drag = 0;
    m_dragging = false;
    animateTo(m_page * stride());
}

QRectF WelcomeSwiper::indicator(int i) const
{
    // The current page's indicator is 18 wide, the other 7; they swap widths
    // as the page changes.
    const qreal t = m_indicator;
    // The widths always add up to 25, so the pair does not shift as they swap; halfway both are
    // 12.5. The 12 added below is a margin of 3 at each side and the gap of 6.
    const qreal w0 = 18 - 11 * t, w1 = 7 + 11 * t;
    const qreal total = w0 + w1 + 12;
    const qreal left = (width() - total) / 2;
    const qreal y = height() - 7;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Reading order: the first page's indicator at the start edge.
    QRectF a(left + 3, y, rtl ? w1 : w0, 7), b(left + 3 + (rtl ? w1 : w0) + 6, y, rtl ? w0 : w1, 7);
    if (rtl)
        return i == 0 ? b : a;
    return i == 0 ? a : b;
}

void WelcomeSwiper::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette &pal = PaletteOf::pal();
    const qreal r = theme::formalLook() ? 3 : 4;
    for (int i = 0; i < 2; ++i) {
        // The share of the accent colour, which fades from one indicator to the other in step with
        // their widths.
        const qreal on = i == 0 ? 1 - m_indicator : m_indicator;
        const QColor off = theme::alpha(pal.muted, 0.35);
        const QColor c = QColor::fromRgbF(off.redF() + (pal.accent.redF() - off.redF()) * on,
                                          off.greenF() + (pal.accent.greenF() - off.greenF()) * on,
                                          off.blueF() + (pal.accent.blueF() - off.blueF()) * on,
                                          off.alphaF() + (pal.accent.alphaF() - off.alphaF()) * on);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(indicator(i), r, r);
    }
}

// Returning false passes the event on to its widget; true keeps it from the widget. Presses are
// always passed on, since only later moves tell a drag from a tap.
bool WelcomeSwiper::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // Content a page's loader builds later takes part in the gesture too.
        if (auto *c = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            c->installEventFilter(this);
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        m_down = true;
        // Positions are mapped to the swiper because the pages move under the pointer during a
        // drag; measured in their own coordinates, the distance would be wrong.
        m_pressAt = mapFromGlobal(e->globalPosition());
        m_lastX = m_pressAt.x();
        m_samples = {{QDateTime::currentMSecsSinceEpoch(), m_lastX}};
        return false;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!m_down)
            return false;
        const QPointF at = mapFromGlobal(e->globalPosition());
        if (!m_dragging) {
            // A drag needs at least 8 pixels across and no less across than down: 10 across and 12
            // down stays with the page.
            if (std::abs(at.x() - m_pressAt.x()) < 8 || std::abs(at.x() - m_pressAt.x()) < std::abs(at.y() - m_pressAt.y()))
                return false;
            dragStart();
        }
        dragUpdate(at.x() - m_lastX);
        m_lastX = at.x();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_samples << qMakePair(now, at.x());
        // Drops samples older than 100 ms but keeps two, so the speed reflects the end of the
        // gesture and not its whole length.
        while (m_samples.size() > 2 && now - m_samples.first().first > 100)
            m_samples.removeFirst();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_down)
            return false;
        m_down = false;
        if (!m_dragging)
            return false; // a tap: the page takes it
        // Stays 0 when there is no time between the samples. 30 pixels in 80 ms make 375 per
        // second, enough to turn the page even after a short drag.
        qreal v = 0;
        if (m_samples.size() > 1) {
            const qint64 dt = m_samples.last().first - m_samples.first().first;
            if (dt > 0)
                v = (m_samples.last().second - m_samples.first().second) * 1000.0 / dt;
        }
        dragEnd(v);
        return true; // a drag is not a tap
    }
    default:
        return false;
    }
}

} // namespace ui
