#include "ui/frame/page_body.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ui {

PageBody::PageBody(QWidget *child, int maxWidth, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("PageBody"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A child that grows vertically (a scrolling list) fills the height; any
    // other stands at the top.
    auto *col = new QVBoxLayout;
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(child, 1);
    if (!(child->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag))
        col->addStretch(0);
    child->setSizePolicy(QSizePolicy::Expanding, child->sizePolicy().verticalPolicy());
    if (caps(maxWidth)) {
        child->setMaximumWidth(maxWidth);
        row->addStretch(1);
        row->addLayout(col, 1000);
        row->addStretch(1);
    } else {
        row->addLayout(col, 1);
    }
}

} // namespace ui
