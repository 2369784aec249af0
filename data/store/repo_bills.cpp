// A meter reader's bills on their way from collection to the branch cash
// box: entry with the half-month duplicate rule, corrections, reader days,
// audit, the cash box's receipt and the refused log.

#include "data/store/repo.h"
#include "data/store/bill_half.h"
#include "data/store/repo_internal.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/platform/platform.h"

#include <QCoro/QCoroSignal>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimeZone>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

using models::AccountRefusal;
using models::AccountType;
using models::Bill;
using models::BillStatus;
using models::DayStatus;
using models::PayKind;
using models::ReaderDay;

namespace {

const QString kBills = QStringLiteral("bills");
const QString kEdits = QStringLiteral("bill_edits");
const QString kDays = QStringLiteral("reader_days");
const QString kRows = QStringLiteral("reader_rows");

QString str(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
QString nl()
{
    return QStringLiteral("\n");
}

using repo_internal::textOf;

QString requireNumber(const QString &typed)
{
    const QString n = format::digitsOnly(typed);
    if (n.size() < 11 || n.size() > 13)
        throw RepoError(str("رقم الحساب غير صحيح"));
    return n;
}

QString duplicateMessage(const QString &n)
{
    return str("هذه القائمة مكررة ولا يمكن استلامها") + nl() + str("رقم الحساب ") + n +
           str(" مستلَم في هذا النصف من الشهر");
}

QString typeText(AccountType t)
{
    return models::billTypeLabel(t);
}

QString partialText(bool partial)
{
    return partial ? str("قسط") : str("كامل");
}

struct Change
{
    QString field, oldValue, newValue;
};

QVariantMap sumsRow(const models::BillSums &sums)
{
    QVariantMap row = sums.sums.toRow();
    row.insert(QStringLiteral("bills_count"), sums.count);
    return row;
}

// Carries the outcome of a server check that may outlive the wait for it.
class CheckRelay : public QObject
{
    Q_OBJECT

public:
    bool done = false;
    bool answer = false;

Q_SIGNALS:
    void finished();
};

QCoro::Task<void> runCheck(Repo::BillCheck check, QString account, std::shared_ptr<CheckRelay> relay)
{
    bool answer = false;
    try {
        answer = co_await check(account);
    } catch (...) {
        // An unreachable or failing backend must not stop the collection.
        answer = false;
    }
    relay->answer = answer;
    relay->done = true;
    Q_EMIT relay->finished();
}

// The server's answer within `limit`; false for no check, a failure or a
// time-out. A late answer is dropped.
QCoro::Task<bool> boundedCheck(Repo::BillCheck check, QString account, std::chrono::milliseconds limit)
{
    if (!check)
        co_return false;
    auto relay = std::make_shared<CheckRelay>();
    {
        QCoro::Task<void> running = runCheck(std::move(check), std::move(account), relay);
        Q_UNUSED(running);
    }
    if (!relay->done)
        co_await async::awaitSignal(relay.get(), &CheckRelay::finished, limit);
    co_return relay->done && relay->answer;
}

} // namespace

// ---- checks shared by the operations -----------------------------------------------

namespace {

// The register check of a meter reader's account in its book.
void readerAccount(Repo &repo, const QString &n, bool overrun)
{
    const std::optional<models::AccountState> state = repo.accountState(n, overrun);
    if (!state)
        return;
    if (state->refusal == AccountRefusal::wrongSystem) {
        if (overrun)
            throw RepoError(str("أنت في التجاوزات — حوّل إلى الأصولي أولاً") + nl() + str("الحساب ") + n +
                            str(" أصولي (59)"));
        throw RepoError(str("أنت في الأصولي — حوّل إلى التجاوزات أولاً") + nl() + str("الحساب ") + n +
                        str(" من التجاوزات (959)"));
    }
    if (state->refusal == AccountRefusal::malformed)
        throw RepoError(str("رقم الحساب غير صحيح") + nl() + str("تأكّد من أرقام الحساب ") + n);
    if (state->refusal == AccountRefusal::notInRegisters)
        throw RepoError(str("الحساب غير موجود") + nl() + str("الحساب ") + n + str(" ليس في سجلات ح.ط لفرعك"));
    if (!state->reserved)
        throw RepoError(str("الحساب غير محجوز") + nl() + str("لا تُستلم قائمة الحساب ") + n + str(" لأنه غير محجوز"));
}

Bill storedBill(Repo &repo, const QString &id)
{
    const Row row = repo.queryOne(QStringLiteral("SELECT * FROM bills WHERE id = ?"), {id});
    if (row.isEmpty())
        throw RowGone(str("لم تعد هذه القائمة موجودة، ربما حُذفت"));
    return Bill::fromMap(row);
}

// A sent bill may be changed only while its day is still with the auditor.
void requireSent(Repo &repo, const std::optional<QString> &dayId)
{
    if (!dayId || dayId->isEmpty())
        throw RepoError(str("القائمة لم تُرسل بعد"));
    if (repo.readerDay(*dayId).status != DayStatus::sent)
        throw RepoError(str("الكشف دُقّق — لا تغيير بعد «تم التدقيق»"));
}

void writeEdits(Repo &repo, const QString &billId, const QList<Change> &changes, const QString &editor,
                const char *role)
{
    for (const Change &c : changes)
        repo.upsert(kEdits, {},
                    {{QStringLiteral("bill_id"), billId},
                     {QStringLiteral("field"), c.field},
                     {QStringLiteral("old_value"), c.oldValue},
                     {QStringLiteral("new_value"), c.newValue},
                     {QStringLiteral("edited_by_name"), editor},
                     {QStringLiteral("editor_role"), QString::fromLatin1(role)}});
}

} // namespace

// ---- the half-month -------------------------------------------------------------------------

QString bill_half::at(qint64 micros)
{
    return bills::halfOf(QDateTime::fromMSecsSinceEpoch(micros / 1000).toLocalTime());
}

bool bill_half::taken(Repo &repo, const QString &accountNo, const QString &half, const QString &except)
{
    return repo.sum(QStringLiteral("SELECT EXISTS (SELECT 1 FROM bills WHERE account_no = ? AND half = ? AND id IS NOT ?)"),
                    {accountNo, half, except}) != 0;
}

// ---- the reader ---------------------------------------------------------------------------

QCoro::Task<Bill> Repo::addBill(NewBill in)
{
    const QString n = requireNumber(in.accountNo);
    readerAccount(*this, n, in.overrun);
    if (in.amount < 1)
        throw RepoError(str("اكتب المبلغ المستلم"));
    if (in.amount > format::maxAmount)
        throw RepoError(format::tooLongAmount());
    if (in.printedTotal && *in.printedTotal < in.amount)
        throw RepoError(str("المبلغ المستلم أكبر من المجموع المطلوب"));
    const QString reader = readerId();
    if (reader.isEmpty())
        throw RepoError(str("سجّل الدخول بحساب قارئ المقياس"));

    const qint64 micros = platform::clock().nowMicros();
    const QString half = bill_half::at(micros);

    // Any bill of this store counts, whatever its reader, book, pay kind or
    // status; the server is asked only when the store knows none.
    bool duplicate = bill_half::taken(*this, n, half);
    if (!duplicate)
        duplicate = co_await boundedCheck(std::move(in.serverCheck), n, in.checkLimit);
    if (duplicate) {
        logRefused(n, in.amount, str("مكررة — رقم الحساب مستلَم في هذا النصف من الشهر"));
        throw RepoError(duplicateMessage(n));
    }

    // The wait for the server let other entries run: one of them may have
    // stored this account meanwhile. Asked again where the row goes in.
    std::optional<Tx> tx(std::in_place, *this);
    if (bill_half::taken(*this, n, half)) {
        tx.reset();
        logRefused(n, in.amount, str("مكررة — رقم الحساب مستلَم في هذا النصف من الشهر"));
        throw RepoError(duplicateMessage(n));
    }
    const QString id =
        upsert(kBills, {},
               {{QStringLiteral("reader_id"), reader},
                {QStringLiteral("account_no"), n},
                {QStringLiteral("amount"), in.amount},
                {QStringLiteral("printed_total"), in.printedTotal ? QVariant(*in.printedTotal) : QVariant()},
                {QStringLiteral("partial"), in.partial ? 1 : 0},
                {QStringLiteral("account_type"), models::name(in.accountType)},
                {QStringLiteral("taken_at"), utc(micros)},
                {QStringLiteral("half"), half},
                {QStringLiteral("status"), models::code(BillStatus::fresh)},
                {QStringLiteral("scanned"), in.scanned ? 1 : 0},
                {QStringLiteral("pay"), models::code(in.pay)},
                {QStringLiteral("overrun"), in.overrun ? 1 : 0}});
    tx->commit();
    tx.reset();
    notify();
    co_return storedBill(*this, id);
}

void Repo::readerEditBill(const Bill &onScreen, const BillChange &change)
{
    // The stored bill decides: it may have been sent since the list was drawn.
    const Bill bill = storedBill(*this, onScreen.id);
    if (bill.dayId)
        throw RepoError(str("أُرسلت القائمة إلى مدقق الحاسبة — التصحيح عنده"));
    const QString n = requireNumber(change.accountNo);
    const bool numberChanged = n != bill.accountNo;
    if (numberChanged)
        readerAccount(*this, n, bill.overrun);
    if (change.amount < 1)
        throw RepoError(str("المبلغ غير صحيح"));
    if (change.amount > format::maxAmount)
        throw RepoError(format::tooLongAmount());
    if (bill.printedTotal && *bill.printedTotal < change.amount)
        throw RepoError(str("المبلغ المستلم أكبر من المجموع المطلوب"));
    if (numberChanged && bill_half::taken(*this, n, bill.half, bill.id))
        throw RepoError(duplicateMessage(n));

    QList<Change> changes;
    if (numberChanged)
        changes.append({QStringLiteral("account_no"), bill.accountNo, n});
    if (change.amount != bill.amount)
        changes.append({QStringLiteral("amount"), QString::number(bill.amount), QString::number(change.amount)});
    if (change.accountType != bill.accountType)
        changes.append({QStringLiteral("account_type"), typeText(bill.accountType), typeText(change.accountType)});
    if (change.pay != bill.pay)
        changes.append({QStringLiteral("pay"), models::label(bill.pay), models::label(change.pay)});
    if (change.partial != bill.partial)
        changes.append({QStringLiteral("partial"), partialText(bill.partial), partialText(change.partial)});
    if (changes.isEmpty())
        return;

    Tx tx(*this);
    writeEdits(*this, bill.id, changes, setting(QStringLiteral("reader_name")), "reader");
    upsert(kBills, bill.id,
           {{QStringLiteral("account_no"), n},
            {QStringLiteral("amount"), change.amount},
            {QStringLiteral("account_type"), models::name(change.accountType)},
            {QStringLiteral("pay"), models::code(change.pay)},
            {QStringLiteral("partial"), change.partial ? 1 : 0}});
    tx.commit();
    notify();
}

void Repo::deleteBill(const Bill &onScreen)
{
    const Bill bill = storedBill(*this, onScreen.id);
    if (bill.dayId)
        throw RepoError(str("أُرسلت القائمة إلى مدقق الحاسبة ولا تُحذف"));
    if (bill.status != BillStatus::fresh)
        throw RepoError(str("القائمة دُقّقت ولا تُحذف — راجع شعبة الحاسبة"));
    remove(kBills, bill.id);
    notify();
}

QList<ReaderDay> Repo::sendBills(bool overrun, PayKind pay)
{
    const QString reader = readerId();
    if (reader.isEmpty())
        throw RepoError(str("سجّل الدخول بحساب قارئ المقياس"));
    BillFilter f;
    f.readerId = reader;
    f.pay = pay;
    f.overrun = overrun;
    f.unsentOnly = true;
    const QList<Bill> unsent = bills(f);
    if (unsent.isEmpty())
        throw RepoError(str("لا توجد قوائم للإرسال"));

    QStringList order;
    QHash<QString, QList<Bill>> groups;
    for (const Bill &b : unsent) {
        const QString day = format::dayKey(b.takenAt.toLocalTime().date());
        if (!groups.contains(day))
            order.append(day);
        groups[day].append(b);
    }

    const QString sentAt = now();
    QStringList ids;
    Tx tx(*this);
    for (const QString &day : order) {
        const QList<Bill> &group = groups[day];
        QVariantMap row = sumsRow(models::BillSums::of(group));
        row.insert(QStringLiteral("reader_id"), reader);
        row.insert(QStringLiteral("date"), day);
        row.insert(QStringLiteral("pay"), models::code(pay));
        row.insert(QStringLiteral("overrun"), overrun ? 1 : 0);
        row.insert(QStringLiteral("status"), models::code(DayStatus::sent));
        row.insert(QStringLiteral("sent_at"), sentAt);
        const QString dayId = upsert(kDays, {}, row);
        for (const Bill &b : group)
            upsert(kBills, b.id, {{QStringLiteral("day_id"), dayId}});
        ids.append(dayId);
    }
    tx.commit();
    notify();
    QList<ReaderDay> days;
    for (const QString &id : ids)
        days.append(readerDay(id));
    return days;
}

// ---- the auditor ------------------------------------------------------------------------------

void Repo::editBill(const Bill &onScreen, const QString &accountNo, qint64 amount, const QString &editorName,
                    AccountType accountType)
{
    const Bill bill = storedBill(*this, onScreen.id);
    if (bill.status == BillStatus::posted)
        throw RepoError(str("القائمة أُدخلت في الكشف ولا تُعدّل"));
    requireSent(*this, bill.dayId);
    const QString n = requireNumber(accountNo);
    const bool numberChanged = n != bill.accountNo;
    if (numberChanged)
        readerAccount(*this, n, bill.overrun);
    if (amount < 1)
        throw RepoError(str("المبلغ غير صحيح"));
    if (amount > format::maxAmount)
        throw RepoError(format::tooLongAmount());
    // The server keeps one bill per account and half-month: a number another
    // bill holds would never land there while the reader is shown the edit.
    if (numberChanged && bill_half::taken(*this, n, bill.half, bill.id))
        throw RepoError(duplicateMessage(n));

    QList<Change> changes;
    if (numberChanged)
        changes.append({QStringLiteral("account_no"), bill.accountNo, n});
    if (amount != bill.amount)
        changes.append({QStringLiteral("amount"), QString::number(bill.amount), QString::number(amount)});
    if (accountType != bill.accountType)
        changes.append({QStringLiteral("account_type"), typeText(bill.accountType), typeText(accountType)});
    if (changes.isEmpty())
        return;

    QVariantMap row{{QStringLiteral("account_no"), n},
                    {QStringLiteral("amount"), amount},
                    {QStringLiteral("account_type"), models::name(accountType)},
                    {QStringLiteral("status"), models::code(BillStatus::checked)}};
    // The auditor's amount comes from the paper; a scanned total below it
    // would have the server refuse the whole row.
    if (bill.printedTotal && *bill.printedTotal < amount)
        row.insert(QStringLiteral("printed_total"), QVariant());
    Tx tx(*this);
    writeEdits(*this, bill.id, changes, editorName, "auditor");
    upsert(kBills, bill.id, row);
    tx.commit();
    notify();
}

void Repo::setBillChecked(const Bill &onScreen, bool checked)
{
    const Bill bill = storedBill(*this, onScreen.id);
    if (bill.status == BillStatus::posted)
        throw RepoError(str("القائمة أُدخلت في الكشف"));
    requireSent(*this, bill.dayId);
    upsert(kBills, bill.id,
           {{QStringLiteral("status"), models::code(checked ? BillStatus::checked : BillStatus::fresh)}});
    notify();
}

void Repo::auditDay(const ReaderDay &onScreen, const QString &auditorName)
{
    const ReaderDay day = readerDay(onScreen.id);
    if (day.status != DayStatus::sent)
        throw RepoError(str("الكشف مدقّق من قبل"));
    BillFilter f;
    f.dayId = day.id;
    const QList<Bill> all = bills(f);
    Tx tx(*this);
    for (const Bill &b : all)
        if (b.status == BillStatus::fresh)
            upsert(kBills, b.id, {{QStringLiteral("status"), models::code(BillStatus::checked)}});
    QVariantMap row = sumsRow(models::BillSums::of(all));
    row.insert(QStringLiteral("status"), models::code(DayStatus::audited));
    row.insert(QStringLiteral("audited_at"), now());
    row.insert(QStringLiteral("audited_by_name"), auditorName);
    upsert(kDays, day.id, row);
    tx.commit();
    notify();
}

void Repo::sendDayToCashbox(const ReaderDay &onScreen)
{
    const ReaderDay day = readerDay(onScreen.id);
    if (day.status != DayStatus::audited)
        throw RepoError(str("اضغط «تم التدقيق» أولاً"));
    BillFilter f;
    f.dayId = day.id;
    QVariantMap row = sumsRow(models::BillSums::of(bills(f)));
    row.insert(QStringLiteral("status"), models::code(DayStatus::cashbox));
    row.insert(QStringLiteral("cashbox_at"), now());
    upsert(kDays, day.id, row);
    notify();
}

// ---- the branch cash box ---------------------------------------------------------------------

models::Channel Repo::channelOf(const ReaderDay &day)
{
    const bool electronic = day.pay == PayKind::electronic;
    if (day.overrun)
        return electronic ? models::Channel::eOverruns : models::Channel::overruns;
    return electronic ? models::Channel::eReaders : models::Channel::cash;
}

QList<models::Channel> Repo::waitingChannels()
{
    if (m_waitingAt == m_generation)
        return m_waiting;
    QList<models::Channel> out;
    for (const Row &r : query(QStringLiteral("SELECT DISTINCT pay, overrun FROM reader_days WHERE status = ?"),
                              {models::code(DayStatus::cashbox)})) {
        // Read as a whole day reads them, so the channel is channelOf's.
        ReaderDay day;
        day.pay = models::payKindFromCode(r.value(QStringLiteral("pay")));
        day.overrun = models::field::flag(r, QStringLiteral("overrun"));
        const models::Channel c = channelOf(day);
        if (!out.contains(c))
            out.append(c);
    }
    m_waiting = out;
    m_waitingAt = m_generation;
    return out;
}

models::Sheet Repo::receiveDay(const ReaderDay &onScreen)
{
    const ReaderDay day = readerDay(onScreen.id);
    if (day.status == DayStatus::received)
        throw RepoError(str("استُلم من قبل"));
    if (day.status != DayStatus::cashbox)
        throw RepoError(str("الكشف لم يُرسل للصندوق بعد"));
    const Row reader = queryOne(QStringLiteral("SELECT id, name, seal_no FROM readers WHERE id = ?"), {day.readerId});
    if (reader.isEmpty())
        throw RepoError(str("قارئ المقياس غير موجود في قائمة الفرع"));

    const models::Channel channel = channelOf(day);
    const QString today = format::todayKey();

    Tx tx(*this);
    const QString sheetId = repo_internal::sheetOfDay(*this, channel, today);
    const models::SheetStatus sheetStatus = sheet(sheetId).status;
    const QString where = str("كشف اليوم في ") + models::label(channel) + QLatin1Char(' ') + models::label(sheetStatus);
    if (sheetStatus == models::SheetStatus::ready)
        throw RepoError(where + str(" — ألغِ التجهيز أولاً"));
    if (sheetStatus == models::SheetStatus::transferred)
        throw RepoError(where + str(" — رُحّل كشف اليوم ولا يُضاف إليه شيء، استلم الكشف في يوم لاحق"));

    const Row existing =
        queryOne(QStringLiteral("SELECT * FROM reader_rows WHERE sheet_id = ? AND reader_id = ? LIMIT 1"),
                 {sheetId, day.readerId});
    if (existing.isEmpty()) {
        QVariantMap row = day.sums.sums.toRow();
        row.insert(QStringLiteral("sheet_id"), sheetId);
        row.insert(QStringLiteral("reader_id"), day.readerId);
        row.insert(QStringLiteral("reader_name"), reader.value(QStringLiteral("name")));
        row.insert(QStringLiteral("seal_no"), reader.value(QStringLiteral("seal_no")));
        row.insert(QStringLiteral("receipts"), day.sums.count);
        upsert(kRows, {}, row);
    } else {
        QVariantMap row = (models::LoadSums::ofRow(existing) + day.sums.sums).toRow();
        row.insert(QStringLiteral("receipts"),
                   existing.value(QStringLiteral("receipts")).toLongLong() + day.sums.count);
        // Throws RowGone (an Arabic message) should the row be gone by now.
        upsert(kRows, existing.value(QStringLiteral("id")).toString(), row);
    }
    upsert(kDays, day.id,
           {{QStringLiteral("status"), models::code(DayStatus::received)},
            {QStringLiteral("received_at"), now()},
            {QStringLiteral("received_sheet_id"), sheetId}});
    tx.commit();
    notify();
    return sheet(sheetId);
}

// ---- refusals -------------------------------------------------------------------------------------

namespace {

const QString kRefusedLog = QStringLiteral("refused_log");

// The refused log with a new entry first, at most the newest 300.
QString withRefusal(const Repo &repo, const QString &accountNo, qint64 amount, const QString &reason)
{
    QList<models::RefusedBill> list{{accountNo, amount, reason, format::localNow()}};
    list += repo.refusedLog();
    if (list.size() > bills::refusedLogLimit)
        list = list.mid(0, bills::refusedLogLimit);
    return bills::refusedLogText(list);
}

} // namespace

void Repo::refuseBill(const QVariantMap &row, const QString &reason)
{
    const QString id = textOf(row.value(QStringLiteral("id")));
    const QVariant amount = row.value(QStringLiteral("amount"));
    const QString log = withRefusal(*this, textOf(row.value(QStringLiteral("account_no"))),
                                    amount.isNull() || !amount.isValid() ? 0 : qint64(amount.toDouble()), reason);
    // The bill and its log entry go together: a bill must never leave the
    // store without the reader being told why. The server never took it, so
    // there is nothing to tell the server and no tombstone.
    Tx tx(*this);
    exec(QStringLiteral("DELETE FROM bill_edits WHERE bill_id = ?"), {id});
    exec(QStringLiteral("DELETE FROM bills WHERE id = ?"), {id});
    exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) "
                        "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
         {kRefusedLog, log});
    tx.commit();
    // The cache sees the log only once it is committed.
    m_settings.insert(kRefusedLog, log);
    notify();
}

void Repo::logRefused(const QString &accountNo, qint64 amount, const QString &reason)
{
    // One write, one notification.
    saveSettings({{kRefusedLog, withRefusal(*this, accountNo, amount, reason)}});
}

QList<models::RefusedBill> Repo::refusedLog() const
{
    return bills::readRefusedLog(setting(kRefusedLog));
}

// ---- queries ----------------------------------------------------------------------------------------

namespace {

// The condition of a bill filter, its values appended to `args`; empty for
// every bill.
QString billWhere(const Repo::BillFilter &f, QVariantList &args)
{
    QStringList where;
    if (f.pay) {
        where << QStringLiteral("pay = ?");
        args << models::code(*f.pay);
    }
    if (f.overrun) {
        where << QStringLiteral("overrun = ?");
        args << (*f.overrun ? 1 : 0);
    }
    if (f.dayId) {
        where << QStringLiteral("day_id = ?");
        args << *f.dayId;
    }
    if (f.unsentOnly)
        where << QStringLiteral("day_id IS NULL");
    if (f.readerId) {
        // The unsent bills are a day's few, the reader's a year of them: the
        // unsent ones are looked up by their (missing) day.
        where << (f.unsentOnly ? QStringLiteral("+reader_id = ?") : QStringLiteral("reader_id = ?"));
        args << *f.readerId;
    }
    if (f.day) {
        // Up to the next local midnight, not 24 hours on: a day where the
        // clocks change has 23 or 25 hours.
        const QDateTime start(*f.day, QTime(0, 0), QTimeZone::systemTimeZone());
        const QDateTime end(f.day->addDays(1), QTime(0, 0), QTimeZone::systemTimeZone());
        where << QStringLiteral("taken_at >= ? AND taken_at < ?");
        args << Repo::utc(start) << Repo::utc(end);
    }
    if (f.year) {
        const QDateTime start(QDate(*f.year, 1, 1), QTime(0, 0), QTimeZone::systemTimeZone());
        const QDateTime end(QDate(*f.year + 1, 1, 1), QTime(0, 0), QTimeZone::systemTimeZone());
        where << QStringLiteral("taken_at >= ? AND taken_at < ?");
        args << Repo::utc(start) << Repo::utc(end);
    }
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

// The stamp of a stored creation time as the seen mark is written, empty
// when it cannot be read. Kept: every reload meets the same texts again, and
// reading one is some 14 µs.
QString editStamp(const QString &createdAt)
{
    static QHash<QString, QString> kept;
    if (const auto it = kept.constFind(createdAt); it != kept.cend())
        return *it;
    const std::optional<QDateTime> created = models::field::parseIso(createdAt);
    const QString stamp = created ? models::BillEdit::stampOf(*created) : QString();
    if (kept.size() >= 50000)
        kept.clear();
    kept.insert(createdAt, stamp);
    return stamp;
}

} // namespace

QList<Bill> Repo::bills(const BillFilter &f)
{
    QVariantList args;
    const QString sql = QStringLiteral("SELECT * FROM bills") + billWhere(f, args) + QStringLiteral(" ORDER BY taken_at DESC");
    QList<Bill> out;
    for (const Row &r : query(sql, args))
        out.append(Bill::fromMap(r));
    return out;
}

models::BillSums Repo::billSums(const BillFilter &f)
{
    // One row per stored class name; a name the records do not know counts
    // where Bill reads it (home), and amounts are cut to whole dinars as
    // Bill cuts them.
    QVariantList args;
    const QString sql = QStringLiteral("SELECT account_type, COUNT(*), SUM(CAST(amount AS INTEGER)) FROM bills") +
                        billWhere(f, args) + QStringLiteral(" GROUP BY account_type");
    SQLite::Statement &st = statement(sql);
    bindAll(st, args);
    const auto reset = qScopeGuard([&st] { st.tryReset(); });
    models::BillSums out;
    while (st.executeStep()) {
        const SQLite::Column type = st.getColumn(0);
        const QVariant name = type.getType() == SQLITE_TEXT ? QVariant(QString::fromUtf8(type.getText(), type.getBytes()))
                                                            : QVariant();
        out.sums += models::LoadSums::of(models::accountTypeFromName(name), st.getColumn(2).getInt64());
        out.count += st.getColumn(1).getInt64();
    }
    return out;
}

namespace {

// The reader's home reloads at every bill entered, but his months of days
// and the edits of his bills move only with writes of their own tables: each
// is kept with the stamp of the tables it was read at (the program has one
// store). A rollback moves the transferred figures' count, so what a write
// read before it was undone is read again.
struct KeptMonths
{
    const Repo *repo = nullptr;
    quint64 at = 0;
    QString readerId;
    bool overrun = false;
    int months = 0;
};

struct KeptEdits
{
    const Repo *repo = nullptr;
    quint64 at = 0;
    QString readerId;
    QString seen;
    int edits = 0;
    int newAuditorEdits = 0;
};

KeptMonths &keptMonths()
{
    static KeptMonths kept;
    return kept;
}

KeptEdits &keptEdits()
{
    static KeptEdits kept;
    return kept;
}

} // namespace

Repo::ReaderTotals Repo::readerTotals(const QString &readerId, bool overrun, const QDate &day, const QString &editsSeen)
{
    ReaderTotals t;
    BillFilter f;
    f.readerId = readerId;
    f.overrun = overrun;
    f.day = day;
    t.today = billSums(f);
    f.day.reset();
    f.unsentOnly = true;
    f.pay = PayKind::cash;
    t.unsentCash = billSums(f);
    f.pay = PayKind::electronic;
    t.unsentElectronic = billSums(f);

    // Another copy of the program's commit moves every table.
    seeOthersWrites();
    const quint64 undone = tableGeneration(QString::fromLatin1(transferredFigures));
    const quint64 daysAt = tableGeneration(QStringLiteral("reader_days")) + undone;
    KeptMonths &months = keptMonths();
    if (months.repo != this || months.at != daysAt || months.readerId != readerId || months.overrun != overrun) {
        months.months = int(sum(QStringLiteral("SELECT COUNT(DISTINCT substr(date, 1, 7)) FROM reader_days "
                                               "WHERE reader_id = ? AND overrun = ? AND pay = ?"),
                                {readerId, overrun ? 1 : 0, models::code(PayKind::cash)}));
        months.repo = this;
        months.at = daysAt;
        months.readerId = readerId;
        months.overrun = overrun;
    }
    t.months = months.months;

    // The edits are counted through their bills: a bill written (pulled,
    // its reader changed, gone) may bring or take edits too, but a bill
    // entered here is new and has none, so the counts keep across it.
    const quint64 editsAt = tableGeneration(QStringLiteral("bill_edits")) +
                            repo_internal::tableRewrites(*this, QStringLiteral("bills")) + undone;
    KeptEdits &edits = keptEdits();
    if (edits.repo == this && edits.at == editsAt && edits.readerId == readerId && edits.seen == editsSeen) {
        t.edits = edits.edits;
        t.newAuditorEdits = edits.newAuditorEdits;
        return t;
    }
    // From the edits to their bills, not from a year of bills to their
    // (few) edits.
    t.edits = int(sum(QStringLiteral("SELECT COUNT(*) FROM bill_edits e CROSS JOIN bills b ON b.id = e.bill_id "
                                     "WHERE b.reader_id = ?"),
                      {readerId}));

    // Others' edits newer than the seen mark. The mark is a UTC stamp, the
    // stored times may carry any offset (or none: local time), so the store
    // hands over only those that may be newer: a time written from a date
    // five days before the mark's (more than any offset) on, and any time not
    // written from a plain date; each is then stamped as the mark was.
    QString bound;
    static const QRegularExpression datePrefix(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})"));
    if (const QRegularExpressionMatch m = datePrefix.match(editsSeen); m.hasMatch()) {
        const QDate seenDay = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
        if (seenDay.isValid())
            bound = seenDay.addDays(-5).toString(QStringLiteral("yyyy-MM-dd"));
    }
    SQLite::Statement &st = statement(QStringLiteral(
        "SELECT e.created_at FROM bill_edits e CROSS JOIN bills b ON b.id = e.bill_id "
        "WHERE b.reader_id = ? AND NOT (typeof(e.editor_role) = 'text' AND e.editor_role = 'reader') "
        "AND (?2 = '' OR e.created_at >= ?2 "
        "OR e.created_at NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')"));
    bindAll(st, {readerId, bound});
    const auto reset = qScopeGuard([&st] { st.tryReset(); });
    while (st.executeStep()) {
        const SQLite::Column c = st.getColumn(0);
        if (c.getType() != SQLITE_TEXT)
            continue;
        if (editStamp(QString::fromUtf8(c.getText(), c.getBytes())) > editsSeen)
            ++t.newAuditorEdits;
    }
    edits.repo = this;
    edits.at = editsAt;
    edits.readerId = readerId;
    edits.seen = editsSeen;
    edits.edits = t.edits;
    edits.newAuditorEdits = t.newAuditorEdits;
    return t;
}


QList<std::pair<QString, models::BillSums>> Repo::billMonths(int year, const QString &readerId)
{
    BillFilter f;
    f.year = year;
    f.readerId = readerId;
    QStringList order;
    QHash<QString, QList<Bill>> months;
    for (const Bill &b : bills(f)) {
        const QString month = format::monthKey(b.takenAt.toLocalTime().date());
        if (!months.contains(month))
            order.append(month);
        months[month].append(b);
    }
    QList<std::pair<QString, models::BillSums>> out;
    for (const QString &m : order)
        out.append({m, models::BillSums::of(months.value(m))});
    return out;
}

QList<ReaderDay> Repo::readerDays(const DayFilter &f)
{
    QStringList where;
    QVariantList args;
    if (f.readerId) {
        where << QStringLiteral("reader_id = ?");
        args << *f.readerId;
    }
    if (f.statuses) {
        if (f.statuses->isEmpty())
            return {};
        where << QStringLiteral("status IN (%1)").arg(marks(int(f.statuses->size())));
        for (DayStatus s : *f.statuses)
            args << models::code(s);
    }
    if (f.overrun) {
        where << QStringLiteral("overrun = ?");
        args << (*f.overrun ? 1 : 0);
    }
    if (f.pay) {
        where << QStringLiteral("pay = ?");
        args << models::code(*f.pay);
    }
    if (f.date) {
        where << QStringLiteral("date = ?");
        args << *f.date;
    }
    QString sql = QStringLiteral("SELECT * FROM reader_days");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY date DESC, sent_at DESC");
    QList<ReaderDay> out;
    for (const Row &r : query(sql, args))
        out.append(ReaderDay::fromMap(r));
    return out;
}

ReaderDay Repo::readerDay(const QString &dayId)
{
    const Row row = queryOne(QStringLiteral("SELECT * FROM reader_days WHERE id = ?"), {dayId});
    if (row.isEmpty())
        throw RowGone(str("لم يعد هذا الكشف موجوداً، ربما حُذف من جهاز آخر"));
    return ReaderDay::fromMap(row);
}

QList<models::BillEdit> Repo::billEdits(const std::optional<QString> &readerId)
{
    QString sql = QStringLiteral(
        "SELECT e.*, b.account_no AS account_no FROM bill_edits e LEFT JOIN bills b ON b.id = e.bill_id");
    QVariantList args;
    if (readerId) {
        sql += QStringLiteral(" WHERE b.reader_id = ?");
        args << *readerId;
    }
    sql += QStringLiteral(" ORDER BY e.created_at DESC");
    QList<models::BillEdit> out;
    for (const Row &r : query(sql, args))
        out.append(models::BillEdit::fromMap(r));
    return out;
}

std::optional<AccountType> Repo::rememberedType(const QString &accountNo)
{
    const Rows rows =
        query(QStringLiteral("SELECT account_type FROM bills WHERE account_no = ? ORDER BY taken_at DESC LIMIT 1"),
              {accountNo});
    if (rows.isEmpty())
        return std::nullopt;
    return models::accountTypeFromName(rows.first().value(QStringLiteral("account_type")));
}

#include "repo_bills.moc"
