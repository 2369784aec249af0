#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "data/store/cost_writes.h"

#include "data/store/repo.h"

#include <sqlite3.h>

#include <QHash>

#include <algorithm>
#include <cstring>

using models::Cost;
using models::TransferScope;

namespace cost_writes {

namespace {

// Each cost's count at its last write, and each day a written cost stood on
// before its write with the count then, kept from `from` on.
struct Log
{
    QHash<QString, quint64> at;
    QHash<QString, quint64> leftDays;
    quint64 from = 0;
    const quint64 *generation = nullptr;
    Columns col;
    quint64 epoch = 0;    // forget() calls
    qint64 openMoved = 0; // open cash costs come less gone, within the epoch
    quint64 now() const { return generation ? *generation : 0; }
};

Log &log()
{
    static Log l;
    return l;
}

// A book holds a few thousand costs; past that a list reads anew.
constexpr int kKept = 4096;
// More written since than this and a list reads anew.
constexpr int kReadAgain = 200;

QString text(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

bool isText(sqlite3_value *v)
{
    return v && sqlite3_value_type(v) == SQLITE_TEXT;
}

// The old row (a deletion, an update) or the new one; false when a column
// cannot be read, and then nothing is followed any more.
bool note(sqlite3 *db, bool old)
{
    Log &l = log();
    const auto value = [db, old](int column) {
        sqlite3_value *v = nullptr;
        if (column < 0)
            return v;
        const int rc = old ? sqlite3_preupdate_old(db, column, &v) : sqlite3_preupdate_new(db, column, &v);
        return rc == SQLITE_OK ? v : nullptr;
    };
    sqlite3_value *id = value(l.col.id);
    sqlite3_value *date = old ? value(l.col.date) : nullptr;
    sqlite3_value *sheet = value(l.col.sheet), *transfer = value(l.col.transfer), *scope = value(l.col.scope);
    if (!isText(id) || (old && !isText(date)) || !sheet || !transfer || !scope || l.at.size() >= kKept ||
        l.leftDays.size() >= kKept)
        return false;
    l.at.insert(text(id), l.now());
    // The day it leaves is read again too: the cost gone from it, or moved
    // to another day, leaves the kept list there.
    if (old)
        l.leftDays.insert(text(date), l.now());
    if (sqlite3_value_type(sheet) == SQLITE_NULL && sqlite3_value_type(transfer) == SQLITE_NULL && isText(scope) &&
        std::strcmp(reinterpret_cast<const char *>(sqlite3_value_text(scope)), "cash") == 0)
        l.openMoved += old ? -1 : 1;
    return true;
}

QString listed(std::optional<bool> transferred)
{
    QString where = QStringLiteral("c.sheet_id IS NULL AND c.scope = ?");
    if (transferred.has_value())
        where += *transferred ? QStringLiteral(" AND c.transfer_id IS NOT NULL")
                              : QStringLiteral(" AND c.transfer_id IS NULL");
    return where;
}

} // namespace

void count(const quint64 *costsGeneration) { log().generation = costsGeneration; }

void attach(const Columns &columns)
{
    log().col = columns;
    forget();
}

void written(sqlite3 *db, int op)
{
    if ((op != SQLITE_INSERT && !note(db, true)) || (op != SQLITE_DELETE && !note(db, false)))
        forget();
}

void forget()
{
    Log &l = log();
    l.at.clear();
    l.leftDays.clear();
    l.from = l.now();
    ++l.epoch;
    l.openMoved = 0;
}

OpenMoves openCashMoves()
{
    return {log().epoch, log().openMoved};
}

QList<Cost> since(TransferScope scope, std::optional<bool> transferred, const QList<Cost> &kept, Mark &mark)
{
    QList<Cost> list = kept;
    bringUp(scope, transferred, list, mark);
    return list;
}

void bringUp(TransferScope scope, std::optional<bool> transferred, QList<Cost> &list, Mark &mark, Change *change)
{
    Change none;
    Change &moved = change ? *change : none;
    moved = {};
    Repo &repo = Repo::instance();
    const Log &l = log();
    const quint64 costsNow = repo.tableGeneration(QStringLiteral("costs"));
    const quint64 transfersNow = repo.tableGeneration(QStringLiteral("transfers"));
    const Mark was = mark;
    const auto readWhole = [&] {
        list = repo.costs(scope, transferred);
        mark = {costsNow, transfersNow, true};
        moved.whole = true;
    };
    // A written transfer may move the date any cost shows.
    if (!was.valid || was.transfers != transfersNow || was.costs < l.from || was.costs > costsNow
        || costsNow != l.now())
        return readWhole();
    if (was.costs == costsNow) {
        mark = {costsNow, transfersNow, true};
        return;
    }
    QStringList written;
    for (auto it = l.at.cbegin(); it != l.at.cend(); ++it)
        if (it.value() > was.costs)
            written << it.key();
    if (written.size() > kReadAgain)
        return readWhole();

    // The days the written costs stand on now, newest first; each is read
    // again whole in the list's order, so its costs stand as a whole read has
    // them. Everything is read before the list is touched: a failed read
    // leaves it and the mark as they were.
    const QString where = listed(transferred);
    QVariantList args{models::name(scope)};
    QString marks;
    for (const QString &id : std::as_const(written)) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        args << id;
    }
    QStringList days;
    if (!written.isEmpty())
        for (const Row &r : repo.query(
                 QStringLiteral("SELECT DISTINCT c.date FROM costs c WHERE %1 AND c.id IN (%2)").arg(where, marks),
                 args))
            days << r.value(QStringLiteral("date")).toString();
    for (auto it = l.leftDays.cbegin(); it != l.leftDays.cend(); ++it)
        if (it.value() > was.costs)
            days << it.key();
    std::sort(days.begin(), days.end(), std::greater<>());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    const QString dayRead =
        QStringLiteral("SELECT c.*, t.date AS transfer_date FROM costs c LEFT JOIN transfers t ON t.id = c.transfer_id "
                       "WHERE %1 AND c.date = ? ORDER BY c.created_at DESC, c.rowid")
            .arg(where);
    QList<QList<Cost>> fresh;
    fresh.reserve(days.size());
    for (const QString &day : std::as_const(days)) {
        QList<Cost> ofDay;
        for (const Row &r : repo.query(dayRead, {models::name(scope), day}))
            ofDay.append(Cost::fromMap(r));
        fresh.append(std::move(ofDay));
    }

    // The list runs newest day first: each day read again takes the place of
    // that day's costs (a cost gone from a day, or moved off it, leaves with
    // its day read again: the days left stand among those read). The list is
    // edited in place, from its end, so a saved cost moves no other cost's
    // record (the page hands over its only copy).
    struct Edit
    {
        qsizetype from, to; // [from, to) replaced by the day's costs
        int day;            // into fresh
    };
    QList<Edit> edits;
    qsizetype searchFrom = 0;
    for (int d = 0; d < days.size(); ++d) {
        const QString &day = days.at(d);
        const auto lo = std::partition_point(list.cbegin() + searchFrom, list.cend(),
                                             [&day](const Cost &c) { return c.date > day; });
        const auto hi = std::partition_point(lo, list.cend(), [&day](const Cost &c) { return c.date == day; });
        edits.append({lo - list.cbegin(), hi - list.cbegin(), d});
        searchFrom = hi - list.cbegin();
    }
    for (auto it = edits.crbegin(); it != edits.crend(); ++it) {
        const Edit &e = *it;
        QList<Cost> &ofDay = fresh[e.day];
        const qsizetype had = e.to - e.from;
        if (change) {
            for (qsizetype k = e.from; k < e.to; ++k)
                moved.gone.append(list.at(k));
            moved.came.append(ofDay);
        }
        // The room a grown day needs is made at the head of its costs: for
        // today's, the head of the list, where the list grows into the room
        // it keeps before its first record instead of moving every later one.
        if (had > ofDay.size())
            list.remove(e.from + ofDay.size(), had - ofDay.size());
        else if (ofDay.size() > had)
            list.insert(e.from, ofDay.size() - had, Cost());
        for (qsizetype k = 0; k < ofDay.size(); ++k)
            list[e.from + k] = std::move(ofDay[k]);
    }
    mark = {costsNow, transfersNow, true};
}

} // namespace cost_writes
