#pragma once

#include "data/store/repo.h"

#include <QList>
#include <QMap>
#include <QPair>

// The figures both branch homes (the wide one and the phone's) show.
namespace ui {

using WeekDays = QList<QPair<QString, qint64>>;

// What the home loads, in this order, at its first build and after every
// store notification.
struct HomeData
{
    models::HomeStats stats;
    WeekDays week;                   // the mode's last seven days, oldest first
    qint64 yearTotal = 0;            // cash and electronic books since 1 January
    QMap<QString, qint64> monthByDay; // cash and electronic books this month
    Repo::Untransferred pending;     // the mode's untransferred sheets
    models::HomeMode mode = models::HomeMode::ordinary; // the mode the figures were read in

    static HomeData load();
};

} // namespace ui
