/*
 * Writes rows through SQLite statements that are prepared once and kept for reuse. A row's map
 * becomes a bit mask of columns, the mask finds or builds the INSERT or UPDATE, the values are
 * bound in that same bit order, and stepWrite runs the statement. Texts go into one buffer shared
 * by the statements of the process and emptied after a step, so a statement must be bound and
 * stepped before the next one is bound. No lock guards that buffer.
 */
#include "data/store/row_statements.h"
#include "data/store/sheet_sums.h"

#include "data/store/repo_error.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QStringEncoder>

#include <algorithm>

namespace repo_internal {

Prepared::Prepared(sqlite3 *db, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK)
        throw SQLite::Exception(db, rc);
}

// Finalising a null statement does nothing. Live statements keep sqlite3_close from closing the
// connection, so their owner must go first.
Prepared::~Prepared()
{
    sqlite3_finalize(st);
}

sqlite3_stmt *Prepared::fresh()
{
    // Reset before binding: SQLite refuses a bind on a statement stepped and not reset.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // Whatever an unfinished statement left bound is gone with its bindings.
    return st;
}

TableShape::TableShape(sqlite3 *db, const QString &table, const QStringList &columns)
    : m_db(db)
    , m_table(table)
    , m_sorted(columns)
{
    std::sort(m_sorted.begin(), m_sorted.end());
    // A column's bit is its position after sorting, and the mask has 64 bits.
    if (m_sorted.size() > 64)
        throw RepoError(QStringLiteral("جدول بأعمدة أكثر مما يحمله المخزن: %1").arg(table));
}

ColumnMask TableShape::bit(const QString &column) const
{
    const int i = indexOf(column);
    return i < 0 ? 0 : ColumnMask(1) << i;
}

// Walks two sorted lists side by side. With columns amount, id, name and a row of id, name, zz,
// the mask is 110 in binary and zz is unknown. The pointers stored in `out` lead into `values`,
// which must outlive it.
void TableShape::pick(const QVariantMap &values, ColumnMask skip, Picked &out, const QString *extraKey) const
{
    out.mask = 0;
    out.extra = nullptr;
    out.unknown.clear();
    int i = 0;
    const int n = int(m_sorted.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        while (i < n && m_sorted.at(i) < it.key())
            ++i;
        if (i < n && m_sorted.at(i) == it.key()) {
            out.mask |= ColumnMask(1) << i;
            out.values[i] = &it.value();
            ++i;
        } else if (extraKey && it.key() == *extraKey) {
            out.extra = &it.value();
        } else if (out.unknown.isEmpty()) {
            out.unknown = it.key();
        }
    }
    // Taken before the skip, so at() still finds a skipped column.
    out.present = out.mask;
    out.mask &= ~skip;
}

int TableShape::bindPicked(sqlite3_stmt *st, int first, const Picked &row, ColumnMask mask) const
{
    // Each bit of `mask` must also be in row.present. From parameter 1, mask 101 binds bits 0 and
    // 2 to parameters 1 and 2 and returns 3.
    int n = first;
    for (int i = 0; mask != 0; ++i, mask >>= 1)
        if (mask & 1)
            bindValue(st, n++, *row.values[i]);
    return n;
}

QString TableShape::columnList(ColumnMask mask, const QString &pattern, const QString &separator) const
{
    QStringList parts;
    for (int i = 0; i < m_sorted.size(); ++i)
        if (mask & (ColumnMask(1) << i))
            parts << (pattern.contains(QLatin1String("%1")) ? pattern.arg(m_sorted.at(i)) : pattern);
    return parts.join(separator);
}

sqlite3_stmt *TableShape::insert(ColumnMask mask, const char *tailColumns, const char *tailValues)
{
    // The key is the mask alone, so a shape must be given the same tail each time; a different one
    // would get the statement already made. The tail may not be empty, since a comma precedes it.
    auto &slot = m_inserts[mask];
    if (!slot) {
        QString cols = columnList(mask, QStringLiteral("%1"), QStringLiteral(", "));
        QString marks = columnList(mask, QStringLiteral("?"), QStringLiteral(", "));
        if (!cols.isEmpty()) {
            cols += QStringLiteral(", ");
            marks += QStringLiteral(", ");
        }
        slot = std::make_shared<Prepared>(
            m_db, QStringLiteral("INSERT INTO %1 (%2%3) VALUES (%4%5)")
                      .arg(m_table, cols, QLatin1String(tailColumns), marks, QLatin1String(tailValues)));
    }
    return slot->fresh();
}

sqlite3_stmt *TableShape::update(ColumnMask mask, const char *tail)
{
    // Bind the mask's columns, then the tail's parameters, then the id.
    auto &slot = m_updates[mask];
    if (!slot) {
        QString sets = columnList(mask, QStringLiteral("%1 = ?"), QStringLiteral(", "));
        if (!sets.isEmpty())
            sets += QStringLiteral(", ");
        slot = std::make_shared<Prepared>(
            m_db, QStringLiteral("UPDATE %1 SET %2%3 WHERE id = ?").arg(m_table, sets, QLatin1String(tail)));
    }
    return slot->fresh();
}

sqlite3_stmt *TableShape::fixed(const QString &sql)
{
    auto &slot = m_fixed[sql];
    if (!slot)
        slot = std::make_shared<Prepared>(m_db, sql);
    return slot->fresh();
}

namespace {

// The UTF-8 of the texts bound to the statement about to run, so SQLite
// needs no copy of its own: filled while binding, emptied after the step.
// Never grows: a text that does not fit is bound as a copy.
class TextArena
{
public:
    bool put(QStringView text, const char **out, int *size)
    {
        // The worst case for the length, so a text can be refused whose real bytes would have
        // fitted.
        const qsizetype need = m_utf8.requiredSpace(text.size());
        if (m_used + need > kCapacity)
            return false;
        char *start = m_buf.get() + m_used;
        char *end = m_utf8.appendToBuffer(start, text);
        *out = start;
        *size = int(end - start);
        m_used += end - start;
        return true;
    }
    void clear() { m_used = 0; }

private:
    static constexpr qsizetype kCapacity = 256 * 1024;
    std::unique_ptr<char[]> m_buf{new char[kCapacity]};
    qsizetype m_used = 0;
    QStringEncoder m_utf8{QStringEncoder::Utf8};
};

TextArena &arena()
{
    static TextArena a;
    return a;
}

} // namespace

void bindText(sqlite3_stmt *st, int n, const QString &text)
{
    const char *data = nullptr;
    int size = 0;
    if (arena().put(text, &data, &size)) {
        sqlite3_bind_text(st, n, data, size, SQLITE_STATIC);
        return;
    }
    // These bytes die on return, so SQLite must copy them.
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, n, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Statements already bound still point into the buffer, so they need new bindings before another
// step.
void textsDone()
{
    arena().clear();
}

void bindValue(sqlite3_stmt *st, int n, const QVariant &v)
{
    // A null QString inside a variant is not null in Qt 6: it goes on to be bound as an empty
    // text.
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(st, n);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int64(st, n, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(st, n, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, n, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QString:
        bindText(st, n, *static_cast<const QString *>(v.constData()));
        break;
    default:
        bindText(st, n, v.toString());
    }
}

void stepWrite(sqlite3 *db, sqlite3_stmt *st)
{
    const int rc = sqlite3_step(st);
    textsDone();
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(st);
        return;
    }
    // The reset returns the extended code; the message stays with the handle.
    const int code = sqlite3_reset(st);
    // The hook may have counted rows that SQLite has now undone, so the kept sums are dropped.
    writeFailed(db);
    throw SQLite::Exception(db, code != SQLITE_OK ? code : rc);
}

} // namespace repo_internal
