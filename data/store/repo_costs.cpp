// Costs, account checks against the registers, reservations and the
// register books of the branch.

#include "data/store/repo.h"
#include "data/store/repo_internal.h"

#include "core/format.h"
#include "data/records/registry.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QScopeGuard>

#include <array>

using models::AccountRefusal;
using models::AccountState;
using models::Cost;
using models::CostPart;
using models::TransferScope;

namespace {

const QString kCosts = QStringLiteral("costs");
const QString kReserved = QStringLiteral("reserved_accounts");

QString str(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

bool isViolationBook(TransferScope scope)
{
    return scope == TransferScope::overruns || scope == TransferScope::eOverruns;
}

using repo_internal::textOf;

// The columns a Cost reads, with its transfer's date joined in (the
// bookkeeping columns stay out: a list of a book is read at every reload).
const QString kCostColumns = QStringLiteral(
    "c.id, c.meter_swap, c.sheet_id, c.date, c.type, c.account_no, c.name, c.amount, c.meter_size, c.meter_cost, "
    "c.inspection_fee, c.labor_fee, c.rename_fee, c.close_home_fee, c.close_commercial_fee, c.transfer_id, "
    "c.ready, c.scope, t.date AS transfer_date");
const QString kCostsJoined = QStringLiteral("costs c LEFT JOIN transfers t ON t.id = c.transfer_id");

// The columns Cost::fromMap reads, in the order it reads them: a row with
// several bad values is refused for the same one either way.
enum CostColumn {
    kId, kMeterSwap, kSheetId, kDate, kType, kAccountNo, kName, kAmount, kMeterSize,
    kPart0, // then one per cost part, in costParts() order
    kTransferId = kPart0 + 6, kTransferDate, kReady, kScope, kCostColumnCount
};

const std::array<QString, kCostColumnCount> &costColumnNames()
{
    static const std::array<QString, kCostColumnCount> names = [] {
        std::array<QString, kCostColumnCount> n;
        n[kId] = QStringLiteral("id");
        n[kMeterSwap] = QStringLiteral("meter_swap");
        n[kSheetId] = QStringLiteral("sheet_id");
        n[kDate] = QStringLiteral("date");
        n[kType] = QStringLiteral("type");
        n[kAccountNo] = QStringLiteral("account_no");
        n[kName] = QStringLiteral("name");
        n[kAmount] = QStringLiteral("amount");
        n[kMeterSize] = QStringLiteral("meter_size");
        const QList<CostPart> &parts = models::costParts();
        Q_ASSERT(parts.size() == kTransferId - kPart0);
        for (int i = 0; i < parts.size(); ++i)
            n[kPart0 + i] = models::column(parts.at(i));
        n[kTransferId] = QStringLiteral("transfer_id");
        n[kTransferDate] = QStringLiteral("transfer_date");
        n[kReady] = QStringLiteral("ready");
        n[kScope] = QStringLiteral("scope");
        return n;
    }();
    return names;
}

// One result row read by column index, with the checks of models::field on
// the value Repo::query would have put in the row's map: SQLite's INTEGER is
// the map's integer, TEXT its text, NULL or a missing column its absent value;
// REAL and BLOB are neither.
class CostRow
{
public:
    explicit CostRow(SQLite::Statement &st) : m_st(st)
    {
        m_index.fill(-1);
        const auto &names = costColumnNames();
        // The map keeps the last of two columns of one name.
        for (int i = 0; i < st.getColumnCount(); ++i) {
            const QString name = QString::fromUtf8(st.getColumnName(i));
            for (int k = 0; k < kCostColumnCount; ++k)
                if (names[k] == name)
                    m_index[k] = i;
        }
    }

    Cost read() const
    {
        Cost c;
        c.id = text(kId);
        c.meterSwap = flag(kMeterSwap);
        c.sheetId = textOrAbsent(kSheetId);
        c.date = text(kDate);
        c.type = models::catalogueCode(integer(kType));
        c.accountNo = text(kAccountNo);
        c.name = text(kName);
        c.amount = integer(kAmount);
        c.meterSize = text(kMeterSize);
        const QList<CostPart> &parts = models::costParts();
        for (int i = 0; i < parts.size(); ++i) {
            const qint64 amount = absent(kPart0 + i) ? 0 : integer(kPart0 + i);
            if (amount != 0)
                c.parts.insert(parts.at(i), amount);
        }
        c.transferId = textOrAbsent(kTransferId);
        c.transferDate = textOrAbsent(kTransferDate);
        c.ready = flag(kReady);
        c.scope = models::transferScopeFromName(absent(kScope) ? QStringLiteral("cash") : text(kScope));
        return c;
    }

private:
    int type(int k) const { return m_index[k] < 0 ? SQLITE_NULL : m_st.getColumn(m_index[k]).getType(); }
    bool absent(int k) const { return type(k) == SQLITE_NULL; }
    QString text(int k) const
    {
        if (type(k) != SQLITE_TEXT)
            models::field::fail(costColumnNames()[k], "نصاً");
        const SQLite::Column c = m_st.getColumn(m_index[k]);
        return QString::fromUtf8(c.getText(), c.getBytes());
    }
    std::optional<QString> textOrAbsent(int k) const
    {
        if (absent(k))
            return std::nullopt;
        return text(k);
    }
    qint64 integer(int k) const
    {
        if (type(k) != SQLITE_INTEGER)
            models::field::fail(costColumnNames()[k], "عدداً صحيحاً");
        return m_st.getColumn(m_index[k]).getInt64();
    }
    bool flag(int k) const { return type(k) == SQLITE_INTEGER && m_st.getColumn(m_index[k]).getInt64() == 1; }

    SQLite::Statement &m_st;
    std::array<int, kCostColumnCount> m_index;
};

} // namespace

// ---- reads -------------------------------------------------------------------------

QList<Cost> Repo::readCosts(const QString &sql, const QVariantList &args)
{
    // A list of a book is read at every reload: straight from the statement,
    // without a map per row.
    SQLite::Statement &st = statement(sql);
    bindAll(st, args);
    // A refused row must not leave the statement holding its read open.
    const auto reset = qScopeGuard([&st] { st.tryReset(); });
    const CostRow row(st);
    QList<Cost> out;
    while (st.executeStep())
        out.append(row.read());
    return out;
}

QList<Cost> Repo::costs(TransferScope scope, std::optional<bool> transferred)
{
    QString where = QStringLiteral("c.sheet_id IS NULL AND c.scope = ?");
    if (transferred.has_value())
        where += *transferred ? QStringLiteral(" AND c.transfer_id IS NOT NULL")
                              : QStringLiteral(" AND c.transfer_id IS NULL");
    return readCosts(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY c.date DESC, c.created_at DESC, c.rowid")
                         .arg(kCostColumns, kCostsJoined, where),
                     {models::name(scope)});
}

QList<Cost> Repo::sheetCosts(const QString &sheetId)
{
    return readCosts(QStringLiteral("SELECT %1 FROM %2 WHERE c.sheet_id = ? ORDER BY c.created_at ASC")
                         .arg(kCostColumns, kCostsJoined),
                     {sheetId});
}

QList<Cost> Repo::costsWhere(const QString &condition, const QVariantList &args)
{
    return readCosts(
        QStringLiteral("SELECT c.* FROM costs c WHERE %1 ORDER BY c.date ASC, c.created_at ASC").arg(condition), args);
}

QList<Cost> Repo::rangeCosts(const QString &from, const QString &to, TransferScope scope)
{
    return costsWhere(
        QStringLiteral("c.transfer_id IN (SELECT id FROM transfers WHERE scope = ? AND date BETWEEN ? AND ?)"),
        {models::name(scope), from, to});
}

// ---- account check -------------------------------------------------------------------

std::optional<AccountState> Repo::accountState(const QString &accountNo, bool overruns)
{
    const Rows books = query(QStringLiteral("SELECT overruns FROM account_ranges GROUP BY overruns"));
    if (books.isEmpty())
        return std::nullopt;
    const QString number = format::digitsOnly(accountNo);
    if (number.isEmpty())
        return AccountState{AccountRefusal::malformed};
    // Before the loaded-book test: a number of the other system is refused as
    // soon as any register is loaded.
    if (registry::isOverrunsAccount(number) != overruns)
        return AccountState{AccountRefusal::wrongSystem};
    bool bookLoaded = false;
    for (const Row &r : books)
        bookLoaded = bookLoaded || r.value(QStringLiteral("overruns")).toLongLong() == (overruns ? 1 : 0);
    if (!bookLoaded)
        return std::nullopt;
    if (number.size() != 12 || !registry::luhnValid(number))
        return AccountState{AccountRefusal::malformed};
    const auto [prefix, serial] = registry::registerOf(number);
    const Row range = queryOne(QStringLiteral("SELECT id FROM account_ranges WHERE prefix = ? AND overruns = ? "
                                              "AND from_serial <= ? AND to_serial >= ? LIMIT 1"),
                               {prefix, overruns ? 1 : 0, serial, serial});
    if (range.isEmpty())
        return AccountState{AccountRefusal::notInRegisters};
    // When the number has several rows, a booking no cost has used yet is
    // the one that matters: a new cost takes it over.
    const Row res =
        queryOne(QStringLiteral("SELECT source, cost_id FROM reserved_accounts WHERE account_no = ? "
                                "ORDER BY (source = 'book' AND (cost_id IS NULL OR cost_id = '')) DESC LIMIT 1"),
                 {number});
    if (res.isEmpty())
        return AccountState{};
    const bool pending = res.value(QStringLiteral("source")).toString() == QLatin1String("book") &&
                         textOf(res.value(QStringLiteral("cost_id"))).isEmpty();
    return AccountState{std::nullopt, true, pending};
}

// ---- writes ------------------------------------------------------------------------------

QString Repo::saveCost(const CostInput &in)
{
    const models::CostType &type = models::CostType::of(in.type.type);

    // 1-2: the parts and the amount.
    const models::PartAmounts parts = type.type == 10 ? in.parts : type.parts;
    qint64 amount = 0;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        if (it.value() < 0)
            throw RepoError(str("المبلغ غير صحيح"));
        if (it.value() > format::maxAmount)
            throw RepoError(format::tooLongAmount());
        amount += it.value();
    }
    if (amount == 0)
        throw RepoError(str("اكتب مبلغ الفرق في حقله"));

    // 3: a sheet's cost follows its sheet.
    QString date = in.date;
    TransferScope scope = in.scope;
    if (!in.sheetId.isEmpty()) {
        requireOpen(in.sheetId);
        const models::Sheet s = sheet(in.sheetId);
        date = s.date;
        scope = models::scope(s.channel);
    }

    // 4: an edited cost must still be editable.
    std::optional<QString> oldNumber;
    if (!in.id.isEmpty()) {
        const Row stored =
            queryOne(QStringLiteral("SELECT transfer_id, ready, account_no FROM costs WHERE id = ?"), {in.id});
        if (stored.isEmpty())
            throw RowGone(str("لم يعد هذا السجل موجوداً، ربما حُذف من جهاز آخر"));
        if (!textOf(stored.value(QStringLiteral("transfer_id"))).isEmpty())
            throw RepoError(str("الكلفة مُرحّلة ولا يمكن تعديلها"));
        if (stored.value(QStringLiteral("ready")).toLongLong() == 1)
            throw RepoError(str("الكلفة مجهّزة للترحيل — ألغِ التجهيز أولاً للتعديل"));
        // The stored number keeps the separators it was typed with; compare
        // the cleaned forms, or an unchanged number would look new and run
        // into the cost's own reservation.
        oldNumber = format::digitsOnly(stored.value(QStringLiteral("account_no")).toString());
    }

    // 5-7: the account check and the reservation rules.
    const QString number = format::digitsOnly(in.accountNo);
    const bool overruns = isViolationBook(scope);
    const registry::CostNeed need = registry::costNeed(type.type, in.meterSwap);
    bool takeBooking = false;
    bool reserve = false;
    const std::optional<AccountState> state = accountState(number, overruns);
    if (state) {
        if (number.isEmpty())
            throw RepoError(str("اكتب رقم الحساب"));
        if (state->refusal == AccountRefusal::malformed)
            throw RepoError(str("رقم الحساب غير صحيح — تأكّد من أرقامه"));
        if (state->refusal == AccountRefusal::wrongSystem) {
            if (overruns)
                throw RepoError(str("الحساب ") + number + str(" أصولي (59)") + QLatin1Char('\n') +
                                str("تُسجَّل كلفته في الكلف الأصولية لا في كلف التجاوزات"));
            throw RepoError(str("الحساب ") + number + str(" من التجاوزات (959)") + QLatin1Char('\n') +
                            str("تُسجَّل كلفته في كلف التجاوزات"));
        }
        if (state->refusal == AccountRefusal::notInRegisters)
            throw RepoError(str("الحساب ") + number + str(" غير موجود في سجلات ح.ط لفرعك"));

        if (!oldNumber || *oldNumber != number) {
            if (bookingRequired() && need == registry::CostNeed::free && !state->bookedUnused)
                throw RepoError(str("شعبة الحجز فعّالة في فرعك") + QLatin1Char('\n') +
                                str("الكلفة على حساب حجزته الشعبة فقط — الحساب ") + number + str(" لم يُحجز منها"));
            if (need == registry::CostNeed::reserved && !state->reserved)
                throw RepoError(str("الحساب ") + number + str(" غير محجوز") + QLatin1Char('\n') +
                                (in.meterSwap ? str("إبدال المقياس") : str("«") + type.label + str("»")) +
                                str(" لحساب محجوز فقط"));
            if (need == registry::CostNeed::free && state->reserved && !state->bookedUnused)
                throw RepoError(str("الحساب ") + number + str(" محجوز مسبقاً") + QLatin1Char('\n') + str("«") +
                                type.label + str("» لحساب غير محجوز فقط"));
            takeBooking = need != registry::CostNeed::reserved && state->bookedUnused;
            reserve = need == registry::CostNeed::free && !state->bookedUnused;
        }
    }

    // 8: the row.
    const QString holder = in.holder.trimmed();
    QVariantMap row{
        {QStringLiteral("sheet_id"), in.sheetId.isEmpty() ? QVariant() : QVariant(in.sheetId)},
        {QStringLiteral("date"), date},
        {QStringLiteral("type"), type.type},
        {QStringLiteral("account_no"), format::latinDigits(in.accountNo.trimmed())},
        {QStringLiteral("name"), holder},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("meter_size"), type.meterSize},
        {QStringLiteral("scope"), models::name(scope)},
        {QStringLiteral("meter_swap"), in.meterSwap ? 1 : 0},
    };
    for (CostPart p : models::costParts())
        row.insert(models::column(p), parts.value(p, 0));

    // 9: one transaction.
    Tx tx(*this);
    const QString id = upsert(kCosts, in.id, row);
    // A renumbered cost no longer holds the account it reserved or took.
    if (oldNumber && *oldNumber != number)
        releaseReservations(id, number);
    if (takeBooking) {
        // Only a booking that no cost has used yet may be taken over.
        const Row booking = queryOne(QStringLiteral("SELECT id FROM reserved_accounts WHERE account_no = ? AND "
                                                    "source = 'book' AND (cost_id IS NULL OR cost_id = '') LIMIT 1"),
                                     {number});
        if (!booking.isEmpty())
            upsert(kReserved, booking.value(QStringLiteral("id")).toString(),
                   {{QStringLiteral("cost_id"), id}, {QStringLiteral("reserved_on"), date}});
    } else if (reserve) {
        upsert(kReserved, {},
               {{QStringLiteral("account_no"), number},
                {QStringLiteral("overruns"), overruns ? 1 : 0},
                {QStringLiteral("source"), QStringLiteral("cost")},
                {QStringLiteral("cost_id"), id},
                {QStringLiteral("holder"), holder},
                {QStringLiteral("reserved_on"), date}});
    } else if (oldNumber && *oldNumber == number) {
        const Row own = queryOne(
            QStringLiteral("SELECT id, holder FROM reserved_accounts WHERE cost_id = ? AND account_no = ? LIMIT 1"),
            {id, number});
        if (!own.isEmpty() && own.value(QStringLiteral("holder")).toString() != holder)
            upsert(kReserved, own.value(QStringLiteral("id")).toString(), {{QStringLiteral("holder"), holder}});
    }
    tx.commit();
    notify();
    return id;
}

void Repo::deleteCost(const Cost &cost)
{
    // The record on screen may be stale: the cost may have been readied or
    // transferred since, here or on another device. Decide on the stored row.
    const Row stored =
        queryOne(QStringLiteral("SELECT transfer_id, ready, sheet_id FROM costs WHERE id = ?"), {cost.id});
    if (stored.isEmpty())
        throw RowGone(str("لم يعد هذا السجل موجوداً، ربما حُذف من جهاز آخر"));
    if (!textOf(stored.value(QStringLiteral("transfer_id"))).isEmpty())
        throw RepoError(str("الكلفة مُرحّلة"));
    if (stored.value(QStringLiteral("ready")).toLongLong() == 1)
        throw RepoError(str("الكلفة مجهّزة للترحيل — ألغِ التجهيز أولاً"));
    const QString sheetId = textOf(stored.value(QStringLiteral("sheet_id")));
    if (!sheetId.isEmpty())
        requireOpen(sheetId);
    Tx tx(*this);
    releaseReservations(cost.id, {});
    remove(kCosts, cost.id);
    tx.commit();
    notify();
}

void Repo::releaseReservations(const QString &costId, const QString &keepNumber)
{
    // A reservation the cost made goes; a booking it took waits again for
    // a cost. Rows of `keepNumber` still belong to the cost.
    const Rows held = query(QStringLiteral("SELECT id, source, account_no FROM reserved_accounts WHERE cost_id = ?"),
                            {costId});
    for (const Row &r : held) {
        if (!keepNumber.isEmpty() && r.value(QStringLiteral("account_no")).toString() == keepNumber)
            continue;
        const QString rid = r.value(QStringLiteral("id")).toString();
        if (r.value(QStringLiteral("source")).toString() == QLatin1String("book"))
            upsert(kReserved, rid, {{QStringLiteral("cost_id"), QVariant()}});
        else
            remove(kReserved, rid);
    }
}

int Repo::setCostsReady(const QStringList &ids, bool ready)
{
    const QString stamp = now();
    int changed = 0;
    Tx tx(*this);
    // Rows transferred, deleted or already so meanwhile (on another device,
    // say) are left alone and not counted.
    for (const QString &id : ids)
        changed += exec(QStringLiteral("UPDATE costs SET ready = ?, updated_at = ?, synced = 0 "
                                       "WHERE id = ? AND transfer_id IS NULL AND sheet_id IS NULL AND ready <> ?"),
                        {ready ? 1 : 0, stamp, id, ready ? 1 : 0});
    tx.commit();
    notify();
    return changed;
}

// ---- reservations and books ----------------------------------------------------------------

QList<models::ReservedAccount> Repo::newReservations(const QString &from, const QString &to, bool overruns)
{
    const Rows rows =
        query(QStringLiteral(
                  "SELECT * FROM reserved_accounts WHERE (source = 'cost' OR (source = 'book' AND cost_id IS NOT NULL "
                  "AND cost_id <> '')) AND reserved_on BETWEEN ? AND ? AND overruns = ? "
                  "ORDER BY reserved_on, account_no"),
              {from, to, overruns ? 1 : 0});
    QList<models::ReservedAccount> out;
    out.reserve(rows.size());
    for (const Row &r : rows)
        out.append(models::ReservedAccount::fromMap(r));
    return out;
}

Rows Repo::pendingBookings()
{
    return query(
        QStringLiteral("SELECT * FROM reserved_accounts WHERE source = 'book' AND (cost_id IS NULL OR cost_id = '') "
                       "ORDER BY reserved_on, account_no"));
}

RegisterBook Repo::registerBook(const QString &prefix, bool overruns)
{
    const Row bounds = queryOne(QStringLiteral("SELECT MIN(from_serial) AS f, MAX(to_serial) AS t FROM account_ranges "
                                               "WHERE prefix = ? AND overruns = ? AND stray = 0"),
                                {prefix, overruns ? 1 : 0});
    const int from = int(bounds.value(QStringLiteral("f")).toLongLong());
    const int to = int(bounds.value(QStringLiteral("t")).toLongLong());
    // LIKE treats "%" and "_" as patterns; a prefix is six digits, but match
    // on the plain text so nothing else can widen it.
    const Rows rows = query(QStringLiteral("SELECT account_no, holder, kind, parent, plot_slots, source, cost_id "
                                           "FROM reserved_accounts WHERE substr(account_no, 1, length(?)) = ?"),
                            {prefix, prefix});
    return reservation_book::bookFromRows(from, prefix, rows, slotSettings(), to);
}

QList<std::pair<QString, bool>> Repo::bookRegisters()
{
    QList<std::pair<QString, bool>> out;
    for (const Row &r : query(QStringLiteral("SELECT prefix, overruns FROM account_ranges WHERE stray = 0 "
                                             "GROUP BY prefix, overruns ORDER BY overruns, prefix")))
        out.append(
            {r.value(QStringLiteral("prefix")).toString(), r.value(QStringLiteral("overruns")).toLongLong() == 1});
    return out;
}
