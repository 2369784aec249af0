#pragma once

#include "printing/reports/period.h"

#include <QWidget>

#include <functional>

namespace ui {

class Segments;

// One choice of PaySide over the frame's segmented button.
class SidePicker : public QWidget
{
    Q_OBJECT

public:
    SidePicker(::reports::PaySide side, std::function<void(::reports::PaySide)> onChanged, QWidget *parent = nullptr);
    ::reports::PaySide side() const;
    Segments *segments() const { return m_segments; }
    // Chooses as a tap does.
    void choose(::reports::PaySide side);

private:
    Segments *m_segments;
    std::function<void(::reports::PaySide)> m_onChanged;
};

} // namespace ui
