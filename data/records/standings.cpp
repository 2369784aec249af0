#include "data/records/standings.h"

#include "core/format.h"

#include <algorithm>
#include <cmath>

using namespace models;

namespace standings {

const QStringList &governorates()
{
    static const QStringList list{QStringLiteral("البصرة"), QStringLiteral("ميسان"), QStringLiteral("ذي قار"),
                                  QStringLiteral("المثنى")};
    return list;
}

std::optional<double> percentOf(qint64 amount, qint64 cycle)
{
    if (cycle <= 0)
        return std::nullopt;
    return double(amount) * 100.0 / double(cycle);
}

AdminLimits limitsOf(const QMap<QString, AdminLimits> &all, const QString &governorate, const AdminLimits &fallback)
{
    return all.value(governorate, fallback);
}

AdminLimits limitsOf(const RankingData &data, const QString &governorate)
{
    return limitsOf(data.allLimits, governorate, data.limits);
}

CycleGrade lateGrade(qint64 age, const AdminLimits &limits)
{
    if (age > limits.lateDays)
        return CycleGrade::low;
    if (age < limits.warnDays)
        return CycleGrade::none;
    return CycleGrade::minimum;
}

bool percentBefore(std::optional<double> a, std::optional<double> b)
{
    if (a && b)
        return *a > *b;
    return a.has_value() && !b.has_value();
}

bool ranksBefore(std::optional<double> pa, qint64 amountA, std::optional<double> pb, qint64 amountB, bool byPercent)
{
    if (byPercent) {
        if (percentBefore(pa, pb))
            return true;
        if (percentBefore(pb, pa))
            return false;
    }
    return amountA > amountB;
}

int doneMonths(int year, const QDate &today)
{
    if (year < today.year())
        return 12;
    if (year == today.year())
        return today.month() - 1;
    return 0;
}

bool sorter(const Standing &a, const Standing &b, bool byPercent)
{
    return ranksBefore(a.pct, a.amount, b.pct, b.amount, byPercent);
}

QList<Standing> rank(const RankingData &data, const Choice &choice, const QDate &today,
                     const std::optional<QString> &scope)
{
    const QString thisMonth = format::monthKey(today);
    const int done = doneMonths(choice.year, today);
    const bool byPercent = choice.byPercent;
    const auto order = [byPercent](const Standing &a, const Standing &b) { return sorter(a, b, byPercent); };
    QList<Standing> all;
    for (const BranchInfo &b : data.branches) {
        if (!choice.governorates && scope && b.governorate != *scope)
            continue;
        Standing s;
        s.name = b.name;
        s.governorate = b.governorate;
        qint64 finished = 0;
        const auto months = data.collection.constFind(b.id);
        if (months != data.collection.constEnd())
            for (auto m = months->constBegin(); m != months->constEnd(); ++m) {
                s.amount += m.value().total();
                if (m.key() < thisMonth)
                    finished += m.value().total();
            }
        qint64 basis = s.amount;
        if (choice.yearly) {
            s.cycle = b.monthlyCycle * done;
            if (choice.year == today.year())
                basis = finished;
        } else {
            s.cycle = b.monthlyCycle;
        }
        s.pct = percentOf(basis, s.cycle);
        s.grade = limitsOf(data, b.governorate).grade(s.pct);
        all << s;
    }
    if (!choice.governorates) {
        std::stable_sort(all.begin(), all.end(), order);
        return all;
    }
    QList<Standing> ranked;
    for (const QString &gov : governorates()) {
        QList<Standing> mine;
        for (const Standing &s : all)
            if (s.governorate == gov)
                mine << s;
        if (mine.isEmpty())
            continue;
        Standing g;
        g.name = gov;
        g.governorate = gov;
        qint64 basis = 0;
        for (const Standing &s : mine) {
            g.amount += s.amount;
            g.cycle += s.cycle;
            if (s.cycle > 0)
                basis += std::llround(*s.pct * double(s.cycle) / 100.0);
        }
        g.pct = percentOf(basis, g.cycle);
        g.grade = limitsOf(data, gov).grade(g.pct);
        g.branchCount = int(mine.size());
        std::stable_sort(mine.begin(), mine.end(), order);
        g.best = mine.first().name;
        ranked << g;
    }
    std::stable_sort(ranked.begin(), ranked.end(), order);
    return ranked;
}

} // namespace standings
