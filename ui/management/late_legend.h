#pragma once

#include "data/records/server_records.h"

#include <QStringList>
#include <QWidget>

namespace ui {

// The two lateness bands of the limits: "من N أيام" orange and "أكثر من M
// أيام" red, after a muted caption, in one wrapping row.
class LateLegend : public QWidget
{
    Q_OBJECT

public:
    explicit LateLegend(const models::AdminLimits &limits, QWidget *parent = nullptr);
    void setLimits(const models::AdminLimits &limits);
    QStringList texts() const;

private:
    void fill();
    models::AdminLimits m_limits;
};

} // namespace ui
