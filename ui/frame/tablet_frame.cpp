/*
 * Holds one child widget either directly or inside a graphics view that scales it. apply() runs at
 * construction, on a resize and when the repo signals a change: it gets the fit from fitFor(),
 * moves the child between the two homes if the mode has flipped, then sizes the one in use. m_view
 * and m_proxy are set and cleared together, so m_view alone tells the mode.
 */
#include "ui/frame/tablet_frame.h"

#include "data/store/repo.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>

namespace ui {

TabletFrame::TabletFrame(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("TabletFrame"));
    child->setParent(this);
    connect(&Repo::instance(), &Repo::changed, this, &TabletFrame::apply);
    apply();
}

TabletFrame::Fit TabletFrame::fitFor(const QSize &window, bool tabletMode)
{
    Fit f;
    // A width of zero also stays unscaled, since the height is divided by the scale below.
    if (!tabletMode || window.width() >= frameWidth || window.width() <= 0) {
        f.logical = window;
        return f;
    }
    f.scaled = true;
    f.scale = qreal(window.width()) / frameWidth;
    // The height is stretched by the same factor: a 295 x 400 window gives a scale of 0.5 and a
    // logical size of 590 x 800.
    f.logical = QSize(frameWidth, qRound(window.height() / f.scale));
    return f;
}

void TabletFrame::resizeEvent(QResizeEvent *)
{
    apply();
}

void TabletFrame::apply()
{
    const Fit f = fitFor(size(), Repo::instance().setting(QStringLiteral("tablet_mode")) == QLatin1String("1"));
    m_fit = f;
    if (f.scaled && !m_view) {
        // The program drawn at 590 and scaled to the window.
        m_view = new QGraphicsView(this);
        m_view->setFrameShape(QFrame::NoFrame);
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_view->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        auto *scene = new QGraphicsScene(m_view);
        m_view->setScene(scene);
        // A scene only accepts a widget without a parent, so the child has to leave this frame
        // first.
        m_child->setParent(nullptr);
        m_proxy = scene->addWidget(m_child);
        m_view->show();
    } else if (!f.scaled && m_view) {
        // The child must leave the proxy before the view goes, because a proxy deletes the widget
        // it still holds.
        m_proxy->setWidget(nullptr);
        m_child->setParent(this);
        // Changing the parent hides a widget, so it has to be shown again.
        m_child->show();
        m_view->deleteLater();
        m_view = nullptr;
        m_proxy = nullptr;
    }
    if (m_view) {
        m_view->setGeometry(rect());
        m_proxy->resize(f.logical);
        m_view->resetTransform();
        m_view->scale(f.scale, f.scale);
        m_view->setSceneRect(0, 0, f.logical.width(), f.logical.height());
    } else {
        m_child->setGeometry(rect());
    }
}

} // namespace ui
