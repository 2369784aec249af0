/*
 * Draws a card with a header row and an empty column below it that callers fill through content().
 * The constructor builds the frame once, header() lets callers add to the title row, and
 * paintEvent draws the card behind the children using the current theme's radius.
 */
#include "ui/management/dashboard_panel.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/models.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_hint.h"
#include "ui/frame/widgets.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/shared.h"
#include "ui/management/dashboard_drawing.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"
#include "ui/management/holidays.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace models;

namespace ui::dashboard {

Panel::Panel(const QString &title, const QString &actionLabel, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel"));
    // The parent decides the width; a long title does not widen the card.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 14, 18, 14);
    col->setSpacing(8);
    m_header = new QHBoxLayout;
    m_header->setSpacing(8);
    m_title = new ElidedLabel(title, this);
    m_title->setObjectName(QStringLiteral("PanelTitle"));
    m_title->setFont(sized(16, QFont::Bold));
    tone(m_title, "ink");
    m_action = new QPushButton(actionLabel, this);
    m_action->setObjectName(QStringLiteral("PanelAction"));
    m_action->setProperty("kind", QStringLiteral("text"));
    m_action->setCursor(Qt::PointingHandCursor);
    // An empty action is allowed: the button is still there, but a click does nothing.
    connect(m_action, &QPushButton::clicked, this, [action] {
        if (action)
            action();
    });
    // The stretch goes to the title, which pushes the button to the end of the row.
    m_header->addWidget(m_title, 1);
    m_header->addWidget(m_action);
    col->addLayout(m_header);
    m_content = new QVBoxLayout;
    m_content->setSpacing(4);
    col->addLayout(m_content);
    // Takes up spare height, so the content stays at the top when the card is taller than it
    // needs.
    col->addStretch(1);
    restyle(this);
}

void Panel::setTitle(const QString &title) { m_title->setText(title); }
QString Panel::title() const { return m_title->text(); }

void Panel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCard(p, this, theme::current().cardRadius);
}

} // namespace ui::dashboard
