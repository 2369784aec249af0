#include "ui/home/mode_cards.h"

#include "ui/home/electronic_mode_card.h"
#include "ui/home/overruns_mode_card.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace ui {

using models::HomeMode;

// ---- ModeCards ---------------------------------------------------------------------

ModeCards::ModeCards(HomeMode mode, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ModeCards"));
    m_box = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(12);
    if (mode == HomeMode::ordinary) {
        m_cards << new OverrunsModeCard(false, this) << new ElectronicModeCard(this);
    } else {
        m_cards << new OverrunsModeCard(true, this);
    }
    for (QWidget *c : m_cards)
        m_box->addWidget(c, 1);
}

bool ModeCards::sideBySide() const { return m_cards.size() > 1 && m_box->direction() == QBoxLayout::LeftToRight; }

void ModeCards::resizeEvent(QResizeEvent *)
{
    const auto dir = width() >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_box->direction() != dir) {
        m_box->setDirection(dir);
        updateGeometry();
    }
}

} // namespace ui
