/*
 * Declares the widget for the wide home page, which is built once from its data and sections and
 * then refreshed through setData. The accessors hand out the inner widgets themselves, not copies.
 */
#pragma once

#include "ui/home/home_data.h"
#include "ui/home/home_sections.h"

#include <QList>
#include <QWidget>

class QScrollArea;

namespace ui {

class CycleBand;
class HomeHero;
class ModeCards;
class MonthCycleCard;
class SectionCard;
class SectionGrid;
class Today;

// The wide home (a window of 600 and more).
class WideHome : public QWidget
{
    Q_OBJECT

public:
    WideHome(const HomeData &data, const QList<HomeSection> &sections, QWidget *parent = nullptr);
    void setData(const HomeData &data, const QList<HomeSection> &sections);
    HomeHero *hero() const { return m_hero; }
    MonthCycleCard *cycleCard() const { return m_cycle; }
    Today *today() const { return m_today; }
    CycleBand *cycleBand() const { return m_band; }
    SectionGrid *sectionGrid() const { return m_grid; }
    QList<SectionCard *> cards() const { return m_cards; }
    ModeCards *modeCards() const { return m_modes; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    // The pointers below are set in the constructor and not replaced by setData, so they stay the
    // same across a refresh.
    QScrollArea *m_scroll;
    HomeHero *m_hero;
    MonthCycleCard *m_cycle;
    Today *m_today;
    CycleBand *m_band;
    SectionGrid *m_grid;
    // In section order: entry i shows section i, which setData relies on.
    QList<SectionCard *> m_cards;
    ModeCards *m_modes;
};

} // namespace ui
