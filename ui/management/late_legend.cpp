/*
 * Shows the two limits as a caption and two coloured chips. fill() makes the row from m_limits and
 * runs at construction, when setLimits() brings other numbers and when the theme changes. The row
 * is made anew each time because the chips are given their colours when they are created.
 */
#include "ui/management/late_legend.h"

#include "core/theme.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/widgets.h"
#include "ui/management/tint_chip.h"

#include <QLabel>

using namespace models;

namespace ui {

LateLegend::LateLegend(const AdminLimits &limits, QWidget *parent)
    : QWidget(parent)
    , m_limits(limits)
{
    setObjectName(QStringLiteral("LateLegend"));
    // The layout has to exist before fill(), which works on layout().
    new FlowLayout(this, 8, 6);
    fill();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &LateLegend::fill);
}

void LateLegend::setLimits(const AdminLimits &limits)
{
    // Only the two numbers the chips show are compared; equal ones leave the row alone.
    if (limits.warnDays == m_limits.warnDays && limits.lateDays == m_limits.lateDays)
        return;
    m_limits = limits;
    fill();
}

void LateLegend::fill()
{
    QLayout *row = layout();
    // takeAt() hands over the item but the widget stays a child of this one, so both are deleted.
    // Deleting at once also keeps old labels out of texts(), which walks the children.
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *caption = new QLabel(QStringLiteral("تنبيه المبالغ غير المرحّلة:"), this);
    caption->setFont(sized(13));
    tone(caption, "muted");
    restyle(caption);
    row->addWidget(caption);
    row->addWidget(new TintChip(QStringLiteral("من %1 أيام").arg(m_limits.warnDays), PaletteOf::orange(), this));
    row->addWidget(
        new TintChip(QStringLiteral("أكثر من %1 أيام").arg(m_limits.lateDays), PaletteOf::pal().danger, this));
}

QStringList LateLegend::texts() const
{
    QStringList out;
    for (QObject *o : children()) {
        if (auto *l = qobject_cast<QLabel *>(o))
            out << l->text();
        else if (auto *c = qobject_cast<TintChip *>(o))
            out << c->text();
    }
    return out;
}

} // namespace ui
