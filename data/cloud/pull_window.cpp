#include "data/cloud/pull_window.h"

#include <QDateTime>

namespace {

QDateTime instant(const QString &stamp)
{
    return QDateTime::fromString(stamp, Qt::ISODateWithMs);
}

// Whether stamp `a` stands after `b` (an unreadable stamp stands before every other).
bool later(const QString &a, const QString &b)
{
    const QDateTime x = instant(a), y = instant(b);
    return x.isValid() && (!y.isValid() || x > y);
}

} // namespace

QString PullWindow::after(const QString &table, const QString &watermark) const
{
    if (watermark.isEmpty())
        return {};
    const QDateTime w = instant(watermark);
    if (!w.isValid())
        return {};
    const auto t = m_tables.constFind(table);
    // The rest of a cut pull, from the very stamp it stopped at (a watermark
    // other than that one, a store emptied since, say, asks as ever).
    if (t != m_tables.cend() && t->resume == watermark)
        return watermark;
    const QString overlap = w.addMSecs(-m_overlapMs).toUTC().toString(Qt::ISODateWithMs);
    // A settled stamp past the watermark (a store emptied since, say) is not
    // trusted: the store's own watermark bounds what it holds.
    if (t != m_tables.cend() && later(t->settled, overlap) && !later(t->settled, watermark))
        return t->settled;
    return overlap;
}

void PullWindow::completed(const QString &table, const QString &watermark, qint64 startedMs, qint64 endedMs)
{
    if (watermark.isEmpty() || !instant(watermark).isValid())
        return;
    Table &t = m_tables[table];
    t.resume.clear();
    // This pull began a whole overlap after the candidate was known: the
    // rows stamped up to it had all committed, and this pull asked for them.
    if (!t.candidate.isEmpty() && startedMs - t.knownMs >= m_overlapMs) {
        if (later(t.candidate, t.settled))
            t.settled = t.candidate;
        t.candidate.clear();
    }
    // A newer watermark waits its turn; one candidate at a time, so a busy
    // table still settles a stamp every overlap.
    if (t.candidate.isEmpty() && later(watermark, t.settled)) {
        t.candidate = watermark;
        t.knownMs = endedMs;
    }
}

void PullWindow::cut(const QString &table, const QString &last)
{
    if (last.isEmpty() || !instant(last).isValid())
        return;
    m_tables[table].resume = last;
}
