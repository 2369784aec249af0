#pragma once

#include "data/records/models.h"
#include "ui/frame/totals_strip.h"

#include <QList>

namespace ui {

// The totals strip of a month: home, commercial, the other classes when
// not 0, and the whole.
class LoadsStrip : public TotalsStrip
{
    Q_OBJECT

public:
    explicit LoadsStrip(const models::LoadSums &sums, QWidget *parent = nullptr);
    static QList<LabelledAmount> items(const models::LoadSums &sums);
};

} // namespace ui
