/*
 * Turns one AdminOverview snapshot into the totals, grades, rankings and strips of the dashboard.
 * The view methods copy the snapshot and swap its collection, pending days and branch cycles, so
 * the same figure methods then answer for another set of books. A month figure takes the key from
 * currentMonth(), looks up the branch's sums, sets them against monthlyCycle and grades the
 * percent by the limits of the branch's governorate. Views are derived from the full snapshot,
 * since a view has dropped data another one needs. The two strips read overrunMonths, electronic
 * and pending directly, so they too need an object whose pending days still hold their channels.
 */
#include "data/records/overview.h"

#include "core/format.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace models;

namespace standings {

namespace {

bool isViolations(Channel c)
{
    const TransferScope s = scope(c);
    return s == TransferScope::overruns || s == TransferScope::eOverruns;
}

bool isElectronicDay(Channel c) { return c == Channel::eReaders || c == Channel::ePayments; }

// A cycle of 0 keeps a branch's ordinary target from being set against electronic or violations
// money, and leaves it out of the percent sums in governorateRanking(). The list is a copy, so the
// snapshot keeps its cycles.
QList<BranchInfo> withoutCycles(const QList<BranchInfo> &branches)
{
    QList<BranchInfo> out = branches;
    for (BranchInfo &b : out)
        b.monthlyCycle = 0;
    return out;
}

template<class Keep>
QList<PendingDay> pendingWhere(const QList<PendingDay> &days, Keep keep)
{
    QList<PendingDay> out;
    for (const PendingDay &d : days)
        if (keep(d.channel))
            out.append(d);
    return out;
}

// Percent descending with none last, ties by amount descending; stable so
// equal lines keep the branches' order.
void rank(QList<RankRow> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const RankRow &a, const RankRow &b) {
        return standings::ranksBefore(a.percent, a.amount, b.percent, b.amount, true);
    });
}

// Each figure walks the branches or the pending days once: the month key
// is read once per figure and each branch's limits found in a table, not by
// a walk over the branches per day.
class Limits
{
public:
    explicit Limits(const AdminOverview &o)
        : m_fallback(o.limits)
    {
        m_byBranch.reserve(o.branches.size());
        // The first entry of a repeated id wins, as in limitsFor(), so both lookups give a branch
        // the same limits. An id that is not in the list gets the general limits through
        // m_fallback.
        for (const BranchInfo &b : o.branches)
            if (!m_byBranch.contains(b.id))
                m_byBranch.insert(b.id, standings::limitsOf(o.allLimits, b.governorate, o.limits));
    }
    AdminLimits of(const QString &branchId) const { return m_byBranch.value(branchId, m_fallback); }

private:
    QHash<QString, AdminLimits> m_byBranch;
    AdminLimits m_fallback;
};

qint64 monthIn(const standings::CollectionMap &c, const QString &branchId, const QString &month)
{
    // constFind neither inserts missing keys nor copies the inner map; a missing branch or month
    // counts as 0.
    const auto b = c.constFind(branchId);
    if (b == c.cend())
        return 0;
    const auto m = b->constFind(month);
    return m == b->cend() ? 0 : m->total();
}

} // namespace

// The clock is read at each call, so figures taken on both sides of a month's end can use
// different months. The loops below fetch the key once, which keeps one figure within one month.
QString AdminOverview::currentMonth() { return format::monthKey(format::localNow()); }

// ---- cuts and views -----------------------------------------------------------------------

AdminOverview AdminOverview::onlyBranches(const QList<BranchInfo> &kept) const
{
    AdminOverview o = *this;
    // The kept entries replace the branches whole, cycles included. Cutting a cycle-free view with
    // the snapshot's own branches would bring the cycles back, so cut first and take the view
    // afterwards, or pass the view's branches.
    o.branches = kept;
    QSet<QString> ids;
    for (const BranchInfo &b : kept)
        ids.insert(b.id);
    auto cut = [&ids](const standings::CollectionMap &m) {
        standings::CollectionMap out;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            if (ids.contains(it.key()))
                out.insert(it.key(), it.value());
        return out;
    };
    o.collection = cut(collection);
    o.electronic = cut(electronic);
    o.pending.clear();
    for (const PendingDay &d : pending)
        if (ids.contains(d.branchId))
            o.pending.append(d);
    // These rows are cut as well because overrunsView() and overrunsStrip() build on them, not on
    // collection.
    o.overrunMonths.clear();
    for (const OverrunMonth &m : overrunMonths)
        if (ids.contains(m.branchId))
            o.overrunMonths.append(m);
    return o;
}

AdminOverview AdminOverview::ordinaryView() const
{
    AdminOverview o = *this;
    // Only the violations days leave; electronic days stay, in step with a collection that holds
    // cash and electronic together. The collection is not rebuilt here, so calling this on another
    // view does not bring the ordinary books back.
    o.pending = pendingWhere(pending, [](Channel c) { return !isViolations(c); });
    o.forElectronic = false;
    o.forOverruns = false;
    return o;
}

AdminOverview AdminOverview::electronicView() const
{
    AdminOverview o = *this;
    o.branches = withoutCycles(branches);
    // Putting the electronic sums in the place of collection is what makes monthTotal(), the
    // grades and the rankings read them. The electronic map itself stays, so electronicStrip()
    // still works on this view.
    o.collection = electronic;
    o.pending = pendingWhere(pending, isElectronicDay);
    o.forElectronic = true;
    o.forOverruns = false;
    return o;
}

AdminOverview AdminOverview::overrunsView() const
{
    AdminOverview o = *this;
    standings::CollectionMap c;
    for (const OverrunMonth &m : overrunMonths) {
        // operator[] creates the entry on first use, and later rows of the same branch and month
        // add to it whatever their scope. A cash row of 300 with costs 20 and an electronic row of
        // 100 with costs 5 give 425.
        LoadSums &s = c[m.branchId][m.month];
        // The whole violations amount stands in the first class.
        s.home += m.collected + m.costs;
    }
    o.collection = c;
    o.branches = withoutCycles(branches);
    o.pending = pendingWhere(pending, isViolations);
    // With this map empty, electronicStrip() taken from this view has a month of 0.
    o.electronic.clear();
    o.forOverruns = true;
    o.forElectronic = false;
    return o;
}

AdminOverview AdminOverview::view(OverviewMode mode) const
{
    // There is no default case, so a compiler that checks enum switches can report a mode added
    // later; until it is handled, it would fall through to the ordinary view.
    switch (mode) {
    case OverviewMode::overruns:
        return overrunsView();
    case OverviewMode::electronic:
        return electronicView();
    case OverviewMode::ordinary:
        break;
    }
    return ordinaryView();
}

// ---- figures ----------------------------------------------------------------------------

AdminLimits AdminOverview::limitsFor(const QString &branchId) const
{
    // A plain walk is enough for a single lookup. Figures that need limits for many branches or
    // days use Limits, and the two must keep the same rule.
    for (const BranchInfo &b : branches)
        if (b.id == branchId)
            return standings::limitsOf(allLimits, b.governorate, limits);
    return limits;
}

LoadSums AdminOverview::monthOf(const QString &branchId) const
{
    const auto b = collection.constFind(branchId);
    if (b == collection.cend())
        return LoadSums{};
    return b->value(currentMonth());
}

qint64 AdminOverview::monthTotal() const
{
    const QString month = currentMonth();
    qint64 sum = 0;
    // Goes by the branch list, so sums stored under an id outside it are left out.
    for (const BranchInfo &b : branches)
        sum += monthIn(collection, b.id, month);
    return sum;
}

qint64 AdminOverview::yearTotal() const
{
    qint64 sum = 0;
    // Adds up whatever months and branches the collection holds, with no check of the year or of
    // the branch list; the span of the figure is the span of the data.
    for (const auto &months : collection)
        for (const LoadSums &s : months)
            sum += s.total();
    return sum;
}

qint64 AdminOverview::pendingTotal() const
{
    qint64 sum = 0;
    for (const PendingDay &d : pending)
        sum += d.amount;
    return sum;
}

std::pair<qint64, qint64> AdminOverview::overrunsMonth() const
{
    const QString month = currentMonth();
    qint64 cash = 0, el = 0;
    for (const OverrunMonth &m : overrunMonths) {
        if (m.month != month)
            continue;
        // Costs are folded into their own scope here, while overrunsStrip() keeps them apart. A
        // cash row of 300 with costs 20 gives 320 here, and cash 300 plus costs 20 there; both add
        // up to the same total.
        if (m.scope == TransferScope::overruns)
            cash += m.collected + m.costs;
        else if (m.scope == TransferScope::eOverruns)
            el += m.collected + m.costs;
    }
    return {cash, el};
}

QList<PendingDay> AdminOverview::late(CycleGrade grade) const
{
    const Limits limits(*this);
    QList<PendingDay> out;
    for (const PendingDay &d : pending)
        if (lateGrade(d.ageDays(), limits.of(d.branchId)) == grade)
            out.append(d);
    return out;
}

std::optional<double> AdminOverview::monthPercent(const BranchInfo &branch) const
{
    return percentOf(monthOf(branch.id).total(), branch.monthlyCycle);
}

CycleGrade AdminOverview::monthGrade(const BranchInfo &branch) const
{
    return limitsFor(branch.id).grade(monthPercent(branch));
}

GradeCounts AdminOverview::gradeCounts() const
{
    const Limits limits(*this);
    const QString month = currentMonth();
    GradeCounts g;
    for (const BranchInfo &b : branches) {
        switch (limits.of(b.id).grade(percentOf(monthIn(collection, b.id, month), b.monthlyCycle))) {
        case CycleGrade::good:
            ++g.good;
            break;
        case CycleGrade::minimum:
            ++g.minimum;
            break;
        case CycleGrade::low:
            ++g.low;
            break;
        // Ungraded branches are not counted, so the three counts can add up to less than the
        // number of branches.
        case CycleGrade::none:
            break;
        }
    }
    return g;
}

QList<FollowUp> AdminOverview::followUps() const { return followUps(format::localNow().date().day()); }

// The day given decides just whether low months are looked at; the month's sums still come from
// the clock's month.
QList<FollowUp> AdminOverview::followUps(int dayOfMonth) const
{
    QHash<QString, QList<PendingDay>> byBranch;
    for (const PendingDay &d : pending)
        byBranch[d.branchId].append(d);
    const Limits limits(*this);
    const QString month = currentMonth();
    QList<FollowUp> out;
    for (const BranchInfo &b : branches) {
        const QList<PendingDay> days = byBranch.value(b.id);
        // The oldest day alone decides the branch's lateness: ages 2, 9 and 5 are graded as 9.
        // Starting from 0 means a negative age counts as 0.
        qint64 oldest = 0;
        for (const PendingDay &d : days)
            oldest = qMax(oldest, d.ageDays());
        const AdminLimits own = limits.of(b.id);
        const CycleGrade late = days.isEmpty() ? CycleGrade::none : lateGrade(oldest, own);
        // Lateness is tested first, so a branch that is both late and low in its month gets one
        // entry, with the lateness as its reason.
        if (late == CycleGrade::low || late == CycleGrade::minimum) {
            out.append({b, late == CycleGrade::low ? FollowUp::Reason::late : FollowUp::Reason::warned, oldest, days});
        } else if (dayOfMonth >= 21
                   && own.grade(percentOf(monthIn(collection, b.id, month), b.monthlyCycle)) == CycleGrade::low) {
            out.append({b, FollowUp::Reason::lowMonth, oldest, days});
        }
    }
    return out;
}

int AdminOverview::unreadByAll() const
{
    QSet<QString> ids;
    for (const BranchInfo &b : branches)
        ids.insert(b.id);
    int n = 0;
    for (const Notice &notice : notices) {
        int expected = 1, read = 0;
        // A notice to one branch expects that branch's reading alone, whether or not the branch is
        // in view.
        if (notice.branchId) {
            read = notice.noticeReads.contains(*notice.branchId) ? 1 : 0;
        } else {
            // Readings from branches out of view are passed over. With three branches in view, and
            // readings from two of them and one other, read is 2 of 3 and the notice counts. With
            // no branches in view, 0 of 0 does not count.
            expected = int(ids.size());
            for (const QString &r : notice.noticeReads)
                if (ids.contains(r))
                    ++read;
        }
        if (read < expected)
            ++n;
    }
    return n;
}

QList<RankRow> AdminOverview::governorateRanking() const
{
    const QString key = currentMonth();
    QList<RankRow> rows;
    for (const QString &g : standings::governorates()) {
        bool any = false;
        qint64 amount = 0, cycled = 0, cycles = 0;
        for (const BranchInfo &b : branches) {
            if (b.governorate != g)
                continue;
            any = true;
            const qint64 month = monthIn(collection, b.id, key);
            amount += month;
            // The percent sets money against cycles for the same branches. With 300 collected on a
            // cycle of 1000 and 200 in a branch without a cycle, the amount is 500 but the percent
            // is that of 300 to 1000.
            if (b.monthlyCycle > 0) {
                cycled += month;
                cycles += b.monthlyCycle;
            }
        }
        // A governorate without branches gets no line, while one whose branches collected nothing
        // stays with an amount of 0.
        if (!any)
            continue;
        RankRow r;
        r.name = g;
        r.amount = amount;
        r.percent = percentOf(cycled, cycles);
        r.grade = standings::limitsOf(allLimits, g, limits).grade(r.percent);
        rows.append(r);
    }
    rank(rows);
    return rows;
}

QList<RankRow> AdminOverview::branchRanking(const std::optional<QString> &governorate) const
{
    const Limits limits(*this);
    const QString month = currentMonth();
    QList<RankRow> rows;
    for (const BranchInfo &b : branches) {
        if (governorate && b.governorate != *governorate)
            continue;
        RankRow r;
        r.name = b.name;
        r.governorate = b.governorate;
        r.branchId = b.id;
        r.amount = monthIn(collection, b.id, month);
        r.percent = percentOf(r.amount, b.monthlyCycle);
        r.grade = limits.of(b.id).grade(r.percent);
        rows.append(r);
    }
    rank(rows);
    // Must follow rank(), as the top line is the measure: amounts 400 and 100 give shares 1.0 and
    // 0.25, fractions and not percents. A top amount of 0 leaves the shares empty instead of
    // dividing by it.
    if (forElectronic || forOverruns) {
        const qint64 first = rows.isEmpty() ? 0 : rows.first().amount;
        for (RankRow &r : rows)
            r.share = first > 0 ? std::optional<double>(double(r.amount) / double(first)) : std::nullopt;
    }
    return rows;
}

OverrunsStripFigures AdminOverview::overrunsStrip() const
{
    OverrunsStripFigures f;
    const QString month = currentMonth();
    for (const OverrunMonth &m : overrunMonths) {
        if (m.month != month)
            continue;
        if (m.scope == TransferScope::overruns)
            f.cash += m.collected;
        else if (m.scope == TransferScope::eOverruns)
            f.electronic += m.collected;
        else
            continue;
        f.costs += m.costs;
    }
    const Limits limits(*this);
    // Pending days count whatever their month. They have to include the violations channels, which
    // ordinaryView() and electronicView() filter out.
    for (const PendingDay &d : pending) {
        if (!isViolations(d.channel))
            continue;
        f.pending += d.amount;
        if (lateGrade(d.ageDays(), limits.of(d.branchId)) != CycleGrade::none)
            ++f.lateDays;
    }
    return f;
}

ElectronicStripFigures AdminOverview::electronicStrip() const
{
    ElectronicStripFigures f;
    const QString month = currentMonth();
    // Reads electronic, not collection, so the snapshot and its ordinary view give the same month
    // figure.
    for (const BranchInfo &b : branches)
        f.month += monthIn(electronic, b.id, month);
    const Limits limits(*this);
    for (const PendingDay &d : pending) {
        if (!isElectronicDay(d.channel))
            continue;
        f.pending += d.amount;
        if (lateGrade(d.ageDays(), limits.of(d.branchId)) != CycleGrade::none)
            ++f.lateDays;
    }
    return f;
}

std::optional<double> AdminOverview::electronicShare(const AdminOverview &electronicView, const AdminOverview &ordinary)
{
    // Both sides go through monthTotal(), which reads collection, so the first argument has to be
    // an electronicView() result. An electronic month of 250 against 1000 gives 25.0; an ordinary
    // month of 0 gives no share.
    const qint64 whole = ordinary.monthTotal();
    if (whole == 0)
        return std::nullopt;
    return double(electronicView.monthTotal()) * 100.0 / double(whole);
}

} // namespace standings
