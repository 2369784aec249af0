#pragma once

// Where a table's next pull starts. The server stamps a row when its
// transaction begins and shows it only at its commit, so a pull asks again
// for the rows stamped in the overlap before its watermark: a row whose
// transaction committed late may stand there. Once a complete pull of the
// table began a whole overlap after the watermark was first known (the
// device's own steady clock: the server's time then was past the watermark
// by at least as much), every row stamped up to that watermark has
// committed and is in, and later pulls no longer ask for them. A quiet
// device then costs one request per table that brings nothing.

#include <QHash>
#include <QString>

class PullWindow
{
public:
    explicit PullWindow(int overlapSecs)
        : m_overlapMs(qint64(overlapSecs) * 1000)
    {
    }

    // The stamp to ask `table`'s rows after, for a pull from `watermark` (the
    // newest stamp the store holds; empty asks for every row): the watermark
    // less the overlap, or later, up to the stamp every row before which is in.
    QString after(const QString &table, const QString &watermark) const;

    // A complete pull of `table` that began at `startedMs` and ended at
    // `endedMs` (a steady clock's milliseconds) with `watermark`.
    void completed(const QString &table, const QString &watermark, qint64 startedMs, qint64 endedMs);

    // A pull of `table` that stopped at its cap of pages with `last` its
    // newest stamp: the next pull from that watermark goes on from it, as the
    // rest of the same pull, without asking for the overlap again. The runs of
    // a cut download follow one another at once, so together they are one
    // pull, and the pull that completes it leaves the overlap to the next one.
    void cut(const QString &table, const QString &last);

    // Nothing known any more (a new store, another account): the overlap
    // again in full.
    void clear() { m_tables.clear(); }

private:
    struct Table
    {
        QString settled;    // every row stamped up to it is in
        QString candidate;  // a watermark waiting for its overlap to pass
        qint64 knownMs = 0; // when the candidate was first known
        QString resume;     // where a pull cut at its cap stopped
    };
    qint64 m_overlapMs;
    QHash<QString, Table> m_tables;
};
