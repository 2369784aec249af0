// The store's side of synchronisation: what waits for upload, marking what
// the backend accepted, applying pulled rows, counting, wiping and dropping
// the bills of past years.

#include "data/store/repo.h"

#include "core/format.h"
#include "data/store/row_statements.h"
#include "data/store/sheet_sums.h"
#include "data/store/synced_tables.h"
#include "data/store/version_rule.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <utility>
#include <QTimeZone>

#include <cstdio>

namespace {

const QString kSheets = QStringLiteral("sheets");
const QString kId = QStringLiteral("id");
const QString kUpdatedAt = QStringLiteral("updated_at");
const QString kSynced = QStringLiteral("synced");
const QString kServerAt = QStringLiteral("server_at");

void requireSyncedTable(const QString &table)
{
    Repo::checkTable(table);
    if (!Repo::syncedTables().contains(table))
        throw RepoError(QStringLiteral("جدول غير معروف: %1").arg(table));
}

bool markedDeleted(const QVariant *d)
{
    if (!d || !d->isValid() || d->isNull())
        return false;
    if (d->typeId() == QMetaType::QString)
        return d->toString() == QLatin1String("true") || d->toString() == QLatin1String("1");
    return d->toBool();
}

QString textOf(const QVariant *v) { return v ? v->toString() : QString(); }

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

const QString kRefusedRows = QStringLiteral("refused_rows");
const QString kPulledLost = QStringLiteral("تعذّر حفظ ما نُزّل من الخادم — أعد المزامنة");
constexpr int kRefusedRowsLimit = 300;

// Whether sheet `a` was opened before sheet `b`: by creation stamp, then by
// id, so that every device orders any two sheets the same way.
bool openedFirst(const QVariantMap &a, const QVariantMap &b)
{
    const QString ca = a.value(QStringLiteral("created_at")).toString();
    const QString cb = b.value(QStringLiteral("created_at")).toString();
    if (ca != cb)
        return ca < cb;
    return a.value(kId).toString() < b.value(kId).toString();
}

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

void Repo::markSynced(const QString &table, const Rows &rows) { markSynced(table, rows, {}); }

void Repo::markSynced(const QString &table, const Rows &rows, const QHash<QString, QString> &versions)
{
    requireSyncedTable(table);
    if (rows.isEmpty() && versions.isEmpty())
        return;
    const QString sql = QStringLiteral("UPDATE %1 SET synced = 1 WHERE id = ? AND updated_at = ?").arg(table);
    const QString rebase = QStringLiteral("UPDATE %1 SET server_at = ? WHERE id = ?").arg(table);
    Tx tx(*this);
    for (const Row &r : rows)
        exec(sql, {r.value(kId).toString(), r.value(kUpdatedAt).toString()});
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        exec(rebase, {it.value(), it.key()});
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
        // Two devices each opened this day's sheet of the channel.
        const Row local = queryOne(
            QStringLiteral("SELECT id, created_at FROM sheets WHERE channel = ? AND date = ? AND transfer_id IS NULL"),
            {values.value(QStringLiteral("channel")), values.value(QStringLiteral("date"))});
        if (local.isEmpty())
            throw;
        // Every device must keep the same one of the clashing sheets, or two
        // devices that each pull the other's sheet before either withdrawal
        // reaches the server withdraw both. The one opened first stays; when
        // that is ours, the pulled one is left out here and its own devices
        // move its rows onto ours when they pull it.
        if (openedFirst(local, values))
            throw;
        localSheet = local.value(kId).toString();
    }

    // The pulled sheet takes the place of ours, and our rows move onto it.
    const QString pulledId = values.value(kId).toString();
    const QString stamp = now();
    Savepoint sp(*this);
    exec(QStringLiteral("UPDATE sheets SET transfer_id = '-' WHERE id = ?"), {localSheet});
    exec(sql, args);
    for (const QString &child : synced_tables::in(synced_tables::OnSheet))
        exec(QStringLiteral("UPDATE %1 SET sheet_id = ?, updated_at = ?, synced = 0 WHERE sheet_id = ?")
                 .arg(child),
             {pulledId, stamp, localSheet});
    // A day received into our sheet now stands in the kept one: pointing at
    // the withdrawn sheet, it would read as transferred on every device.
    exec(QStringLiteral("UPDATE reader_days SET received_sheet_id = ?, updated_at = ?, synced = 0 "
                        "WHERE received_sheet_id = ?"),
         {pulledId, stamp, localSheet});
    exec(QStringLiteral("DELETE FROM sheets WHERE id = ?"), {localSheet});
    exec(QStringLiteral(
             "INSERT OR REPLACE INTO tombstones (table_name, row_id, deleted_at, synced) VALUES (?, ?, ?, 0)"),
         {kSheets, localSheet, stamp});
    sp.release();
}

bool Repo::hasTombstones(const QString &table)
{
    return sum(QStringLiteral("SELECT EXISTS (SELECT 1 FROM tombstones WHERE table_name = ?)"), {table}) != 0;
}

namespace {

// While a pull runs: a page cache of 64 MiB (the ids' indexes of five years
// of a branch fit in it), and a checkpoint once the log holds 10,000 pages.
constexpr qint64 kPullCacheKiB = 64 * 1024;
constexpr qint64 kPullCheckpointPages = 10000;

} // namespace

Repo::PullScope::PullScope(Repo &repo)
    : m_repo(repo)
{
    if (!repo.m_db || repo.m_pulls++ > 0)
        return;
    m_opens = repo.m_opens;
    try {
        m_cacheSize = repo.m_db->execAndGet("PRAGMA cache_size").getInt64();
        m_checkpoint = repo.m_db->execAndGet("PRAGMA wal_autocheckpoint").getInt64();
        repo.m_db->exec("PRAGMA cache_size = " + std::to_string(-kPullCacheKiB));
        repo.m_db->exec("PRAGMA wal_autocheckpoint = " + std::to_string(kPullCheckpointPages));
        m_set = true;
    } catch (const SQLite::Exception &e) {
        std::fprintf(stderr, "varnod: the pull keeps the store's cache: %s\n", e.what());
    }
}

Repo::PullScope::~PullScope()
{
    if (m_repo.m_pulls > 0)
        --m_repo.m_pulls;
    if (m_repo.m_pulls == 0) {
        m_repo.settlePulled();
        // A pull that ends without hearing of lost pages moved no watermark.
        m_repo.m_pulledLost = false;
    }
    // A store opened again meanwhile has its own settings already.
    if (!m_set || !m_repo.m_db || m_repo.m_opens != m_opens)
        return;
    try {
        m_repo.m_db->exec("PRAGMA wal_autocheckpoint = " + std::to_string(m_checkpoint));
        m_repo.m_db->exec("PRAGMA cache_size = " + std::to_string(m_cacheSize));
    } catch (const SQLite::Exception &e) {
        std::fprintf(stderr, "varnod: the store's cache after a pull: %s\n", e.what());
    }
}

// One page inside the pull's open transaction (opened by the first page): a
// savepoint, so a page that fails leaves the pages before it.
class Repo::HeldPage
{
public:
    explicit HeldPage(Repo &repo)
        : m_repo(repo)
    {
        if (std::exchange(repo.m_pulledLost, false))
            throw RepoError(kPulledLost);
        if (!repo.m_pulledOpen) {
            repo.endSharedRead();
            // Its commit does not wait for the disk (set outside the
            // transaction; settlePulled sets it back after the commit).
            repo.m_db->exec("PRAGMA synchronous = NORMAL");
            try {
                repo.m_db->exec("BEGIN IMMEDIATE");
            } catch (...) {
                repo.m_db->exec("PRAGMA synchronous = FULL");
                throw;
            }
            repo.m_pulledOpen = true;
            repo.m_pulledTouches = repo.m_tableGen[trackedTables];
        }
        m_touches = repo.m_tableGen[trackedTables];
        repo.m_db->exec("SAVEPOINT pulled_page");
        ++repo.m_txDepth;
        ++repo.m_generation;
    }
    void release()
    {
        m_repo.m_db->exec("RELEASE pulled_page");
        m_done = true;
        --m_repo.m_txDepth;
    }
    ~HeldPage()
    {
        if (m_done)
            return;
        --m_repo.m_txDepth;
        ++m_repo.m_generation;
        m_repo.transferredMayChange();
        if (m_repo.m_sheetSums)
            m_repo.m_sheetSums->clear();
        try {
            m_repo.m_db->exec("ROLLBACK TO pulled_page");
            m_repo.m_db->exec("RELEASE pulled_page");
        } catch (...) {
        }
        m_repo.undone(m_touches);
    }
    HeldPage(const HeldPage &) = delete;
    HeldPage &operator=(const HeldPage &) = delete;

private:
    Repo &m_repo;
    quint64 m_touches = 0;
    bool m_done = false;
};

void Repo::settlePulled()
{
    if (!m_pulledOpen || m_txDepth > 0 || !m_db)
        return;
    m_pulledOpen = false;
    // The server keeps these rows and the pull's watermark is saved only
    // after them: their commit does not wait for the disk. The log keeps
    // commits in order, so the next durable commit takes them along.
    try {
        m_db->exec("COMMIT");
    } catch (const SQLite::Exception &e) {
        std::fprintf(stderr, "varnod: pulled pages not committed: %s\n", e.what());
        // The pull hears of it at its next page or its end, so that its
        // watermark never passes the lost rows.
        m_pulledLost = true;
        try {
            if (!sqlite3_get_autocommit(m_db->getHandle()))
                m_db->exec("ROLLBACK");
        } catch (...) {
        }
        ++m_generation;
        transferredMayChange();
        if (m_sheetSums)
            m_sheetSums->clear();
        undone(m_pulledTouches);
    }
    try {
        m_db->exec("PRAGMA synchronous = FULL");
    } catch (const SQLite::Exception &e) {
        std::fprintf(stderr, "varnod: synchronous FULL after pulled pages: %s\n", e.what());
    }
}

void Repo::commitPulled()
{
    settlePulled();
    if (std::exchange(m_pulledLost, false))
        throw RepoError(kPulledLost);
}

bool Repo::applyRemote(const QString &table, const Rows &rows, Commit commit)
{
    using repo_internal::bindText;
    using version_rule::Verdict;
    requireSyncedTable(table);
    repo_internal::TableShape &cols = shape(table);
    const QString lookup = QStringLiteral("SELECT updated_at, synced, server_at FROM %1 WHERE id = ?").arg(table);
    const QString rebase = QStringLiteral("UPDATE %1 SET server_at = ? WHERE id = ?").arg(table);
    const QString removal = QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table);
    const QString tombstoneLookup = QStringLiteral("SELECT 1 FROM tombstones WHERE table_name = ? AND row_id = ?");
    const repo_internal::ColumnMask syncedBit = cols.bit(kSynced);
    const repo_internal::ColumnMask idBit = cols.bit(kId);
    const int idAt = cols.indexOf(kId);
    const int updatedAt = cols.indexOf(kUpdatedAt);
    const int serverAt = cols.indexOf(kServerAt);
    static const QString kDeleted = QStringLiteral("deleted");
    repo_internal::Picked row;
    bool changed = false;

    // A page of a pull goes into the pull's own transaction, kept open
    // between pages (commitPulled); inside a caller's transaction the
    // caller's commit decides.
    std::optional<HeldPage> held;
    std::optional<Tx> tx;
    if (commit == Commit::deferred && m_db && m_txDepth == 0)
        held.emplace(*this);
    else
        tx.emplace(*this);
    transferredMayChange();
    // A pulled row counts against its table even where it changed nothing.
    touchTables(quint32(1) << allTables().indexOf(table));
    sqlite3 *db = m_db->getHandle();
    // Most pages meet no deletion log of their table: then no row needs the
    // lookup there. A merge below writes one, and from then on every row does.
    bool tombstones = hasTombstones(table);
    // A new row is simply inserted, and only a clash with a row we hold sends
    // it through the lookup; after one clash the rest of the call looks first.
    bool insertFirst = true;

    enum class Insert { Done, Held, Refused };
    // Inserts the pulled row in step (every column of ours it carries;
    // `synced` is ours alone). On a first try, before the lookup, any
    // refusal only sends the row through the lookup: a row we hold that
    // lacks a required column fails on that column before its id.
    auto insert = [&](bool firstTry) {
        const repo_internal::ColumnMask mask = row.mask & ~syncedBit;
        sqlite3_stmt *st = cols.insert(mask, "synced", "1");
        cols.bindPicked(st, 1, row, mask);
        try {
            repo_internal::stepWrite(db, st);
            return Insert::Done;
        } catch (const SQLite::Exception &e) {
            if (e.getExtendedErrorCode() == SQLITE_CONSTRAINT_PRIMARYKEY)
                return Insert::Held;
            if (firstTry)
                return Insert::Refused;
            if (table != kSheets || (e.getErrorCode() & 0xff) != SQLITE_CONSTRAINT)
                return Insert::Refused; // a missing parent, a constraint: skip it
        }
        // Two devices' open sheets of one day: the merge takes the slow road,
        // which leaves a tombstone.
        QVariantMap values;
        for (int c = 0; c < cols.sorted().size(); ++c)
            if (mask & (repo_internal::ColumnMask(1) << c))
                values.insert(cols.sorted().at(c), *row.values[c]);
        values.insert(kSynced, 1);
        try {
            insertPulled(table, values);
        } catch (const SQLite::Exception &) {
            return Insert::Refused;
        }
        tombstones = true;
        return Insert::Done;
    };
    auto text = [](sqlite3_stmt *st, int i) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    };

    // A row that meets one of ours (or the deletion log): kept out of the
    // loop's own code, which most rows leave at the insert above.
    auto settle = [&](const QString &id, bool deleted) __attribute__((noinline)) {
        bool exists = false;
        QString localStamp, base;
        bool inStep = false;
        {
            sqlite3_stmt *st = cols.fixed(lookup);
            bindText(st, 1, id);
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                exists = true;
                localStamp = text(st, 0);
                inStep = sqlite3_column_int64(st, 1) == 1;
                base = text(st, 2);
            }
            const int end = sqlite3_reset(st);
            repo_internal::textsDone();
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                throw SQLite::Exception(db, end);
        }
        // The version rule settles what the pulled row does to ours; the
        // deletion log and a sheet's rows are read only where it asks them.
        version_rule::Held ours{exists, inStep, localStamp, base};
        if (!exists && !deleted && tombstones) {
            sqlite3_stmt *st = cols.fixed(tombstoneLookup);
            bindText(st, 1, table);
            bindText(st, 2, id);
            ours.deletedHere = sqlite3_step(st) == SQLITE_ROW;
            sqlite3_reset(st);
            repo_internal::textsDone();
        }
        if (exists && deleted && table == kSheets)
            ours.sheetHoldsRows = sheetHoldsRows(id);
        const QString serverStamp = exists ? textOf(row.at(updatedAt)) : QString();
        const QString version = exists ? textOf(row.at(serverAt)) : QString();
        const Verdict verdict = version_rule::decide(ours, {deleted, serverStamp, version});
        if (verdict == Verdict::rebase)
            exec(rebase, {version, id});
        if (verdict == Verdict::insert && insert(false) == Insert::Done)
            changed = true;
        if (verdict != Verdict::take && verdict != Verdict::remove)
            return;
        try {
            if (verdict == Verdict::remove) {
                sqlite3_stmt *st = cols.fixed(removal);
                bindText(st, 1, id);
                repo_internal::stepWrite(db, st);
            } else {
                const repo_internal::ColumnMask mask = row.mask & ~idBit;
                sqlite3_stmt *st = cols.update(mask, "synced = 1");
                const int n = cols.bindPicked(st, 1, row, mask);
                bindText(st, n, id);
                repo_internal::stepWrite(db, st);
            }
            changed = true;
        } catch (const SQLite::Exception &) {
            // SQLite refused this row (a missing parent, a constraint): skip
            // it and go on with the page.
        }
    };

    for (const Row &pulled : rows) {
        cols.pick(pulled, syncedBit, row, &kDeleted);
        const QString id = textOf(row.at(idAt));
        if (id.isEmpty())
            throw RepoError(QStringLiteral("صف مسحوب من الخادم بلا معرّف في %1").arg(table));
        const bool deleted = markedDeleted(row.extra);
        if (insertFirst && !deleted && !tombstones) {
            const Insert done = insert(true);
            if (done == Insert::Done) {
                changed = true;
                continue;
            }
            if (done == Insert::Held)
                insertFirst = false;
        }

        settle(id, deleted);
    }
    if (held)
        held->release();
    else
        tx->commit();
    transferredMayChange();
    if (changed)
        notify();
    return changed;
}

bool Repo::sheetHoldsRows(const QString &sheetId)
{
    for (const QString &child : synced_tables::in(synced_tables::OnSheet))
        if (!queryOne(QStringLiteral("SELECT 1 FROM %1 WHERE sheet_id = ? LIMIT 1").arg(child), {sheetId})
                 .isEmpty())
            return true;
    return false;
}

void Repo::refuseRow(const QString &table, const Row &row, const QString &message)
{
    requireSyncedTable(table);
    QJsonArray log;
    log.append(QJsonObject{{QStringLiteral("table"), table},
                           {QStringLiteral("id"), row.value(kId).toString()},
                           {QStringLiteral("message"), message},
                           {QStringLiteral("at"), now()}});
    for (const RefusedRow &r : refusedRows()) {
        if (log.size() >= kRefusedRowsLimit)
            break;
        log.append(QJsonObject{{QStringLiteral("table"), r.table},
                               {QStringLiteral("id"), r.rowId},
                               {QStringLiteral("message"), r.message},
                               {QStringLiteral("at"), r.at}});
    }
    const QString text = QString::fromUtf8(QJsonDocument(log).toJson(QJsonDocument::Compact));
    // The row stops waiting only together with its entry in the log: a row
    // must never stop going up without the branch being able to see why.
    Tx tx(*this);
    exec(QStringLiteral("UPDATE %1 SET synced = 1 WHERE id = ? AND updated_at = ?").arg(table),
         {row.value(kId).toString(), row.value(kUpdatedAt).toString()});
    exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) "
                        "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
         {kRefusedRows, text});
    tx.commit();
    m_settings.insert(kRefusedRows, text);
    notify();
}

QList<Repo::RefusedRow> Repo::refusedRows() const
{
    QList<RefusedRow> out;
    const QJsonDocument doc = QJsonDocument::fromJson(setting(kRefusedRows).toUtf8());
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        out.append({o.value(QStringLiteral("table")).toString(), o.value(QStringLiteral("id")).toString(),
                    o.value(QStringLiteral("message")).toString(), o.value(QStringLiteral("at")).toString()});
    }
    return out;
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
    // Every synchronised table but the register book's, rows before the rows
    // they point to, then the deletion log.
    static const QStringList order = [] {
        QStringList tables;
        for (const synced_tables::Table &t : synced_tables::all())
            if (!(t.groups & synced_tables::Book))
                tables.prepend(t.name);
        return tables + QStringList{QStringLiteral("tombstones")};
    }();
    Tx tx(*this);
    for (const QString &table : order)
        exec(QStringLiteral("DELETE FROM %1").arg(table));
    // The register book stays, but a reservation that never went up belongs
    // to the account leaving: kept, it would go up under the next one's branch.
    exec(QStringLiteral("DELETE FROM reserved_accounts WHERE synced = 0"));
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
