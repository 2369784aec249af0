/*
 * Fades the edges of a scroll area beyond which more content lies. A keeper object, child of the
 * area, puts a fade at both ends of one axis and listens to the area, its viewport and the scroll
 * bar. What it hears is gathered into one call from the event loop, where both fades work out
 * afresh whether to show and where to sit. A property on the area marks it as fitted, so a second
 * call for the same axis does nothing.
 */
#include "ui/frame/scroll_hint.h"

#include "core/theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace ui {
namespace {

enum class Edge { left, right, top, bottom };

// One fade over one edge of the area's viewport.
class EdgeFade : public QWidget
{
public:
    // A child of the area, not of its viewport: place() takes the viewport's first direct child
    // widget for the content, and a fade in there could be mistaken for it.
    EdgeFade(QAbstractScrollArea *area, Edge edge, QColor ground = {}, qreal radius = 0)
        : QWidget(area)
        , m_area(area)
        , m_edge(edge)
        , m_ground(ground)
        , m_radius(radius)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // In the order of Edge, whose value is the index.
        static const char *const names[] = {"SidewaysFadeLeft", "SidewaysFadeRight", "UpDownFadeTop",
                                            "UpDownFadeBottom"};
        setObjectName(QString::fromLatin1(names[int(edge)]));
    }
    static constexpr int depth = 28;

    bool across() const { return m_edge == Edge::left || m_edge == Edge::right; }

    void place()
    {
        QWidget *vp = m_area->viewport();
        const QScrollBar *bar = across() ? m_area->horizontalScrollBar() : m_area->verticalScrollBar();
        // Which side holds more content follows the content, not the bar's
        // value, so the layout direction needs no case of its own.
        bool more = false;
        // An empty range means that everything fits, so neither end fades.
        if (bar->maximum() > 0) {
            if (auto *content = vp->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                // The content in the viewport's coordinates: 500 wide, scrolled by 40 in a
                // viewport of 300, it runs from -40 to 459. -40 is below 0 and 459 is above 299,
                // so both sides show their fade.
                const QRect r(content->mapTo(vp, QPoint(0, 0)), content->size());
                switch (m_edge) {
                case Edge::left:
                    more = r.left() < 0;
                    break;
                case Edge::right:
                    more = r.right() > vp->width() - 1;
                    break;
                case Edge::top:
                    more = r.top() < 0;
                    break;
                case Edge::bottom:
                    more = r.bottom() > vp->height() - 1;
                    break;
                }
            } else {
                // Without a child widget in the viewport there is nothing to measure, so the bar's
                // value within its range has to tell.
                const bool atMin = bar->value() <= bar->minimum(), atMax = bar->value() >= bar->maximum();
                const bool rtl = m_area->layoutDirection() == Qt::RightToLeft;
                const bool towardMin = m_edge == Edge::top || (m_edge == Edge::left) != rtl;
                more = towardMin ? !atMin : !atMax;
            }
        }
        const QRect vpRect(vp->mapTo(m_area, QPoint(0, 0)), vp->size());
        switch (m_edge) {
        case Edge::left:
            setGeometry(vpRect.left(), vpRect.top(), depth, vpRect.height());
            break;
        case Edge::right:
            // QRect::right() is left + width - 1, hence the + 1: a viewport of 300 from 0 gives
            // 299 + 1 - 28 = 272, and the fade ends flush with it.
            setGeometry(vpRect.right() + 1 - depth, vpRect.top(), depth, vpRect.height());
            break;
        case Edge::top:
            setGeometry(vpRect.left(), vpRect.top(), vpRect.width(), depth);
            break;
        case Edge::bottom:
            setGeometry(vpRect.left(), vpRect.bottom() + 1 - depth, vpRect.width(), depth);
            break;
        }
        setVisible(more);
        // Keeps the fade above the viewport, its sibling in the area.
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Looked up at each painting, so a fade without a ground of its own follows a change of
        // palette with the next repaint.
        const QColor page = m_ground.isValid() ? m_ground : theme::current().pal.background;
        if (m_radius > 0) {
            // Inside the area's rounded corners only.
            QPainterPath inside;
            // -pos() is the area's corner seen from the fade: a fade at (0, 472) clips to a
            // rectangle that starts at (0, -472), so the curves fall where the area's own do.
            inside.addRoundedRect(QRectF(QRect(-pos(), m_area->size())), m_radius, m_radius);
            p.setClipPath(inside);
        }
        QPointF from, to;
        switch (m_edge) {
        case Edge::left:
            from = {0, 0}, to = {qreal(depth), 0};
            break;
        case Edge::right:
            from = {qreal(depth), 0}, to = {0, 0};
            break;
        case Edge::top:
            from = {0, 0}, to = {0, qreal(depth)};
            break;
        case Edge::bottom:
            from = {0, qreal(depth)}, to = {0, 0};
            break;
        }
        // `from` lies on the outer edge, nearly opaque, and `to` 28 further in, where the content
        // shows through whole.
        QLinearGradient g(from, to);
        g.setColorAt(0, theme::alpha(page, 0.95));
        g.setColorAt(1, theme::alpha(page, 0));
        p.fillRect(rect(), g);
    }

private:
    QAbstractScrollArea *m_area;
    Edge m_edge;
    QColor m_ground;
    qreal m_radius;
};

class FadeKeeper : public QObject
{
public:
    FadeKeeper(QAbstractScrollArea *area, bool across, QColor first = {}, QColor second = {}, qreal radius = 0)
        : QObject(area)
        , m_first(new EdgeFade(area, across ? Edge::left : Edge::top, first, radius))
        , m_second(new EdgeFade(area, across ? Edge::right : Edge::bottom, second, radius))
    {
        // Both are watched, since the viewport can change its size while the area keeps its own,
        // as when a scroll bar comes or goes.
        area->installEventFilter(this);
        area->viewport()->installEventFilter(this);
        QScrollBar *bar = across ? area->horizontalScrollBar() : area->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &FadeKeeper::later);
        connect(bar, &QScrollBar::rangeChanged, this, &FadeKeeper::later);
        later();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest:
        case QEvent::LayoutDirectionChange:
            later();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void later()
    {
        // A resize can bring an event and several bar signals at once; the flag folds them into
        // one placing. It is cleared before place() runs, so a change that comes during the
        // placing can ask for another.
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            m_first->place();
            m_second->place();
        });
    }
    EdgeFade *m_first;
    EdgeFade *m_second;
    bool m_pending = false;
};

} // namespace

void sidewaysFade(QAbstractScrollArea *area)
{
    if (!area || area->property("sidewaysHint").toBool())
        return;
    area->setProperty("sidewaysHint", true);
    new FadeKeeper(area, true);
}

void upDownFade(QAbstractScrollArea *area, QColor top, QColor bottom, qreal radius)
{
    // A second keeper would lay two more fades over the first two and darken the edges. The
    // colours and radius of the first call therefore stay; a later call with others changes
    // nothing.
    if (!area || area->property("upDownHint").toBool())
        return;
    area->setProperty("upDownHint", true);
    new FadeKeeper(area, false, top, bottom, radius);
}

} // namespace ui
