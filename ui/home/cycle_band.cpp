/*
 * Lays two widgets in one box layout and, at each resize, chooses between a row and a column by
 * the band's width.
 */
#include "ui/home/cycle_band.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace ui {

// ---- CycleBand ---------------------------------------------------------------------

CycleBand::CycleBand(QWidget *cycle, QWidget *today, QWidget *parent)
    : QWidget(parent)
    , m_cycle(cycle)
    , m_today(today)
{
    setObjectName(QStringLiteral("CycleBand"));
    m_box = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(16);
    m_box->addWidget(cycle, 3);
    m_box->addWidget(today, 2);
}

bool CycleBand::sideBySide() const { return m_box->direction() == QBoxLayout::LeftToRight; }

void CycleBand::resizeEvent(QResizeEvent *)
{
    const auto dir = width() >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // The layout is touched just when the choice changes: going from 759 to 760 flips it, from 760
    // to 900 leaves it alone.
    if (m_box->direction() != dir) {
        m_box->setDirection(dir);
        // Stretch acts along the layout's direction, so in a column 3 : 2 would divide the height;
        // 0 drops that split.
        m_box->setStretch(0, dir == QBoxLayout::LeftToRight ? 3 : 0);
        m_box->setStretch(1, dir == QBoxLayout::LeftToRight ? 2 : 0);
        updateGeometry();
    }
}

} // namespace ui
