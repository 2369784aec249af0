// Transfers, closures and every read that sums transferred or pending money.

#include "data/store/cost_writes.h"
#include "data/store/repo.h"

#include "core/format.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

using namespace models;

namespace {

// Bound both when the ready sheets are looked up and again in transfer()'s guarded update, so the
// two compare against the same stored status text.
const QString kReady = QStringLiteral("ready");
// Works only in a query that names reader_rows `r`, because the alias is written into the text.
const QString kSixAmounts =
    QStringLiteral("r.home_amount + r.commercial_amount + r.agricultural_amount + r.government_amount + r.high_amount "
                   "+ r.high_commercial_amount");

// Returns a reference to one function-local object, so the setter below replaces exactly what
// transfer() calls. It starts as an empty std::function, and calling that would throw, hence the
// test before the call.
std::function<void()> &transferHook()
{
    static std::function<void()> hook;
    return hook;
}

QStringList scopeNames(const QList<TransferScope> &scopes)
{
    QStringList out;
    for (TransferScope s : scopes)
        out << name(s);
    return out;
}

QStringList channelCodes(const QList<Channel> &channels)
{
    QStringList out;
    for (Channel c : channels)
        out << code(c);
    return out;
}

QVariantList asArgs(const QStringList &values)
{
    QVariantList out;
    for (const QString &v : values)
        out << v;
    return out;
}

// For these two scopes the costs hang on sheets of a costs channel and move with them. For the
// other scopes the ready costs are picked one by one, which is why transfer() and
// readyOverrunCosts() branch on this test.
bool isViolationsScope(TransferScope s)
{
    return s == TransferScope::overruns || s == TransferScope::eOverruns;
}

// Every transferred reader row and payment of the scopes' transfers dated
// from..to, one line each with its six class amounts and the transfer's
// date. UNION ALL: two equal lines are two amounts, not one.
QString transferredLines(int scopeCount)
{
    // The single arg() call fills both %1 places, so the finished text holds two equal scope lists
    // and two date ranges. The caller has to bind everything twice, as linesArgs() does.
    const QString marks = Repo::marks(scopeCount);
    // Both halves must give their seven columns in the same order: UNION ALL matches by position
    // and takes the names from the first SELECT. A payment puts its amount in one column and zero
    // in the others, 'industrial' and 'ct' sharing one. An account type that no CASE names gives
    // six zeros.
    return QStringLiteral(
               "SELECT t.date AS tdate, r.home_amount AS home, r.commercial_amount AS commercial, "
               "r.agricultural_amount AS agricultural, r.government_amount AS government, r.high_amount AS industrial, "
               "r.high_commercial_amount AS high_commercial "
               "FROM reader_rows r JOIN sheets s ON s.id = r.sheet_id JOIN transfers t ON t.id = s.transfer_id "
               "WHERE t.scope IN (%1) AND t.date BETWEEN ? AND ? "
               "UNION ALL "
               "SELECT t.date, "
               "CASE WHEN x.account_type = 'home' THEN x.amount ELSE 0 END, "
               "CASE WHEN x.account_type = 'commercial' THEN x.amount ELSE 0 END, "
               "CASE WHEN x.account_type = 'agricultural' THEN x.amount ELSE 0 END, "
               "CASE WHEN x.account_type = 'government' THEN x.amount ELSE 0 END, "
               "CASE WHEN x.account_type IN ('industrial', 'ct') THEN x.amount ELSE 0 END, "
               "CASE WHEN x.account_type = 'commercialHigh' THEN x.amount ELSE 0 END "
               "FROM payments x JOIN sheets s ON s.id = x.sheet_id JOIN transfers t ON t.id = s.transfer_id "
               "WHERE t.scope IN (%1) AND t.date BETWEEN ? AND ?")
        .arg(marks);
}

// The bindings for transferredLines(), in placeholder order and doubled for its two halves. Scopes
// a and b give a, b, from, to, a, b, from, to: eight values for eight marks.
QVariantList linesArgs(const QList<TransferScope> &scopes, const QString &from, const QString &to)
{
    QVariantList args = asArgs(scopeNames(scopes));
    args << from << to;
    return args + args;
}

// The arguments of a sums query as one text (scope names and ISO days).
QString asKey(const QVariantList &args)
{
    // The order of the scopes is part of the key: the same scopes listed differently miss the kept
    // result and are read again, which costs a query but gives the same sums.
    QStringList parts;
    for (const QVariant &v : args)
        parts << v.toString();
    return parts.join(QLatin1Char('|'));
}

} // namespace

// ---- queries ---------------------------------------------------------------------------------

QList<Transfer> Repo::transfersWhere(const QStringList &conditions, const QVariantList &args)
{
    // Each count and total is its own subselect, not a join. Joining sheets, reader rows, payments
    // and costs at once would repeat rows: a sheet with 3 reader rows and 2 payments would give 6
    // lines, and each payment would be summed three times.
    QString sql =
        QStringLiteral("SELECT t.*, "
                       "(SELECT COUNT(*) FROM sheets s WHERE s.transfer_id = t.id) AS sheet_count, "
                       "(SELECT COUNT(*) FROM costs c WHERE c.transfer_id = t.id) AS cost_count, "
                       "(SELECT COALESCE(SUM(%1), 0) FROM reader_rows r JOIN sheets s ON s.id = r.sheet_id "
                       " WHERE s.transfer_id = t.id) AS readers_total, "
                       "(SELECT COALESCE(SUM(x.amount), 0) FROM payments x JOIN sheets s ON s.id = x.sheet_id "
                       " WHERE s.transfer_id = t.id) AS lists_total, "
                       "(SELECT COALESCE(SUM(c.amount), 0) FROM costs c WHERE c.transfer_id = t.id) AS costs_total "
                       "FROM transfers t")
            .arg(kSixAmounts);
    // The conditions may name columns of `t` only, and their placeholders are bound in list order.
    // An empty list leaves out WHERE and reads every transfer.
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY t.date DESC, t.created_at DESC");
    QList<Transfer> out;
    for (const Row &r : query(sql, args))
        out.append(Transfer::fromMap(r));
    return out;
}

// Sums the reader rows matched by the condition, then lays the groups over the list from
// readers(). People come first in that list's order, and groups nobody claimed follow at the end.
// The condition is pasted into the SQL and may use the aliases `r` and `s`; its values belong in
// args.
QList<ReaderTotal> Repo::readerTotals(const QString &condition, const QVariantList &args)
{
    // Rows with a reader id are grouped by it, even if the name written on them differs from sheet
    // to sheet; rows without one are grouped by name. MAX() merely picks one name and one seal
    // number for the group.
    const Rows groups =
        query(QStringLiteral("SELECT r.reader_id AS reader_id, MAX(r.reader_name) AS name, MAX(r.seal_no) AS seal_no, "
                             "SUM(r.home_amount) AS home, SUM(r.commercial_amount) AS commercial, "
                             "SUM(r.agricultural_amount) AS agricultural, SUM(r.government_amount) AS government, "
                             "SUM(r.high_amount) AS industrial, SUM(r.high_commercial_amount) AS high_commercial, "
                             "SUM(r.receipts) AS receipts "
                             "FROM reader_rows r JOIN sheets s ON s.id = r.sheet_id WHERE %1 "
                             "GROUP BY COALESCE(r.reader_id, r.reader_name)")
                  .arg(condition),
              args);
    QList<ReaderTotal> out;
    // Indexes of groups already given to a person, so that the second loop does not list the same
    // money twice.
    QSet<int> used;
    const auto totalOf = [](const Row &g) {
        ReaderTotal t;
        t.sums = LoadSums::fromMap(g);
        t.receipts = toAmount(g.value(QStringLiteral("receipts")));
        return t;
    };
    // Each person's groups by id, in the groups' order: looked up once each
    // (a scan of every group for every person cost 200 x 200 map reads on a
    // sheet of 200 readers).
    QHash<QString, QList<int>> byId;
    byId.reserve(groups.size());
    // A missing reader id turns into an empty string here, so all groups without an id share one
    // key. That is why a key holds a list of indexes and not a single one.
    for (int i = 0; i < groups.size(); ++i)
        byId[groups.at(i).value(QStringLiteral("reader_id")).toString()].append(i);
    for (const Reader &person : readers()) {
        int found = -1;
        if (const auto it = byId.constFind(person.id); it != byId.cend())
            for (const int i : *it)
                if (!used.contains(i)) {
                    found = i;
                    break;
                }
        // An active person without rows still gets a line of zeros, while an inactive one appears
        // only if there are rows to show.
        if (found < 0 && !person.active)
            continue;
        ReaderTotal t = found >= 0 ? totalOf(groups.at(found)) : ReaderTotal{};
        if (found >= 0)
            used.insert(found);
        // Name and seal number come from the person's present record and replace those written on
        // the rows.
        t.readerId = person.id;
        t.name = person.name;
        t.sealNo = person.sealNo;
        out.append(t);
    }
    // What is left are rows without a reader id and rows whose id readers() does not return. They
    // are kept under the name and seal number on the rows, so the lines together still add up to
    // all the rows matched.
    for (int i = 0; i < groups.size(); ++i) {
        if (used.contains(i))
            continue;
        const Row &g = groups.at(i);
        ReaderTotal t = totalOf(g);
        const QVariant id = g.value(QStringLiteral("reader_id"));
        // Without an id in the group, readerId keeps its default, and only the name tells the line
        // apart.
        if (!id.isNull() && id.isValid())
            t.readerId = id.toString();
        t.name = g.value(QStringLiteral("name")).toString();
        t.sealNo = g.value(QStringLiteral("seal_no")).toString();
        out.append(t);
    }
    return out;
}

QList<Payment> Repo::paymentsWhere(const QString &condition, const QVariantList &args)
{
    QList<Payment> out;
    // The rowid settles ties between payments with the same sheet date and creation time, so
    // repeated reads list them in the same order.
    for (const Row &r : query(QStringLiteral("SELECT x.* FROM payments x JOIN sheets s ON s.id = x.sheet_id WHERE %1 "
                                             "ORDER BY s.date, x.created_at, x.rowid")
                                  .arg(condition),
                              args))
        out.append(Payment::fromMap(r));
    return out;
}

// ---- the transfer --------------------------------------------------------------------------------

void Repo::setTransferHookForTests(std::function<void()> hook)
{
    // Passing an empty function switches the hook off, since transfer() tests it before the call.
    transferHook() = std::move(hook);
}

// Moves everything ready in the scope into one new transfer dated `day` and returns its id. Sheets
// and costs are chosen before the transaction opens, then each write checks again that its row is
// still ready. Any failed check throws before the commit, so a transfer goes through whole or not
// at all.
QString Repo::transfer(TransferScope scope, const QString &day)
{
    QList<Sheet> toMove;
    QList<Sheet> toReopen;
    // Counts what the sheet would really move: reader rows not held, payments and costs. With 5
    // reader rows of which 2 are held, n is 3 and the sheet moves. With all 5 held and nothing
    // else on it, n is 0 and the sheet is set to be reopened.
    for (const Sheet &s : readySheets(scope)) {
        const qint64 n = sum(QStringLiteral("SELECT (SELECT COUNT(*) FROM reader_rows WHERE sheet_id = ? AND held = 0) "
                                            "+ (SELECT COUNT(*) FROM payments WHERE sheet_id = ?) "
                                            "+ (SELECT COUNT(*) FROM costs WHERE sheet_id = ?) AS n"),
                             {s.id, s.id, s.id});
        (n > 0 ? toMove : toReopen).append(s);
    }
    // The violations scopes leave this list empty because their costs are stamped through their
    // sheet in the loop below.
    const QList<Cost> costs = isViolationsScope(scope) ? QList<Cost>{} : readyCosts(scope);
    // Nothing has been written yet, so sheets that could only be reopened stay ready and keep
    // their held marks. The first message is for ready sheets with nothing to move, the second for
    // no ready sheet or cost at all.
    if (toMove.isEmpty() && costs.isEmpty()) {
        if (!toReopen.isEmpty())
            throw RepoError(QStringLiteral("لم يُؤشَّر أي قارئ مقياس للترحيل"));
        throw RepoError(QStringLiteral("لا يوجد كشف أو كلفة مجهّزة للترحيل"));
    }
    // Runs between the reading of the lists and the transaction, so a test can change a sheet or
    // cost in that gap and see the guards below refuse it.
    if (transferHook())
        transferHook()();

    // One time for the sheets, rows and costs that the statements below update.
    const QString stamp = now();
    Tx tx(*this);
    // The transfer's row is written first because its id goes into every sheet and cost moved
    // after it. The empty id asks upsert() for a new row.
    const QString id = upsert(
        QStringLiteral("transfers"), {},
        {{QStringLiteral("scope"), name(scope)}, {QStringLiteral("date"), day}, {QStringLiteral("notes"), QString()}});
    for (const Sheet &s : toMove) {
        // Guarded: a sheet that a synchronisation changed since it was read
        // fails the whole transfer instead of moving a changed sheet.
        if (exec(QStringLiteral("UPDATE sheets SET transfer_id = ?, updated_at = ?, synced = 0, status = 'transferred' "
                                "WHERE id = ? AND status = ?"),
                 {id, stamp, s.id, kReady}) != 1)
            throw RepoError(QStringLiteral("أحد الكشوفات لم يعد جاهزاً للترحيل"));
        // These costs have a sheet, so readyCosts() never lists them. Without their own transfer
        // id they would be missing from transferCosts() and from the cost count and total in
        // transfersWhere().
        if (s.channel == Channel::overrunCosts || s.channel == Channel::eOverrunCosts)
            exec(QStringLiteral("UPDATE costs SET transfer_id = ?, updated_at = ?, synced = 0 WHERE sheet_id = ?"),
                 {id, stamp, s.id});
        // Held rows stay behind on a fresh open sheet of the same channel and day. Of 5 rows with
        // 2 held, the transferred sheet keeps 3 and the new one gets 2.
        if (sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE sheet_id = ? AND held = 1"), {s.id}) > 0) {
            // Only now that the old sheet has its transfer may a new
            // untransferred sheet of the same channel and day exist.
            const QString fresh = upsert(QStringLiteral("sheets"), {},
                                         {{QStringLiteral("channel"), code(s.channel)},
                                          {QStringLiteral("date"), s.date},
                                          {QStringLiteral("status"), name(SheetStatus::open)}});
            // Clearing the mark makes the rows ordinary again, so the next transfer counts them
            // unless they are held anew. Because they leave the old sheet, sums over a transfer
            // need no test for held rows.
            exec(QStringLiteral("UPDATE reader_rows SET sheet_id = ?, held = 0, updated_at = ?, synced = 0 "
                                "WHERE sheet_id = ? AND held = 1"),
                 {fresh, stamp, s.id});
        }
    }
    // Reached only when something else moved. These sheets go back to open with no transfer, and
    // their held marks are cleared as for rows carried to a fresh sheet.
    for (const Sheet &s : toReopen) {
        exec(QStringLiteral("UPDATE sheets SET status = 'open', updated_at = ?, synced = 0 WHERE id = ?"),
             {stamp, s.id});
        exec(QStringLiteral("UPDATE reader_rows SET held = 0, updated_at = ?, synced = 0 WHERE sheet_id = ?"),
             {stamp, s.id});
    }
    // The guard asks for a cost that is still ready and in no transfer, so a cost taken or
    // unmarked since the list was read updates no row and fails the whole transfer. Setting ready
    // to 0 takes it out of readyCosts().
    for (const Cost &c : costs) {
        if (exec(QStringLiteral("UPDATE costs SET transfer_id = ?, updated_at = ?, synced = 0, ready = 0 "
                                "WHERE id = ? AND transfer_id IS NULL AND ready = 1"),
                 {id, stamp, c.id}) != 1)
            throw RepoError(QStringLiteral("إحدى الكلف لم تعد مجهّزة للترحيل"));
    }
    tx.commit();
    // Comes after the commit, so whoever is told can read the finished transfer.
    notify();
    return id;
}

QList<Transfer> Repo::transfers(TransferScope scope, const QString &from, const QString &to)
{
    // An empty `from` or `to` leaves that end open, and both days are included. Days are compared
    // as text, which gives calendar order because they are ISO days.
    QStringList conditions{QStringLiteral("t.scope = ?")};
    QVariantList args{name(scope)};
    if (!from.isEmpty()) {
        conditions << QStringLiteral("t.date >= ?");
        args << from;
    }
    if (!to.isEmpty()) {
        conditions << QStringLiteral("t.date <= ?");
        args << to;
    }
    return transfersWhere(conditions, args);
}

// ---- closures ------------------------------------------------------------------------------------

QList<Closure> Repo::closures(TransferScope scope)
{
    QList<Closure> out;
    for (const Row &r :
         query(QStringLiteral("SELECT * FROM closures WHERE scope = ? ORDER BY date_to DESC, date_from DESC"),
               {name(scope)}))
        out.append(Closure::fromMap(r));
    return out;
}

QString Repo::saveClosure(const QString &id, ClosureKind kind, TransferScope scope, const QString &from,
                          const QString &to)
{
    // saveClosures() returns one id per entry, so the list has a first element whenever the call
    // returns.
    return saveClosures({{id, kind, scope, from, to}}).constFirst();
}

QStringList Repo::saveClosures(const QList<ClosureSave> &saves)
{
    // Every range is checked before anything is written. Equal days pass, which makes a closure of
    // a single day.
    for (const ClosureSave &c : saves)
        if (c.from > c.to)
            throw RepoError(QStringLiteral("تاريخ البداية بعد تاريخ النهاية"));
    Tx tx(*this);
    QStringList saved;
    for (const ClosureSave &c : saves) {
        // One closure that is gone fails the whole batch: the throw skips the commit, so the
        // entries saved before it are not kept either. Otherwise the ids come back in the order of
        // `saves`.
        try {
            saved.append(upsert(QStringLiteral("closures"), c.id,
                                {{QStringLiteral("scope"), name(c.scope)},
                                 {QStringLiteral("kind"), name(c.kind)},
                                 {QStringLiteral("date_from"), c.from},
                                 {QStringLiteral("date_to"), c.to}}));
        } catch (const RowGone &) {
            throw RepoError(QStringLiteral("الغلق لم يعد موجوداً — ربما حُذف من جهاز آخر"));
        }
    }
    tx.commit();
    notify();
    return saved;
}

void Repo::deleteClosure(const QString &id)
{
    Tx tx(*this);
    remove(QStringLiteral("closures"), id);
    tx.commit();
    notify();
}

// ---- one transfer's contents ---------------------------------------------------------------------

QList<Sheet> Repo::transferSheets(const QString &transferId)
{
    return sheetsWhere(QStringLiteral("s.transfer_id = ?"), {transferId});
}

QList<ReaderTotal> Repo::transferReaderTotals(const QString &transferId)
{
    // Held rows need no test here, since transfer() has already carried them off to another sheet.
    return readerTotals(QStringLiteral("s.transfer_id = ?"), {transferId});
}

QList<ReaderTotal> Repo::sheetReaderTotalsUnheld(const QString &sheetId)
{
    // Follows the same rule as transfer(): held rows are left out, so the lines show what the
    // sheet would move.
    return readerTotals(QStringLiteral("s.id = ? AND r.held = 0"), {sheetId});
}

QList<Payment> Repo::transferPayments(const QString &transferId)
{
    return paymentsWhere(QStringLiteral("s.transfer_id = ?"), {transferId});
}

QList<Cost> Repo::transferCosts(const QString &transferId)
{
    // Covers costs picked one by one as well as those that came with a sheet, because transfer()
    // writes the transfer id on both kinds.
    return costsWhere(QStringLiteral("c.transfer_id = ?"), {transferId});
}

// ---- the pending transfer -------------------------------------------------------------------------

QList<Sheet> Repo::readySheets(TransferScope scope)
{
    // The status is bound first and the channel codes after it, matching the order of the
    // placeholders in the condition.
    const QStringList codes = channelCodes(channels(scope));
    QVariantList args{kReady};
    args += asArgs(codes);
    QList<Sheet> out =
        // By their status (the channel a plain test): not a walk over every
        // sheet of the books in date order.
        sheetsWhere(QStringLiteral("s.status = ? AND +s.channel IN (%1)").arg(marks(int(codes.size()))), args);
    // Turns round the order that sheetsWhere() gives; transfer() then works through the sheets in
    // this order.
    std::reverse(out.begin(), out.end());
    return out;
}

QList<ReaderTotal> Repo::readyReaderTotals(TransferScope scope)
{
    // A preview of what transfer() will take from the readers' channel. Held rows are left out,
    // and active readers without rows still show as zeros.
    return readerTotals(QStringLiteral("s.channel = ? AND s.status = ? AND r.held = 0"),
                        {code(readersChannel(scope)), kReady});
}

QList<Payment> Repo::readyPayments(TransferScope scope)
{
    // The electronic book moves its card-payment sheets too, so what it will
    // move is the lists of both its channels.
    if (scope == TransferScope::electronic)
        return paymentsWhere(QStringLiteral("+s.channel IN (?, ?) AND s.status = ?"),
                             {code(Channel::eReaders), code(Channel::ePayments), kReady});
    // The channel as a plain test (`+`): the ready sheets are found by their
    // status, not by walking every sheet of the book in date order.
    return paymentsWhere(QStringLiteral("+s.channel = ? AND s.status = ?"), {code(paymentsChannel(scope)), kReady});
}

// Lists costs of the scope that have no sheet and are in no transfer, oldest first. The index is
// named outright, and SQLite refuses the statement if it does not exist or cannot serve the query,
// so renaming it or changing its condition means changing this text too.
QList<Cost> Repo::readyCosts(TransferScope scope)
{
    // Through the ready costs' own index: the planner, without statistics,
    // takes the book's index by date for the order and passes every open
    // cost of the years behind.
    return readCosts(QStringLiteral("SELECT c.* FROM costs c INDEXED BY costs_open_ready WHERE c.sheet_id IS NULL AND "
                                    "c.transfer_id IS NULL AND c.ready = 1 AND c.scope = ? "
                                    "ORDER BY c.date ASC, c.created_at ASC"),
                     {name(scope)});
}

QList<Cost> Repo::readyOverrunCosts(TransferScope scope)
{
    // The other scopes have their ready costs in readyCosts(); for them this list is empty.
    if (!isViolationsScope(scope))
        return {};
    const Channel costsChannel = scope == TransferScope::overruns ? Channel::overrunCosts : Channel::eOverrunCosts;
    // A cost counts as ready here through its sheet's status, not through its own ready column.
    return costsWhere(QStringLiteral("c.sheet_id IN (SELECT id FROM sheets WHERE channel = ? AND status = ?)"),
                      {code(costsChannel), kReady});
}

// ---- ranges and summaries -------------------------------------------------------------------------

QList<ReaderTotal> Repo::rangeReaderTotals(const QString &from, const QString &to, TransferScope scope,
                                           const QList<TransferScope> &scopes)
{
    // A non-empty `scopes` replaces `scope` altogether; the single scope is used only when the
    // list is empty.
    const QList<TransferScope> which = scopes.isEmpty() ? QList<TransferScope>{scope} : scopes;
    QVariantList args = asArgs(scopeNames(which));
    args << from << to;
    return readerTotals(
        QStringLiteral("s.transfer_id IN (SELECT id FROM transfers WHERE scope IN (%1) AND date BETWEEN ? AND ?)")
            .arg(marks(int(which.size()))),
        args);
}

QList<Payment> Repo::rangePayments(const QString &from, const QString &to, TransferScope scope)
{
    return paymentsWhere(
        QStringLiteral("s.transfer_id IN (SELECT id FROM transfers WHERE scope = ? AND date BETWEEN ? AND ?)"),
        {name(scope), from, to});
}

// Gives one entry for each transfer found in the range, oldest day first, with zeros where the
// reader has no rows, so gaps stay visible to the caller.
QList<Repo::ReaderInTransfer> Repo::readerByTransfer(const QString &readerId, const QString &from, const QString &to,
                                                     const QList<TransferScope> &scopes)
{
    QList<Transfer> all;
    for (TransferScope s : scopes)
        all += transfers(s, from, to);
    // Each scope's transfers arrive newest first. The stable sort turns the days round but leaves
    // equal days as they came: in the order of `scopes`, and within one scope the latest created
    // first.
    std::stable_sort(all.begin(), all.end(), [](const Transfer &a, const Transfer &b) { return a.date < b.date; });

    // Read in one query over all the reader's transfers, without the date range. Sums for
    // transfers outside it are simply never looked up below.
    QHash<QString, Row> sums;
    for (const Row &r :
         query(QStringLiteral("SELECT s.transfer_id AS transfer_id, SUM(r.home_amount) AS home, "
                              "SUM(r.commercial_amount) AS commercial, SUM(r.agricultural_amount) AS agricultural, "
                              "SUM(r.government_amount) AS government, SUM(r.high_amount) AS industrial, "
                              "SUM(r.high_commercial_amount) AS high_commercial, SUM(r.receipts) AS receipts "
                              "FROM reader_rows r JOIN sheets s ON s.id = r.sheet_id "
                              "WHERE r.reader_id = ? AND s.transfer_id IS NOT NULL GROUP BY s.transfer_id"),
               {readerId}))
        sums.insert(r.value(QStringLiteral("transfer_id")).toString(), r);

    QList<ReaderInTransfer> out;
    for (const Transfer &t : all) {
        ReaderInTransfer e{t, LoadSums::zero(), 0};
        auto it = sums.constFind(t.id);
        if (it != sums.constEnd()) {
            e.sums = LoadSums::fromMap(*it);
            e.receipts = toAmount(it->value(QStringLiteral("receipts")));
        }
        out.append(e);
    }
    return out;
}

QMap<QString, LoadSums> Repo::monthLoads(const QList<TransferScope> &scopes, const QString &from, const QString &to)
{
    // The result has an entry only for months with at least one line, so a caller looking for a
    // given month must supply its own zero, as overrunsMonth() does.
    QMap<QString, LoadSums> out;
    if (scopes.isEmpty())
        return out;
    // Has to come before the lookup, or sums from before a change could be handed out.
    renewTransferredSums();
    const QVariantList args = linesArgs(scopes, from, to);
    const QString key = asKey(args);
    auto kept = m_monthLoads.constFind(key);
    if (kept != m_monthLoads.cend())
        return *kept;
    // The first seven characters of an ISO day are its month: 2024-03-15 is summed under 2024-03.
    const QString sql =
        QStringLiteral("SELECT substr(tdate, 1, 7) AS month, SUM(home) AS home, SUM(commercial) AS commercial, "
                       "SUM(agricultural) AS agricultural, SUM(government) AS government, "
                       "SUM(industrial) AS industrial, SUM(high_commercial) AS high_commercial "
                       "FROM (%1) GROUP BY substr(tdate, 1, 7)")
            .arg(transferredLines(int(scopes.size())));
    for (const Row &r : query(sql, args))
        out.insert(r.value(QStringLiteral("month")).toString(), LoadSums::fromMap(r));
    m_monthLoads.insert(key, out);
    return out;
}

void Repo::renewTransferredSums()
{
    // Called before the two generations are compared, so that if it moves the generation on, this
    // same call already notices.
    seeOthersWrites();
    if (m_transferredSumsAt == m_transferredGeneration)
        return;
    // The three caches share one generation and are dropped together. A new cache built on
    // transferred sums must be cleared here as well.
    m_monthLoads.clear();
    m_dayTransferred.clear();
    m_overrunsMonths.clear();
    m_transferredSumsAt = m_transferredGeneration;
}

QMap<QString, LoadSums> Repo::yearLoads(const QList<TransferScope> &scopes, int year)
{
    const QString y = QString::number(year);
    return monthLoads(scopes, y + QStringLiteral("-01-01"), y + QStringLiteral("-12-31"));
}

QList<int> Repo::transferYears(const QList<TransferScope> &scopes)
{
    // The current year is in the list from the start, even with no transfers or no scopes, and the
    // contains() test below keeps it from appearing twice.
    QList<int> years{format::localNow().date().year()};
    if (!scopes.isEmpty()) {
        for (const Row &r :
             query(QStringLiteral("SELECT DISTINCT substr(date, 1, 4) AS y FROM transfers WHERE scope IN (%1)")
                       .arg(marks(int(scopes.size()))),
                   asArgs(scopeNames(scopes)))) {
            bool ok = false;
            const int y = r.value(QStringLiteral("y")).toString().toInt(&ok);
            // Text that is not a number is passed over.
            if (ok && !years.contains(y))
                years << y;
        }
    }
    std::sort(years.begin(), years.end(), std::greater<int>());
    return years;
}

QMap<QString, qint64> Repo::dayTransferred(const QList<TransferScope> &scopes, const QString &from, const QString &to)
{
    QMap<QString, qint64> out;
    if (scopes.isEmpty())
        return out;
    // Works like monthLoads(), but by day and with the six classes added into one amount. The key
    // is built the same way, so the two kinds of result need separate maps. Days without lines are
    // absent.
    renewTransferredSums();
    const QVariantList args = linesArgs(scopes, from, to);
    const QString key = asKey(args);
    auto kept = m_dayTransferred.constFind(key);
    if (kept != m_dayTransferred.cend())
        return *kept;
    const QString sql =
        QStringLiteral("SELECT tdate AS day, "
                       "SUM(home + commercial + agricultural + government + industrial + high_commercial) "
                       "AS amount FROM (%1) GROUP BY tdate")
            .arg(transferredLines(int(scopes.size())));
    for (const Row &r : query(sql, args))
        out.insert(r.value(QStringLiteral("day")).toString(), toAmount(r.value(QStringLiteral("amount"))));
    m_dayTransferred.insert(key, out);
    return out;
}

OverrunsMonthSums Repo::overrunsMonth(const QString &month)
{
    // Everything for one month is gathered once and kept under the month's text, which must have
    // the form monthLoads() uses for its keys, such as 2024-03, or the lookups below find nothing
    // and give zeros.
    renewTransferredSums();
    const auto kept = m_overrunsMonths.constFind(month);
    if (kept != m_overrunsMonths.cend())
        return *kept;
    const auto [from, to] = format::monthRange(month);
    OverrunsMonthSums out;
    // monthLoads() renews the caches itself and may empty m_overrunsMonths, so the iterator `kept`
    // must not be used from here on.
    out.cash = monthLoads({TransferScope::overruns}, from, to).value(month, LoadSums::zero());
    out.electronic = monthLoads({TransferScope::eOverruns}, from, to).value(month, LoadSums::zero());
    const QList<Cost> cash = rangeCosts(from, to, TransferScope::overruns);
    const QList<Cost> electronic = rangeCosts(from, to, TransferScope::eOverruns);
    QList<PartAmounts> parts;
    for (const Cost &c : cash)
        parts << c.parts;
    out.costParts = OverrunsMonthSums::partsOf(parts);
    parts.clear();
    for (const Cost &c : electronic)
        parts << c.parts;
    out.eCostParts = OverrunsMonthSums::partsOf(parts);
    out.costCount = cash.size();
    out.eCostCount = electronic.size();
    // The kept result holds costs as well as loads, so it stays right only as long as a change to
    // those costs also moves m_transferredGeneration.
    m_overrunsMonths.insert(month, out);
    return out;
}

Repo::Untransferred Repo::untransferred(const QList<Channel> &channels)
{
    Untransferred out;
    if (channels.isEmpty())
        return out;
    const QStringList codes = channelCodes(channels);
    for (const Sheet &s :
         sheetsWhere(QStringLiteral("s.transfer_id IS NULL AND s.channel IN (%1)").arg(marks(int(codes.size()))),
                     asArgs(codes))) {
        // Sheets without a positive total do not count at all, not even for the earliest day.
        // Totals of 500, 0 and 200 give a total of 700 on 2 sheets.
        if (s.total <= 0)
            continue;
        out.total += s.total;
        ++out.sheets;
        // `earliest` stays unset when no sheet counts, so the caller has to test it before use.
        if (!out.earliest || s.date < *out.earliest)
            out.earliest = s.date;
    }
    return out;
}

QList<QPair<QString, qint64>> Repo::recentCash(const QList<Channel> &channels)
{
    // Calendar days back from today: 24-hour steps would skip a day or
    // repeat one where the clocks change.
    const QDate today = format::localNow().date();
    // Seven days, oldest first and today last: on the 10th the list runs from the 4th to the 10th.
    // Its first entry is also the lower bound of the query.
    QStringList days;
    for (int back = 6; back >= 0; --back)
        days << format::dayKey(today.addDays(-back));
    QHash<QString, qint64> totals;
    if (!channels.isEmpty()) {
        const QStringList codes = channelCodes(channels);
        QVariantList args = asArgs(codes);
        args << days.first();
        // The query has no upper bound, but a sheet dated after today only adds to a key that is
        // never read out below.
        for (const Sheet &s :
             sheetsWhere(QStringLiteral("s.channel IN (%1) AND s.date >= ?").arg(marks(int(codes.size()))), args))
            totals[s.date] += s.total;
    }
    QList<QPair<QString, qint64>> out;
    // A day without sheets gives 0, so the result has seven entries even when `channels` is empty.
    for (const QString &d : days)
        out.append({d, totals.value(d)});
    return out;
}

namespace {

// The home's count of open costs as read, and where the hook's moves of
// them stood then (the program has one store).
struct OpenCosts
{
    // Used only to tell whose count is kept; it is compared and never followed.
    const Repo *repo = nullptr;
    cost_writes::OpenMoves at;
    qint64 count = 0;
};

OpenCosts &openCostsKept()
{
    // Shared by all Repo objects in the program, so homeStats() counts afresh when another one
    // asks.
    static OpenCosts kept;
    return kept;
}

} // namespace

HomeStats Repo::homeStats()
{
    const QString today = format::todayKey();
    // Today's sheets of every channel in one read.
    const QList<Channel> overruns = {Channel::overruns, Channel::overrunCosts, Channel::eOverruns,
                                     Channel::eOverrunCosts};
    const QList<Channel> read = QList<Channel>{Channel::cash, Channel::eReaders} + overruns;
    const QStringList codes = channelCodes(read);
    QVariantList args = asArgs(codes);
    args << today;
    HomeStats h;
    for (const Sheet &s :
         sheetsWhere(QStringLiteral("s.channel IN (%1) AND s.date = ?").arg(marks(int(codes.size()))), args)) {
        if (s.channel == Channel::cash)
            h.todayCash += s.total;
        else if (s.channel == Channel::eReaders)
            h.todayElectronic += s.total;
        else if (overruns.contains(s.channel))
            h.todayOverruns += s.total;
    }
    // The card payments' channel is not among those read above, so adding its payments here counts
    // nothing twice.
    h.todayElectronic += sum(QStringLiteral("SELECT COALESCE(SUM(x.amount), 0) FROM payments x JOIN sheets s "
                                            "ON s.id = x.sheet_id WHERE s.date = ? AND s.channel = ?"),
                             {today, code(Channel::ePayments)});
    // The count of open costs grows with history (5 ms at 10,000): it is read
    // once and then follows the costs the hook sees come and go, until the
    // store cannot say which costs moved (a raw statement over costs other
    // than a plain update or deletion by condition, a pull, an open, another
    // connection's commit, a write rolled back).
    seeOthersWrites();
    // Taken after seeOthersWrites(), so that an epoch it changes is seen by the test below.
    const cost_writes::OpenMoves moves = cost_writes::openCashMoves();
    OpenCosts &kept = openCostsKept();
    if (kept.repo != this || kept.at.epoch != moves.epoch) {
        // The count must cover the same costs as the moves added to it later: cash costs with
        // neither transfer nor sheet. Changing one condition without the other would make the
        // figure drift.
        kept.count = sum(QStringLiteral("SELECT COUNT(*) FROM costs WHERE transfer_id IS NULL AND sheet_id IS NULL "
                                        "AND scope = 'cash'"));
        kept.repo = this;
        kept.at = moves;
    }
    // With 40 counted when `moved` stood at 12, a later 15 gives 43 and a later 9 gives 37. Right
    // after a fresh count the difference is 0.
    h.openCosts = kept.count + (moves.moved - kept.at.moved);
    h.readySheets = sum(QStringLiteral("SELECT COUNT(*) FROM sheets WHERE status = ? AND channel = ?"),
                        {kReady, code(Channel::cash)});
    return h;
}
