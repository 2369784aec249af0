/*
 * Builds vertically scrolling pages: scrollBody() gets a configured area from scrollingArea() and
 * returns it with the body and the column that the caller fills.
 */
#include "ui/frame/scroll_body.h"

#include "ui/frame/page_body.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

void setUpScrollArea(QScrollArea *area, ScrollGround ground)
{
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (ground == ScrollGround::clear)
        area->viewport()->setAutoFillBackground(false);
}

QScrollArea *scrollingArea(QWidget *parent, const QString &name, ScrollGround ground)
{
    auto *area = new QScrollArea(parent);
    if (!name.isEmpty())
        area->setObjectName(name);
    setUpScrollArea(area, ground);
    return area;
}

ScrollBody scrollBody(QWidget *parent, const QString &name, const QMargins &margins, int spacing, ScrollGround ground,
                      int maxWidth)
{
    // The body starts without a parent; it reaches the area through setWidget() below, which takes
    // ownership of the widget it is given.
    ScrollBody s{scrollingArea(parent, name, ground), new QWidget, nullptr};
    s.column = new QVBoxLayout(s.body);
    s.column->setContentsMargins(margins);
    s.column->setSpacing(spacing);
    // A maxWidth of 0 or less means no limit, so the body goes straight into the area.
    if (maxWidth > 0)
        s.area->setWidget(new PageBody(s.body, maxWidth));
    else
        s.area->setWidget(s.body);
    return s;
}

} // namespace ui
