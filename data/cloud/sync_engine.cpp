// The two-way synchronisation of the branch-side roles: push in passes,
// pull in pages by server time, and the small steps around them.
#include "data/cloud/sync_engine.h"

#include "data/cloud/sync_plan.h"

#include "core/platform/platform.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QTimeZone>

#include <chrono>
#include <deque>
#include <cmath>
#include <limits>
#include <exception>
#include <optional>

namespace {

constexpr int kPassRows = 500;
constexpr int kMaxPasses = 40;
constexpr int kPageRows = 1000;
constexpr int kMaxPages = 200;
constexpr int kOverlapSecs = 120;

const QString kDuplicateBill = QStringLiteral("مكررة — استلمها قارئ آخر في هذا النصف من الشهر");
const QString kBadBill = QStringLiteral("رفضها الخادم — بيانات القائمة غير صحيحة");

QString setting(const char *key) { return Repo::instance().setting(QLatin1String(key)); }

QJsonValue toJson(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue(QJsonValue::Null);
    return QJsonValue::fromVariant(v);
}

QJsonObject upload(const Row &row, const QString &branchId, bool withId = true)
{
    QJsonObject o;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (it.key() == QLatin1String("synced") || (!withId && it.key() == QLatin1String("id")))
            continue;
        // The version the edit was made on; the backend stamps server_at.
        if (it.key() == QLatin1String("server_at")) {
            o.insert(QStringLiteral("base_at"), toJson(it.value()));
            continue;
        }
        o.insert(it.key(), toJson(it.value()));
    }
    o.insert(QStringLiteral("branch_id"), branchId);
    return o;
}

// A pulled row as the store takes it: whole numbers as integers.
Row fromJson(const QJsonObject &o)
{
    Row r;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QJsonValue v = it.value();
        if (v.isDouble()) {
            // A whole number is read as the integer it was written, not
            // through a double: a sum of money past 2^53 stays exact.
            constexpr qint64 none = std::numeric_limits<qint64>::min();
            const qint64 whole = v.toInteger(none);
            if (whole != none)
                r.insert(it.key(), whole);
            else
                r.insert(it.key(), v.toDouble());
        } else if (v.isObject() || v.isArray()) {
            r.insert(it.key(), QString::fromUtf8(v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)
                                                              : QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)));
        } else {
            r.insert(it.key(), v.toVariant());
        }
    }
    return r;
}

QDateTime instant(const QString &stamp) { return QDateTime::fromString(stamp, Qt::ISODateWithMs); }

// A refusal of the row itself, which sending it again cannot change.
// Authentication (401, already renewed once), a missing table or route (404:
// every row would meet it), a time-out (408), throttling (429) and the
// server's own failures (5xx) pass; the way there failing, or the session
// ending, is no refusal at all.
bool permanent(const BackendError &e)
{
    const int status = e.status();
    return e.refused() && status >= 400 && status < 500 && status != 401 && status != 404 && status != 408
        && status != 429;
}

QString refusalText(const BackendError &e)
{
    const QString code = e.code().isEmpty() ? QString::number(e.status()) : e.code();
    return e.text().isEmpty() ? code : code + QStringLiteral(": ") + e.text();
}

const QString kNoServerRow = QStringLiteral("لا يوجد هذا السجل على الخادم");

// What an upload asks back: enough to know which version the server stored.
const QString kStored = QStringLiteral("id,updated_at,server_at");

// The server's stamp of every row it stored exactly as sent (a row it kept in
// a newer version of its own is left out: an edit made here since is then a
// true conflict).
void takeVersions(const QJsonArray &stored, const Rows &sent, QHash<QString, QString> &versions)
{
    QHash<QString, QString> stamps;
    for (const Row &r : sent)
        stamps.insert(r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("updated_at")).toString());
    for (const QJsonValue &v : stored) {
        const QJsonObject o = v.toObject();
        const QString id = o.value(QStringLiteral("id")).toString();
        const QString at = o.value(QStringLiteral("server_at")).toString();
        if (!at.isEmpty() && stamps.contains(id) && stamps.value(id) == o.value(QStringLiteral("updated_at")).toString())
            versions.insert(id, at);
    }
}

QString jsonText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return {};
}

// One pass of waiting rows as the upload sends it, written by SQLite itself:
// no row goes through a map on its way to the wire.
struct UploadPage
{
    QByteArray json;
    Rows keys;       // id and updated_at of every row, as read: what marking checks
    qint64 last = 0; // the greatest rowid of the pass, where the next one starts
};

// A pass on its way, with the answer still to come.
struct InFlight
{
    UploadPage page;
    QCoro::Task<QJsonArray> answer;
};

UploadPage readPage(const QString &table, qint64 after, const QString &branchId)
{
    auto &repo = Repo::instance();
    QStringList fields;
    for (const QString &c : repo.columnsOf(table)) {
        // The version the edit was made on; the backend stamps server_at.
        const QString key = c == QLatin1String("server_at") ? QStringLiteral("base_at") : c;
        fields << QStringLiteral("'%1', \"%2\"").arg(key, c);
    }
    fields << QStringLiteral("'branch_id', ?1");
    const QString sql =
        QStringLiteral("SELECT json_group_array(json(j)) AS body, json_group_array(json_array(id, updated_at)) AS keys, "
                       "max(r) AS last FROM (SELECT rowid AS r, id, updated_at, json_object(%1) AS j FROM %2 "
                       "WHERE synced = 0 AND rowid > ?2 ORDER BY rowid LIMIT %3)")
            .arg(fields.join(QStringLiteral(", ")), table)
            .arg(kPassRows);
    const Row r = repo.rawRows(sql, {branchId, after}).value(0);
    UploadPage page;
    page.json = r.value(QStringLiteral("body")).toString().toUtf8();
    page.last = r.value(QStringLiteral("last")).toLongLong();
    const QJsonArray keys = QJsonDocument::fromJson(r.value(QStringLiteral("keys")).toString().toUtf8()).array();
    page.keys.reserve(keys.size());
    for (const QJsonValue &k : keys) {
        const QJsonArray pair = k.toArray();
        page.keys.append(Row{{QStringLiteral("id"), pair.at(0).toString()},
                             {QStringLiteral("updated_at"), pair.at(1).toString()}});
    }
    return page;
}

} // namespace

// ---- the run -------------------------------------------------------------------

SyncEngine::SyncEngine(BackendClient &client, Hooks hooks)
    : m_client(&client)
    , m_hooks(std::move(hooks))
{
}

void SyncEngine::beginRun()
{
    m_kept.clear();
    m_held.clear();
}

QCoro::Task<> SyncEngine::confirmSession()
{
    if (!m_hooks.confirmSession)
        co_return;
    co_await m_hooks.confirmSession();
}

void SyncEngine::saveSettings(const QMap<QString, QString> &values) { Repo::instance().saveSettings(values); }

QCoro::Task<> SyncEngine::run(QString role)
{
    using sync_plan::Step;
    for (const sync_plan::Stage &stage : sync_plan::stagesOf(role)) {
        // Named first: GCC 12 destroys an awaited call's argument temporaries twice.
        const QStringList tables = stage.tableNames();
        switch (stage.step) {
        case Step::Push:
            co_await push(tables, stage.forgiving, stage.updateOnly);
            break;
        case Step::CostChoice:
            co_await pushCostChoice();
            break;
        case Step::Pull:
            co_await pull(tables);
            break;
        case Step::Accounts:
            co_await syncAccounts(stage.upload);
            break;
        case Step::RefreshBranch:
            co_await refreshBranch();
            break;
        case Step::Escalate:
            co_await escalate();
            break;
        case Step::Notices:
            if (m_hooks.refreshNotices)
                co_await m_hooks.refreshNotices();
            break;
        }
    }
    co_await closeBillYears();
}

// ---- push ---------------------------------------------------------------------------

void SyncEngine::keepWaiting(const QString &table, const QString &id, const QString &why)
{
    std::fprintf(stderr, "varnod: %s %s kept waiting: %s\n", qPrintable(table), qPrintable(id), qPrintable(why));
    m_kept.append(table + QLatin1Char(' ') + id.left(8));
}

void SyncEngine::refuseBill(const Row &bill, const QString &reason) { Repo::instance().refuseBill(bill, reason); }

void SyncEngine::refuseRow(const QString &table, const Row &row, const QString &message)
{
    std::fprintf(stderr, "varnod: %s %s refused: %s\n", qPrintable(table),
                 qPrintable(row.value(QStringLiteral("id")).toString()), qPrintable(message));
    Repo::instance().refuseRow(table, row, message);
}

void SyncEngine::holdRefusal(const QString &table, const Row &row, const QString &message, bool bill)
{
    m_held.append({table, row, message, bill});
}

QCoro::Task<> SyncEngine::settleRefusals()
{
    if (m_held.isEmpty())
        co_return;
    try {
        co_await confirmSession();
    } catch (...) {
        // The rows were never marked: they wait for the next session.
        m_held.clear();
        throw;
    }
    const QList<HeldRefusal> held = std::exchange(m_held, {});
    for (const HeldRefusal &h : held) {
        if (h.bill)
            refuseBill(h.row, h.message);
        else
            refuseRow(h.table, h.row, h.message);
    }
}

QCoro::Task<> SyncEngine::settleFirstRefusal(bool &asked)
{
    // The first refusal of a pass asks at once: an ended session would meet
    // every row of it alike.
    if (asked || m_held.isEmpty())
        co_return;
    asked = true;
    co_await settleRefusals();
}

QCoro::Task<> SyncEngine::push(QStringList tables, bool forgiving, QSet<QString> updateOnly)
{
    const QString branchId = setting("branch_id");
    for (const QString &table : tables) {
        Repo::checkTable(table);
        co_await pushRows(table, forgiving, updateOnly.contains(table), branchId);
    }
    co_await pushDeletions();
}

QCoro::Task<> SyncEngine::pushRows(QString table, bool forgiving, bool updateOnly, QString branchId)
{
    if (updateOnly)
        co_await pushUpdates(table, forgiving, branchId);
    else
        co_await pushPages(table, forgiving, branchId);
}

QCoro::Task<> SyncEngine::pushUpdates(QString table, bool forgiving, QString branchId)
{
    auto &repo = Repo::instance();
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const Rows rows = repo.unsynced(table);
        if (rows.isEmpty())
            co_return;
        Rows sent;
        QHash<QString, QString> versions;
        const qsizetype keptBefore = m_kept.size();
        bool asked = false;
        try {
            for (const Row &row : rows) {
                const QString id = row.value(QStringLiteral("id")).toString();
                QUrlQuery filter;
                filter.addQueryItem(QStringLiteral("id"), BackendClient::filter("eq", id));
                try {
                    const QJsonArray reached =
                        co_await m_client->updateRows(table, filter, upload(row, branchId, false), kStored);
                    takeVersions(reached, Rows{row}, versions);
                    if (!reached.isEmpty())
                        sent.append(row);
                    else
                        holdRefusal(table, row, kNoServerRow); // an update-only row is never created
                } catch (const BackendError &e) {
                    if (!e.refused() || !forgiving)
                        throw;
                    if (permanent(e))
                        holdRefusal(table, row, refusalText(e));
                    else
                        keepWaiting(table, id, e.text());
                }
                co_await settleFirstRefusal(asked);
            }
            co_await settleRefusals();
        } catch (...) {
            // What went up before the failure stays delivered; the refusals
            // not yet confirmed leave their rows waiting.
            m_held.clear();
            repo.markSynced(table, sent, versions);
            throw;
        }
        repo.markSynced(table, sent, versions);
        // A pass whose every row stayed waiting would only fetch them again.
        if (rows.size() < kPassRows || m_kept.size() - keptBefore >= rows.size())
            co_return;
    }
}

QCoro::Task<bool> SyncEngine::pushAlone(QString table, QJsonArray rows)
{
    auto &repo = Repo::instance();
    Rows sent;
    QHash<QString, QString> versions;
    const qsizetype keptBefore = m_kept.size();
    bool asked = false;
    try {
        for (const QJsonValue &v : rows) {
            const Row row = fromJson(v.toObject());
            try {
                QJsonArray one;
                one.append(v);
                const QJsonArray stored = co_await m_client->upsertRows(table, one, kStored);
                takeVersions(stored, Rows{row}, versions);
                sent.append(row);
            } catch (const BackendError &e) {
                if (!e.refused())
                    throw;
                const QString id = row.value(QStringLiteral("id")).toString();
                if (table == QLatin1String("bills") && e.code() == QLatin1String("23505"))
                    holdRefusal(table, row, kDuplicateBill, true);
                else if (table == QLatin1String("bills") && e.code() == QLatin1String("23514"))
                    holdRefusal(table, row, kBadBill, true);
                else if (permanent(e))
                    holdRefusal(table, row, refusalText(e));
                else
                    keepWaiting(table, id, e.text());
            }
            co_await settleFirstRefusal(asked);
        }
        co_await settleRefusals();
    } catch (...) {
        // What went up before the failure stays delivered; the refusals
        // not yet confirmed leave their rows waiting.
        m_held.clear();
        repo.markSynced(table, sent, versions);
        throw;
    }
    repo.markSynced(table, sent, versions);
    co_return m_kept.size() - keptBefore < rows.size();
}

// Passes go up two at a time: the next is read and on the wire while the
// answer to the one before is awaited. Rows are read by rowid from where the
// last pass ended (the rows in flight still wait and would come back), and
// each pass is marked only after its own 2xx, in the order sent, so a failure
// or a kill never marks a row the server did not store. A sweep that sent
// full passes is followed by another from the start, which takes up the rows
// edited while they were on their way.
QCoro::Task<> SyncEngine::pushPages(QString table, bool forgiving, QString branchId)
{
    auto &repo = Repo::instance();
    std::deque<InFlight> flight;
    std::exception_ptr failed;
    int passes = 0;
    bool sweep = true, stop = false;
    try {
        while (sweep && !stop) {
            sweep = false;
            qint64 after = 0;
            bool end = false, full = false;
            for (;;) {
                while (!end && !stop && flight.size() < 2 && passes < kMaxPasses) {
                    UploadPage page = readPage(table, after, branchId);
                    if (page.keys.isEmpty())
                        break;
                    ++passes;
                    after = page.last;
                    if (page.keys.size() < kPassRows)
                        end = true;
                    else
                        full = true;
                    QCoro::Task<QJsonArray> answer = m_client->upsertJson(table, page.json, kStored);
                    flight.push_back({std::move(page), std::move(answer)});
                    // The request leaves from the event loop: let it go
                    // before the store holds the thread again.
                    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                }
                if (flight.empty())
                    break;
                InFlight done = std::move(flight.front());
                flight.pop_front();
                QJsonArray stored;
                bool refused = false;
                try {
                    stored = co_await done.answer;
                } catch (const BackendError &e) {
                    if (!e.refused() || !forgiving)
                        throw;
                    refused = true;
                }
                if (refused) {
                    // A pass whose every row stayed waiting ends the table:
                    // the rows after it would most likely fare the same.
                    if (!co_await pushAlone(table, QJsonDocument::fromJson(done.page.json).array()))
                        stop = true;
                } else {
                    QHash<QString, QString> versions;
                    takeVersions(stored, done.page.keys, versions);
                    repo.markSynced(table, done.page.keys, versions);
                }
            }
            sweep = full && passes < kMaxPasses;
        }
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed)
        co_return;
    // What the server stored before the failure stays delivered; the run
    // must not end while the client still answers into it.
    while (!flight.empty()) {
        InFlight rest = std::move(flight.front());
        flight.pop_front();
        try {
            const QJsonArray stored = co_await rest.answer;
            QHash<QString, QString> versions;
            takeVersions(stored, rest.page.keys, versions);
            repo.markSynced(table, rest.page.keys, versions);
        } catch (...) {
        }
    }
    std::rethrow_exception(failed);
}

QCoro::Task<> SyncEngine::pushDeletions()
{
    auto &repo = Repo::instance();
    // A merged sheet goes only once the rows moved off it are up: withdrawn
    // first, it would leave them standing on nothing on the server.
    bool rowsWaiting = false;
    const QStringList onSheet = synced_tables::in(synced_tables::OnSheet);
    for (const QString &child : onSheet)
        rowsWaiting = rowsWaiting || repo.sum(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE synced = 0").arg(child)) > 0;
    Rows dead;
    for (const Row &t : repo.unsyncedDeletions())
        if (!rowsWaiting || t.value(QStringLiteral("table_name")).toString() != QLatin1String("sheets"))
            dead.append(t);
    if (dead.isEmpty())
        co_return;
    bool missed = false;
    for (const Row &t : dead) {
        const QString table = t.value(QStringLiteral("table_name")).toString();
        Repo::checkTable(table);
        QUrlQuery filter;
        filter.addQueryItem(QStringLiteral("id"), BackendClient::filter("eq", t.value(QStringLiteral("row_id")).toString()));
        QJsonObject gone;
        gone.insert(QStringLiteral("deleted"), true);
        gone.insert(QStringLiteral("updated_at"), t.value(QStringLiteral("deleted_at")).toString());
        missed = co_await m_client->update(table, filter, gone) == 0 || missed;
    }
    // A withdrawal that reached no row is done when the server never had
    // it, but an account that may no longer write reaches none either.
    if (missed)
        co_await confirmSession();
    repo.markDeletionsSynced(dead);
}

// ---- pull ------------------------------------------------------------------------------

QCoro::Task<> SyncEngine::pull(QStringList tables)
{
    auto &repo = Repo::instance();
    QMap<QString, QString> marks;
    for (const QString &table : tables) {
        Repo::checkTable(table);
        const QString key = QStringLiteral("pull_") + table;
        const QString was = repo.setting(key);
        QString after;
        if (!was.isEmpty()) {
            const QDateTime w = instant(was);
            if (w.isValid())
                after = w.addSecs(-kOverlapSecs).toUTC().toString(Qt::ISODateWithMs);
        }
        QString newest = was;
        const auto fetch = [this, &table](const QString &from) {
            QUrlQuery q;
            q.addQueryItem(QStringLiteral("select"), QStringLiteral("*"));
            if (!from.isEmpty())
                q.addQueryItem(QStringLiteral("server_at"), BackendClient::filter("gt", from));
            q.addQueryItem(QStringLiteral("order"), QStringLiteral("server_at.asc"));
            q.addQueryItem(QStringLiteral("limit"), QString::number(kPageRows));
            return m_client->select(table, q);
        };
        // The next page is on its way while this one is applied: two pages
        // at most, applied in server order, the watermark saved only after
        // the table's last page is in.
        std::optional<QCoro::Task<QJsonArray>> ahead;
        ahead.emplace(fetch(after));
        for (int page = 0; page < kMaxPages && ahead; ++page) {
            QCoro::Task<QJsonArray> current = std::move(*ahead);
            ahead.reset();
            const QJsonArray got = co_await current;
            if (got.isEmpty())
                break;
            const QString last = got.last().toObject().value(QStringLiteral("server_at")).toString();
            if (got.size() >= kPageRows && page + 1 < kMaxPages) {
                ahead.emplace(fetch(last));
                // The request leaves from the event loop: let it go before
                // the store holds the thread.
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            }
            Rows rows;
            rows.reserve(got.size());
            for (const QJsonValue &v : got)
                rows.append(fromJson(v.toObject()));
            std::exception_ptr failed;
            try {
                repo.applyRemote(table, rows);
            } catch (...) {
                failed = std::current_exception();
            }
            if (failed) {
                // The page on its way ends before the failure goes on: the
                // client must not answer into a run that is over.
                if (ahead) {
                    QCoro::Task<QJsonArray> pending = std::move(*ahead);
                    ahead.reset();
                    try {
                        co_await pending;
                    } catch (...) {
                    }
                }
                std::rethrow_exception(failed);
            }
            // Pages come in server order, so a later page is never older;
            // the instant test only guards against a server that is not.
            if (newest.isEmpty() || !(instant(last) < instant(newest)))
                newest = last;
        }
        if (newest != was)
            marks.insert(key, newest);
    }
    if (!marks.isEmpty())
        saveSettings(marks);
}

// ---- around the run ------------------------------------------------------------------------

QCoro::Task<> SyncEngine::syncAccounts(bool upload_)
{
    try {
        if (upload_) {
            auto &repo = Repo::instance();
            const QString branchId = setting("branch_id");
            const QString table = QStringLiteral("reserved_accounts");
            for (int pass = 0; pass < kMaxPasses; ++pass) {
                const Rows rows = repo.unsynced(table);
                if (rows.isEmpty())
                    break;
                Rows sent;
                QHash<QString, QString> versions;
                bool stopped = false;
                bool asked = false;
                try {
                    for (const Row &row : rows) {
                        try {
                            QJsonArray one;
                            one.append(upload(row, branchId));
                            const QJsonArray stored = co_await m_client->upsertRows(table, one, kStored);
                            takeVersions(stored, Rows{row}, versions);
                            sent.append(row);
                        } catch (const BackendError &e) {
                            if (e.refused() && e.code() == QLatin1String("23505")) {
                                sent.append(row); // already on the server
                            } else if (permanent(e)) {
                                holdRefusal(table, row, refusalText(e));
                            } else {
                                // Waiting reservations hold the sign-out back, so
                                // the user must hear why they stay.
                                keepWaiting(table, row.value(QStringLiteral("id")).toString(), e.text());
                                stopped = true;
                                break;
                            }
                        }
                        co_await settleFirstRefusal(asked);
                    }
                    co_await settleRefusals();
                } catch (...) {
                    m_held.clear();
                    repo.markSynced(table, sent, versions);
                    throw;
                }
                repo.markSynced(table, sent, versions);
                if (stopped || rows.size() < kPassRows)
                    break;
            }
        }
        const QStringList books = synced_tables::in(synced_tables::Book);
        co_await pull(books);
    } catch (...) {
    }
    co_await pullSlotRules();
}

QCoro::Task<> SyncEngine::pullSlotRules()
{
    try {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("select"), QStringLiteral("slot_rules"));
        q.addQueryItem(QStringLiteral("id"), QStringLiteral("eq.1"));
        const QJsonArray rows = co_await m_client->select(QStringLiteral("app_settings"), q);
        if (rows.isEmpty())
            co_return;
        const QJsonValue v = rows.first().toObject().value(QStringLiteral("slot_rules"));
        const QString rules = v.isObject() && !v.toObject().isEmpty()
            ? QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))
            : QString();
        if (rules != setting("slot_rules"))
            saveSettings({{QStringLiteral("slot_rules"), rules}});
    } catch (...) {
    }
}

QCoro::Task<> SyncEngine::pushCostChoice()
{
    if (setting("hidden_costs_dirty") != QLatin1String("1"))
        co_return;
    QJsonObject args;
    args.insert(QStringLiteral("codes"), setting("hidden_costs"));
    co_await m_client->rpc(QStringLiteral("set_hidden_costs"), args);
    saveSettings({{QStringLiteral("hidden_costs_dirty"), QStringLiteral("0")}});
}

QCoro::Task<> SyncEngine::refreshBranch()
{
    const QString id = setting("branch_id");
    if (id.isEmpty())
        co_return;
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("select"), QStringLiteral("name,governorate,hidden_costs"));
    q.addQueryItem(QStringLiteral("id"), BackendClient::filter("eq", id));
    const QJsonArray rows = co_await m_client->select(QStringLiteral("branches"), q);
    if (rows.isEmpty())
        co_return;
    const QJsonObject b = rows.first().toObject();
    co_await refreshCycle(id);

    try {
        QUrlQuery bq;
        bq.addQueryItem(QStringLiteral("select"), QStringLiteral("booking_required"));
        bq.addQueryItem(QStringLiteral("id"), BackendClient::filter("eq", id));
        const QJsonArray br = co_await m_client->select(QStringLiteral("branches"), bq);
        const bool on = !br.isEmpty() && br.first().toObject().value(QStringLiteral("booking_required")).toBool();
        const QString flag = on ? QStringLiteral("1") : QStringLiteral("0");
        if (flag != setting("booking_required"))
            saveSettings({{QStringLiteral("booking_required"), flag}});
    } catch (...) {
    }

    QString hidden;
    const QJsonValue hv = b.value(QStringLiteral("hidden_costs"));
    if (hv.isArray()) {
        QList<int> codes;
        for (const QJsonValue &c : hv.toArray())
            codes.append(c.toInt());
        std::sort(codes.begin(), codes.end());
        QStringList parts;
        for (int c : codes)
            parts.append(QString::number(c));
        hidden = parts.join(QLatin1Char(','));
    } else {
        hidden = jsonText(hv);
    }
    const bool takeHidden = setting("hidden_costs_dirty") != QLatin1String("1") && hidden != setting("hidden_costs");
    const QString name = jsonText(b.value(QStringLiteral("name")));
    const QString gov = jsonText(b.value(QStringLiteral("governorate")));
    if (name == setting("branch_name") && gov == setting("governorate") && !takeHidden)
        co_return;
    QMap<QString, QString> values{{QStringLiteral("branch_name"), name}, {QStringLiteral("governorate"), gov}};
    if (takeHidden)
        values.insert(QStringLiteral("hidden_costs"), hidden);
    saveSettings(values);
}

QCoro::Task<> SyncEngine::refreshCycle(QString branchId)
{
    try {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("select"), QStringLiteral("monthly_cycle"));
        q.addQueryItem(QStringLiteral("id"), BackendClient::filter("eq", branchId));
        const QJsonArray rows = co_await m_client->select(QStringLiteral("branches"), q);
        if (rows.isEmpty())
            co_return;
        const double cycle = rows.first().toObject().value(QStringLiteral("monthly_cycle")).toDouble();
        // The governorate's limits, else the system's, else the defaults.
        double good = 80, min = 60, warn = 3;
        bool found = false;
        const QString gov = setting("governorate");
        const QStringList sources{QStringLiteral("gov_settings"), QStringLiteral("app_settings")};
        for (const QString &table : sources) {
            if (found)
                break;
            try {
                QUrlQuery lq;
                lq.addQueryItem(QStringLiteral("select"), QStringLiteral("*"));
                if (table == QLatin1String("gov_settings"))
                    lq.addQueryItem(QStringLiteral("governorate"), BackendClient::filter("eq", gov));
                else
                    lq.addQueryItem(QStringLiteral("id"), QStringLiteral("eq.1"));
                const QJsonArray lr = co_await m_client->select(table, lq);
                if (lr.isEmpty())
                    continue;
                const QJsonObject l = lr.first().toObject();
                good = l.value(QStringLiteral("pct_good")).toDouble(80);
                min = l.value(QStringLiteral("pct_min")).toDouble(60);
                warn = l.value(QStringLiteral("warn_days")).toDouble(3);
                found = true;
            } catch (...) {
            }
        }
        const QMap<QString, QString> values{{QStringLiteral("monthly_cycle"), QString::number(qint64(std::round(cycle)))},
                                            {QStringLiteral("pct_good"), QString::number(qint64(std::round(good)))},
                                            {QStringLiteral("pct_min"), QString::number(qint64(std::round(min)))},
                                            {QStringLiteral("warn_days"), QString::number(qint64(std::round(warn)))}};
        bool differs = false;
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            differs = differs || Repo::instance().setting(it.key()) != it.value();
        if (differs)
            saveSettings(values);
    } catch (...) {
    }
}

QCoro::Task<> SyncEngine::closeBillYears()
{
    const QString today = Repo::instance().now().left(10);
    if (setting("bill_years_closed") == today)
        co_return;
    bool keep = false;
    try {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("select"), QStringLiteral("keep_bill_details"));
        q.addQueryItem(QStringLiteral("id"), QStringLiteral("eq.1"));
        const QJsonArray rows = co_await m_client->select(QStringLiteral("app_settings"), q);
        keep = !rows.isEmpty() && rows.first().toObject().value(QStringLiteral("keep_bill_details")).toBool();
        if (!keep)
            co_await m_client->rpc(QStringLiteral("close_bill_years"));
    } catch (...) {
        co_return; // tried again on the next run
    }
    Repo::instance().closeBillYears(keep);
    saveSettings({{QStringLiteral("bill_years_closed"), today}});
}

QCoro::Task<> SyncEngine::escalate()
{
    try {
        co_await m_client->rpc(QStringLiteral("escalate_warnings"));
    } catch (...) {
    }
}

QCoro::Task<bool> SyncEngine::billTaken(QString account, int limitMs)
{
    if (!m_client->hasSession())
        co_return false;
    try {
        Timeouts limit{limitMs, limitMs, limitMs, limitMs};
        QJsonObject args;
        args.insert(QStringLiteral("account"), account);
        const QJsonValue v = co_await m_client->rpc(QStringLiteral("bill_taken"), args, limit);
        co_return v.isBool() && v.toBool();
    } catch (...) {
        co_return false;
    }
}
