#include "ui/frame/scroll_hint.h"

#include "core/theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace ui {
namespace {

// One fade over one edge of the area's viewport.
class EdgeFade : public QWidget
{
public:
    EdgeFade(QAbstractScrollArea *area, bool left)
        : QWidget(area)
        , m_area(area)
        , m_left(left)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(left ? QStringLiteral("SidewaysFadeLeft") : QStringLiteral("SidewaysFadeRight"));
    }
    static constexpr int width = 28;

    void place()
    {
        QWidget *vp = m_area->viewport();
        const QScrollBar *bar = m_area->horizontalScrollBar();
        // Which side holds more content follows the content, not the bar's
        // value, so the layout direction needs no case of its own.
        bool more = false;
        if (bar->maximum() > 0) {
            if (auto *content = vp->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                const QRect r(content->mapTo(vp, QPoint(0, 0)), content->size());
                more = m_left ? r.left() < 0 : r.right() > vp->width() - 1;
            } else {
                const bool atMin = bar->value() <= bar->minimum(), atMax = bar->value() >= bar->maximum();
                const bool rtl = m_area->layoutDirection() == Qt::RightToLeft;
                more = (m_left != rtl) ? !atMin : !atMax;
            }
        }
        const QRect vpRect(vp->mapTo(m_area, QPoint(0, 0)), vp->size());
        setGeometry(m_left ? vpRect.left() : vpRect.right() + 1 - width, vpRect.top(), width, vpRect.height());
        setVisible(more);
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor page = theme::current().pal.background;
        QLinearGradient g(m_left ? QPointF(0, 0) : QPointF(width, 0), m_left ? QPointF(width, 0) : QPointF(0, 0));
        g.setColorAt(0, theme::alpha(page, 0.95));
        g.setColorAt(1, theme::alpha(page, 0));
        p.fillRect(rect(), g);
    }

private:
    QAbstractScrollArea *m_area;
    bool m_left;
};

class FadeKeeper : public QObject
{
public:
    explicit FadeKeeper(QAbstractScrollArea *area)
        : QObject(area)
        , m_left(new EdgeFade(area, true))
        , m_right(new EdgeFade(area, false))
    {
        area->installEventFilter(this);
        area->viewport()->installEventFilter(this);
        QScrollBar *bar = area->horizontalScrollBar();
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
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            m_left->place();
            m_right->place();
        });
    }
    EdgeFade *m_left;
    EdgeFade *m_right;
    bool m_pending = false;
};

} // namespace

void sidewaysFade(QAbstractScrollArea *area)
{
    if (!area || area->property("sidewaysHint").toBool())
        return;
    area->setProperty("sidewaysHint", true);
    new FadeKeeper(area);
}

} // namespace ui
