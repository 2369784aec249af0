// Account registers and reservations on the backend: uploads by the program
// administrator, the books across branches, the book rules and booking new
// account numbers straight on the server.
#include "data/cloud/management_calls.h"
#include "data/records/wire_values.h"

#include "data/cloud/answer_verdict.h"
#include "data/cloud/cloud_management.h"

#include "core/format.h"

#include <QCoroFuture>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace models;
using namespace cloud_io;
using namespace Qt::StringLiterals;

namespace {

// Runs the management calls against the server: uploads of account files, reads of registers,
// books and reservations, the slot rules, and bookings. An upload is first turned into ready JSON
// bodies on a worker thread, then sendInParts sends the bodies one after another through
// rpcMapJson, which turns failures into a RepoError with text for the screen. Reads build a
// filtered query and turn the returned rows into small structs. Saving the slot rules and booking
// accounts also write the server's answer into the local Repo, and only after the server has
// answered. The coroutines take their arguments by value, since these must outlive the suspension
// points.
const QString kReserved = QStringLiteral("reserved_accounts");
const QString kUploadFailed = QStringLiteral("تعذّر الرفع — تأكّد من الإنترنت");

} // namespace

// ---- uploads -------------------------------------------------------------------------------

QCoro::Task<QJsonObject> ManagementCalls::rpcMap(QString name, QJsonObject params)
{
    co_return co_await rpcMapJson(std::move(name), QJsonDocument(params).toJson(QJsonDocument::Compact));
}

// Takes a body that is already serialised, so the uploads can do that work on a worker and rpcMap
// can share the same error handling. The server's own reason, as judgeAnswer reads it, comes
// before the general upload text.
QCoro::Task<QJsonObject> ManagementCalls::rpcMapJson(QString name, QByteArray params)
{
    if (!m_ready)
        throw RepoError(noServer);
    QJsonValue reply;
    try {
        reply = co_await m_client->rpcJson(name, std::move(params));
    } catch (const BackendError &e) {
        std::fprintf(stderr, "varnod: %s: %s\n", qPrintable(name), e.what());
        throw RepoError(judgeAnswer(e).textOr(kUploadFailed));
    } catch (...) {
        throw RepoError(kUploadFailed);
    }
    // Callers read keys from the result without checking its shape, so a null, an array or a plain
    // value counts as a failed call even though the server did answer.
    if (!reply.isObject())
        throw RepoError(kUploadFailed);
    co_return reply.toObject();
}

namespace {

// The result of a worker's run. When `failed` is set, `value` is merely default-constructed and
// must not be used; T therefore needs a default constructor.
template<typename T>
struct Built
{
    T value;
    bool failed = false;
};

// An upload's arguments, written out on a worker: a big register's ranges
// sort every serial, and a big list's text runs to megabytes, both too long
// for the event loop while the screen shows the run. The worker hands back
// a value, never an exception (QtConcurrent would turn it into
// QUnhandledException). Not a coroutine: GCC 12 destroys a callable passed
// by value into one once too often.
template<typename F>
auto onWorker(F build) -> QFuture<Built<decltype(build())>>
{
    // The callable is moved into this lambda, which is not mutable, so `build` is const here: a
    // callable with a mutable call operator would not compile. Whatever it needs must be captured
    // by value, as it runs on another thread.
    return QtConcurrent::run([build = std::move(build)]() {
        Built<decltype(build())> b;
        try {
            b.value = build();
        } catch (...) {
            b.failed = true;
        }
        return b;
    });
}

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// An upload's calls: every part but the last through the part procedure,
// then the last call with whatever goes with it. All of them carry one
// upload id, so that a call the server answered once is answered the same
// again (a repeat changes nothing).
struct Calls
{
    QList<QByteArray> parts;
    QByteArray last;
    // Running totals, one entry for the same index in `parts`: 2500 accounts at 1000 a call give
    // 1000 and 2000, and the last call carries the other 500.
    QList<qint64> sentAfter; // accounts gone up after each part
    qint64 accounts = 0;     // in all, parts and last
};

// One list an upload carries: `per` of it a call.
struct Slices
{
    // Not owned: it must point to text that outlives callsOf, as the string literals passed here
    // do. It becomes the argument's name in the JSON.
    const char *key;
    QJsonArray list;
    // Must be at least 1, because callsOf divides by it; the upload methods clamp their settings
    // for this reason.
    qsizetype per;
};

// The lists in parts after `head` (the arguments every call takes): call i
// takes the i-th slice of every list, the last call the rest of each and
// `tail`. The first list is the accounts the progress counts.
Calls callsOf(const QList<Slices> &lists, QJsonObject head, const QJsonObject &tail, QString upload)
{
    // Starts at 1 so that empty lists still produce the last call, the one that completes the
    // upload. The list needing the most calls decides the count, rounded up: 2500 items at 1000 a
    // call give (2500 + 999) / 1000 = 3.
    qsizetype count = 1;
    for (const Slices &l : lists)
        count = std::max(count, (l.list.size() + l.per - 1) / l.per);
    // Clamped to the list's end, so a start beyond a shorter list yields an empty array instead of
    // reading out of range.
    const auto slice = [](const Slices &l, qsizetype from, qsizetype n) {
        QJsonArray out;
        for (qsizetype i = from; i < std::min(l.list.size(), from + n); ++i)
            out.append(l.list.at(i));
        return out;
    };
    Calls calls;
    calls.accounts = lists.isEmpty() ? 0 : lists.first().list.size();
    // An id passed in continues an earlier upload under its own name; an empty one starts a new
    // upload. It goes into `head` before the bodies are built, so the parts and the last call
    // share it.
    head.insert(QStringLiteral("p_upload"),
                upload.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : upload);
    // Builds calls 0 to count - 2; the final slice is left for the last call below. With a count
    // of 1 there are no parts at all.
    for (qsizetype i = 0; i + 1 < count; ++i) {
        QJsonObject part = head;
        for (const Slices &l : lists) {
            const QJsonArray taken = slice(l, i * l.per, l.per);
            // A list that has run out is left out of the part, except the first one: its key is
            // sent even when empty, so a part carrying only ranges still has its accounts
            // argument.
            if (!taken.isEmpty() || &l == &lists.first())
                part.insert(QLatin1String(l.key), taken);
        }
        calls.parts.append(compact(part));
        // Capped at the total for the case where another list needs more calls than the accounts
        // do: 1200 accounts at 1000 a call, with ranges filling four calls, give 1000, 1200 and
        // 1200.
        calls.sentAfter.append(std::min(calls.accounts, (i + 1) * lists.first().per));
    }
    QJsonObject last = head;
    // Goes in after `head` and before the lists, so on an equal name the tail replaces a head
    // argument and a list replaces the tail.
    for (auto it = tail.constBegin(); it != tail.constEnd(); ++it)
        last.insert(it.key(), it.value());
    // The list's full size serves as the length and slice clamps it, which means "everything from
    // here on". As `count` covers the longest list, no more than `per` items are left. Unlike in
    // the parts, empty lists keep their key here.
    for (const Slices &l : lists)
        last.insert(QLatin1String(l.key), slice(l, (count - 1) * l.per, l.list.size()));
    calls.last = compact(last);
    return calls;
}

Calls registerCalls(const QString &branchId, const registry::RegisterFile &file,
                    const QList<registry::RegisterRange> &ranges, const QString &fileName, bool overruns, qsizetype per,
                    qsizetype rangesPer, const QString &upload)
{
    // Sorted so that the same file is cut into the same slices on a later run. A resumed upload
    // repeats its parts under the old id, and part i should then hold the accounts it held before.
    QStringList marked(file.starred.begin(), file.starred.end());
    marked.sort();
    return callsOf(
        {{"p_starred", QJsonArray::fromStringList(marked), per}, {"p_ranges", registry::rangesJson(ranges), rangesPer}},
        {{QStringLiteral("p_branch"), branchId},
         {QStringLiteral("p_overruns"), overruns ? 1 : 0},
         {QStringLiteral("p_file"), fileName}},
        {}, upload);
}

// What a failed call leaves behind once parts were stored, after the
// server's own reason.
QString stoppedAfter(const QString &why, qint64 sent, qint64 all)
{
    // `sent` counts the accounts of the parts already answered; those in the call that failed are
    // not included.
    return why + u" — توقّف الرفع بعد حجز "_s + QString::number(sent) + u" من "_s + QString::number(all)
         + u" حساب منجّم؛ تبقى هذه محجوزة، ولم تتغيّر مديات الفرع — ارفع الملف من جديد لإكماله"_s;
}

// The counterpart of stoppedAfter for a report of reserved accounts. Both have the signature
// sendInParts expects for `stopped`, so either can be handed over as it is.
QString reportStoppedAfter(const QString &why, qint64 sent, qint64 all)
{
    return why + u" — توقّف الرفع بعد "_s + QString::number(sent) + u" من "_s + QString::number(all)
         + u" حساب في التقرير؛ ما حُجز منها يبقى محجوزاً — ارفع التقرير من جديد لإكماله"_s;
}

} // namespace

// Only builds the text, with the file's own count and the limit; uploadRegister decides when to
// throw it.
QString ManagementCalls::tooManyRanges(qsizetype ranges)
{
    return u"في الملف "_s + QString::number(ranges) + u" مدى من الأرقام المتتابعة، وأكثر ما يُرفع في الملف الواحد "_s +
           QString::number(kRangesPerUpload) + u" — قسّم الملف حسب السجل وارفع كل قسم وحده"_s;
}

// Sends strictly in order: a part goes out only once the one before it has been answered, and the
// last call only after all the parts. The first failure ends the run, leaving the stored parts
// where they are. The parts' replies are dropped; the result is the last call's reply.
QCoro::Task<QJsonObject> ManagementCalls::sendInParts(QString partName, QString lastName, QList<QByteArray> parts,
                                                      QByteArray last, QList<qint64> sentAfter, qint64 all,
                                                      std::function<QString(QString, qint64, qint64)> stopped,
                                                      std::function<void(qint64, qint64)> progress)
{
    // A call after stored parts fails with what those parts left behind.
    const auto call = [](ManagementCalls *self, QString name, QByteArray params, qint64 sent, qint64 all, bool after,
                         std::function<QString(QString, qint64, qint64)> stopped) -> QCoro::Task<QJsonObject> {
        // Everything this coroutine uses, `self` included, comes in as a parameter. Parameters are
        // copied into the coroutine's frame, whereas captures would stay in the lambda object and
        // tie the task to its lifetime.
        try {
            co_return co_await self->rpcMapJson(std::move(name), std::move(params));
        } catch (const RepoError &e) {
            // Nothing was stored before this call, so the plain reason is enough and passes
            // through unchanged.
            if (!after)
                throw;
            throw RepoError(stopped(e.message(), sent, all));
        }
    };
    qint64 sent = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        auto sending = call(this, partName, std::move(parts[i]), sent, all, i > 0, stopped);
        co_await std::move(sending);
        // Moved on only after the answer, so a failure in the next call reports what the server
        // has confirmed. Without an entry for this part the previous total stands.
        sent = sentAfter.value(i, sent);
        if (progress)
            progress(sent, all);
    }
    auto ending = call(this, lastName, std::move(last), sent, all, !parts.isEmpty(), stopped);
    QJsonObject result = co_await std::move(ending);
    // An upload that fits in one call reports no progress at all. With parts, the full total is
    // shown only once the last call has succeeded, even if the parts already held all the
    // accounts.
    if (progress && !parts.isEmpty())
        progress(all, all);
    co_return result;
}

QCoro::Task<QJsonObject> ManagementCalls::uploadRegister(QString branchId, registry::RegisterFile file,
                                                         QString fileName, bool overruns,
                                                         std::function<void(qint64, qint64)> progress, QString resume)
{
    // rpcMapJson checks this as well; asking here spares the work of building the bodies when
    // there is no server to send them to.
    if (!m_ready)
        throw RepoError(noServer);
    // A setting of zero or less would make callsOf divide by zero or cut backwards, so both sizes
    // are held at 1 or more.
    const qsizetype per = std::max(1, m_accountsPerCall);
    const qsizetype rangesPer = std::max(1, m_rangesPerCall);
    // Counted on the worker: a big register's ranges sort every serial.
    QFuture<Built<std::pair<Calls, qsizetype>>> building =
        onWorker([branchId = std::move(branchId), file = std::move(file), fileName = std::move(fileName), overruns, per,
                  rangesPer, resume = std::move(resume)] {
            const QList<registry::RegisterRange> ranges = file.ranges();
            // Over the limit the count goes back with no calls. An exception would not do:
            // onWorker reduces it to a flag, and the message needs the number.
            if (ranges.size() > kRangesPerUpload)
                return std::pair(Calls{}, ranges.size());
            return std::pair(registerCalls(branchId, file, ranges, fileName, overruns, per, rangesPer, resume),
                             ranges.size());
        });
    Built<std::pair<Calls, qsizetype>> built = co_await building;
    if (built.failed)
        throw RepoError(kUploadFailed);
    // The same comparison as on the worker, repeated here because this is where the error can be
    // thrown with its text. Past this line the calls are filled in.
    if (built.value.second > kRangesPerUpload)
        throw RepoError(tooManyRanges(built.value.second));
    // A reference into `built`, which lives in this coroutine's frame until the sending ends. Only
    // the lists are moved out below; `accounts` is a plain number and stays readable.
    Calls &calls = built.value.first;
    auto sending = sendInParts(QStringLiteral("upload_register_part"), QStringLiteral("upload_register"),
                               std::move(calls.parts), std::move(calls.last), std::move(calls.sentAfter),
                               calls.accounts, stoppedAfter, std::move(progress));
    co_return co_await std::move(sending);
}

QCoro::Task<QJsonObject> ManagementCalls::uploadReserved(QString branchId, registry::RegisterFile file,
                                                         QString fileName, bool overruns,
                                                         std::function<void(qint64, qint64)> progress, QString resume)
{
    if (!m_ready)
        throw RepoError(noServer);
    const qsizetype per = std::max(1, m_accountsPerCall);
    // Sends the file's whole account list in the order it was read, with no ranges and so no limit
    // on them to check. Only `accounts` is taken from the file.
    QFuture<Built<Calls>> building =
        onWorker([branchId, accounts = std::move(file.accounts), fileName, overruns, per, resume = std::move(resume)] {
            return callsOf({{"p_accounts", QJsonArray::fromStringList(accounts), per}},
                           {{QStringLiteral("p_branch"), branchId},
                            {QStringLiteral("p_overruns"), overruns ? 1 : 0},
                            {QStringLiteral("p_file"), fileName}},
                           {}, resume);
        });
    Built<Calls> built = co_await building;
    if (built.failed)
        throw RepoError(kUploadFailed);
    auto sending =
        sendInParts(QStringLiteral("upload_reserved_part"), QStringLiteral("upload_reserved"),
                    std::move(built.value.parts), std::move(built.value.last), std::move(built.value.sentAfter),
                    built.value.accounts, reportStoppedAfter, std::move(progress));
    co_return co_await std::move(sending);
}

QCoro::Task<QList<ManagementCalls::HalfwayUpload>> ManagementCalls::halfwayUploads(QString branchId)
{
    if (!m_ready)
        throw RepoError(noServer);
    const QString failed = u"تعذّر جلب الرفع غير المكتمل — تأكّد من الإنترنت"_s;
    QJsonValue reply;
    try {
        const QJsonObject args{{QStringLiteral("p_branch"), branchId}};
        auto task = m_client->rpc(QStringLiteral("halfway_uploads"), args);
        reply = co_await std::move(task);
    } catch (...) {
        throw RepoError(failed);
    }
    // An empty array is a good answer, meaning no unfinished uploads; anything but an array is a
    // failure, so the screen does not mistake it for "none".
    if (!reply.isArray())
        throw RepoError(failed);
    QList<HalfwayUpload> out;
    for (const QJsonValue &v : reply.toArray()) {
        const QJsonObject o = v.toObject();
        HalfwayUpload h;
        h.upload = o.value(QStringLiteral("upload")).toString();
        // Any other kind is taken as a register upload. releaseUpload turns this flag back into
        // the server's word, so the two must agree on the names.
        h.report = o.value(QStringLiteral("kind")).toString() == QStringLiteral("report");
        h.overruns = wire::isOne(o.value(QStringLiteral("overruns")));
        h.fileName = o.value(QStringLiteral("file_name")).toString();
        // A missing or unreadable time gives an invalid QDateTime, not an error, and the entry is
        // still listed.
        h.began = QDateTime::fromString(o.value(QStringLiteral("began_at")).toString(), Qt::ISODateWithMs);
        h.parts = wire::wholeOrNumericText(o.value(QStringLiteral("parts"))).value_or(0);
        h.held = wire::wholeOrNumericText(o.value(QStringLiteral("held"))).value_or(0);
        h.ranges = wire::wholeOrNumericText(o.value(QStringLiteral("ranges"))).value_or(0);
        out.append(h);
    }
    co_return out;
}

// Hands the server the upload's id together with its branch, kind and overruns flag, the last two
// rebuilt from what halfwayUploads read. Returns how many accounts were released, or 0 when the
// reply has no readable count.
QCoro::Task<qint64> ManagementCalls::releaseUpload(HalfwayUpload upload, QString branchId)
{
    const QJsonObject args{{QStringLiteral("p_upload"), upload.upload},
                           {QStringLiteral("p_branch"), branchId},
                           {QStringLiteral("p_kind"), upload.report ? u"report"_s : u"register"_s},
                           {QStringLiteral("p_overruns"), upload.overruns ? 1 : 0}};
    auto task = rpcMap(QStringLiteral("release_upload"), args);
    const QJsonObject reply = co_await std::move(task);
    co_return wire::wholeOrNumericText(reply.value(QStringLiteral("released"))).value_or(0);
}

QCoro::Task<QList<AccountUpload>> ManagementCalls::accountUploads()
{
    if (!m_client)
        throw RepoError(noServer);
    // The nested `branches(...)` asks the server to join in the branch's name and governorate,
    // which saves a second request.
    QUrlQuery q = selectQuery(QStringLiteral("kind,overruns,file_name,summary,created_at,branches(name,governorate)"));
    q.addQueryItem(QStringLiteral("order"), QStringLiteral("created_at.desc"));
    // The newest 200 only: the order above is by creation time, descending, so older uploads drop
    // off the end.
    q.addQueryItem(QStringLiteral("limit"), QStringLiteral("200"));
    const QJsonArray rows = co_await m_client->select(QStringLiteral("account_uploads"), q);
    QList<AccountUpload> out;
    for (const QJsonValue &v : rows)
        out.append(AccountUpload::fromMap(v.toObject()));
    co_return out;
}

// ---- registers and books ---------------------------------------------------------------------

QCoro::Task<QList<std::pair<QString, bool>>> ManagementCalls::branchRegisters(QString branchId)
{
    if (!m_ready)
        throw RepoError(noServer);
    QUrlQuery q = selectQuery(QStringLiteral("prefix,overruns"));
    q.addQueryItem(QStringLiteral("branch_id"), QStringLiteral("eq.") + branchId);
    q.addQueryItem(QStringLiteral("deleted"), QStringLiteral("eq.false"));
    q.addQueryItem(QStringLiteral("stray"), QStringLiteral("eq.0"));
    q.addQueryItem(QStringLiteral("order"), QStringLiteral("id"));
    const QJsonArray rows = co_await selectAll(QStringLiteral("account_ranges"), q);
    QList<std::pair<QString, bool>> out;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        const QJsonValue prefix = row.value(QStringLiteral("prefix"));
        const std::pair<QString, bool> pair{wire::text(prefix), wire::isOne(row.value(QStringLiteral("overruns")))};
        // A register usually spans several ranges, and each is a row of its own: three rows with
        // the same prefix and flag leave one pair. The same prefix with and without overruns stays
        // as two.
        if (!out.contains(pair))
            out.append(pair);
    }
    // Ordinary registers first, then overruns, and by prefix within each group, so ("200000",
    // false) comes before ("100000", true). Comparing as text matches numeric order as long as
    // prefixes have the same length.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        if (a.second != b.second)
            return !a.second;
        return a.first < b.first;
    });
    co_return out;
}

QCoro::Task<ManagementCalls::Book> ManagementCalls::branchBook(QString branchId, QString prefix, bool overruns)
{
    if (!m_ready)
        throw RepoError(noServer);
    // The prefix goes into a LIKE pattern: anything but six digits could
    // widen it to other registers.
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!sixDigits.match(prefix).hasMatch())
        throw RepoError(QStringLiteral("رقم السجل ستة أرقام"));

    QUrlQuery rq = selectQuery(QStringLiteral("from_serial,to_serial"));
    rq.addQueryItem(QStringLiteral("branch_id"), QStringLiteral("eq.") + branchId);
    rq.addQueryItem(QStringLiteral("prefix"), QStringLiteral("eq.") + prefix);
    rq.addQueryItem(QStringLiteral("overruns"), overruns ? QStringLiteral("eq.1") : QStringLiteral("eq.0"));
    rq.addQueryItem(QStringLiteral("deleted"), QStringLiteral("eq.false"));
    rq.addQueryItem(QStringLiteral("stray"), QStringLiteral("eq.0"));
    rq.addQueryItem(QStringLiteral("order"), QStringLiteral("id"));
    const QJsonArray ranges = co_await selectAll(QStringLiteral("account_ranges"), rq);

    Book book;
    // The first range sets both bounds, otherwise a starting value of 0 would win every minimum:
    // ranges 5–40 and 60–90 must give 5 and 90. The gap between ranges is not recorded, and with
    // no ranges the Book keeps its initial bounds.
    bool first = true;
    for (const QJsonValue &v : ranges) {
        const QJsonObject r = v.toObject();
        const qint64 from = wire::wholeOrNumericText(r.value(QStringLiteral("from_serial"))).value_or(0);
        const qint64 to = wire::wholeOrNumericText(r.value(QStringLiteral("to_serial"))).value_or(0);
        book.lowest = first ? from : std::min(book.lowest, from);
        book.highest = first ? to : std::max(book.highest, to);
        first = false;
    }

    QUrlQuery q = selectQuery(QStringLiteral("account_no,holder,kind,parent,plot_slots,source,cost_id"));
    q.addQueryItem(QStringLiteral("branch_id"), QStringLiteral("eq.") + branchId);
    q.addQueryItem(QStringLiteral("deleted"), QStringLiteral("eq.false"));
    // Matches the accounts whose number begins with the register's six digits; the check at the
    // top keeps wildcards out of the pattern.
    q.addQueryItem(QStringLiteral("account_no"), QStringLiteral("like.") + prefix + QLatin1Char('%'));
    q.addQueryItem(QStringLiteral("order"), QStringLiteral("account_no.desc"));
    const QJsonArray rows = co_await selectAll(kReserved, q);
    for (const QJsonValue &v : rows)
        book.rows.append(v.toObject());
    co_return book;
}

QCoro::Task<QList<ReservedAccount>> ManagementCalls::reservations(std::optional<QStringList> branchIds, QString firstDay,
                                                     bool overruns, QString lastDay)
{
    if (!m_client)
        throw RepoError(noServer);
    QUrlQuery q = selectQuery(QStringLiteral("account_no,holder,reserved_on,overruns,source,branch_id"));
    q.addQueryItem(QStringLiteral("deleted"), QStringLiteral("eq.false"));
    // Takes the reservations made from a cost, and those made from the book only where a cost is
    // linked to them. Plain book bookings are left out.
    q.addQueryItem(QStringLiteral("or"),
                   QStringLiteral("(source.eq.cost,and(source.eq.book,cost_id.not.is.null,cost_id.neq.))"));
    q.addQueryItem(QStringLiteral("overruns"), overruns ? QStringLiteral("eq.1") : QStringLiteral("eq.0"));
    // addQueryItem adds a second entry under the same name and does not replace the first, so both
    // conditions apply and both days are included.
    q.addQueryItem(QStringLiteral("reserved_on"), QStringLiteral("gte.") + firstDay);
    q.addQueryItem(QStringLiteral("reserved_on"), QStringLiteral("lte.") + lastDay);
    // No list and an empty list mean the same here: no filter, hence all branches. A caller that
    // means "no branches" must not make this call.
    if (branchIds && !branchIds->isEmpty())
        q.addQueryItem(QStringLiteral("branch_id"), inList(*branchIds));
    q.addQueryItem(QStringLiteral("order"), QStringLiteral("reserved_on.desc,account_no.desc"));
    // A month across every branch runs to tens of thousands: each page is
    // read as it comes, not the whole list after the last answer. The four
    // fields are read as a row map reads them, without making one of every row.
    auto out = std::make_shared<QList<ReservedAccount>>();
    std::function<void(const QJsonArray &)> take = [out](const QJsonArray &page) {
        const auto text = [](const QJsonObject &o, QLatin1StringView key) { return wire::text(o.value(key)); };
        for (const QJsonValue &v : page) {
            const QJsonObject o = v.toObject();
            // Filled by position: the four values must stay in the order in which ReservedAccount
            // declares its fields.
            out->append({text(o, "account_no"_L1), text(o, "holder"_L1), text(o, "reserved_on"_L1),
                         text(o, "branch_id"_L1)});
        }
    };
    auto reading = selectEach(kReserved, q, std::move(take));
    co_await std::move(reading);
    QList<ReservedAccount> read = std::move(*out);
    co_return read;
}

// ---- book rules ------------------------------------------------------------------------------

namespace {

// SlotSettings::decode reads text, so the object is serialised again first. A null, a value that
// is no object and an empty object are all passed on as "nothing stored", leaving it to decode to
// choose the rules.
reservation_book::SlotSettings rulesOf(const QJsonValue &rules)
{
    if (rules.isObject() && !rules.toObject().isEmpty())
        return reservation_book::SlotSettings::decode(
            QString::fromUtf8(QJsonDocument(rules.toObject()).toJson(QJsonDocument::Compact)));
    return reservation_book::SlotSettings::decode(std::nullopt);
}

} // namespace

QCoro::Task<ManagementCalls::SlotRules> ManagementCalls::slotRulesCopy()
{
    if (!m_client)
        throw RepoError(noServer);
    QUrlQuery q = selectQuery(QStringLiteral("slot_rules,slot_rules_version"));
    q.addQueryItem(QStringLiteral("id"), QStringLiteral("eq.1"));
    const QJsonArray rows = co_await m_client->select(QStringLiteral("app_settings"), q);
    // What the caller gets when the settings row is missing: the rules decode gives for nothing
    // stored, at version 0.
    SlotRules out{rulesOf(QJsonValue()), 0};
    if (!rows.isEmpty()) {
        const QJsonObject row = rows.first().toObject();
        out.rules = rulesOf(row.value(QStringLiteral("slot_rules")));
        out.version = wire::whole(row.value(QStringLiteral("slot_rules_version"))).value_or(0);
    }
    co_return out;
}

QCoro::Task<reservation_book::SlotSettings> ManagementCalls::slotRules()
{
    SlotRules copy = co_await slotRulesCopy();
    co_return copy.rules;
}

// Sends the version along with the rules, and the server answers whether it saved them and which
// version it now holds. A refusal is not an exception: the caller must look at `saved`, and finds
// the server's own rules in `held`.
QCoro::Task<ManagementCalls::SlotRulesSave> ManagementCalls::setSlotRules(reservation_book::SlotSettings rules, qint64 version)
{
    const QString failed = QStringLiteral("تعذّر حفظ الإعداد — تأكّد من الإنترنت");
    QJsonValue reply;
    try {
        if (!m_client)
            throw RepoError(noServer);
        const QJsonObject args{{QStringLiteral("p_rules"), rules.toJson()}, {QStringLiteral("p_version"), version}};
        reply = co_await m_client->rpc(QStringLiteral("set_slot_rules"), args);
    } catch (const BackendError &e) {
        std::fprintf(stderr, "varnod: set_slot_rules: %s\n", e.what());
        throw RepoError(judgeAnswer(e).textOr(failed));
    } catch (...) {
        throw RepoError(failed);
    }
    const QJsonObject o = reply.toObject();
    const std::optional<qint64> heldVersion = wire::whole(o.value(QStringLiteral("version")));
    // A reply without a version cannot be matched to any state on the server, so it counts as a
    // failure and the local copy stays untouched. A reply that is no object ends here too.
    if (!heldVersion)
        throw RepoError(failed);
    SlotRulesSave out;
    out.saved = o.value(QStringLiteral("saved")).toBool();
    out.held.version = *heldVersion;
    // After a save the rules just sent are the ones in force; otherwise the reply's rules are.
    out.held.rules = out.saved ? rules : rulesOf(o.value(QStringLiteral("rules")));
    // Written in both cases, so that after a refused save this device works by the rules the
    // server holds, not the ones the user tried to set.
    Repo::instance().saveSettings({{QStringLiteral("slot_rules"), out.held.rules.encode()}});
    co_return out;
}

// ---- booking ----------------------------------------------------------------------------------

QCoro::Task<> ManagementCalls::bookAccounts(QStringList accountNumbers, QString holder, QString holderPhone, QString kind,
                                  bool overruns, QString parent, int plotSlots)
{
    // Booking has no offline path: only the server sees the bookings of all devices, so only it
    // can refuse a number that is already taken.
    if (!m_ready)
        throw RepoError(QStringLiteral("الحجز من الدفتر يحتاج إنترنت") + QLatin1Char('\n')
                        + QStringLiteral("حتى لا يُحجز الحساب نفسه مرتين"));
    auto &repo = Repo::instance();
    const QString stamp = repo.utcNow();
    const QString today = format::todayKey();
    const QString branchId = repo.setting(QStringLiteral("branch_id"));
    QJsonArray rows;
    for (qsizetype i = 0; i < accountNumbers.size(); ++i) {
        // The plot's slots are counted once, on the first account of a booking without a parent.
        // Three numbers with `plotSlots` 2 give 2, 1, 1; with a parent given they are 1, 1, 1.
        const int taken = i == 0 && parent.isEmpty() ? plotSlots : 1;
        rows.append(QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                {QStringLiteral("branch_id"), branchId},
                                {QStringLiteral("account_no"), accountNumbers.at(i)},
                                {QStringLiteral("overruns"), overruns ? 1 : 0},
                                {QStringLiteral("source"), QStringLiteral("book")},
                                {QStringLiteral("holder"), holder.trimmed()},
                                {QStringLiteral("holder_phone"), holderPhone.trimmed()},
                                {QStringLiteral("reserved_on"), today},
                                {QStringLiteral("kind"), kind},
                                {QStringLiteral("parent"), parent},
                                {QStringLiteral("plot_slots"), taken},
                                {QStringLiteral("created_at"), stamp},
                                {QStringLiteral("updated_at"), stamp}});
    }
    const QString offline = QStringLiteral("تعذّر الحجز — تأكّد من الإنترنت");
    // C++ does not allow co_await inside a catch handler, so the handler only notes what happened
    // and the follow-up calls are made after it.
    bool clash = false, rights = false;
    QJsonArray stored;
    try {
        stored = co_await m_client->insert(kReserved, rows, true);
    } catch (const BackendError &e) {
        std::fprintf(stderr, "varnod: booking: %s\n", e.what());
        const QString lostWhy = m_session ? m_session->lostWhy() : QString();
        const AnswerVerdict verdict = judgeAnswer(e);
        if (e.sessionEnded())
            throw RepoError(lostWhy.isEmpty() ? verdict.text : lostWhy);
        // The caller's rights refused (a stopped account has no role): the
        // server says below whether the session still stands.
        rights = verdict.asksSession;
        // 23505 is PostgreSQL's code for a broken unique constraint, here a number already booked.
        // Other errors that do not question the session end at once with their own text.
        if (!rights && e.code() != QLatin1String("23505"))
            throw RepoError(verdict.textOr(offline));
        clash = !rights;
    } catch (const RepoError &) {
        throw;
    } catch (...) {
        throw RepoError(offline);
    }
    if (rights) {
        try {
            if (!m_session)
                throw RepoError(offline);
            // Throws if the session is gone or the account may no longer write. Returning quietly
            // means the session stands and the refusal concerned this booking, which is what the
            // text after the block says.
            co_await m_session->confirm();
        } catch (const BackendError &e) {
            // Read only now, because confirm may just have ended the session and set the reason.
            const QString lostWhy = m_session->lostWhy();
            if (e.sessionEnded())
                throw RepoError(lostWhy.isEmpty() ? e.text() : lostWhy);
            throw RepoError(offline);
        } catch (...) {
            throw RepoError(offline);
        }
        throw RepoError(QStringLiteral("لم يقبل الخادم الحجز بهذا الحساب — راجع الدائرة"));
    }
    if (clash) {
        // One of the numbers went to another device meanwhile: bring the
        // book up to date before the user asks for new suggestions.
        if (m_hooks.bookChanged)
            co_await m_hooks.bookChanged();
        throw RepoError(QStringLiteral("حُجز أحد هذه الحسابات قبل لحظات من جهاز آخر") + QLatin1Char('\n')
                        + QStringLiteral("اقترح الحسابات من جديد"));
    }
    // The local copy is made from the rows the server returned, not the ones sent, so values the
    // server set or changed are kept.
    Rows local;
    for (const QJsonValue &v : stored)
        local.append(wire::storeRow(v.toObject()));
    try {
        repo.applyRemote(kReserved, local);
    } catch (const RepoError &) {
        throw;
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر الحجز — تأكّد من الإنترنت"));
    }
}
