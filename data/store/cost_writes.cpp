#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "data/store/cost_writes.h"

#include "data/store/repo.h"

#include <sqlite3.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>

using models::Cost;
using models::TransferScope;

namespace cost_writes {

namespace {

// Each cost's count at its last write, kept from `from` on.
struct Log
{
    QHash<QString, quint64> at;
    quint64 from = 0;
    const quint64 *generation = nullptr;
    int idColumn = -1;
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

void note(sqlite3_value *id)
{
    Log &l = log();
    if (!id || sqlite3_value_type(id) != SQLITE_TEXT || l.at.size() >= kKept) {
        forget();
        return;
    }
    l.at.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(id)), sqlite3_value_bytes(id)),
                l.now());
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

void attach(int idColumn)
{
    log().idColumn = idColumn;
    forget();
}

void written(sqlite3 *db, int op)
{
    const int column = log().idColumn;
    sqlite3_value *v = nullptr;
    if (op != SQLITE_INSERT)
        note(column >= 0 && sqlite3_preupdate_old(db, column, &v) == SQLITE_OK ? v : nullptr);
    v = nullptr;
    if (op != SQLITE_DELETE)
        note(column >= 0 && sqlite3_preupdate_new(db, column, &v) == SQLITE_OK ? v : nullptr);
}

void forget()
{
    Log &l = log();
    l.at.clear();
    l.from = l.now();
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
                 QStringLiteral("SELECT DISTINCT c.date FROM costs c WHERE %1 AND c.id IN (%2) ORDER BY c.date DESC")
                     .arg(where, marks),
                 args))
            days << r.value(QStringLiteral("date")).toString();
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
    // that day's costs, and a written cost elsewhere (deleted, moved to
    // another day, out of the filter) leaves. The list is edited in place,
    // from its end, so a saved cost moves no other cost's record (the page
    // hands over its only copy).
    struct Edit
    {
        qsizetype from, to; // [from, to) replaced by the day's costs, or dropped
        int day;            // into fresh; -1 drops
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
    // The written costs outside the days read again: a pass over the ids alone.
    const QSet<QString> writtenSet(written.cbegin(), written.cend());
    const bool few = written.size() <= 8;
    const auto isWritten = [&](const QString &id) {
        if (!few)
            return writtenSet.contains(id);
        // A pass over every cost of the book: the characters compared in
        // line, not through a call per cost.
        for (const QString &w : std::as_const(written))
            if (w.size() == id.size() && std::memcmp(w.constData(), id.constData(), size_t(id.size()) * sizeof(QChar)) == 0)
                return true;
        return false;
    };
    QList<Edit> drops;
    qsizetype at = 0;
    for (const Edit &e : std::as_const(edits)) {
        for (; at < e.from; ++at) {
            if (isWritten(list.at(at).id))
                drops.append({at, at + 1, -1});
        }
        at = e.to;
    }
    for (; at < list.size(); ++at) {
        if (isWritten(list.at(at).id))
            drops.append({at, at + 1, -1});
    }
    edits.append(drops);
    // From the end; at one place the cost dropped goes before the day put there.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
        return a.from != b.from ? a.from > b.from : (a.day < 0 && b.day >= 0);
    });
    for (const Edit &e : std::as_const(edits)) {
        if (e.day < 0) {
            if (change)
                moved.gone.append(list.at(e.from));
            list.remove(e.from, 1);
            continue;
        }
        QList<Cost> &ofDay = fresh[e.day];
        const qsizetype had = e.to - e.from;
        if (change) {
            for (qsizetype k = e.from; k < e.to; ++k)
                moved.gone.append(list.at(k));
            moved.came.append(ofDay);
        }
        const qsizetype common = std::min(had, ofDay.size());
        for (qsizetype k = 0; k < common; ++k)
            list[e.from + k] = std::move(ofDay[k]);
        if (had > common)
            list.remove(e.from + common, had - common);
        else if (ofDay.size() > common)
            list.insert(e.from + common, ofDay.size() - common, Cost());
        for (qsizetype k = common; k < ofDay.size(); ++k)
            list[e.from + k] = std::move(ofDay[k]);
    }
    mark = {costsNow, transfersNow, true};
}

} // namespace cost_writes
