#pragma once

#include "data/records/server_records.h"
#include "data/records/standings.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// What every management screen shares: the grade colours, the two grading
// rules, small texts, opening a page, and the alert-days editor.
namespace ui::admin_home {

// good green, minimum orange, low red, none grey, in the current look.
QColor gradeColor(const QWidget *context, models::CycleGrade grade);
QColor orange(const QWidget *context);
// "—" for none; one decimal below 100 ("85.3%"), whole from 100 ("104%").
QString pct(std::optional<double> percent);
// The first and last day keys of `year`.
QString yearFrom(int year);
QString yearTo(int year);
// The lateness of a pending day (the management's figures).
using standings::lateGrade;
// Pushes `page` on the current tab's stack; completes when it is popped.
QCoro::Task<> open(QWidget *context, QWidget *page);
// The alert-days dialog over the own governorate's limits; true when saved.
QCoro::Task<bool> editLateDays(QWidget *context);
// The percent-limits dialog over `limits`, or the own governorate's when
// none are given; true when saved.
QCoro::Task<bool> editPercentLimits(QWidget *context, std::optional<models::AdminLimits> limits = std::nullopt);

} // namespace ui::admin_home
