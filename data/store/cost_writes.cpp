#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "data/store/cost_writes.h"

#include "data/store/repo.h"

#include <sqlite3.h>

#include <QHash>
#include <QSet>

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
    Repo &repo = Repo::instance();
    const Log &l = log();
    const quint64 costsNow = repo.tableGeneration(QStringLiteral("costs"));
    const quint64 transfersNow = repo.tableGeneration(QStringLiteral("transfers"));
    const Mark was = mark;
    const auto read = [&](QList<Cost> list) {
        mark = {costsNow, transfersNow, true};
        return list;
    };
    // A written transfer may move the date any cost shows.
    if (!was.valid || was.transfers != transfersNow || was.costs < l.from || was.costs > costsNow
        || costsNow != l.now())
        return read(repo.costs(scope, transferred));
    if (was.costs == costsNow)
        return read(kept);
    QStringList written;
    for (auto it = l.at.cbegin(); it != l.at.cend(); ++it)
        if (it.value() > was.costs)
            written << it.key();
    if (written.size() > kReadAgain)
        return read(repo.costs(scope, transferred));

    // The days the written costs stand on now, newest first; each is read
    // again whole in the list's order, so its costs stand as a whole read has them.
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
    const QSet<QString> gone(written.cbegin(), written.cend());
    const QSet<QString> reread(days.cbegin(), days.cend());
    QList<Cost> out;
    out.reserve(kept.size() + written.size());
    int next = 0;
    const auto readDay = [&](const QString &day) {
        for (const Row &r : repo.query(dayRead, {models::name(scope), day}))
            out.append(Cost::fromMap(r));
    };
    for (const Cost &c : kept) {
        while (next < days.size() && days.at(next) > c.date)
            readDay(days.at(next++));
        if (next < days.size() && days.at(next) == c.date) {
            readDay(days.at(next++));
            continue;
        }
        if (reread.contains(c.date) || gone.contains(c.id))
            continue;
        out.append(c);
    }
    while (next < days.size())
        readDay(days.at(next++));
    return read(std::move(out));
}

} // namespace cost_writes
