// Keeps one in-memory log for the program of which sheet ids were written and at which step of a
// rising counter. The pre-update hook feeds it through written(), which picks the column naming
// the sheet and stamps the id found there; attach() must have supplied those columns first.
// Readers take a mark() and later compare it with the log through touched() or since(). When an id
// cannot be told, the log is emptied and older marks count as outdated. The define must stand
// before sqlite3.h, which declares the sqlite3_preupdate functions only under it.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "data/store/sheet_writes.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <cstring>

namespace sheet_writes {

namespace {

// Each sheet's step at its last write; steps from `from` on are known.
struct Log
{
    QHash<QByteArray, quint64> at;
    quint64 now = 1;
    quint64 from = 1;
    int readerRowSheet = -1, paymentSheet = -1, costSheet = -1, sheetId = -1;
};

Log &log()
{
    static Log l;
    return l;
}

// A day's work writes a few sheets; a pull or a year's seed forgets.
constexpr qsizetype kKept = 4096;

void note(sqlite3_value *id)
{
    Log &l = log();
    if (!id || sqlite3_value_type(id) == SQLITE_NULL)
        return; // a cost of no sheet
    // The size is tested before the insert, so a full log is dropped even for an id it already
    // holds. The write at hand needs no entry then: forget() outdates every earlier mark.
    if (sqlite3_value_type(id) != SQLITE_TEXT || l.at.size() >= kKept) {
        forget();
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(id));
    const int size = sqlite3_value_bytes(id);
    // The counter rises before it is stored, so a write is above every mark taken before it: a
    // mark at 5, then a write at 6.
    l.at.insert(QByteArray(text, size), ++l.now);
}

} // namespace

Mark mark() { return {log().now}; }

bool touched(const QString &sheetId, const Mark &mark)
{
    const Log &l = log();
    // A default Mark is 0, below the lowest `from` of 1, so a screen that has read nothing yet is
    // told to read.
    if (mark.at < l.from || mark.at > l.now)
        return true;
    if (mark.at == l.now)
        return false;
    return l.at.value(sheetId.toUtf8(), 0) > mark.at;
}

std::optional<QStringList> since(const Mark &mark)
{
    const Log &l = log();
    if (mark.at < l.from || mark.at > l.now)
        return std::nullopt;
    QStringList out;
    if (mark.at == l.now)
        return out;
    for (auto it = l.at.cbegin(); it != l.at.cend(); ++it)
        if (it.value() > mark.at)
            out << QString::fromUtf8(it.key());
    return out;
}

const QStringList &tables()
{
    static const QStringList t{QStringLiteral("sheets"), QStringLiteral("reader_rows"), QStringLiteral("payments"),
                               QStringLiteral("costs")};
    return t;
}

void attach(int readerRowSheet, int paymentSheet, int costSheet, int sheetId)
{
    Log &l = log();
    l.readerRowSheet = readerRowSheet;
    l.paymentSheet = paymentSheet;
    l.costSheet = costSheet;
    l.sheetId = sheetId;
    forget();
}

void written(sqlite3 *db, const char *table, int op)
{
    const Log &l = log();
    int column;
    if (std::strcmp(table, "reader_rows") == 0)
        column = l.readerRowSheet;
    else if (std::strcmp(table, "payments") == 0)
        column = l.paymentSheet;
    else if (std::strcmp(table, "costs") == 0)
        column = l.costSheet;
    else if (std::strcmp(table, "sheets") == 0)
        column = l.sheetId;
    else
        return;
    if (column < 0) {
        forget();
        return;
    }
    // An update passes through both branches, so a row moved from one sheet to another marks both.
    sqlite3_value *v = nullptr;
    if (op != SQLITE_INSERT) {
        if (sqlite3_preupdate_old(db, column, &v) != SQLITE_OK) {
            forget();
            return;
        }
        note(v);
    }
    v = nullptr;
    if (op != SQLITE_DELETE) {
        if (sqlite3_preupdate_new(db, column, &v) != SQLITE_OK) {
            forget();
            return;
        }
        note(v);
    }
}

void forget()
{
    Log &l = log();
    l.at.clear();
    // With `now` at 7 both become 8: a mark at 7 is outdated, one taken right after is good.
    l.from = ++l.now;
}

} // namespace sheet_writes
