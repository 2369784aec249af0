#pragma once

// Which costs the store wrote, so a kept list of a book reads again only the
// days of those written since it was read.

#include "data/records/models.h"

#include <optional>

struct sqlite3;

namespace cost_writes {

// Where a kept list stood when it was read.
struct Mark
{
    quint64 costs = 0, transfers = 0;
    bool valid = false;
};

// `kept`, the list Repo::costs(scope, transferred) gave at `mark`, brought up
// to date: only the days of the costs written since are read again, or the
// whole list when the store cannot say which costs moved (a raw statement
// over costs other than a plain update or deletion by condition, a pull, an
// open, another connection's commit, a written transfer). Moves `mark` on
// only when it read.
QList<models::Cost> since(models::TransferScope scope, std::optional<bool> transferred,
                          const QList<models::Cost> &kept, Mark &mark);
// What bringUp changed: the records that left the list and those that came
// (a cost read again stands in both), or `whole` when it read the whole list.
struct Change
{
    bool whole = false;
    QList<models::Cost> gone, came;
};
// The same on the list itself: the costs not read again keep their records,
// and a list its caller holds alone is edited where it stands (no cost
// copied). A failed read leaves the list and the mark as they were.
void bringUp(models::TransferScope scope, std::optional<bool> transferred, QList<models::Cost> &list, Mark &mark,
             Change *change = nullptr);

// ---- the store's side ----------------------------------------------------------
// The count of the table "costs" (Repo::tableGeneration), which every row
// written moves on before written() hears of it.
void count(const quint64 *costsGeneration);
// The columns of a cost the hook reads, found at each open (-1: not there,
// and no write is followed).
struct Columns
{
    int id = -1, date = -1, sheet = -1, transfer = -1, scope = -1;
};
void attach(const Columns &columns);
// From the pre-update hook: a cost written (the old row's id and the new one's).
void written(sqlite3 *db, int op);
// From here on the store cannot say which costs moved.
void forget();

// The open costs of the cash book (no sheet, no transfer) the hook saw come
// and go, and the count of forget() calls: a count of them read at one epoch
// stays true by the moves while the epoch stands.
struct OpenMoves
{
    quint64 epoch = 0;
    qint64 moved = 0;
};
OpenMoves openCashMoves();

} // namespace cost_writes
