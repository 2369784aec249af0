// Daily sheets, their reader rows and payments, and the branch's people.

#include "data/store/repo.h"
#include "data/store/repo_internal.h"
#include "data/store/sheet_sums.h"

#include "core/format.h"

#include <SQLiteCpp/SQLiteCpp.h>

using namespace models;

namespace {

// Table names for upsert and remove. The SELECT and UPDATE texts spell the same names out, so
// renaming a table means changing both.
const QString kSheets = QStringLiteral("sheets");
const QString kReaderRows = QStringLiteral("reader_rows");
const QString kPayments = QStringLiteral("payments");
const QString kReaders = QStringLiteral("readers");

// sheetsWhere reads these columns by position, 0 to 5, so their order must not change without
// changing it too. The transfer date is a subquery rather than a join, so a sheet without a
// transfer stays in the result with NULL there.
const QString &sheetSelect()
{
    // The amounts come from the kept sheet sums, not from here.
    static const QString sql = QStringLiteral(
        "SELECT s.id, s.channel, s.date, s.status, s.transfer_id, "
        "(SELECT t.date FROM transfers t WHERE t.id = s.transfer_id) AS transfer_date "
        "FROM sheets s");
    return sql;
}

// The two overrun cost channels are the ones where savePayment accepts a payment without a
// cashier.
bool needsCashier(Channel c)
{
    return c != Channel::overrunCosts && c != Channel::eOverrunCosts;
}

} // namespace

QString repo_internal::sheetOfDay(Repo &repo, Channel channel, const QString &day)
{
    // `transfer_id IS NOT NULL` is 0 for an untransferred sheet and 1 for a transferred one, so an
    // untransferred sheet sorts first even when a transferred one is newer. Within each group the
    // newest comes first.
    const Row found = repo.queryOne(QStringLiteral("SELECT id FROM sheets WHERE channel = ? AND date = ? "
                                                   "ORDER BY transfer_id IS NOT NULL, created_at DESC LIMIT 1"),
                                    {code(channel), day});
    if (!found.isEmpty())
        return found.value(QStringLiteral("id")).toString();
    // The empty id makes upsert create a row, and its new id is returned.
    return repo.upsert(kSheets, {},
                       {{QStringLiteral("channel"), code(channel)},
                        {QStringLiteral("date"), day},
                        {QStringLiteral("status"), name(SheetStatus::open)}});
}

QString repo_internal::textOf(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// ---- sheets -------------------------------------------------------------------------

QList<Sheet> Repo::sheetsWhere(const QString &condition, const QVariantList &args)
{
    // `condition` is joined into the SQL as it stands, so it must be fixed text using the alias s,
    // with every value passed through `args` to a placeholder.
    QString sql = sheetSelect();
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    // Sheets of one day in the order they were written.
    sql += QStringLiteral(" ORDER BY s.date DESC, s.rowid");
    seeOthersWrites();
    SQLite::Statement &st = statement(sql);
    bindAll(st, args);
    // Takes the column's bytes with their length, so the text is not cut at an embedded zero byte.
    // It is meant for text columns only, which `plain` checks first.
    const auto text = [&st](int i) {
        const SQLite::Column c = st.getColumn(i);
        return QString::fromUtf8(static_cast<const char *>(c.getBlob()), c.getBytes());
    };
    QList<Sheet> out;
    // Each step yields one sheet. The row supplies identity, state and transfer date; the count
    // and amounts are added below from m_sheetSums, in the same way for both reading paths.
    while (st.executeStep()) {
        // Read straight from the statement on this path, run after every
        // save; an odd row goes through the record's own checks.
        const bool plain = st.getColumn(0).isText() && st.getColumn(1).isText() && st.getColumn(2).isText()
                           && st.getColumn(3).isText() && (st.getColumn(4).isText() || st.getColumn(4).isNull())
                           && (st.getColumn(5).isText() || st.getColumn(5).isNull());
        Sheet sheet;
        if (plain) {
            sheet.id = text(0);
            sheet.channel = models::channelFromCode(text(1));
            sheet.date = text(2);
            sheet.status = models::sheetStatusFromName(text(3));
            if (!st.getColumn(5).isNull())
                sheet.transferDate = text(5);
        } else {
            // The slower path builds a name-to-value row as query() callers get it and leaves the
            // conversion to Sheet::fromMap.
            Row r;
            for (int i = 0; i < st.getColumnCount(); ++i)
                r.insert(QString::fromUtf8(st.getColumnName(i)), repo_internal::columnValue(st.getColumn(i)));
            sheet = Sheet::fromMap(r);
        }
        const repo_internal::SheetSums sums = m_sheetSums->of(sheet.id.toUtf8());
        sheet.rowCount = sums.rowCount;
        sheet.readerSums = sums.readers;
        sheet.listSums = sums.lists;
        sheet.total = sums.total;
        out.append(sheet);
    }
    // The statement has to be reset before it can be stepped again; tryReset reports a failure by
    // its return value instead of throwing.
    st.tryReset();
    return out;
}

// Throws instead of returning an empty sheet, so callers can use the result without checking it.
// It loads the sums as well; where the status alone is enough, requireOpen is the cheaper check.
Sheet Repo::sheet(const QString &sheetId)
{
    const QList<Sheet> found = sheetsWhere(QStringLiteral("s.id = ?"), {sheetId});
    if (found.size() != 1)
        throw RepoError(QStringLiteral("الكشف غير موجود — ربما حُذف من جهاز آخر"));
    return found.first();
}

QList<Sheet> Repo::sheets(Channel channel)
{
    return sheetsWhere(QStringLiteral("s.channel = ?"), {code(channel)});
}

// The result may be a transferred sheet, when the day has no other, so the caller must look at its
// status before offering edits. The sheet is read again after the commit, which gives a new sheet
// the same complete record as an old one.
Sheet Repo::openSheet(Channel channel, const QString &day)
{
    Tx tx(*this);
    const QString id = repo_internal::sheetOfDay(*this, channel, day);
    tx.commit();
    notify();
    return sheet(id);
}

// Lists open sheets that hold no reader rows, payments or costs and can be dropped without the
// server missing them. An empty `sheetId` asks about every sheet, any other id about that one
// alone.
QStringList Repo::disposableSheets(const QString &sheetId)
{
    // A row that was pushed or pulled became synced = 1, and any later local
    // write moved updated_at on: only a sheet with neither is unknown to the
    // server. Found among the open sheets (`+` keeps the planner off the
    // index of waiting rows: a store that never synced waits with every
    // sheet of its years, and the start read them all).
    QString sql = QStringLiteral(
        "SELECT s.id FROM sheets s WHERE s.status = 'open' AND +s.synced = 0 AND s.updated_at = s.created_at "
        "AND NOT EXISTS (SELECT 1 FROM reader_rows r WHERE r.sheet_id = s.id) "
        "AND NOT EXISTS (SELECT 1 FROM payments p WHERE p.sheet_id = s.id) "
        "AND NOT EXISTS (SELECT 1 FROM costs c WHERE c.sheet_id = s.id)");
    QVariantList args;
    if (!sheetId.isEmpty()) {
        sql += QStringLiteral(" AND s.id = ?");
        args << sheetId;
    }
    QStringList ids;
    for (const Row &r : query(sql, args))
        ids << r.value(QStringLiteral("id")).toString();
    return ids;
}

void Repo::dropIfEmpty(const QString &sheetId)
{
    const QStringList ids = disposableSheets(sheetId);
    // The empty id must stop here: disposableSheets takes it as a question about all sheets, so
    // its list says nothing about a single one.
    if (sheetId.isEmpty() || ids.isEmpty())
        return;
    Tx tx(*this);
    remove(kSheets, sheetId);
    tx.commit();
    notify();
}

// Switches a sheet between open and ready. A transferred sheet is refused in both directions,
// while the check for an empty sheet applies only to making it ready.
void Repo::setSheetReady(const QString &sheetId, bool ready)
{
    const Sheet s = sheet(sheetId);
    if (s.status == SheetStatus::transferred)
        throw RepoError(QStringLiteral("الكشف مُرحّل"));
    if (ready && s.rowCount == 0)
        throw RepoError(QStringLiteral("الكشف فارغ"));
    Tx tx(*this);
    upsert(kSheets, sheetId, {{QStringLiteral("status"), name(ready ? SheetStatus::ready : SheetStatus::open)}});
    // Held marks are cleared in both directions, so a sheet newly made ready starts with no row
    // held and a reopened one keeps none. This raw UPDATE sets updated_at and synced itself, so
    // the changed rows count as not yet synced. Rows that were not held are left untouched. It
    // shares the transaction with the status, so the two cannot disagree.
    exec(QStringLiteral("UPDATE reader_rows SET held = 0, updated_at = ?, synced = 0 WHERE sheet_id = ? AND held = 1"),
         {now(), sheetId});
    tx.commit();
    notify();
}

// Goes by transfer_id, not by the status text. An empty id or a sheet that is gone also answers
// true, so false means the sheet exists and has no transfer.
bool Repo::sheetTransferred(const QString &sheetId)
{
    if (sheetId.isEmpty())
        return true;
    const Row r = queryOne(QStringLiteral("SELECT transfer_id FROM sheets WHERE id = ?"), {sheetId});
    if (r.isEmpty())
        return true;
    return !r.value(QStringLiteral("transfer_id")).isNull();
}

// The gate that the saves and deletions of reader rows and payments pass before they open a
// transaction. It returns silently for an open sheet and throws a message of its own for a
// missing, ready or transferred one.
void Repo::requireOpen(const QString &sheetId)
{
    // Only the status: a save must not pay for the sheet's sums.
    const Rows found = query(QStringLiteral("SELECT status FROM sheets WHERE id = ?"), {sheetId});
    if (found.size() != 1)
        throw RepoError(QStringLiteral("الكشف غير موجود — ربما حُذف من جهاز آخر"));
    const SheetStatus status = models::sheetStatusFromName(found.first().value(QStringLiteral("status")).toString());
    if (status == SheetStatus::ready)
        throw RepoError(QStringLiteral("الكشف مجهّز للترحيل — ألغِ التجهيز أولاً للتعديل"));
    if (status == SheetStatus::transferred)
        throw RepoError(QStringLiteral("الكشف مُرحّل ولا يمكن تعديله"));
}

// ---- reader rows ------------------------------------------------------------------------

QList<ReaderTotal> Repo::sheetReaderTotals(const QString &sheetId)
{
    // Held rows stay in: the sheet screen shows them, muted.
    return readerTotals(QStringLiteral("r.sheet_id = ?"), {sheetId});
}

QList<ReaderRow> Repo::readerRows(const QString &sheetId)
{
    QList<ReaderRow> out;
    for (const Row &r :
         query(QStringLiteral("SELECT * FROM reader_rows WHERE sheet_id = ? ORDER BY created_at"), {sheetId}))
        out.append(ReaderRow::fromMap(r));
    return out;
}

// Adds a reader's row to an open sheet or changes the one named by `rowId`, and returns its id.
// All checks come before the transaction, so a refused entry writes nothing.
QString Repo::saveReaderRow(const QString &sheetId, const QString &rowId, const Reader &reader, const LoadSums &amounts,
                            qint64 receipts)
{
    requireOpen(sheetId);
    const qint64 parts[] = {amounts.home,       amounts.commercial, amounts.agricultural,
                            amounts.government, amounts.industrial, amounts.highCommercial};
    // The sign of each part is checked because a total can hide it: 100 and -20 add up to 80 and
    // would pass a test of the total alone.
    bool negative = false;
    for (qint64 p : parts)
        negative = negative || p < 0;
    if (negative || amounts.total() == 0)
        throw RepoError(QStringLiteral("اكتب مبلغاً واحداً على الأقل: منزلي أو تجاري أو غيرهما"));
    if (receipts < 0)
        throw RepoError(QStringLiteral("عدد القوائم لا يكون سالباً"));
    // A row kept under a name only has no reader id: it is stored NULL and
    // never counts as a second row of another such reader.
    if (!reader.id.isEmpty() &&
        sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE sheet_id = ? AND reader_id = ? AND id <> ?"),
            {sheetId, reader.id, rowId}) > 0)
        throw RepoError(reader.name + QStringLiteral(" مسجّل في هذا الكشف — عدّل سطره"));

    QVariantMap values = amounts.toRow();
    values.insert(QStringLiteral("sheet_id"), sheetId);
    values.insert(QStringLiteral("reader_id"), reader.id.isEmpty() ? QVariant() : QVariant(reader.id));
    // Name and seal number are stored in the row beside the id, so a row without a reader id can
    // still be shown.
    values.insert(QStringLiteral("reader_name"), reader.name);
    values.insert(QStringLiteral("seal_no"), reader.sealNo);
    values.insert(QStringLiteral("receipts"), receipts);
    Tx tx(*this);
    QString id;
    try {
        id = upsert(kReaderRows, rowId, values);
    } catch (const RowGone &) {
        // RowGone becomes a plain RepoError with a message about this row. It leaves before commit
        // is reached, and a caller catching RowGone will not see it.
        throw RepoError(QStringLiteral("سطر القارئ لم يعد موجوداً — ربما حُذف من جهاز آخر"));
    }
    tx.commit();
    notify();
    return id;
}

void Repo::deleteReaderRow(const ReaderRow &row)
{
    requireOpen(row.sheetId);
    Tx tx(*this);
    remove(kReaderRows, row.id);
    tx.commit();
    notify();
}

// Holding is possible only while the sheet is ready, the reverse of the other row edits, which
// need it open. setSheetReady clears the marks whenever the status is switched.
void Repo::setRowHeld(const ReaderRow &row, bool held)
{
    if (sheet(row.sheetId).status != SheetStatus::ready)
        throw RepoError(QStringLiteral("حدّد القرّاء بعد تجهيز الكشف للترحيل"));
    Tx tx(*this);
    try {
        upsert(kReaderRows, row.id, {{QStringLiteral("held"), held ? 1 : 0}});
    } catch (const RowGone &) {
        throw RepoError(QStringLiteral("سطر القارئ لم يعد موجوداً — ربما حُذف من جهاز آخر"));
    }
    tx.commit();
    notify();
}

// ---- payments ---------------------------------------------------------------------------------

QList<Payment> Repo::payments(const QString &sheetId)
{
    QList<Payment> out;
    for (const Row &r :
         query(QStringLiteral("SELECT * FROM payments WHERE sheet_id = ? ORDER BY created_at"), {sheetId}))
        out.append(Payment::fromMap(r));
    return out;
}

// Adds a payment to an open sheet or changes the one named by `paymentId`, and returns its id. The
// checks run in a fixed order, so with several mistakes the user sees the first: cashier, account
// number, then amount.
QString Repo::savePayment(const QString &sheetId, const QString &paymentId, const QString &accountNo, AccountType type,
                          qint64 amount, const std::optional<Reader> &cashier, const QString &ownerName)
{
    // Comes before sheet() so that a closed sheet is refused without loading its sums; sheet() is
    // then needed for the channel.
    requireOpen(sheetId);
    const Sheet s = sheet(sheetId);
    if (!cashier && needsCashier(s.channel))
        throw RepoError(QStringLiteral("اختر أمين الصندوق"));
    // Emptiness is tested after trimming, so an account number of spaces alone is refused.
    const QString account = format::latinDigits(accountNo.trimmed());
    if (account.isEmpty())
        throw RepoError(QStringLiteral("اكتب رقم الحساب"));
    if (amount < 1)
        throw RepoError(QStringLiteral("اكتب المبلغ"));
    // The accepted range is 1 to format::maxAmount, both ends included.
    if (amount > format::maxAmount)
        throw RepoError(format::tooLongAmount());

    // Without a cashier the id is stored as NULL and the name as empty text. A cashier given on a
    // channel that does not need one is still stored.
    const QVariantMap values{
        {QStringLiteral("sheet_id"), sheetId},
        {QStringLiteral("owner_name"), ownerName.trimmed()},
        {QStringLiteral("account_no"), account},
        {QStringLiteral("account_type"), name(type)},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("cashier_id"), cashier ? QVariant(cashier->id) : QVariant()},
        {QStringLiteral("cashier_name"), cashier ? cashier->name : QString()},
    };
    Tx tx(*this);
    QString id;
    try {
        id = upsert(kPayments, paymentId, values);
    } catch (const RowGone &) {
        throw RepoError(QStringLiteral("القائمة لم تعد موجودة — ربما حُذفت من جهاز آخر"));
    }
    tx.commit();
    notify();
    return id;
}

void Repo::deletePayment(const Payment &payment)
{
    requireOpen(payment.sheetId);
    Tx tx(*this);
    remove(kPayments, payment.id);
    tx.commit();
    notify();
}

// ---- people ------------------------------------------------------------------------------------

QList<Reader> Repo::readers(bool activeOnly, PersonRole role)
{
    QString sql = QStringLiteral("SELECT * FROM readers WHERE role = ?");
    if (activeOnly)
        sql += QStringLiteral(" AND active = 1");
    // Seal numbers are text, so they are cast to sort by value: "9" comes before "10", which plain
    // text order would reverse. Equal values such as "07" and "7" fall back to text order, then to
    // the name. An empty number casts to 0 and sorts ahead of the positive ones.
    sql += QStringLiteral(" ORDER BY CAST(seal_no AS INTEGER), seal_no, name");
    QList<Reader> out;
    for (const Row &r : query(sql, {name(role)}))
        out.append(Reader::fromMap(r));
    return out;
}

QList<Reader> Repo::cashiers(bool activeOnly)
{
    return readers(activeOnly, PersonRole::cashier);
}

// Adds or changes a person of either role and returns the id. A name is required of everyone, a
// seal number only of readers.
QString Repo::saveReader(const QString &id, const QString &personName, const QString &sealNo, PersonRole role,
                         bool active)
{
    const QString cleanName = personName.trimmed();
    const QString seal = format::latinDigits(sealNo.trimmed());
    if (cleanName.isEmpty())
        throw RepoError(QStringLiteral("اكتب اسم ") + label(role));
    if (seal.isEmpty() && role == PersonRole::reader)
        throw RepoError(QStringLiteral("اكتب رقم الختم"));
    // A seal number must be unique in the whole table: the search looks at neither role nor
    // active, so a number held by a cashier or a stopped reader is refused too. The person being
    // edited is left out of it. Empty numbers are not compared, so several cashiers may go without
    // one.
    if (!seal.isEmpty()) {
        const Row other =
            queryOne(QStringLiteral("SELECT name FROM readers WHERE seal_no = ? AND id <> ? LIMIT 1"), {seal, id});
        if (!other.isEmpty())
            throw RepoError(QStringLiteral("الرقم ") + seal + QStringLiteral(" مسجّل باسم ") +
                            other.value(QStringLiteral("name")).toString());
    }
    Tx tx(*this);
    QString saved;
    try {
        saved = upsert(kReaders, id,
                       {{QStringLiteral("name"), cleanName},
                        {QStringLiteral("seal_no"), seal},
                        {QStringLiteral("active"), active ? 1 : 0},
                        {QStringLiteral("role"), name(role)}});
    } catch (const RowGone &) {
        throw RepoError(QStringLiteral("لم يعد هذا الاسم موجوداً — ربما حُذف من جهاز آخر"));
    }
    tx.commit();
    notify();
    return saved;
}

void Repo::deleteReader(const QString &id)
{
    // The cash box receives a day only while its reader is listed.
    const Row open = queryOne(QStringLiteral("SELECT r.name AS name FROM readers r JOIN reader_days d ON d.reader_id = r.id "
                                             "WHERE r.id = ? AND d.status IN ('sent', 'audited', 'cashbox') LIMIT 1"),
                              {id});
    if (!open.isEmpty())
        throw RepoError(QStringLiteral("لـ") + open.value(QStringLiteral("name")).toString() +
                        QStringLiteral(" كشوفات لم يستلمها الصندوق بعد، فلا يُحذف — أوقفه بالمفتاح ليبقى في القائمة حتى تُستلم"));
    Tx tx(*this);
    remove(kReaders, id);
    tx.commit();
    notify();
}

// The way to retire someone whom deleteReader refuses: the row stays, and readers() leaves it out
// only when asked for active people. Only the active column is passed, so the name, seal number
// and role need not be known here.
void Repo::setReaderActive(const QString &id, bool active)
{
    Tx tx(*this);
    try {
        upsert(kReaders, id, {{QStringLiteral("active"), active ? 1 : 0}});
    } catch (const RowGone &) {
        throw RepoError(QStringLiteral("لم يعد هذا الاسم موجوداً — ربما حُذف من جهاز آخر"));
    }
    tx.commit();
    notify();
}
