#pragma once

#include "data/records/models.h"

namespace ui {

// The text lines of one LoadSums: one per tariff class with an amount.
QStringList loadDetails(const models::LoadSums &sums);

} // namespace ui
