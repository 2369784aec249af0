#pragma once

#include "ui/home/mode_card_frame.h"

namespace ui {

class FigureRun;
class RepoBuilder;

// The violations card: off, this month's violations figures (a tap switches
// to the violations mode); on, "الأصولي" (a tap returns to the ordinary mode,
// from the electronic mode too). On loads nothing.
class OverrunsModeCard : public ModeCardFrame
{
    Q_OBJECT

public:
    explicit OverrunsModeCard(bool on, QWidget *parent = nullptr);
    bool on() const { return m_on; }
    RepoBuilder *builder() const { return m_builder; }
    FigureRun *figures() const;

private:
    bool m_on;
    RepoBuilder *m_builder = nullptr;
};

} // namespace ui
