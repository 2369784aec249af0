#pragma once

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace ui {

// A table that scrolls sideways when the window is too narrow for its
// figures, so that the rest of the tab keeps the window's width.
class SideScroll : public QScrollArea
{
public:
    SideScroll(QWidget *content, QWidget *parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("SideScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea#SideScroll { background: transparent; }"));
        setWidget(content);
        content->installEventFilter(this);
        // Its figures show once whole in view: a scroll draws the rows anew.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, content, qOverload<>(&QWidget::update));
        fit();
    }
    QSize sizeHint() const override { return {widget()->sizeHint().width(), height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            fit();
        return QScrollArea::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        QWidget *w = widget();
        const bool sideways = w->minimumSizeHint().width() > maximumViewportSize().width();
        // The frame and margins the style gives a scroll area come on top.
        const int h = qMax(w->minimumSizeHint().height(), w->sizeHint().height()) +
                      (height() - maximumViewportSize().height()) +
                      (sideways ? horizontalScrollBar()->sizeHint().height() : 0);
        if (h != height())
            setFixedHeight(h);
    }
};

} // namespace ui
