/*
 * Fills one snapshot in a coroutine that awaits the backend calls in turn, and trims a finished
 * snapshot to the branches in scope. The load applies no governorate filter itself; the cut is a
 * separate step on the value it returns. The role of the signed-in user decides whether the load
 * asks for all limits or for the holidays.
 */
#include "ui/management/admin_overview.h"

#include "core/format.h"
#include "ui/management/gov_scope.h"

using namespace models;

namespace ui {

AdminOverview onlyInScope(const AdminOverview &o) { return o.onlyBranches(GovScope::filter(o.branches)); }

// ---- the load ----------------------------------------------------------------------------

namespace admin_dashboard {

QCoro::Task<AdminOverview> load()
{
    Cloud &cloud = Cloud::instance();
    const int year = format::localNow().date().year();
    const QString from = QString::number(year) + QStringLiteral("-01-01");
    const QString to = QString::number(year) + QStringLiteral("-12-31");
    const bool above = Cloud::isDirector() || Cloud::isSysadmin();
    AdminOverview o;
    {
        auto t = cloud.escalate();
        co_await std::move(t); // never fails
    }
    // Notices, monthly overruns and the electronic collection are each caught and left empty on
    // failure. An exception from any of the other management calls leaves the coroutine, and no
    // snapshot comes back.
    try {
        auto t = cloud.management().sentNotices();
        o.notices = co_await std::move(t);
    } catch (...) {
        o.notices.clear();
    }
    {
        auto t = cloud.management().branches();
        o.branches = co_await std::move(t);
    }
    {
        auto t = cloud.management().collection(from, to);
        o.collection = co_await std::move(t);
    }
    {
        auto t = cloud.management().pendingDays();
        o.pending = co_await std::move(t);
    }
    {
        auto t = cloud.management().limits();
        o.limits = co_await std::move(t);
    }
    // Directors and sysadmins get allLimits and no holiday, others the reverse; the field that is
    // not loaded keeps its default.
    if (!above) {
        auto t = cloud.management().holidays();
        WorkCalendar calendar;
        calendar.holidays = co_await std::move(t);
        o.holiday = calendar.holidayOn(format::localNow().date());
    } else {
        auto t = cloud.management().allLimits();
        o.allLimits = co_await std::move(t);
    }
    try {
        auto t = cloud.management().overrunsByMonth(from, to);
        o.overrunMonths = co_await std::move(t);
    } catch (...) {
        o.overrunMonths.clear();
    }
    try {
        auto t = cloud.management().collection(from, to, {TransferScope::electronic});
        o.electronic = co_await std::move(t);
    } catch (...) {
        o.electronic.clear();
    }
    co_return o;
}

} // namespace admin_dashboard

} // namespace ui
