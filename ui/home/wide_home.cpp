/*
 * Stacks the parts of the home page in one scrolling column: banner, hero, cycle and today band,
 * section grid and mode cards. The constructor creates the widgets and wraps most of them in
 * Entrance with a rising index; setData later feeds new figures into the same widgets.
 */
#include "ui/home/wide_home.h"

#include "ui/frame/entrance.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"
#include "ui/home/cycle_band.h"
#include "ui/home/home_hero.h"
#include "ui/home/mode_cards.h"
#include "ui/home/month_card.h"
#include "ui/home/notice_banner.h"
#include "ui/home/section_card.h"
#include "ui/home/section_grid.h"
#include "ui/home/today.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

using models::HomeMode;

// ---- WideHome ----------------------------------------------------------------------

WideHome::WideHome(const HomeData &data, const QList<HomeSection> &sections, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WideHome"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = scrollingArea(this, {}, ScrollGround::clear);
    outer->addWidget(m_scroll);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(20, 12, 20, 20);
    // No automatic spacing: the gaps of 12 are added by hand, and none follows the banner.
    col->setSpacing(0);
    col->addWidget(new NoticeBanner(body));
    m_hero = new HomeHero(data.mode, data.pending);
    col->addWidget(new Entrance(0, m_hero, body));
    col->addSpacing(12);
    m_cycle = new MonthCycleCard(data.mode == HomeMode::overruns, data.mode == HomeMode::electronic, data.week,
                                 data.monthByDay);
    m_today = new Today(data.stats);
    m_band = new CycleBand(new Entrance(1, m_cycle), new Entrance(2, m_today), body);
    col->addWidget(m_band);
    col->addSpacing(12);
    QList<QWidget *> cells;
    // m_cards keeps the bare cards for setData, while the grid gets their wrappers. Indexes 0 to 2
    // are taken above, so with two sections the cards get 3 and 4, and the mode cards below get 5.
    for (int i = 0; i < sections.size(); ++i) {
        auto *card = new SectionCard(sections[i], i + 1);
        m_cards << card;
        cells << new Entrance(i + 3, card);
    }
    m_grid = new SectionGrid(cells, &SectionGrid::wideColumns, 0, body);
    col->addWidget(m_grid);
    col->addSpacing(12);
    m_modes = new ModeCards(data.mode);
    col->addWidget(new Entrance(int(sections.size()) + 3, m_modes, body));
    col->addStretch(1);
    // The body is created without a parent and handed over once its column is complete.
    setScrollContent(m_scroll, body);
}

// Refreshes in place without adding or removing cards; the loop stops at the shorter list.
// Sections are matched by position, so they must come in the order given to the constructor. The
// mode cards are not touched.
void WideHome::setData(const HomeData &data, const QList<HomeSection> &sections)
{
    m_hero->setPending(data.pending);
    m_cycle->setData(data.mode == HomeMode::overruns, data.mode == HomeMode::electronic, data.week, data.monthByDay);
    m_today->setStats(data.stats);
    for (int i = 0; i < m_cards.size() && i < sections.size(); ++i)
        m_cards[i]->setSection(sections[i]);
}

} // namespace ui
