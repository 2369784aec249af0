// The store's side of synchronisation: what waits for upload, marking what
// the backend accepted, applying pulled rows, counting, wiping and dropping
// the bills of past years.

#include "data/store/repo.h"

#include "core/format.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDateTime>
#include <QTimeZone>

namespace {

const QString kSheets = QStringLiteral("sheets");
const QString kId = QStringLiteral("id");
const QString kUpdatedAt = QStringLiteral("updated_at");
const QString kSynced = QStringLiteral("synced");

void requireSyncedTable(const QString &table)
{
    Repo::checkTable(table);
    if (!Repo::syncedTables().contains(table))
        throw RepoError(QStringLiteral("جدول غير معروف: %1").arg(table));
}

bool markedDeleted(const QVariantMap &row)
{
    const QVariant d = row.value(QStringLiteral("deleted"));
    if (!d.isValid() || d.isNull())
        return false;
    if (d.typeId() == QMetaType::QString)
        return d.toString() == QLatin1String("true") || d.toString() == QLatin1String("1");
    return d.toBool();
}

// A named savepoint: lets one step of a longer transaction undo only its own
// writes when it fails, whether or not a transaction is already open.
class Savepoint
{
public:
    explicit Savepoint(Repo &repo)
        : m_repo(repo)
    {
        m_repo.exec(QStringLiteral("SAVEPOINT pulled_merge"));
    }
    ~Savepoint()
    {
        if (m_done)
            return;
        try {
            m_repo.exec(QStringLiteral("ROLLBACK TO pulled_merge"));
            m_repo.exec(QStringLiteral("RELEASE pulled_merge"));
        } catch (...) {
        }
    }
    void release()
    {
        m_repo.exec(QStringLiteral("RELEASE pulled_merge"));
        m_done = true;
    }
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

private:
    Repo &m_repo;
    bool m_done = false;
};

} // namespace

const QList<QPair<QString, QString>> &Repo::syncLabels()
{
    static const QList<QPair<QString, QString>> labels = {
        {QStringLiteral("readers"), QStringLiteral("قارئو المقياس")},
        {QStringLiteral("sheets"), QStringLiteral("الكشوفات اليومية")},
        {QStringLiteral("reader_rows"), QStringLiteral("مبالغ القرّاء")},
        {QStringLiteral("payments"), QStringLiteral("القوائم")},
        {QStringLiteral("costs"), QStringLiteral("الكلف")},
        {QStringLiteral("transfers"), QStringLiteral("عمليات الترحيل")},
        {QStringLiteral("closures"), QStringLiteral("الغلق النصف شهري والشهري")},
    };
    return labels;
}

Rows Repo::unsynced(const QString &table)
{
    requireSyncedTable(table);
    Rows rows = query(QStringLiteral("SELECT * FROM %1 WHERE synced = 0 LIMIT 500").arg(table));
    for (Row &r : rows)
        r.remove(kSynced);
    return rows;
}

void Repo::markSynced(const QString &table, const Rows &rows)
{
    requireSyncedTable(table);
    if (rows.isEmpty())
        return;
    const QString sql = QStringLiteral("UPDATE %1 SET synced = 1 WHERE id = ? AND updated_at = ?").arg(table);
    Tx tx(*this);
    for (const Row &r : rows)
        exec(sql, {r.value(kId).toString(), r.value(kUpdatedAt).toString()});
    tx.commit();
}

Rows Repo::unsyncedDeletions()
{
    return query(QStringLiteral("SELECT * FROM tombstones WHERE synced = 0"));
}

void Repo::markDeletionsSynced(const Rows &tombstones)
{
    if (tombstones.isEmpty())
        return;
    Tx tx(*this);
    for (const Row &t : tombstones)
        exec(QStringLiteral("UPDATE tombstones SET synced = 1 WHERE table_name = ? AND row_id = ?"),
             {t.value(QStringLiteral("table_name")).toString(), t.value(QStringLiteral("row_id")).toString()});
    tx.commit();
}

void Repo::insertPulled(const QString &table, const QVariantMap &values)
{
    requireSyncedTable(table);
    QStringList cols;
    QVariantList args;
    cols.reserve(values.size());
    args.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        cols << it.key();
        args << it.value();
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, cols.join(QStringLiteral(", ")), marks(int(cols.size())));
    QString localSheet;
    try {
        exec(sql, args);
        return;
    } catch (const SQLite::Exception &e) {
        if (table != kSheets ||
            !QString::fromUtf8(e.what()).contains(QLatin1String("UNIQUE constraint failed: "), Qt::CaseInsensitive))
            throw;
        // Two devices each opened this day's sheet of the channel: the pulled
        // one takes the place of ours, and our rows move onto it.
        const Row local =
            queryOne(QStringLiteral("SELECT id FROM sheets WHERE channel = ? AND date = ? AND transfer_id IS NULL"),
                     {values.value(QStringLiteral("channel")), values.value(QStringLiteral("date"))});
        if (local.isEmpty())
            throw;
        localSheet = local.value(kId).toString();
    }

    const QString pulledId = values.value(kId).toString();
    const QString stamp = now();
    Savepoint sp(*this);
    exec(QStringLiteral("UPDATE sheets SET transfer_id = '-' WHERE id = ?"), {localSheet});
    exec(sql, args);
    for (const char *child : {"reader_rows", "payments", "costs"})
        exec(QStringLiteral("UPDATE %1 SET sheet_id = ?, updated_at = ?, synced = 0 WHERE sheet_id = ?")
                 .arg(QLatin1String(child)),
             {pulledId, stamp, localSheet});
    exec(QStringLiteral("DELETE FROM sheets WHERE id = ?"), {localSheet});
    exec(QStringLiteral(
             "INSERT OR REPLACE INTO tombstones (table_name, row_id, deleted_at, synced) VALUES (?, ?, ?, 0)"),
         {kSheets, localSheet, stamp});
    sp.release();
}

bool Repo::applyRemote(const QString &table, const Rows &rows)
{
    requireSyncedTable(table);
    const QStringList columns = tableColumns(table);
    const QString lookup = QStringLiteral("SELECT updated_at, synced FROM %1 WHERE id = ?").arg(table);
    const QString removal = QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table);
    bool changed = false;

    Tx tx(*this);
    for (const Row &pulled : rows) {
        const QString id = pulled.value(kId).toString();
        if (id.isEmpty())
            throw RepoError(QStringLiteral("صف مسحوب من الخادم بلا معرّف في %1").arg(table));
        const Row local = queryOne(lookup, {id});
        const bool exists = !local.isEmpty();
        const bool deleted = markedDeleted(pulled);
        const QString serverStamp = pulled.value(kUpdatedAt).toString();
        if (exists) {
            const QString localStamp = local.value(kUpdatedAt).toString();
            const bool inStep = local.value(kSynced).toLongLong() == 1;
            if (inStep && localStamp == serverStamp && !deleted)
                continue;
            if (!inStep && localStamp > serverStamp)
                continue; // the unsent local edit is newer and goes up next time
        }

        try {
            if (deleted) {
                if (!exists)
                    continue;
                exec(removal, {id});
            } else {
                QVariantMap values;
                for (const QString &c : columns) {
                    if (c == kSynced)
                        continue;
                    auto it = pulled.constFind(c);
                    if (it != pulled.constEnd())
                        values.insert(c, *it);
                }
                values.insert(kSynced, 1);
                if (!exists) {
                    insertPulled(table, values);
                } else {
                    QStringList sets;
                    QVariantList args;
                    for (auto it = values.cbegin(); it != values.cend(); ++it) {
                        if (it.key() == kId)
                            continue;
                        sets << it.key() + QStringLiteral(" = ?");
                        args << it.value();
                    }
                    args << id;
                    exec(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, sets.join(QStringLiteral(", "))),
                         args);
                }
            }
            changed = true;
        } catch (const SQLite::Exception &) {
            // SQLite refused this row (a missing parent, a constraint): skip
            // it and go on with the page.
        }
    }
    tx.commit();
    if (changed)
        notify();
    return changed;
}

QList<QPair<QString, qint64>> Repo::pendingSync()
{
    QList<QPair<QString, qint64>> counts;
    for (const auto &entry : syncLabels())
        counts.append({entry.first, sum(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE synced = 0").arg(entry.first))});
    counts.append(
        {QStringLiteral("tombstones"), sum(QStringLiteral("SELECT COUNT(*) FROM tombstones WHERE synced = 0"))});
    return counts;
}

qint64 Repo::pendingTotal()
{
    qint64 total = 0;
    for (const auto &entry : pendingSync())
        total += entry.second;
    return total;
}

void Repo::wipeData()
{
    static const QStringList order = {
        QStringLiteral("bill_edits"),  QStringLiteral("bills"),      QStringLiteral("reader_days"),
        QStringLiteral("closures"),    QStringLiteral("costs"),      QStringLiteral("payments"),
        QStringLiteral("reader_rows"), QStringLiteral("sheets"),     QStringLiteral("transfers"),
        QStringLiteral("readers"),     QStringLiteral("tombstones"),
    };
    Tx tx(*this);
    for (const QString &table : order)
        exec(QStringLiteral("DELETE FROM %1").arg(table));
    // An exact prefix rather than LIKE, whose '_' would match any character.
    exec(QStringLiteral("DELETE FROM settings WHERE substr(key, 1, 5) = 'pull_'"));
    tx.commit();
    for (auto it = m_settings.begin(); it != m_settings.end();) {
        if (it.key().startsWith(QLatin1String("pull_")))
            it = m_settings.erase(it);
        else
            ++it;
    }
    notify();
}

int Repo::closeBillYears(bool keep)
{
    if (keep)
        return 0;
    const QDateTime nowLocal = format::localNow();
    const QDateTime newYear(QDate(nowLocal.date().year(), 1, 1), QTime(0, 0), QTimeZone::systemTimeZone());
    const QString cutOff = utc(newYear);
    // Only bills the backend already has may go, and only when every edit of
    // theirs went up too: an unsent one stays until it is delivered.
    const QString which =
        QStringLiteral("SELECT b.id FROM bills b WHERE b.taken_at < ? AND b.synced = 1 "
                       "AND NOT EXISTS (SELECT 1 FROM bill_edits e WHERE e.bill_id = b.id AND e.synced = 0)");
    const int found = int(sum(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(which), {cutOff}));
    if (found == 0)
        return 0;
    Tx tx(*this);
    exec(QStringLiteral("DELETE FROM bill_edits WHERE bill_id IN (%1)").arg(which), {cutOff});
    exec(QStringLiteral("DELETE FROM bills WHERE id IN (%1)").arg(which), {cutOff});
    tx.commit();
    notify();
    return found;
}
