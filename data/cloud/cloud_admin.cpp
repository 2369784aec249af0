// Management reads across branches, the management's limits, holidays and
// cycles, and the reads of the server archive.
#include "data/cloud/management_calls.h"
#include "data/records/wire_values.h"

#include "data/cloud/answer_verdict.h"
#include "data/cloud/cloud_management.h"

#include "core/format.h"
#include "core/platform/platform.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstdio>
#include <optional>

#include <QtConcurrent/QtConcurrentRun>

using namespace models;
using namespace cloud_io;

namespace {

// Rows asked for in one request. The server may return fewer, so the loops below count what
// arrived and do not take this number as the page's true size.
constexpr int kPage = 1000;
// A bound on the pages of one list (ten million rows at full pages): a
// server that never answers an empty page fails the read, never cuts it.
constexpr int kMaxPages = 10000;

// `query` asking for the page of rows from `offset` on.
QUrlQuery pageOf(QUrlQuery query, qint64 offset)
{
    // The query is taken by value, so each page starts from the caller's untouched query. Page
    // marks would otherwise pile up in it from one request to the next. With offset 3000 the
    // request gains limit=1000 and offset=3000.
    query.addQueryItem(QStringLiteral("limit"), QString::number(kPage));
    query.addQueryItem(QStringLiteral("offset"), QString::number(offset));
    return query;
}

// Adds a condition without replacing an earlier one on the same column. overrunsMonth() relies on
// this: it sets both a lower and an upper bound on "date".
void where(QUrlQuery &q, const QString &column, const QString &condition) { q.addQueryItem(column, condition); }

// The reply of a procedure that answers with a list of rows.
// The management's sums run over every branch it sees, and under a loaded
// server they answer in tens of seconds: the wait for their answer is three
// times an ordinary request's, so a slow answer is not taken for no answer.
Timeouts reportLimits(const Timeouts &usual)
{
    // Works on a copy, so the client's ordinary limits stay as they were for other requests. A
    // usual answer limit of 10000 ms would become 30000 ms, and the limit for reading the body
    // doubles.
    Timeouts t = usual;
    t.responseMs *= 3;
    t.bodyMs *= 2;
    return t;
}

// All or nothing: a reply that is no list, or one element that is no object, throws ReadError
// instead of giving a shorter list, because sums with a row missing would look complete. An empty
// list is a valid answer.
QList<QJsonObject> objectList(const QJsonValue &reply)
{
    if (!reply.isArray())
        throw ReadError("not a list");
    QList<QJsonObject> out;
    for (const QJsonValue &v : reply.toArray()) {
        if (!v.isObject())
            throw ReadError("not an object");
        out.append(v.toObject());
    }
    return out;
}

// The months of every branch in a collection answer; none when it is no list
// of rows. Read on a worker: a year of a thousand branches is ten thousand
// rows, a tenth of a second of the event loop. The worker hands back a value,
// never an exception. Not a coroutine: GCC 12 destroys a callable passed by
// value into one once too often.
QFuture<std::optional<ManagementCalls::CollectionMap>> readCollection(QByteArray body)
{
    // The bytes are moved into the worker's own function object, so nothing in the caller has to
    // outlive the reading. None stands for every kind of unreadable answer, and collection() turns
    // it into its failure text.
    return QtConcurrent::run([body = std::move(body)]() -> std::optional<ManagementCalls::CollectionMap> {
        try {
            // A scalar answer is valid JSON too: wrapped, as every answer is read.
            const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]");
            // A blank body would become "[]" once wrapped, which is valid JSON with nothing in it,
            // so it is tested apart. Broken JSON gives a document that is no array. After this
            // test first() is certain to exist; for a body of [{...}] it is the inner list of
            // rows.
            if (body.trimmed().isEmpty() || !doc.isArray() || doc.array().isEmpty())
                return std::nullopt;
            ManagementCalls::CollectionMap out;
            for (const QJsonObject &row : objectList(doc.array().first())) {
                const QString branch = json::text(row, QStringLiteral("branch_id"));
                const QString month = json::text(row, QStringLiteral("month"));
                // Branch first, then month. A second row for the same branch and month would
                // replace the first and not add to it, so the reply is expected to hold one row
                // for each pair.
                out[branch][month] = LoadSums::fromMap(row.toVariantMap());
            }
            return out;
        } catch (...) {
            return std::nullopt;
        }
    });
}

// Turns the scopes into the names the server's procedures take, in the order given.
QJsonArray scopeNames(const QList<TransferScope> &scopes)
{
    QJsonArray a;
    for (TransferScope s : scopes)
        a.append(name(s));
    return a;
}

} // namespace

// ---- paging ------------------------------------------------------------------------

// Whole-table reads go in pages, and a page shorter than asked is no end:
// the service's own cap on rows an answer ("max rows") may be below the page
// asked for, so a short page is followed by the next from where it stopped,
// and only an empty page ends the list.
QCoro::Task<QJsonArray> ManagementCalls::selectAll(QString table, QUrlQuery query)
{
    // Collects the pages into one array. The callback writes through a reference into this
    // coroutine's frame, which lives until selectEach() has ended, so the task must be awaited
    // here and not handed on.
    QJsonArray all;
    // Named first: GCC 12 destroys an awaited call's argument temporaries twice.
    std::function<void(const QJsonArray &)> take = [&all](const QJsonArray &page) {
        for (const QJsonValue &v : page)
            all.append(v);
    };
    auto pages = selectEach(std::move(table), std::move(query), std::move(take));
    co_await std::move(pages);
    co_return all;
}

// Hands each page to `take` in order, before the next one is requested. With 2500 rows and full
// pages, the offsets asked are 0, 1000, 2000 and 2500, and the last answer is empty. The caller's
// query needs an order that leaves no ties, usually by ending in the id, and no limit or offset of
// its own. An exception from a request or from `take` ends the read.
QCoro::Task<> ManagementCalls::selectEach(QString table, QUrlQuery query, std::function<void(const QJsonArray &page)> take)
{
    for (qint64 offset = 0, pages = 0;; ++pages) {
        // Tested before the request, so the read fails after 10000 pages that each had rows.
        // Throwing matters: stopping quietly would pass off a cut list as a whole one.
        if (pages == kMaxPages)
            throw BackendError(BackendError::Kind::Server, 200, {},
                               QStringLiteral("no end of %1 after %2 pages").arg(table).arg(pages));
        auto asking = m_client->select(table, pageOf(query, offset));
        const QJsonArray page = co_await std::move(asking);
        if (page.isEmpty())
            break;
        take(page);
        // Moves on by the rows received, not by the page size. If the server caps answers at 400,
        // the next offset is 400; adding 1000 would skip 600 rows.
        offset += page.size();
    }
}

// The same paging as selectEach(), for callers that need the columns in the order the server sent
// them, such as the archive. It carries its own loop because its pages are OrderedRows and not
// JSON arrays.
QCoro::Task<OrderedRows> ManagementCalls::selectAllOrdered(QString table, QUrlQuery query)
{
    OrderedRows all;
    QSet<QString> seen;
    for (qint64 offset = 0, pages = 0;; ++pages) {
        if (pages == kMaxPages)
            throw BackendError(BackendError::Kind::Server, 200, {},
                               QStringLiteral("no end of %1 after %2 pages").arg(table).arg(pages));
        auto asking = m_client->selectOrdered(table, pageOf(query, offset));
        const OrderedRows page = co_await std::move(asking);
        if (page.isEmpty())
            break;
        all.append(page);
        // The column list is the union over the pages, in order of first appearance: pages with
        // id, name and then id, note give id, name, note. The set makes the test for a known
        // column quick.
        for (const QString &c : page.columns)
            if (!seen.contains(c)) {
                seen.insert(c);
                all.columns.append(c);
            }
        offset += page.size();
    }
    co_return all;
}

// ---- management queries ------------------------------------------------------------

QCoro::Task<QList<BranchInfo>> ManagementCalls::branches()
{
    // Each branch brings the flag and role of its accounts along in the same row. Names run in
    // descending order with unnamed branches last, and the id settles equal names so that paging
    // stays steady.
    if (!m_ready)
        throw RepoError(noServer);
    QList<BranchInfo> out;
    try {
        QUrlQuery q = selectQuery(QStringLiteral("id,name,governorate,monthly_cycle,accounts(disabled,role)"));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("name.desc.nullslast,id"));
        const QJsonArray rows = co_await selectAll(QStringLiteral("branches"), q);
        for (const QJsonValue &r : rows)
            out.append(BranchInfo::fromMap(r.toObject()));
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر جلب الأفرع — تأكّد من الإنترنت"));
    }
    co_return out;
}

// Sums of the given scopes between the two days, by branch and month. The result has no place for
// the scope, so a caller that wants scopes kept apart has to call once for each, as
// overrunsMonth() does.
QCoro::Task<ManagementCalls::CollectionMap> ManagementCalls::collection(QString firstDay, QString lastDay, QList<TransferScope> scopes)
{
    if (!m_ready)
        throw RepoError(noServer);
    std::optional<CollectionMap> out;
    try {
        const QJsonObject args{{QStringLiteral("date_from"), firstDay},
                               {QStringLiteral("date_to"), lastDay},
                               {QStringLiteral("scopes"), scopeNames(scopes)}};
        // Asks for the raw bytes, not for parsed JSON, so that the parsing too happens on the
        // worker and not on the event loop.
        QByteArray body = co_await m_client->rpcBody(QStringLiteral("collection_by_month"), args, reportLimits(m_client->timeouts));
        QFuture<std::optional<CollectionMap>> reading = readCollection(std::move(body));
        out = co_await reading;
    } catch (...) {
        // A failed request and an unreadable answer both end as none, so the single test below
        // throws for either. An empty but valid list is not none and gives an empty map.
        out.reset();
    }
    if (!out)
        throw RepoError(QStringLiteral("تعذّر جلب مبالغ الجباية — تأكّد من الإنترنت"));
    CollectionMap read = std::move(*out);
    co_return read;
}

// Sums by branch and then by person key, with the name kept beside the amounts. The scopes are
// fixed to cash and electronic, so the two overrun scopes are not part of these figures.
QCoro::Task<ManagementCalls::PeopleSums> ManagementCalls::peopleSums(QString firstDay, QString lastDay)
{
    if (!m_ready)
        throw RepoError(noServer);
    PeopleSums out;
    try {
        const QJsonObject args{{QStringLiteral("date_from"), firstDay},
                               {QStringLiteral("date_to"), lastDay},
                               {QStringLiteral("scopes"), scopeNames({TransferScope::cash, TransferScope::electronic})}};
        // One reply for the whole period, without paging, under the longer limits of the reports.
        // objectList() rejects a malformed reply, which then ends in the failure text below.
        const QJsonValue reply = co_await m_client->rpc(QStringLiteral("people_by_month"), args, reportLimits(m_client->timeouts));
        for (const QJsonObject &row : objectList(reply)) {
            const QString branch = json::text(row, QStringLiteral("branch_id"));
            const QString key = json::text(row, QStringLiteral("person_key"));
            const QString person = json::textOr(row, QStringLiteral("person_name"));
            out[branch][key] = {person, LoadSums::fromMap(row.toVariantMap())};
        }
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر جلب مبالغ الأشخاص — تأكّد من الإنترنت"));
    }
    co_return out;
}

// Readers of the branches the server lets this account see, without the deleted ones. Inactive
// readers are included: "active" is fetched as a column and not used as a filter.
QCoro::Task<QList<Person>> ManagementCalls::people()
{
    if (!m_ready)
        throw RepoError(noServer);
    QList<Person> out;
    try {
        QUrlQuery q = selectQuery(QStringLiteral("id,branch_id,name,seal_no,role,active"));
        where(q, QStringLiteral("deleted"), QStringLiteral("eq.false"));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("id"));
        const QJsonArray rows = co_await selectAll(QStringLiteral("readers"), q);
        for (const QJsonValue &r : rows)
            out.append(Person::fromMap(r.toObject()));
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر جلب قارئي المقياس — تأكّد من الإنترنت"));
    }
    co_return out;
}

// The days bound the period, and the server does the grouping by month; each row of its reply
// becomes one entry in the order received.
QCoro::Task<QList<OverrunMonth>> ManagementCalls::overrunsByMonth(QString firstDay, QString lastDay)
{
    if (!m_ready)
        throw RepoError(noServer);
    QList<OverrunMonth> out;
    try {
        const QJsonObject args{{QStringLiteral("date_from"), firstDay}, {QStringLiteral("date_to"), lastDay}};
        const QJsonValue reply = co_await m_client->rpc(QStringLiteral("overruns_by_month"), args, reportLimits(m_client->timeouts));
        for (const QJsonObject &row : objectList(reply))
            out.append(OverrunMonth::fromMap(row));
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر جلب التجاوزات — تأكّد من الإنترنت"));
    }
    co_return out;
}

// Builds one branch's monthly overrun report in three steps: the collected sums for the two
// scopes, the month's transfers, then the costs attached to those transfers. Any step that fails
// throws, so a partly filled report is not returned.
QCoro::Task<OverrunsMonthSums> ManagementCalls::overrunsMonth(QString branchId, QString monthKey)
{
    if (!m_ready)
        throw RepoError(noServer);
    const auto [first, last] = format::monthRange(monthKey);

    // These two keep their own failure texts.
    const QList<TransferScope> cashScope{TransferScope::overruns};
    const QList<TransferScope> eScope{TransferScope::eOverruns};
    // Two calls, one for each scope, since a single answer would merge cash and electronic. Both
    // fetch every branch the server returns, and the one wanted is picked out below.
    const CollectionMap cashMap = co_await collection(first, last, cashScope);
    const CollectionMap eMap = co_await collection(first, last, eScope);
    // A branch or month absent from the answer means nothing was collected, so it reads as zero
    // and not as a failure.
    const auto entry = [&](const CollectionMap &m) {
        const auto b = m.constFind(branchId);
        if (b == m.constEnd())
            return LoadSums::zero();
        return b->value(monthKey, LoadSums::zero());
    };

    OverrunsMonthSums sums;
    sums.cash = entry(cashMap);
    sums.electronic = entry(eMap);
    try {
        QUrlQuery tq = selectQuery(QStringLiteral("id,scope"));
        where(tq, QStringLiteral("branch_id"), QStringLiteral("eq.") + branchId);
        where(tq, QStringLiteral("deleted"), QStringLiteral("eq.false"));
        where(tq, QStringLiteral("scope"), QStringLiteral("in.(overruns,eOverruns)"));
        where(tq, QStringLiteral("date"), QStringLiteral("gte.") + first);
        where(tq, QStringLiteral("date"), QStringLiteral("lte.") + last);
        tq.addQueryItem(QStringLiteral("order"), QStringLiteral("id"));
        const QJsonArray transfers = co_await selectAll(QStringLiteral("transfers"), tq);
        // Remembers which scope each transfer belongs to. The cost rows are fetched without a
        // scope, so this map is what later sorts them into cash and electronic.
        QMap<QString, QString> scopeOf;
        for (const QJsonValue &v : transfers) {
            const QJsonObject t = v.toObject();
            scopeOf.insert(json::text(t, QStringLiteral("id")), json::text(t, QStringLiteral("scope")));
        }
        QList<PartAmounts> cashParts;
        QList<PartAmounts> eParts;
        // Without transfers there can be no attached costs, and the filter on transfer_id would
        // have an empty list, so the second request is skipped. The parts and counts are then
        // worked out from empty lists.
        if (!scopeOf.isEmpty()) {
            QStringList columns{QStringLiteral("transfer_id")};
            // The cost columns come from costParts(), both here and where the rows are read, so a
            // new part is requested and read without a change in this method.
            for (CostPart p : costParts())
                columns.append(column(p));
            QUrlQuery cq = selectQuery(columns.join(QLatin1Char(',')));
            where(cq, QStringLiteral("branch_id"), QStringLiteral("eq.") + branchId);
            where(cq, QStringLiteral("deleted"), QStringLiteral("eq.false"));
            where(cq, QStringLiteral("transfer_id"), inList(scopeOf.keys()));
            cq.addQueryItem(QStringLiteral("order"), QStringLiteral("id"));
            // Costs are chosen by their transfer and not by their own date: one dated 30 June that
            // belongs to a transfer of 2 July counts in July's report.
            const QJsonArray costs = co_await selectAll(QStringLiteral("costs"), cq);
            for (const QJsonValue &v : costs) {
                const QJsonObject c = v.toObject();
                PartAmounts parts;
                for (CostPart p : costParts())
                    parts.insert(p, wire::wholeOrNumericText(c.value(column(p))).value_or(0));
                const QString scope = scopeOf.value(json::text(c, QStringLiteral("transfer_id")));
                if (scope == QLatin1String("overruns"))
                    cashParts.append(parts);
                else if (scope == QLatin1String("eOverruns"))
                    eParts.append(parts);
            }
        }
        sums.costParts = OverrunsMonthSums::partsOf(cashParts);
        sums.eCostParts = OverrunsMonthSums::partsOf(eParts);
        // These count cost rows, not transfers: one transfer with three costs adds three.
        sums.costCount = cashParts.size();
        sums.eCostCount = eParts.size();
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر جلب التقرير الشهري — تأكّد من الإنترنت"));
    }
    co_return sums;
}

// Takes no period: the server decides which days are still pending, and the days are put in order
// here after the read.
QCoro::Task<QList<PendingDay>> ManagementCalls::pendingDays()
{
    if (!m_ready)
        throw RepoError(noServer);
    QList<PendingDay> out;
    try {
        const QJsonValue reply = co_await m_client->rpc(QStringLiteral("pending_days"), {}, reportLimits(m_client->timeouts));
        for (const QJsonObject &row : objectList(reply))
            out.append(PendingDay::fromMap(row));
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر جلب المبالغ غير المرحّلة — تأكّد من الإنترنت"));
    }
    // Oldest day first. The sort is stable, so entries of the same day keep the order in which the
    // server sent them.
    std::stable_sort(out.begin(), out.end(), [](const PendingDay &a, const PendingDay &b) { return a.day < b.day; });
    co_return out;
}

// The years to offer in a choice, newest first, from the current one back to the year of the
// earliest transfer. It does not throw for a failed read: offline, the list holds the current year
// alone.
QCoro::Task<QList<int>> ManagementCalls::collectionYears()
{
    // The clock counts microseconds while QDateTime takes milliseconds, hence the division by
    // 1000. The year is taken in local time, which matters around midnight at New Year.
    const qint64 us = platform::clock().nowMicros();
    const int current = QDateTime::fromMSecsSinceEpoch(us / 1000).toLocalTime().date().year();
    int oldest = current;
    try {
        if (!m_client)
            throw RepoError(noServer);
        QUrlQuery q = selectQuery(QStringLiteral("date"));
        where(q, QStringLiteral("deleted"), QStringLiteral("eq.false"));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("date.asc"));
        // Ascending order and a limit of 1 fetch just the earliest date, so this stays a small
        // request however many transfers there are.
        q.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
        const QJsonArray rows = co_await m_client->select(QStringLiteral("transfers"), q);
        if (!rows.isEmpty()) {
            bool ok = false;
            // The date text begins with the year: "2023-05-01" gives 2023. Text that does not
            // start with a number leaves the oldest year at the current one. With a current year
            // of 2025 the result here is 2025, 2024, 2023.
            const int year = wire::text(rows.first().toObject().value(QStringLiteral("date"))).left(4).toInt(&ok);
            if (ok)
                oldest = year;
        }
    } catch (...) {
        co_return QList<int>{current};
    }
    QList<int> years;
    for (int y = current; y >= oldest; --y)
        years.append(y);
    co_return years;
}

// ---- limits, holidays, cycles ---------------------------------------------------------

QCoro::Task<QMap<QString, AdminLimits>> ManagementCalls::allLimits()
{
    // Limits by governorate. No client or a failed read gives an empty map and no error, so a
    // caller cannot tell "none set" from "not reached" and needs limits to fall back on.
    QMap<QString, AdminLimits> out;
    try {
        if (!m_client)
            co_return out;
        QUrlQuery q = selectQuery(QStringLiteral("*"));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("governorate"));
        const QJsonArray rows = co_await selectAll(QStringLiteral("gov_settings"), q);
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            out.insert(json::text(row, QStringLiteral("governorate")), AdminLimits::fromMap(row));
        }
    } catch (...) {
        co_return QMap<QString, AdminLimits>{};
    }
    co_return out;
}

// Tries three sources in turn: the governorate's own row, the row of the whole system, then the
// built-in defaults. A failed request and an empty answer both move on to the next one, so the
// caller gets limits in either case and learns nothing of a failure.
QCoro::Task<AdminLimits> ManagementCalls::limitsFor(QString governorate)
{
    if (!m_client)
        co_return AdminLimits::defaults();
    try {
        QUrlQuery q = selectQuery(QStringLiteral("*"));
        where(q, QStringLiteral("governorate"), QStringLiteral("eq.") + governorate);
        const QJsonArray rows = co_await m_client->select(QStringLiteral("gov_settings"), q);
        if (!rows.isEmpty())
            co_return AdminLimits::fromMap(rows.first().toObject());
    } catch (...) {
        // the system's limits below
    }
    try {
        QUrlQuery q = selectQuery(QStringLiteral("*"));
        where(q, QStringLiteral("id"), QStringLiteral("eq.1"));
        const QJsonArray rows = co_await m_client->select(QStringLiteral("app_settings"), q);
        if (!rows.isEmpty())
            co_return AdminLimits::fromMap(rows.first().toObject());
    } catch (...) {
    }
    co_return AdminLimits::defaults();
}

// Uses the governorate stored on this device.
QCoro::Task<AdminLimits> ManagementCalls::limits() { co_return co_await limitsFor(setting("governorate")); }

// Both orderings are tested before anything is sent. A minimum of 80 with "good" at 70 is refused,
// and so are 5 warning days with 3 late days; equal values pass in both cases.
QCoro::Task<> ManagementCalls::setLimits(AdminLimits limits)
{
    if (limits.pctMin > limits.pctGood)
        throw RepoError(QStringLiteral("الحد الأدنى لا يكون أعلى من نسبة «جيد»"));
    if (limits.warnDays > limits.lateDays)
        throw RepoError(QStringLiteral("أيام التنبيه البرتقالي لا تتعدى أيام الأحمر"));
    try {
        if (!m_client)
            throw RepoError(noServer);
        const QJsonObject args{{QStringLiteral("good"), double(limits.pctGood)},
                               {QStringLiteral("minimum"), double(limits.pctMin)},
                               {QStringLiteral("warn"), double(limits.warnDays)},
                               {QStringLiteral("late"), double(limits.lateDays)}};
        co_await m_client->rpc(QStringLiteral("set_app_settings"), args);
    } catch (const BackendError &e) {
        // The backend's own refusal ("قيم الإعداد غير صحيحة") is no lost
        // connection: it reaches the form as said. Whatever else it said
        // goes to the log.
        std::fprintf(stderr, "varnod: set_app_settings: %s\n", e.what());
        // The server's words reach the user on two conditions: the verdict is a refused row, and
        // the text is the backend's own. Any other failure shows the general text, with the detail
        // in the log.
        const AnswerVerdict verdict = judgeAnswer(e);
        if (verdict.rowRefused() && verdict.ownWords)
            throw RepoError(verdict.text);
        throw RepoError(QStringLiteral("تعذّر حفظ الإعداد — تأكّد من الإنترنت"));
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر حفظ الإعداد — تأكّد من الإنترنت"));
    }
}

// The forgiving form of listHolidays(): a failure gives an empty list, for callers that can go on
// without holidays. A screen that must tell "none" from "not reached" should call listHolidays().
QCoro::Task<QList<Holiday>> ManagementCalls::holidays(std::optional<QString> governorate, bool all)
{
    try {
        auto task = listHolidays(governorate, all);
        co_return co_await std::move(task);
    } catch (...) {
        co_return QList<Holiday>{};
    }
}

QCoro::Task<QList<Holiday>> ManagementCalls::listHolidays(std::optional<QString> governorate, bool all)
{
    // Without a governorate from the caller, the one stored on this device applies. If that is
    // empty too, the test in the loop lets every row through.
    const QString inUse = governorate.value_or(setting("governorate"));
    if (!m_client)
        throw RepoError(noServer);
    QList<Holiday> out;
    try {
        QUrlQuery q = selectQuery(QStringLiteral("id,date_from,days,note,governorate"));
        where(q, QStringLiteral("deleted"), QStringLiteral("eq.false"));
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("date_from.desc,id"));
        const QJsonArray rows = co_await selectAll(QStringLiteral("holidays"), q);
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            const QJsonValue gov = row.value(QStringLiteral("governorate"));
            // A holiday without a governorate counts for everyone, so it passes whichever one is
            // in use. With "A" in use, rows for "A" and rows with none are kept and a row for "B"
            // is dropped, unless `all` is set. The choice is made here, after fetching the whole
            // list.
            if (all || inUse.isEmpty() || gov.isNull() || gov.isUndefined() || gov.toString() == inUse)
                out.append(Holiday::fromMap(row));
        }
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر جلب العطل — تأكّد من الإنترنت"));
    }
    co_return out;
}

QCoro::Task<> ManagementCalls::addHoliday(QDate firstDay, int days, QString note)
{
    // Both ends are allowed: 1 and 60 pass, 0 and 61 are refused before any request.
    if (days < 1 || days > 60)
        throw RepoError(QStringLiteral("عدد أيام العطلة من 1 إلى 60"));
    try {
        if (!m_client)
            throw RepoError(noServer);
        QJsonArray rows;
        // The day is sent as a day key and the note without surrounding blanks. The row names no
        // governorate.
        rows.append(QJsonObject{{QStringLiteral("date_from"), format::dayKey(firstDay)},
                                {QStringLiteral("days"), days},
                                {QStringLiteral("note"), note.trimmed()}});
        co_await m_client->insert(QStringLiteral("holidays"), rows);
    } catch (...) {
        // The catch-all also takes the noServer error thrown above, so a missing client and a
        // failed request show the same text. The removal and the monthly cycle below work
        // likewise.
        throw RepoError(QStringLiteral("تعذّر حفظ العطلة — تأكّد من الإنترنت"));
    }
}

QCoro::Task<> ManagementCalls::removeHoliday(QString id)
{
    try {
        if (!m_client)
            throw RepoError(noServer);
        QUrlQuery f;
        where(f, QStringLiteral("id"), QStringLiteral("eq.") + id);
        // The row is marked and not erased. listHolidays() asks for rows with deleted=false, so a
        // marked holiday no longer appears there.
        const QJsonObject values{{QStringLiteral("deleted"), true}};
        co_await m_client->update(QStringLiteral("holidays"), f, values);
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر حذف العطلة — تأكّد من الإنترنت"));
    }
}

QCoro::Task<> ManagementCalls::setMonthlyCycle(QString branchId, qint64 amount)
{
    try {
        if (!m_client)
            throw RepoError(noServer);
        // The amount goes in as a 64-bit integer value, not as a double, so large sums keep their
        // exact digits.
        const QJsonObject args{{QStringLiteral("branch"), branchId}, {QStringLiteral("amount"), QJsonValue(amount)}};
        co_await m_client->rpc(QStringLiteral("set_monthly_cycle"), args);
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر حفظ الدورة الشهرية — تأكّد من الإنترنت"));
    }
}

// Changes the rule on the server first and then this device's copy of it.
QCoro::Task<> ManagementCalls::setBookingRequired(bool required)
{
    if (!m_ready)
        throw RepoError(QStringLiteral("لا يوجد اتصال بالخادم — تأكّد من الإنترنت"));
    try {
        const QJsonObject args{{QStringLiteral("required"), required}};
        co_await m_client->rpc(QStringLiteral("set_booking_required"), args);
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر الحفظ — تأكّد من الإنترنت"));
    }
    // Reached after the server accepted the change; on a failure the exception leaves the stored
    // setting as it was. Saving sooner would let this device follow a rule the server does not
    // have. The value is kept as the text "1" or "0".
    Repo::instance().saveSettings({{QStringLiteral("booking_required"), required ? QStringLiteral("1") : QStringLiteral("0")}});
}

// ---- archive ------------------------------------------------------------------------

namespace {

// The tables of the server archive and the date column each is filtered on.
const QList<std::pair<QString, QString>> &archiveTables()
{
    // The one source for both the permitted table names and their filter columns: isArchiveTable()
    // and archiveDateColumn() search this list, so a new table needs just a line here. An empty
    // column, as for readers, means the table cannot be filtered by period.
    static const QList<std::pair<QString, QString>> tables{
        {QStringLiteral("sheets"), QStringLiteral("date")},
        {QStringLiteral("reader_rows"), QStringLiteral("created_at")},
        {QStringLiteral("payments"), QStringLiteral("created_at")},
        {QStringLiteral("costs"), QStringLiteral("date")},
        {QStringLiteral("transfers"), QStringLiteral("date")},
        {QStringLiteral("closures"), QStringLiteral("date_from")},
        {QStringLiteral("reader_days"), QStringLiteral("date")},
        {QStringLiteral("bills"), QStringLiteral("taken_at")},
        {QStringLiteral("bill_edits"), QStringLiteral("created_at")},
        {QStringLiteral("readers"), QString()},
    };
    return tables;
}

} // namespace

// The names must match exactly, including case. archiveRows() depends on this test before it puts
// a table name into a request.
bool ManagementCalls::isArchiveTable(const QString &table)
{
    for (const auto &t : archiveTables())
        if (t.first == table)
            return true;
    return false;
}

// None has two meanings: the table is not in the archive, or it is but has no date column. Use
// isArchiveTable() to tell them apart.
std::optional<QString> ManagementCalls::archiveDateColumn(const QString &table)
{
    for (const auto &t : archiveTables())
        if (t.first == table && !t.second.isEmpty())
            return t.second;
    return std::nullopt;
}

// Maps a branch's id to its name and governorate, in that order. A failure of the read goes to the
// caller unchanged, without a text for the screen.
QCoro::Task<QMap<QString, std::pair<QString, QString>>> ManagementCalls::archiveBranches()
{
    if (!m_client)
        throw RepoError(noServer);
    QUrlQuery q = selectQuery(QStringLiteral("id,name,governorate"));
    q.addQueryItem(QStringLiteral("order"), QStringLiteral("id"));
    const QJsonArray rows = co_await selectAll(QStringLiteral("branches"), q);
    QMap<QString, std::pair<QString, QString>> out;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        out.insert(wire::text(row.value(QStringLiteral("id"))), {wire::text(row.value(QStringLiteral("name"))),
                                                                 wire::text(row.value(QStringLiteral("governorate")))});
    }
    co_return out;
}

// Reads the undeleted rows of one archive table, keeping the server's column order. With both
// column and pattern it narrows them to a period; otherwise it reads the whole table, page by
// page.
QCoro::Task<OrderedRows> ManagementCalls::archiveRows(QString table, std::optional<QString> column,
                                            std::optional<QString> pattern)
{
    if (!m_ready)
        throw RepoError(noServer);
    // The names go into the request as they are: only the archive's own
    // tables, and a filter only on the table's date column with a period.
    if (!isArchiveTable(table))
        throw RepoError(QStringLiteral("تعذّر جلب «") + table + QStringLiteral("» من الخادم: جدول غير معروف"));
    // The filter needs both parts. If one is given alone it is ignored, and the caller receives
    // the unfiltered table.
    const bool filtered = column && pattern;
    if (filtered) {
        // A year, a month or a day, followed by the wildcard: "2024%", "2024-05%" and
        // "2024-05-17%" pass, while "2024-5%" and a bare "%" do not.
        static const QRegularExpression period(QStringLiteral("^[0-9]{4}(-[0-9]{2}){0,2}%$"));
        // For a table without a date column archiveDateColumn() gives none, which differs from any
        // column given, so a filter on readers is refused here.
        if (archiveDateColumn(table) != column || !period.match(*pattern).hasMatch())
            throw RepoError(QStringLiteral("تعذّر جلب «") + table + QStringLiteral("» من الخادم: تصفية غير صحيحة"));
    }
    OrderedRows out;
    try {
        QUrlQuery q = selectQuery(QStringLiteral("*"));
        where(q, QStringLiteral("deleted"), QStringLiteral("eq.false"));
        if (filtered)
            where(q, *column, QStringLiteral("like.") + *pattern);
        // Ids run in descending order and settle the order fully, which the paging by offset
        // needs.
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("id.desc"));
        out = co_await selectAllOrdered(table, q);
    } catch (const RepoError &) {
        // Must stand before the catch-all, which would replace this error's own text with the
        // general one.
        throw;
    } catch (const BackendError &e) {
        std::fprintf(stderr, "varnod: archive %s: %s\n", qPrintable(table), e.what());
        // When the server answered and refused, its words are shown along with the table's name,
        // because telling the user to check the connection would mislead. Other backend failures
        // get the connection text below.
        if (e.refused())
            throw RepoError(QStringLiteral("تعذّر جلب «") + table + QStringLiteral("» من الخادم: ") + e.text());
        throw RepoError(QStringLiteral("تعذّر جلب البيانات — تأكّد من الإنترنت"));
    } catch (...) {
        throw RepoError(QStringLiteral("تعذّر جلب البيانات — تأكّد من الإنترنت"));
    }
    co_return out;
}
