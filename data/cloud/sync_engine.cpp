// The two-way synchronisation of the branch-side roles: push in passes,
// pull in pages by server time, and the small steps around them.
#include "data/cloud/sync_engine.h"
#include "data/cloud/answer_verdict.h"

#include "data/cloud/page_outline.h"
#include "data/cloud/sync_plan.h"
#include "data/cloud/sync_rows.h"
#include "data/cloud/upload_page.h"
#include "data/cloud/versions_taken.h"
#include "data/records/wire_values.h"

#include "core/platform/platform.h"

#include <QCoroFuture>
#include "core/await_signal.h"
#include <QJsonDocument>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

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
constexpr int kHeldPages = 10; // pulled pages a commit
constexpr int kOverlapSecs = 120;

const QString kDuplicateBill = QStringLiteral("مكررة — استلمها قارئ آخر في هذا النصف من الشهر");
const QString kBadBill = QStringLiteral("رفضها الخادم — بيانات القائمة غير صحيحة");

QString setting(const char *key) { return Repo::instance().setting(QLatin1String(key)); }

QDateTime instant(const QString &stamp) { return QDateTime::fromString(stamp, Qt::ISODateWithMs); }

// Milliseconds of a steady clock (the wall clock may be set back or forth).
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads a page's rows off the event loop's thread; hands back a value, never
// an exception. Not a coroutine: GCC 12 destroys a callable passed by value
// into one once too often.
QFuture<sync_rows::PulledPage> readPulled(QByteArray body)
{
    return QtConcurrent::run([body = std::move(body)] {
        try {
            return sync_rows::pulled(body);
        } catch (...) {
            return sync_rows::PulledPage{};
        }
    });
}

// Lets go of rows off the event loop's thread.
void freeRows(Rows rows)
{
    if (rows.isEmpty())
        return;
    (void)QtConcurrent::run([rows = std::move(rows)]() mutable { rows = {}; });
}

// What the refused-rows list shows for a refusal: the verdict's Arabic; the
// code and the server's own words go to the log.
QString refusalText(const QString &table, const QString &id, const BackendError &e)
{
    std::fprintf(stderr, "varnod: %s %s refused by the server: %s\n", qPrintable(table), qPrintable(id), e.what());
    return e.text();
}

const QString kNoServerRow = QStringLiteral("لا يوجد هذا السجل على الخادم");

// What an upload asks back: enough to know which version the server stored.
const QString kStored = QStringLiteral("id,updated_at,server_at");

// A pass on its way, with the answer still to come.
struct InFlight
{
    upload_page::Page page;
    QCoro::Task<QJsonArray> answer;
};

} // namespace

// ---- the run -------------------------------------------------------------------

SyncEngine::SyncEngine(BackendClient &client, Hooks hooks)
    : m_client(&client)
    , m_hooks(std::move(hooks))
    , m_window(kOverlapSecs)
    , m_pagesPerPull(kMaxPages)
{
}

void SyncEngine::beginRun()
{
    forgetKept();
    m_held.clear();
    m_pullCut = false;
}

QCoro::Task<> SyncEngine::confirmSession()
{
    if (!m_hooks.confirmSession)
        co_return;
    co_await m_hooks.confirmSession();
}

void SyncEngine::saveSettings(const QMap<QString, QString> &values) { Repo::instance().saveSettings(values); }

QCoro::Task<> SyncEngine::run(account_role::Role role)
{
    using sync_plan::Step;
    if (!account_role::synchronises(role))
        co_return;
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

void SyncEngine::keepWaiting(const QString &table, const QString &id, const BackendError &why)
{
    std::fprintf(stderr, "varnod: %s %s kept waiting: %s\n", qPrintable(table), qPrintable(id), why.what());
    m_kept.append(table + QLatin1Char(' ') + id.left(8));
    m_keptWhy = why.text();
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
        if (updateOnly.contains(table))
            co_await pushUpdates(table, forgiving, branchId);
        else
            co_await pushPages(table, forgiving, branchId);
    }
    co_await pushDeletions();
}

QCoro::Task<> SyncEngine::pushUpdates(QString table, bool forgiving, QString branchId)
{
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const Rows rows = Repo::instance().unsynced(table);
        if (rows.isEmpty())
            co_return;
        QList<Outgoing> each;
        each.reserve(rows.size());
        for (const Row &row : rows)
            each.append({row, sync_rows::upload(row, branchId, false)});
        // A pass whose every row stayed waiting would only fetch them again.
        if (!co_await pushEach(table, each, forgiving, true) || rows.size() < kPassRows)
            co_return;
    }
}

QCoro::Task<bool> SyncEngine::pushEach(QString table, QList<Outgoing> rows, bool forgiving, bool updateOnly)
{
    auto &repo = Repo::instance();
    const bool bills = table == QLatin1String("bills");
    Rows sent;
    QHash<QString, QString> versions;
    const qsizetype keptBefore = m_kept.size();
    bool asked = false;
    bool stoppedPass = false;
    try {
        for (const Outgoing &out : rows) {
            bool aboutRequest = false;
            const QString id = out.row.value(QStringLiteral("id")).toString();
            try {
                QJsonArray stored;
                if (updateOnly) {
                    QUrlQuery filter;
                    filter.addQueryItem(QStringLiteral("id"), BackendClient::filter("eq", id));
                    stored = co_await m_client->updateRows(table, filter, out.body, kStored);
                } else {
                    const QJsonArray one{out.body};
                    stored = co_await m_client->upsertRows(table, one, kStored);
                }
                versions_taken::take(stored, Rows{out.row}, versions);
                if (!updateOnly || !stored.isEmpty())
                    sent.append(out.row);
                else
                    holdRefusal(table, out.row, kNoServerRow); // an update-only row is never created
            } catch (const BackendError &e) {
                if (!e.refused() || !forgiving)
                    throw;
                if (bills && !updateOnly && e.code() == QLatin1String("23505"))
                    holdRefusal(table, out.row, kDuplicateBill, true);
                else if (bills && !updateOnly && e.code() == QLatin1String("23514"))
                    holdRefusal(table, out.row, kBadBill, true);
                else if (judgeAnswer(e).rowRefused())
                    holdRefusal(table, out.row, refusalText(table, id, e));
                else {
                    keepWaiting(table, id, e);
                    aboutRequest = judgeAnswer(e).meetsEveryRow();
                }
            }
            co_await settleFirstRefusal(asked);
            // An answer about the request or the schema would meet every
            // row after this one alike: they wait unsent.
            if (aboutRequest) {
                stoppedPass = true;
                break;
            }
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
    co_return !stoppedPass && m_kept.size() - keptBefore < rows.size();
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
                    upload_page::Page page = upload_page::read(table, after, branchId, kPassRows);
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
                    co_await async::sleepFor(std::chrono::milliseconds(0));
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
                    const QJsonArray sentRows = QJsonDocument::fromJson(done.page.json).array();
                    QList<Outgoing> each;
                    each.reserve(sentRows.size());
                    for (const QJsonValue &v : sentRows)
                        each.append({wire::storeRow(v.toObject()), v.toObject()});
                    if (!co_await pushEach(table, each, true, false))
                        stop = true;
                } else {
                    QHash<QString, QString> versions;
                    versions_taken::take(stored, done.page.keys, versions);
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
            versions_taken::take(stored, rest.page.keys, versions);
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
    // Every synchronised row the device may read is its own branch's: named
    // in each page, the server reads that branch's rows alone. The read
    // policies still decide; this only narrows what they let through.
    const QString branchId = setting("branch_id");
    QMap<QString, QString> marks;
    Repo::PullScope pulling(repo);
    for (const QString &table : tables) {
        Repo::checkTable(table);
        const QString key = QStringLiteral("pull_") + table;
        const QString was = repo.setting(key);
        // From the watermark less the overlap, from where every row is in, or
        // from where a pull cut at its cap stopped.
        // (Per branch: what one branch's rows settled says nothing of another's.)
        const QString windowKey = branchId + u'/' + table;
        const QString after = m_window.after(windowKey, was);
        const qint64 startedMs = steadyMs();
        const int budget = m_pagesPerPull;
        bool capped = false; // stopped at the cap with rows still to come
        QString newest = was;
        const auto fetch = [this, &table, &branchId](const QString &from) {
            QUrlQuery q;
            q.addQueryItem(QStringLiteral("select"), QStringLiteral("*"));
            if (!branchId.isEmpty())
                q.addQueryItem(QStringLiteral("branch_id"), BackendClient::filter("eq", branchId));
            if (!from.isEmpty())
                q.addQueryItem(QStringLiteral("server_at"), BackendClient::filter("gt", from));
            q.addQueryItem(QStringLiteral("order"), QStringLiteral("server_at.asc"));
            q.addQueryItem(QStringLiteral("limit"), QString::number(kPageRows));
            return m_client->selectBody(table, q);
        };
        // Three pages at once, each a stage further: one on the wire, the
        // one before it read into rows on a worker, the one before that
        // applied here. The next page is asked for as soon as a page's text
        // is in (its outline names the last stamp); pages go into the store
        // in server order, and the watermark is saved only after the
        // table's last page is in.
        std::optional<QCoro::Task<QByteArray>> ahead;
        std::optional<QFuture<sync_rows::PulledPage>> reading, next;
        page_outline::Outline readingOutline;
        int asked = 1, held = 0;
        ahead.emplace(fetch(after));
        std::exception_ptr failed;
        try {
            while (ahead || reading) {
                next.reset();
                page_outline::Outline nextOutline;
                // A page that does not come, or comes as no rows, ends the
                // table after the page already read goes in.
                std::exception_ptr cut;
                if (ahead) {
                    QCoro::Task<QByteArray> current = std::move(*ahead);
                    ahead.reset();
                    try {
                        QByteArray body = co_await current;
                        nextOutline = page_outline::of(body);
                        if (!nextOutline.rowsText)
                            throw BackendError(BackendError::Kind::Server, 200, {}, QStringLiteral("unexpected answer"));
                        capped = nextOutline.rows >= kPageRows && asked >= budget;
                        if (nextOutline.rows >= kPageRows && asked < budget) {
                            ahead.emplace(fetch(nextOutline.last));
                            ++asked;
                            // The request leaves from the event loop: let it
                            // go before the store holds the thread.
                            co_await async::sleepFor(std::chrono::milliseconds(0));
                        }
                        // An empty page ends the table.
                        if (nextOutline.rows > 0)
                            next = readPulled(std::move(body));
                    } catch (...) {
                        cut = std::current_exception();
                    }
                }
                if (reading) {
                    QFuture<sync_rows::PulledPage> done = std::move(*reading);
                    reading.reset();
                    // Taken out of the future, not copied: the rows are then
                    // ours alone, and freeRows lets the last of them go on its
                    // worker (a copy left in the future was freed here, on the
                    // event loop's thread, whenever the future went first).
                    co_await QFuture<void>(done);
                    sync_rows::PulledPage page = done.takeResult();
                    // The rows as read must be the rows the outline counted,
                    // or the next page was asked from a wrong place.
                    if (!page.read || page.rows.size() != readingOutline.rows || page.last != readingOutline.last)
                        throw BackendError(BackendError::Kind::Server, 200, {}, QStringLiteral("unexpected answer"));
                    repo.applyRemote(table, page.rows, Repo::Commit::deferred);
                    // Pages go to the disk in tens: each commit writes again
                    // every index page its rows' random ids reach.
                    if (++held >= kHeldPages) {
                        repo.commitPulled();
                        held = 0;
                    }
                    // Pages come in server order, so a later page is never
                    // older; the instant test only guards against a server
                    // that is not.
                    if (newest.isEmpty() || !(instant(page.last) < instant(newest)))
                        newest = page.last;
                    // A thousand rows' maps are let go of on a worker.
                    freeRows(std::move(page.rows));
                }
                if (cut)
                    std::rethrow_exception(cut);
                reading = std::exchange(next, std::nullopt);
                readingOutline = nextOutline;
            }
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed) {
            // What is still on its way ends before the failure goes on: the
            // client must not answer into a run that is over.
            if (ahead) {
                QCoro::Task<QByteArray> pending = std::move(*ahead);
                ahead.reset();
                try {
                    co_await pending;
                } catch (...) {
                }
            }
            // At most one page is being read then: the failure met either
            // the page before it or the page after.
            if (next)
                reading = std::exchange(next, std::nullopt);
            if (reading) {
                QFuture<sync_rows::PulledPage> pending = std::move(*reading);
                reading.reset();
                co_await pending;
            }
            std::rethrow_exception(failed);
        }
        // The table's last pages are in before its watermark is kept.
        repo.commitPulled();
        if (newest != was)
            marks.insert(key, newest);
        // Stopped at the cap: the next run starts at once and goes on from
        // the last row this one took.
        if (capped) {
            m_window.cut(windowKey, newest);
            m_pullCut = true;
        } else {
            m_window.completed(windowKey, newest, startedMs, steadyMs());
        }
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
                            one.append(sync_rows::upload(row, branchId));
                            const QJsonArray stored = co_await m_client->upsertRows(table, one, kStored);
                            versions_taken::take(stored, Rows{row}, versions);
                            sent.append(row);
                        } catch (const BackendError &e) {
                            if (e.refused() && e.code() == QLatin1String("23505")) {
                                sent.append(row); // already on the server
                            } else if (judgeAnswer(e).rowRefused()) {
                                holdRefusal(table, row,
                                            refusalText(table, row.value(QStringLiteral("id")).toString(), e));
                            } else {
                                // Waiting reservations hold the sign-out back, so
                                // the user must hear why they stay.
                                keepWaiting(table, row.value(QStringLiteral("id")).toString(), e);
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
        hidden = wire::text(hv);
    }
    const bool takeHidden = setting("hidden_costs_dirty") != QLatin1String("1") && hidden != setting("hidden_costs");
    const QString name = wire::text(b.value(QStringLiteral("name")));
    const QString gov = wire::text(b.value(QStringLiteral("governorate")));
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
        const qint64 cycle = wire::whole(rows.first().toObject().value(QStringLiteral("monthly_cycle"))).value_or(0);
        // The governorate's limits, else the system's, else the defaults.
        qint64 good = 80, min = 60, warn = 3;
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
                good = wire::whole(l.value(QStringLiteral("pct_good"))).value_or(80);
                min = wire::whole(l.value(QStringLiteral("pct_min"))).value_or(60);
                warn = wire::whole(l.value(QStringLiteral("warn_days"))).value_or(3);
                found = true;
            } catch (...) {
            }
        }
        const QMap<QString, QString> values{{QStringLiteral("monthly_cycle"), QString::number(cycle)},
                                            {QStringLiteral("pct_good"), QString::number(good)},
                                            {QStringLiteral("pct_min"), QString::number(min)},
                                            {QStringLiteral("warn_days"), QString::number(warn)}};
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
