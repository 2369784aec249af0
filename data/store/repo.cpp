#include "data/store/repo.h"

#include "core/format.h"
#include "core/platform/platform.h"
#include "data/store/cost_writes.h"
#include "data/store/sheet_writes.h"
#include "data/store/folder_lock.h"
#include "data/store/repo_internal.h"
#include "data/store/row_statements.h"
#include "data/store/sheet_sums.h"
#include "data/store/schema.h"
#include "data/store/store_failure.h"
#include "data/store/synced_tables.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTimeZone>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

QVariant repo_internal::columnValue(const SQLite::Column &c)
{
    switch (c.getType()) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(c.getInt64());
    case SQLITE_FLOAT:
        return c.getDouble();
    case SQLITE_TEXT:
        return QString::fromUtf8(c.getText(), c.getBytes());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(c.getBlob()), c.getBytes());
    default:
        return {};
    }
}

namespace {

// Ends a transaction that wrote nothing of the user's: a COMMIT that fails is
// logged and the transaction rolled back, so the connection is free again.
void commitOrEnd(SQLite::Database &db, const char *what)
{
    try {
        db.exec("COMMIT");
    } catch (const SQLite::Exception &e) {
        std::fprintf(stderr, "varnod: %s: %s\n", what, e.what());
        try {
            db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

using repo_internal::columnValue;

// "2026-03-05T14:07:09.123" with ".123456" when the microseconds are not zero.
QString stamp(const QDateTime &t, int micros, bool fixedFraction)
{
    QString s = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    s += QLatin1Char('.') + QString::number(micros / 1000).rightJustified(3, QLatin1Char('0'));
    if (fixedFraction || micros % 1000 != 0)
        s += QString::number(micros % 1000).rightJustified(3, QLatin1Char('0'));
    return s;
}

} // namespace

Repo &Repo::instance()
{
    static Repo *repo = new Repo;
    return *repo;
}

Repo::Repo() = default;
Repo::~Repo()
{
    if (m_sheetSums)
        m_sheetSums->detach();
}

const QString &Repo::dataFolderName()
{
    static const QString name = QStringLiteral("بيانات الجباية");
    return name;
}

const QStringList &Repo::syncedTables()
{
    return synced_tables::names();
}

const QStringList &Repo::allTables()
{
    static const QStringList tables = QStringList{QStringLiteral("settings")} + syncedTables()
                                      + QStringList{QStringLiteral("tombstones")};
    return tables;
}

void Repo::checkTable(const QString &table)
{
    if (!allTables().contains(table))
        throw RepoError(QStringLiteral("جدول غير معروف: %1").arg(table));
}

// ---- location ---------------------------------------------------------------

QString Repo::defaultPath() { return QDir(platform::supportDir()).filePath(QString::fromLatin1(dbFileName)); }

QString Repo::pointerPath() { return QDir(platform::supportDir()).filePath(QStringLiteral("data_location.txt")); }

QString Repo::whereData()
{
    const QString pointer = pointerPath();
    if (QFileInfo::exists(pointer)) {
        QFile f(pointer);
        if (!f.open(QIODevice::ReadOnly))
            throw RepoError(QStringLiteral("تعذّر قراءة ملف موقع البيانات: %1").arg(pointer));
        const QString folder = QString::fromUtf8(f.readAll()).trimmed();
        if (!folder.isEmpty()) {
            const QString candidate = QDir(folder).filePath(QString::fromLatin1(dbFileName));
            if (QFileInfo::exists(candidate))
                return candidate;
        }
    }
    const QString fallback = defaultPath();
    if (QFileInfo::exists(fallback))
        return fallback;

    // Lettered drives D..Z; A, B and C are never searched.
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        const QString root = platform::drives().rootOf(QLatin1Char(letter));
        if (root.isEmpty())
            continue;
        const QString folder = root + dataFolderName();
        const QString candidate = QDir(folder).filePath(QString::fromLatin1(dbFileName));
        if (!QFileInfo::exists(candidate))
            continue;
        QDir().mkpath(QFileInfo(pointer).absolutePath());
        QSaveFile out(pointer);
        if (!out.open(QIODevice::WriteOnly))
            continue;
        out.write(QDir::toNativeSeparators(folder).toUtf8());
        if (!out.commit())
            continue;
        return candidate;
    }
    return fallback;
}

QString Repo::dataFolder() const { return QFileInfo(m_dbPath).absolutePath(); }

bool Repo::isOpen() const { return m_db != nullptr; }

// ---- opening ------------------------------------------------------------------

void Repo::closeDb()
{
    ++m_generation;
    touchAllTables();
    transferredMayChange();
    m_dataVersion = -1;
    endSharedRead();
    settlePulled();
    if (m_sheetSums)
        m_sheetSums->detach();
    m_shapes.clear();
    m_statements.clear();
    m_db.reset();
    m_txDepth = 0;
}

void Repo::open(const QString &path)
{
    closeDb();
    const QString file = path.isEmpty() ? whereData() : path;
    const QString folder = QFileInfo(file).absolutePath();
    QDir().mkpath(folder);
    // Before the database is touched: a second program must change nothing.
    folder_lock::take(folder);
    auto db = std::make_unique<SQLite::Database>(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db->exec("PRAGMA journal_mode = WAL");
    db->exec("PRAGMA synchronous = FULL");
    db->exec("PRAGMA foreign_keys = OFF");

    const int current = db->execAndGet("PRAGMA user_version").getInt();
    if (current < schema::version) {
        SQLite::Transaction tx(*db);
        if (current == 0)
            schema::create(*db);
        else
            schema::upgrade(*db, current, now(), &Repo::newId);
        db->exec("PRAGMA user_version = " + std::to_string(schema::version));
        tx.commit();
    }
    db->exec("PRAGMA foreign_keys = ON");
    m_db = std::move(db);
    if (!m_sheetSums)
        m_sheetSums = std::make_unique<repo_internal::SheetSumsCache>();
    m_sheetSums->attach(m_db->getHandle());
    m_sheetSums->onRowChange(&Repo::rowTouched, this);
    cost_writes::count(&m_tableGen[allTables().indexOf(QStringLiteral("costs"))]);
    touchAllTables();
    m_dbPath = QFileInfo(file).absoluteFilePath();
    loadSettings();
    cleanEmptySheets();
    ++m_opens;
    planLogWriteOut(1000);
}

void Repo::planLogWriteOut(int afterMs)
{
    QTimer::singleShot(afterMs, this, [this, opened = m_opens] {
        if (opened != m_opens || !m_db)
            return;
        if (m_txDepth > 0) {
            planLogWriteOut(500);
            return;
        }
        writeOutLog();
    });
}

bool Repo::writeOutLog()
{
    if (!m_db || m_txDepth > 0)
        return false;
    endSharedRead();
    settlePulled();
    sqlite3 *db = m_db->getHandle();
    try {
        const sqlite3_int64 page = m_db->execAndGet("PRAGMA page_size").getInt64();
        const sqlite3_int64 frames = m_db->execAndGet("PRAGMA wal_autocheckpoint").getInt64();
        if (page <= 0 || frames <= 0)
            return false;
        // The log's header, then a frame (its header and a page) per page
        // written before a checkpoint starts it over.
        const sqlite3_int64 want = 32 + frames * (24 + page);
        // The write lock: no other connection appends while the zeros go in.
        // They go past the last frame only, and SQLite reads frames up to the
        // first that is not valid, so they are never taken for pages.
        m_db->exec("BEGIN IMMEDIATE");
        bool wrote = false;
        const auto end = qScopeGuard([&] { commitOrEnd(*m_db, "writing out the log"); });
        sqlite3_file *log = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log
            || !log->pMethods)
            return false;
        sqlite3_int64 size = 0;
        if (log->pMethods->xFileSize(log, &size) != SQLITE_OK || size >= want)
            return false;
        static const std::vector<char> zeros(64 * 1024, 0);
        for (sqlite3_int64 at = size; at < want;) {
            const int n = int(std::min<sqlite3_int64>(sqlite3_int64(zeros.size()), want - at));
            if (log->pMethods->xWrite(log, zeros.data(), n, at) != SQLITE_OK)
                return wrote;
            at += n;
            wrote = true;
        }
        if (log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK)
            std::fprintf(stderr, "varnod: the written-out log did not reach the disk\n");
        return wrote;
    } catch (const SQLite::Exception &e) {
        // A busy store (another copy writing) keeps its log as it is.
        std::fprintf(stderr, "varnod: the log is not written out: %s\n", e.what());
        return false;
    }
}

void Repo::loadSettings()
{
    // Not emptied first: a reopen overwrites equal keys and keeps the others.
    for (const Row &r : query(QStringLiteral("SELECT key, value FROM settings")))
        m_settings.insert(r.value(QStringLiteral("key")).toString(), r.value(QStringLiteral("value")).toString());
}

void Repo::cleanEmptySheets()
{
    // Only sheets that never reached the server go (see disposableSheets),
    // all in one transaction: a start syncs the disk once for them, not once
    // per sheet.
    const QStringList ids = disposableSheets();
    if (ids.isEmpty())
        return;
    Tx tx(*this);
    for (const QString &id : ids)
        remove(QStringLiteral("sheets"), id);
    tx.commit();
}

// ---- statements -----------------------------------------------------------------

SQLite::Statement &Repo::statement(const QString &sql)
{
    if (!m_db)
        throw RepoError(QStringLiteral("قاعدة البيانات غير مفتوحة"));
    auto &slot = m_statements[sql];
    if (!slot)
        slot = std::make_shared<SQLite::Statement>(*m_db, sql.toStdString());
    SQLite::Statement &st = *slot;
    st.tryReset();
    st.clearBindings();
    return st;
}

repo_internal::TableShape &Repo::shape(const QString &table)
{
    auto &slot = m_shapes[table];
    if (!slot) {
        if (!m_db)
            throw RepoError(QStringLiteral("قاعدة البيانات غير مفتوحة"));
        slot = std::make_shared<repo_internal::TableShape>(m_db->getHandle(), table, tableColumns(table));
    }
    return *slot;
}

void Repo::bindAll(SQLite::Statement &st, const QVariantList &args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &v = args.at(i);
        const int n = i + 1;
        if (v.isNull() || !v.isValid()) {
            st.bind(n);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            st.bind(n, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            st.bind(n, static_cast<int64_t>(v.toLongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            st.bind(n, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            st.bind(n, b.constData(), static_cast<int>(b.size()));
            break;
        }
        default:
            st.bind(n, v.toString().toStdString());
        }
    }
}

Rows Repo::query(const QString &sql, const QVariantList &args)
{
    SQLite::Statement &st = statement(sql);
    bindAll(st, args);
    Rows rows;
    const int n = st.getColumnCount();
    // The columns in the order of their names, each name once (the last of
    // equal names wins, as when inserted one by one): each row's map is then
    // filled at its end, comparing no names.
    QList<QPair<QString, int>> order;
    order.reserve(n);
    for (int i = 0; i < n; ++i)
        order.append({QString::fromUtf8(st.getColumnName(i)), i});
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QPair<QString, int>> columns;
    columns.reserve(n);
    for (qsizetype k = 0; k < order.size(); ++k)
        if (k + 1 == order.size() || order.at(k + 1).first != order.at(k).first)
            columns.append(order.at(k));
    while (st.executeStep()) {
        Row r;
        for (const auto &[name, i] : std::as_const(columns))
            r.insert(r.cend(), name, columnValue(st.getColumn(i)));
        rows.append(std::move(r));
    }
    st.tryReset();
    return rows;
}

Row Repo::queryOne(const QString &sql, const QVariantList &args)
{
    const Rows rows = query(sql, args);
    return rows.isEmpty() ? Row{} : rows.first();
}

namespace {
int costsIndex()
{
    static const int i = int(Repo::allTables().indexOf(QStringLiteral("costs")));
    return i;
}
// Beside a mask of tables: the hook sees every cost the statement writes.
constexpr quint32 kCostRowsSeen = quint32(1) << 31;
// Beside a mask of tables: the statement is a plain update or deletion by
// condition, whose every row written (cascades and triggers too) goes
// through the hook.
constexpr quint32 kRowsSeen = quint32(1) << 30;
} // namespace

int Repo::exec(const QString &sql, const QVariantList &args)
{
    endSharedRead();
    settlePulled();
    ++m_generation;
    transferredMayChange();
    // A raw statement may roll back to a savepoint, which SQLite's hooks do
    // not report.
    if (m_sheetSums)
        m_sheetSums->clear();
    // Whatever it names it may touch (the hook sees only the rows it wrote).
    auto named = m_execTables.constFind(sql);
    if (named == m_execTables.cend()) {
        quint32 mask = 0;
        const QStringList &tables = allTables();
        for (int i = 0; i < tables.size(); ++i)
            if (sql.contains(tables.at(i), Qt::CaseInsensitive))
                mask |= quint32(1) << i;
        // A plain update or a deletion by condition of costs writes each row
        // through the hook, which names the costs it wrote.
        static const QRegularExpression plainCostWrite(
            QStringLiteral("^\\s*(UPDATE\\s+costs|DELETE\\s+FROM\\s+costs)\\s.*\\bWHERE\\b"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression plainWrite(
            QStringLiteral("^\\s*(UPDATE\\s+\\w+|DELETE\\s+FROM\\s+\\w+)\\s.*\\bWHERE\\b"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const bool replaces = sql.contains(QLatin1String("REPLACE"), Qt::CaseInsensitive);
        if (!replaces && plainCostWrite.match(sql).hasMatch())
            mask |= kCostRowsSeen;
        if (!replaces && plainWrite.match(sql).hasMatch())
            mask |= kRowsSeen;
        if (m_execTables.size() >= 1024)
            m_execTables.clear();
        named = m_execTables.insert(sql, mask);
    }
    touchTables(*named);
    SQLite::Statement &st = statement(sql);
    bindAll(st, args);
    int changes = 0;
    try {
        changes = st.exec();
    } catch (...) {
        // The statement is undone on its own: the costs the hook saw it write are as before.
        st.tryReset();
        cost_writes::forget();
        throw;
    }
    st.tryReset();
    return changes;
}

void Repo::seeOthersWrites()
{
    if (!m_db)
        return;
    SQLite::Statement &st = statement(QStringLiteral("PRAGMA data_version"));
    const qint64 version = st.executeStep() ? st.getColumn(0).getInt64() : -1;
    st.tryReset();
    if (version == m_dataVersion)
        return;
    m_dataVersion = version;
    transferredMayChange();
    touchAllTables();
    if (m_sheetSums)
        m_sheetSums->clear();
}

void Repo::notify()
{
    ++m_generation;
    // Another copy of the program on the same file may have written anything.
    seeOthersWrites();
    m_lastChanged = 0;
    for (int i = 0; i < trackedTables; ++i) {
        if (m_tableGen[i] != m_notifiedGen[i])
            m_lastChanged |= quint32(1) << i;
        m_notifiedGen[i] = m_tableGen[i];
    }
    m_notifiedGen[trackedTables] = m_tableGen[trackedTables];
    // Every listener reloads now, and each read on its own takes and lets go
    // of the WAL's read lock (system calls, about 4 µs a query, dozens of
    // queries after a save): the listeners read in one read transaction
    // instead. A write from a listener ends it first; it is never held past
    // the notification, so other connections' writes are seen at the next.
    const bool opened = beginSharedRead();
    const auto end = qScopeGuard([&] {
        if (opened)
            endSharedRead();
    });
    Q_EMIT changed();
}

void Repo::rowTouched(void *self, const char *table)
{
    auto *repo = static_cast<Repo *>(self);
    // Rows of one statement come one table after another: the last table's
    // place is kept by its name. Not by the name's address: a name of a
    // schema SQLite has freed (a reopen, a schema change) can stand where
    // another table's name stood.
    if (std::strcmp(table, repo->m_lastTouchedName.constData()) != 0) {
        repo->m_lastTouchedName = QByteArray(table);
        repo->m_lastTouchedIndex = -1;
        const QStringList &tables = allTables();
        for (int i = 0; i < tables.size(); ++i) {
            if (tables.at(i) == QLatin1String(table)) {
                repo->m_lastTouchedIndex = i;
                break;
            }
        }
    }
    if (repo->m_lastTouchedIndex >= 0)
        ++repo->m_tableGen[repo->m_lastTouchedIndex];
    ++repo->m_tableGen[trackedTables];
}

void Repo::touchTables(quint32 mask)
{
    static_assert(trackedTables < 30, "the two bits above the tables");
    if (mask == 0)
        return;
    for (int i = 0; i < trackedTables; ++i)
        if (mask & (quint32(1) << i))
            ++m_tableGen[i];
    ++m_tableGen[trackedTables];
    if ((mask & (quint32(1) << costsIndex())) && !(mask & kCostRowsSeen))
        cost_writes::forget();
    // Rows the hook did not name may stand on any sheet (a plain write by
    // condition goes through the hook, row by row).
    static const quint32 sheetRows = [] {
        quint32 m = 0;
        for (const QString &t : sheet_writes::tables())
            m |= quint32(1) << allTables().indexOf(t);
        return m;
    }();
    if ((mask & sheetRows) && !(mask & kRowsSeen))
        sheet_writes::forget();
}

void Repo::touchAllTables() { touchTables(~(kCostRowsSeen | kRowsSeen)); }

quint64 Repo::tableGeneration(const QString &table) const
{
    Q_ASSERT(allTables().size() == trackedTables);
    const int i = int(allTables().indexOf(table));
    if (i < 0 && table == QLatin1String(transferredFigures))
        return m_transferredGeneration;
    return m_tableGen[i >= 0 ? i : trackedTables];
}

namespace {
// The rows written under a fresh id, per table of allTables() (the program
// has one store; the counts only ever grow, as the tables' own counts do).
QList<quint64> &freshRows()
{
    static QList<quint64> counts(Repo::allTables().size(), 0);
    return counts;
}
} // namespace

quint64 repo_internal::tableRewrites(const Repo &repo, const QString &table)
{
    const int i = int(Repo::allTables().indexOf(table));
    return repo.tableGeneration(table) - (i >= 0 ? freshRows().at(i) : 0);
}

quint64 Repo::tablesStamp(const QStringList &tables) const
{
    quint64 stamp = 0;
    for (const QString &t : tables)
        stamp += tableGeneration(t);
    return stamp;
}

QStringList Repo::changedTables() const
{
    QStringList out;
    const QStringList &tables = allTables();
    for (int i = 0; i < trackedTables; ++i)
        if (m_lastChanged & (quint32(1) << i))
            out << tables.at(i);
    return out;
}

bool Repo::beginSharedRead()
{
    if (!m_db || m_sharedRead || m_txDepth > 0 || !sqlite3_get_autocommit(m_db->getHandle()))
        return false;
    try {
        m_db->exec("BEGIN");
    } catch (const SQLite::Exception &e) {
        std::fprintf(stderr, "varnod: no shared read: %s\n", e.what());
        return false;
    }
    m_sharedRead = true;
    return true;
}

void Repo::endSharedRead()
{
    if (!m_sharedRead)
        return;
    m_sharedRead = false;
    if (!m_db || sqlite3_get_autocommit(m_db->getHandle()))
        return;
    commitOrEnd(*m_db, "ending the shared read");
}

void Repo::resetForTests()
{
    closeDb();
    folder_lock::release();
    m_dbPath.clear();
    m_settings.clear();
    m_columns.clear();
}

// ---- transactions -----------------------------------------------------------------

namespace {

// Each store's count of rows touched when its outer write began.
QHash<const Repo *, quint64> &writeStarts()
{
    static QHash<const Repo *, quint64> starts;
    return starts;
}

} // namespace

void Repo::undone(quint64 touchesAtStart)
{
    // A write undone after it touched rows: a listener may have read them
    // inside it (a save notifies at its own end, within the caller's write),
    // and no row hook hears the rollback. Every table counts as written,
    // and the listeners hear of it once the caller has unwound.
    if (m_tableGen[trackedTables] == touchesAtStart)
        return;
    touchAllTables();
    QTimer::singleShot(0, this, [this] { notify(); });
}

Repo::Tx::Tx(Repo &repo)
    : m_repo(repo)
{
    if (!repo.m_db)
        throw RepoError(QStringLiteral("قاعدة البيانات غير مفتوحة"));
    m_outer = repo.m_txDepth == 0;
    if (m_outer) {
        repo.endSharedRead();
        // Pulled pages kept open are committed first: no other write shares
        // their transaction.
        repo.settlePulled();
        repo.m_db->exec("BEGIN IMMEDIATE");
        writeStarts().insert(&repo, repo.m_tableGen[trackedTables]);
    }
    ++repo.m_txDepth;
    ++repo.m_generation;
}

void Repo::Tx::commit()
{
    if (m_done)
        return;
    if (!m_outer) {
        m_done = true;
        --m_repo.m_txDepth;
        return;
    }
    try {
        m_repo.m_db->exec("COMMIT");
    } catch (const SQLite::Exception &e) {
        // A failed COMMIT (a deferred constraint, a full disk) can leave the
        // transaction open: end it here, or every later write of the run
        // fails with "cannot start a transaction within a transaction".
        try {
            m_repo.m_db->exec("ROLLBACK");
        } catch (...) {
        }
        m_done = true;
        m_repo.m_txDepth = 0;
        // Undone like any rollback: sums read inside the write may hold it.
        ++m_repo.m_generation;
        m_repo.transferredMayChange();
        m_repo.undone(writeStarts().take(&m_repo));
        std::fprintf(stderr, "varnod: commit failed: %s\n", e.what());
        throw RepoError(store_failure::text(e).value_or(
            QStringLiteral("تعذّر حفظ التغييرات في قاعدة البيانات — لم يُحفظ شيء منها، أعد المحاولة")));
    }
    m_done = true;
    --m_repo.m_txDepth;
    writeStarts().remove(&m_repo);
}

Repo::Tx::~Tx()
{
    if (m_done)
        return;
    --m_repo.m_txDepth;
    ++m_repo.m_generation;
    // Sums read inside the write may hold what is now undone.
    m_repo.transferredMayChange();
    if (m_outer) {
        try {
            m_repo.m_db->exec("ROLLBACK");
        } catch (...) {
        }
        m_repo.m_txDepth = 0;
        m_repo.undone(writeStarts().take(&m_repo));
    } else {
        // An inner scope that fails poisons the whole write: the outer scope
        // sees the exception that unwound us and rolls back.
    }
}

// ---- rows ---------------------------------------------------------------------------

QString Repo::newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

namespace {

// The texts of one line: a pasted line break or tab would draw as a clipped
// second line and keep an account from ever matching a register or a search.
// Notes keep their lines.
const QHash<QString, QStringList> &oneLineTexts()
{
    static const QHash<QString, QStringList> columns = {
        {QStringLiteral("readers"), {QStringLiteral("name"), QStringLiteral("seal_no")}},
        {QStringLiteral("reader_rows"), {QStringLiteral("reader_name"), QStringLiteral("seal_no")}},
        {QStringLiteral("payments"),
         {QStringLiteral("owner_name"), QStringLiteral("account_no"), QStringLiteral("cashier_name")}},
        {QStringLiteral("costs"), {QStringLiteral("account_no"), QStringLiteral("name"), QStringLiteral("meter_size")}},
        {QStringLiteral("bills"), {QStringLiteral("account_no")}},
        {QStringLiteral("bill_edits"), {QStringLiteral("edited_by_name")}},
        {QStringLiteral("reader_days"), {QStringLiteral("audited_by_name")}},
        {QStringLiteral("reserved_accounts"),
         {QStringLiteral("account_no"), QStringLiteral("holder"), QStringLiteral("holder_phone"),
          QStringLiteral("parent")}},
    };
    return columns;
}

QVariantMap oneLineColumns(const QString &table, const QVariantMap &values)
{
    const auto it = oneLineTexts().constFind(table);
    if (it == oneLineTexts().cend())
        return values;
    QVariantMap out = values; // shared until a text changes
    for (const QString &column : *it) {
        const auto v = values.constFind(column);
        if (v == values.cend() || v->typeId() != QMetaType::QString)
            continue;
        const QString text = v->toString();
        if (QString clean = format::oneLine(text); clean != text)
            out.insert(column, clean);
    }
    return out;
}

} // namespace

QString Repo::upsert(const QString &table, const QString &id, const QVariantMap &values)
{
    if (!syncedTables().contains(table))
        throw RepoError(QStringLiteral("جدول غير معروف: %1").arg(table));
    endSharedRead();
    settlePulled();
    repo_internal::TableShape &cols = shape(table);
    // The bookkeeping columns are the store's own, whatever the caller passed.
    const repo_internal::ColumnMask own = cols.bit(QStringLiteral("id")) | cols.bit(QStringLiteral("created_at"))
                                          | cols.bit(QStringLiteral("updated_at")) | cols.bit(QStringLiteral("synced"));
    // The picked row points into the map it was picked from: keep it alive.
    const QVariantMap cleaned = oneLineColumns(table, values);
    repo_internal::Picked row;
    cols.pick(cleaned, own, row);
    if (!row.unknown.isEmpty())
        throw RepoError(QStringLiteral("عمود غير معروف: %1.%2").arg(table, row.unknown));
    const repo_internal::ColumnMask mask = row.mask;

    ++m_generation;
    if (touchesTransferred(table, id, values))
        // A row, payment or cost moves money, not sheets into transfers.
        transferredMayChange(table == QLatin1String("sheets") || table == QLatin1String("transfers"));
    sqlite3 *db = m_db->getHandle();
    const QString stampNow = now();
    if (id.isEmpty()) {
        const QString newRow = newId();
        sqlite3_stmt *st = cols.insert(mask, "id, created_at, updated_at, synced", "?, ?, ?, 0");
        int n = cols.bindPicked(st, 1, row, mask);
        repo_internal::bindText(st, n++, newRow);
        repo_internal::bindText(st, n++, stampNow);
        repo_internal::bindText(st, n, stampNow);
        repo_internal::stepWrite(db, st);
        // One row touched (the hook counted it), and nothing can refer to a
        // fresh id yet.
        if (const int i = int(allTables().indexOf(table)); i >= 0)
            ++freshRows()[i];
        return newRow;
    }

    sqlite3_stmt *st = cols.update(mask, "updated_at = ?, synced = 0");
    int n = cols.bindPicked(st, 1, row, mask);
    repo_internal::bindText(st, n++, stampNow);
    repo_internal::bindText(st, n, id);
    repo_internal::stepWrite(db, st);
    if (sqlite3_changes(db) == 0)
        throw RowGone(QStringLiteral("لم يعد هذا السجل موجوداً، ربما حُذف من جهاز آخر"));
    return id;
}

bool Repo::touchesTransferred(const QString &table, const QString &id, const QVariantMap &values)
{
    if (table == QLatin1String("transfers") || table == QLatin1String("sheets"))
        return true;
    if (table == QLatin1String("costs")) {
        // A cost counts in a month once transferred: one being entered does not.
        const auto transfer = values.constFind(QStringLiteral("transfer_id"));
        if (transfer != values.cend() && !transfer->isNull() && !transfer->toString().isEmpty())
            return true;
        return !id.isEmpty()
               && sum(QStringLiteral("SELECT COUNT(*) FROM costs WHERE id = ? AND transfer_id IS NOT NULL"), {id}) > 0;
    }
    if (table != QLatin1String("reader_rows") && table != QLatin1String("payments"))
        return false;
    // A row of an untransferred sheet that stays on one is no transferred
    // line: the clerk's saves keep the sums.
    repo_internal::TableShape &sheets = shape(QStringLiteral("sheets"));
    // Kept while no sheet can have moved into or out of a transfer (see
    // m_sheetsMovedGeneration); another connection's move is seen by the
    // sums' own look at the data version.
    if (m_untransferredAt != m_sheetsMovedGeneration) {
        m_untransferredSheets.clear();
        m_untransferredAt = m_sheetsMovedGeneration;
    }
    auto untransferred = [this, &sheets](const QString &sheetId) {
        const auto kept = m_untransferredSheets.constFind(sheetId);
        if (kept != m_untransferredSheets.cend())
            return *kept;
        sqlite3_stmt *st = sheets.fixed(QStringLiteral("SELECT 1 FROM sheets WHERE id = ? AND transfer_id IS NULL"));
        repo_internal::bindText(st, 1, sheetId);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_reset(st);
        repo_internal::textsDone();
        if (m_untransferredSheets.size() >= 4096)
            m_untransferredSheets.clear();
        m_untransferredSheets.insert(sheetId, found);
        return found;
    };
    const auto newSheet = values.constFind(QStringLiteral("sheet_id"));
    if (newSheet != values.cend() && !untransferred(newSheet->toString()))
        return true;
    if (id.isEmpty())
        return newSheet == values.cend();
    const Rows was = query(QStringLiteral("SELECT sheet_id FROM %1 WHERE id = ?").arg(table), {id});
    return was.isEmpty() || !untransferred(was.first().value(QStringLiteral("sheet_id")).toString());
}

void Repo::remove(const QString &table, const QString &id)
{
    if (!syncedTables().contains(table))
        throw RepoError(QStringLiteral("جدول غير معروف: %1").arg(table));
    Tx tx(*this);
    exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id});
    exec(QStringLiteral("INSERT OR REPLACE INTO tombstones (table_name, row_id, deleted_at, synced) VALUES (?, ?, ?, 0)"),
         {table, id, now()});
    tx.commit();
}

// ---- time ------------------------------------------------------------------------------

QString Repo::now() const
{
    const qint64 us = platform::clock().nowMicros();
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(us / 1000 - (us % 1000 < 0 ? 1 : 0)).toLocalTime();
    const int micros = int(((us % 1000000) + 1000000) % 1000000);
    return stamp(t, micros, false);
}

QString Repo::utc(qint64 us)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(us / 1000 - (us % 1000 < 0 ? 1 : 0), QTimeZone::utc());
    const int micros = int(((us % 1000000) + 1000000) % 1000000);
    return stamp(t, micros, true) + QLatin1Char('Z');
}

QString Repo::utc(const QDateTime &time) { return utc(time.toMSecsSinceEpoch() * 1000); }

QString Repo::utcNow() const { return utc(platform::clock().nowMicros()); }

// ---- small queries ------------------------------------------------------------------------

QString Repo::marks(int n)
{
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

qint64 Repo::sum(const QString &sql, const QVariantList &args)
{
    SQLite::Statement &st = statement(sql);
    bindAll(st, args);
    qint64 value = 0;
    if (st.executeStep() && !st.getColumn(0).isNull())
        value = st.getColumn(0).getInt64();
    st.tryReset();
    return value;
}

QStringList Repo::tableColumns(const QString &table)
{
    checkTable(table);
    auto it = m_columns.constFind(table);
    if (it != m_columns.constEnd())
        return *it;
    QStringList cols;
    for (const Row &r : query(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        cols << r.value(QStringLiteral("name")).toString();
    m_columns.insert(table, cols);
    return cols;
}

QStringList Repo::columnsOf(const QString &table)
{
    QStringList cols = tableColumns(table);
    cols.removeAll(QStringLiteral("synced"));
    return cols;
}

bool Repo::hasTable(const QString &table)
{
    return sum(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}) > 0;
}

Rows Repo::rawRows(const QString &sql, const QVariantList &args) { return query(sql, args); }

QString Repo::setting(const QString &key) const { return m_settings.value(key); }
