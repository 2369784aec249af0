#pragma once

#include "ui/home/mode_card_frame.h"

namespace ui {

class FigureRun;
class RepoBuilder;

// The ordinary home's card of the electronic book; a tap switches the home
// to the electronic mode.
class ElectronicModeCard : public ModeCardFrame
{
    Q_OBJECT

public:
    explicit ElectronicModeCard(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    // The labels and values shown; empty while loading.
    FigureRun *figures() const;

private:
    RepoBuilder *m_builder;
};

} // namespace ui
