#pragma once

#include "ui/frame/month_stepper.h"

#include <QString>

#include <functional>

namespace ui {

// The month stepper of the statements: no bound either way, label 17 in 150.
class MonthBar : public MonthStepper
{
    Q_OBJECT

public:
    MonthBar(const QString &month, std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);
};

} // namespace ui
