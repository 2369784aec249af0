/*
 * Sets up the shared stepper with its `bar()` settings, passing month and callback on.
 */
#include "ui/home/month_bar.h"

namespace ui {

MonthBar::MonthBar(const QString &month, std::function<void(const QString &)> onChanged, QWidget *parent)
    : MonthStepper(month, std::move(onChanged), MonthStepper::bar(), parent)
{
    setObjectName(QStringLiteral("MonthBar"));
}

} // namespace ui
