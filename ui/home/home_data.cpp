/*
 * Reads the home's figures from the repo in one synchronous pass and returns them as a plain
 * value.
 */
#include "ui/home/home_data.h"

#include "core/format.h"
#include "ui/frame/branch_modes.h"

namespace ui {

HomeData HomeData::load()
{
    Repo &repo = Repo::instance();
    // One clock reading gives both the month and the year, so they can't disagree around midnight.
    const QDateTime now = format::localNow();
    const QString month = format::monthKey(now);
    const auto [first, last] = format::monthRange(month);
    HomeData d;
    d.stats = repo.homeStats();
    // Stored before the mode's channels are asked for, so week and pending match the mode in the
    // result.
    d.mode = home_page::branchMode();
    d.week = repo.recentCash(models::channels(d.mode));
    const QList<models::TransferScope> books = {models::TransferScope::cash, models::TransferScope::electronic};
    models::LoadSums year;
    for (const models::LoadSums &m : repo.yearLoads(books, now.date().year()))
        year = year + m;
    d.yearTotal = year.total();
    d.monthByDay = repo.dayTransferred(books, first, last);
    d.pending = repo.untransferred(models::channels(d.mode));
    return d;
}

} // namespace ui
