// The backend under load, over the stand-in on loopback and a cluster of its
// own (the test fixture's):
//  1. a register upload of 500,000 starred accounts (five registers) as the
//     program administrator, in parts as the program sends it, beside its
//     anchor: the same 500,000 rows put into a table of the same shape and
//     indexes by one plain INSERT (what the machine's database does at best
//     at that moment); the old row-by-row statement on 100,000 of them, per
//     number; and the whole list in one call, which is now refused;
//  2. the same calls from an administrator, up to their 403;
//  3. fifty branch devices' synchronisations (eight pulls and a push each)
//     alone, then while an upload runs: the slowest answer of each, and
//     the upload's own time beside them;
//  4. a register of 500,000 stray numbers in one call (refused) beside the
//     same call refused on the caller's role and one of 10,000 (the bound,
//     stored), and a report 01 of 500,000 accounts in
//     parts as the program sends it (its slowest part is the longest the
//     reservations' clock row is held) beside the whole list in one call
//     (refused).
// VARNOD_BENCH_ACCOUNTS changes the upload's size.
#include "backend_fixture.h"
#include "data/cloud/cloud.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

constexpr int kDevices = 50;

// One keep-alive connection used from one thread, blocking.
class Conn
{
public:
    explicit Conn(const QString &base)
        : m_base(base)
    {
    }
    // Status of the answer; its body in `body`.
    int call(const QByteArray &method, const QString &path, const QByteArray &token, const QByteArray &body = {},
             const QByteArray &prefer = {}, QByteArray *answer = nullptr)
    {
        const QUrl url(m_base);
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
            m_socket = std::make_unique<QTcpSocket>();
            m_socket->connectToHost(url.host(), quint16(url.port()));
            if (!m_socket->waitForConnected(30000))
                return 0;
        }
        QByteArray req = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: " + url.host().toUtf8() +
                         "\r\napikey: " + LocalBackend::instance().anonKey() + "\r\n";
        if (!token.isEmpty())
            req += "Authorization: Bearer " + token + "\r\n";
        if (!prefer.isEmpty())
            req += "Prefer: " + prefer + "\r\n";
        req += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        m_socket->write(req);
        m_socket->write(body);
        while (m_socket->bytesToWrite() > 0)
            if (!m_socket->waitForBytesWritten(120000))
                return 0;
        QByteArray data;
        for (;;) {
            const qsizetype end = data.indexOf("\r\n\r\n");
            if (end >= 0) {
                qsizetype length = 0;
                for (const QByteArray &line : data.left(end).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                if (data.size() >= end + 4 + length) {
                    if (answer)
                        *answer = data.mid(end + 4, length);
                    return data.mid(9, 3).toInt();
                }
            }
            if (!m_socket->waitForReadyRead(120000))
                return 0;
            data += m_socket->readAll();
        }
    }

private:
    QString m_base;
    std::unique_ptr<QTcpSocket> m_socket;
};

QByteArray signIn(const QString &email)
{
    const HttpReply r = httpCall("POST", "/auth/v1/token?grant_type=password", {},
                                 QJsonDocument(QJsonObject{{"email", email}, {"password", "24681357"}}).toJson());
    return r.object().value("access_token").toString().toLatin1();
}

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The starred accounts of `accounts` numbers in registers from `prefix` on.
QStringList starredOf(int accounts, int prefix)
{
    QStringList out;
    out.reserve(accounts);
    char buf[24];
    for (int i = 0; i < accounts; ++i) {
        std::snprintf(buf, sizeof buf, "%06d%05d0", prefix + i / 100000, i % 100000);
        out.append(QString::fromLatin1(buf));
    }
    return out;
}

QJsonArray rangesOf(int accounts, int prefix)
{
    QJsonArray ranges;
    for (int p = 0; p < (accounts + 99999) / 100000; ++p)
        ranges.append(QJsonObject{{"prefix", QString::number(prefix + p)}, {"from", 0}, {"to", 99999}, {"stray", false}});
    return ranges;
}

// The calls of one upload as the program sends it: parts of
// ManagementCalls::kAccountsPerCall, then the ranges with the last part.
std::vector<std::pair<QString, QByteArray>> uploadCalls(int accounts, int prefix)
{
    const QStringList starred = starredOf(accounts, prefix);
    const qsizetype per = ManagementCalls::kAccountsPerCall;
    const QString upload = QStringLiteral("0b7f6c1e-2d3a-4e5f-8a9b-%1").arg(prefix, 12, 10, QLatin1Char('0'));
    std::vector<std::pair<QString, QByteArray>> calls;
    qsizetype at = 0;
    for (; starred.size() - at > per; at += per)
        calls.emplace_back("upload_register_part",
                           QJsonDocument(QJsonObject{{"p_upload", upload}, {"p_branch", "bench-b0"}, {"p_overruns", 0},
                                                     {"p_starred", QJsonArray::fromStringList(starred.mid(at, per))}})
                               .toJson(QJsonDocument::Compact));
    QJsonObject last{{"p_branch", "bench-b0"},
                     {"p_overruns", 0},
                     {"p_file", "bench.xlsx"},
                     {"p_ranges", rangesOf(accounts, prefix)},
                     {"p_starred", QJsonArray::fromStringList(starred.mid(at))}};
    if (at > 0)
        last.insert("p_upload", upload);
    calls.emplace_back("upload_register", QJsonDocument(last).toJson(QJsonDocument::Compact));
    return calls;
}

// `count` stray numbers, one range each, in registers from `prefix` on.
QJsonArray straysOf(int count, int prefix)
{
    QJsonArray ranges;
    for (int i = 0; i < count; ++i)
        ranges.append(QJsonObject{
            {"prefix", QString::number(prefix + i / 50000)}, {"from", 2 * (i % 50000)}, {"to", 2 * (i % 50000)},
            {"stray", true}});
    return ranges;
}

QByteArray registerOf(const QJsonArray &ranges)
{
    return QJsonDocument(QJsonObject{{"p_branch", "bench-b0"},
                                     {"p_overruns", 0},
                                     {"p_file", "strays.xlsx"},
                                     {"p_ranges", ranges},
                                     {"p_starred", QJsonArray()}})
        .toJson(QJsonDocument::Compact);
}

// The calls of a report 01 of `accounts` listed accounts as the program
// sends it: parts of ManagementCalls::kAccountsPerCall, then the last with the file.
std::vector<std::pair<QString, QByteArray>> reportCalls(const QStringList &listed)
{
    const qsizetype per = ManagementCalls::kAccountsPerCall;
    const QString upload = QStringLiteral("0b7f6c1e-2d3a-4e5f-8a9b-000000000001");
    std::vector<std::pair<QString, QByteArray>> calls;
    qsizetype at = 0;
    for (; listed.size() - at > per; at += per)
        calls.emplace_back("upload_reserved_part",
                           QJsonDocument(QJsonObject{{"p_upload", upload}, {"p_branch", "bench-b0"}, {"p_overruns", 0},
                                                     {"p_accounts", QJsonArray::fromStringList(listed.mid(at, per))}})
                               .toJson(QJsonDocument::Compact));
    QJsonObject last{{"p_branch", "bench-b0"},
                     {"p_overruns", 0},
                     {"p_file", "report.xlsx"},
                     {"p_accounts", QJsonArray::fromStringList(listed.mid(at))}};
    if (at > 0)
        last.insert("p_upload", upload);
    calls.emplace_back("upload_reserved", QJsonDocument(last).toJson(QJsonDocument::Compact));
    return calls;
}

// The whole list in one call, as the program sent it before.
QByteArray oneCall(int accounts, int prefix)
{
    return QJsonDocument(QJsonObject{{"p_branch", "bench-b0"},
                                     {"p_overruns", 0},
                                     {"p_file", "bench.xlsx"},
                                     {"p_ranges", rangesOf(accounts, prefix)},
                                     {"p_starred", QJsonArray::fromStringList(starredOf(accounts, prefix))}})
        .toJson(QJsonDocument::Compact);
}

struct Upload
{
    double ms = 0;      // all its calls
    double slowest = 0; // its slowest call
    int status = 0;     // the first status not 2xx, else the last one
    QByteArray answer;  // the last call's
};

Upload send(const QString &base, const QByteArray &token, const std::vector<std::pair<QString, QByteArray>> &calls)
{
    Conn conn(base);
    Upload u;
    QElapsedTimer all;
    all.start();
    for (const auto &[name, body] : calls) {
        QElapsedTimer t;
        t.start();
        u.status = conn.call("POST", "/rest/v1/rpc/" + name, token, body, {}, &u.answer);
        u.slowest = std::max(u.slowest, msSince(t));
        if (u.status < 200 || u.status >= 300)
            break;
    }
    u.ms = msSince(all);
    return u;
}

// Each device's synchronisation: a pull of the eight tables of its branch,
// then a push of five readers. Returns the slowest answer (ms); `failed`
// counts answers that were not 2xx.
double crowd(const QString &base, const std::vector<QByteArray> &tokens, int round, std::atomic<int> *failed)
{
    static const char *tables[] = {"readers", "transfers", "sheets", "reader_rows", "payments",
                                   "costs", "closures", "reserved_accounts"};
    std::vector<double> slowest(tokens.size(), 0);
    std::vector<std::thread> threads;
    for (size_t d = 0; d < tokens.size(); ++d)
        threads.emplace_back([&, d] {
            Conn conn(base);
            auto timed = [&](const QByteArray &method, const QString &path, const QByteArray &body = {},
                             const QByteArray &prefer = {}) {
                QElapsedTimer t;
                t.start();
                const int status = conn.call(method, path, tokens[d], body, prefer);
                slowest[d] = std::max(slowest[d], msSince(t));
                if (status < 200 || status >= 300)
                    ++*failed;
            };
            for (const char *table : tables)
                timed("GET", QStringLiteral("/rest/v1/%1?select=*&server_at=gt.1970-01-01T00%3A00%3A00Z"
                                            "&order=server_at.asc&limit=1000")
                                 .arg(QLatin1String(table)));
            QJsonArray rows;
            for (int i = 0; i < 5; ++i)
                rows.append(QJsonObject{{"id", QStringLiteral("r-%1-%2").arg(d).arg(i)},
                                        {"name", QStringLiteral("قارئ %1").arg(i)},
                                        {"seal_no", QString::number(i)},
                                        {"created_at", "2026-03-01T09:00:00.000"},
                                        {"updated_at", QStringLiteral("2026-03-01T09:00:%1.000").arg(round, 2, 10, QLatin1Char('0'))}});
            timed("POST", "/rest/v1/readers", QJsonDocument(rows).toJson(QJsonDocument::Compact),
                  "resolution=merge-duplicates");
        });
    for (std::thread &t : threads)
        t.join();
    return *std::max_element(slowest.begin(), slowest.end());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LocalBackend &b = LocalBackend::instance();
    if (!b.ok()) {
        std::fprintf(stderr, "backend: %s\n", qPrintable(b.error()));
        return 1;
    }
    const int accounts = qEnvironmentVariableIntValue("VARNOD_BENCH_ACCOUNTS") > 0
                             ? qEnvironmentVariableIntValue("VARNOD_BENCH_ACCOUNTS")
                             : 500000;
    QString out;
    const QString world = QStringLiteral(R"SQL(
      INSERT INTO public.branches (id, name, governorate)
        SELECT 'bench-b' || i, 'فرع ' || i, 'ميسان' FROM generate_series(0, %1) i;
      INSERT INTO auth.users (id, email, encrypted_password, email_confirmed_at)
        SELECT ('00000000-0000-4000-8000-' || lpad(i::text, 12, '0'))::uuid, 'br' || i || '@%2',
               extensions.crypt('24681357', extensions.gen_salt('bf', 4)), now() FROM generate_series(1, %1) i;
      INSERT INTO public.accounts (id, username, role, branch_id)
        SELECT ('00000000-0000-4000-8000-' || lpad(i::text, 12, '0'))::uuid, 'BR' || lpad(i::text, 6, '0'), 'branch',
               'bench-b' || i FROM generate_series(1, %1) i;
      INSERT INTO auth.users (id, email, encrypted_password, email_confirmed_at) VALUES
        ('00000000-0000-4000-8001-000000000001', 'sa@%2', extensions.crypt('24681357', extensions.gen_salt('bf', 4)), now()),
        ('00000000-0000-4000-8001-000000000002', 'ad@%2', extensions.crypt('24681357', extensions.gen_salt('bf', 4)), now());
      INSERT INTO public.accounts (id, username, role, governorate) VALUES
        ('00000000-0000-4000-8001-000000000001', 'SA000001', 'sysadmin', ''),
        ('00000000-0000-4000-8001-000000000002', 'AD000001', 'admin', 'ميسان');
    )SQL")
                              .arg(kDevices)
                              .arg(b.signinDomain());
    if (!b.sql(world, &out)) {
        std::fprintf(stderr, "world: %s\n", qPrintable(out));
        return 1;
    }
    const QByteArray sysadmin = signIn("sa@" + b.signinDomain());
    const QByteArray admin = signIn("ad@" + b.signinDomain());
    std::vector<QByteArray> devices;
    for (int i = 1; i <= kDevices; ++i)
        devices.push_back(signIn(QStringLiteral("br%1@").arg(i) + b.signinDomain()));
    if (sysadmin.isEmpty() || admin.isEmpty() || std::count(devices.begin(), devices.end(), QByteArray()) > 0) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    const auto calls = uploadCalls(accounts, 595550);
    qsizetype bytes = 0;
    for (const auto &c : calls)
        bytes += c.second.size();
    std::printf("upload of %d starred accounts (%.1f MB of arguments in %zu calls)\n", accounts, bytes / 1e6,
                calls.size());

    // 2. refused
    {
        QElapsedTimer t;
        t.start();
        const Upload refused = send(b.baseUrl(), admin, {calls.front()});
        std::printf("  an administrator's first call:       %8.0f ms to its %d\n", msSince(t), refused.status);
        const QByteArray whole = oneCall(accounts, 595550);
        t.restart();
        const Upload wholeRefused = send(b.baseUrl(), admin, {{"upload_register", whole}});
        std::printf("  an administrator's whole list at once: %6.0f ms to its %d\n", msSince(t), wholeRefused.status);
        // Under the bound one call would store the list, and the upload below
        // would find every number held.
        if (accounts > 100000) {
            t.restart();
            const Upload tooBig = send(b.baseUrl(), sysadmin, {{"upload_register", whole}});
            std::printf("  the program administrator's whole list at once: %.0f ms to its %d %s\n", msSince(t),
                        tooBig.status, tooBig.answer.left(160).constData());
        }
    }
    // 1. the upload, then its anchors
    {
        const Upload u = send(b.baseUrl(), sysadmin, calls);
        std::printf("  the program administrator's upload:  %8.0f ms, slowest call %.0f ms, %d %s (%.2f us a "
                    "number)\n",
                    u.ms, u.slowest, u.status, u.answer.left(120).constData(), u.ms * 1000 / accounts);
    }
    {
        const QString anchor = QStringLiteral(R"SQL(
          CREATE TABLE bench_copy (LIKE public.reserved_accounts INCLUDING ALL);
          \timing on
          INSERT INTO bench_copy (id, account_no, overruns, source, holder, reserved_on, created_at, updated_at,
                                  branch_id, deleted, server_at)
            SELECT 'anchor:' || a, a, 0, 'upload', '', 'd', 's', 's', 'bench-b0', false, now() + i * interval '1 us'
            FROM (SELECT i, lpad((595550 + i / 100000)::text, 6, '0') || lpad(mod(i, 100000)::text, 5, '0') || '0' AS a
                  FROM generate_series(0, %1 - 1) i) x;
          \timing off
          DROP TABLE bench_copy;
        )SQL")
                                   .arg(accounts);
        QString timing;
        b.sql(anchor, &timing);
        const QString line = timing.section(QStringLiteral("Time: "), 1, 1).section(QLatin1Char(' '), 0, 0);
        std::printf("  anchor, one plain INSERT of as many rows into a copy of the table: %8.0f ms\n",
                    line.toDouble());
        // The old statement: stamped row by row, with a speculative insert each.
        const int old = std::min(accounts, 100000);
        const QString rowwise = QStringLiteral(R"SQL(
          BEGIN;
          \timing on
          INSERT INTO public.reserved_accounts (id, account_no, overruns, source, holder, reserved_on, created_at,
                                                updated_at, branch_id)
            SELECT gen_random_uuid()::text, a, 0, 'upload', '', 'd', 's', 's', 'bench-b1'
            FROM (SELECT DISTINCT '7' || lpad(i::text, 11, '0') AS a FROM generate_series(0, %1 - 1) i) x
            ON CONFLICT (account_no) WHERE NOT deleted DO NOTHING;
          \timing off
          ROLLBACK;
        )SQL")
                                    .arg(old);
        timing.clear();
        b.sql(rowwise, &timing);
        const double ms = timing.section(QStringLiteral("Time: "), 1, 1).section(QLatin1Char(' '), 0, 0).toDouble();
        std::printf("  before, the row-by-row statement on %d numbers: %8.0f ms (%.2f us a number)\n", old, ms,
                    ms * 1000 / old);
    }

    // 3. the crowd
    std::atomic<int> failed{0};
    crowd(b.baseUrl(), devices, 1, &failed); // warm: connections and plans
    const double alone = crowd(b.baseUrl(), devices, 2, &failed);
    std::printf("%d devices' synchronisations (9 requests each)\n", kDevices);
    std::printf("  anchor, alone:                slowest answer %6.0f ms\n", alone);
    // A second upload of new numbers (of the next registers) runs meanwhile.
    const auto second = uploadCalls(accounts, 695550);
    Upload during;
    std::thread uploading([&] { during = send(b.baseUrl(), sysadmin, second); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QElapsedTimer crowdTime;
    crowdTime.start();
    const double withUpload = crowd(b.baseUrl(), devices, 3, &failed);
    const double crowdMs = msSince(crowdTime);
    uploading.join();
    std::printf("  while an upload runs:         slowest answer %6.0f ms (all fifty done in %.0f ms; the upload "
                "took %.0f ms, slowest call %.0f ms, %d)\n",
                withUpload, crowdMs, during.ms, during.slowest, during.status);
    std::printf("  answers not 2xx: %d\n", failed.load());

    // 4. the bounds: strays and a report 01
    {
        std::printf("a register of stray numbers, in one call\n");
        const QByteArray strays = registerOf(straysOf(500000, 795550));
        QElapsedTimer t;
        t.start();
        const Upload big = send(b.baseUrl(), sysadmin, {{"upload_register", strays}});
        std::printf("  500,000 stray numbers (%.1f MB): %6.0f ms to its %d %s\n", strays.size() / 1e6, msSince(t),
                    big.status, big.answer.left(200).constData());
        // What a call of that size costs before any procedure looks at it:
        // an administrator's is refused on the caller's role.
        t.restart();
        const Upload floor = send(b.baseUrl(), admin, {{"upload_register", strays}});
        std::printf("  anchor, the same from an administrator: %6.0f ms to its %d\n", msSince(t), floor.status);
        // Of which the database's own reading of the list as jsonb.
        const QString parse = QStringLiteral(R"SQL(
          CREATE TEMP TABLE bench_text AS
            SELECT jsonb_agg(jsonb_build_object('prefix', (795550 + i / 50000)::text, 'from', 2 * mod(i, 50000),
                                                'to', 2 * mod(i, 50000), 'stray', true))::text AS t
            FROM generate_series(0, 499999) i;
          \timing on
          SELECT jsonb_array_length(t::jsonb) FROM bench_text;
          \timing off
        )SQL");
        QString timing;
        b.sql(parse, &timing);
        std::printf("  anchor, of which PostgreSQL reading the list as jsonb: %6.0f ms\n",
                    timing.section(QStringLiteral("Time: "), 1, 1).section(QLatin1Char(' '), 0, 0).toDouble());
        const QByteArray bound = registerOf(straysOf(ManagementCalls::kRangesPerCall, 795550));
        t.restart();
        const Upload atBound = send(b.baseUrl(), sysadmin, {{"upload_register", bound}});
        std::printf("  anchor, %lld (the bound), stored: %6.0f ms to its %d\n", qlonglong(ManagementCalls::kRangesPerCall),
                    msSince(t), atBound.status);
        // A register of 100,000 runs (every other serial of two registers)
        // in parts of ManagementCalls::kRangesPerCall, as the program sends it: the
        // last call makes all of them live in one statement.
        const QString upload = QStringLiteral("0b7f6c1e-2d3a-4e5f-8a9b-000000000077");
        std::vector<std::pair<QString, QByteArray>> runs;
        for (int part = 0; part < 10; ++part) {
            QJsonArray ranges;
            for (int i = part * ManagementCalls::kRangesPerCall; i < (part + 1) * ManagementCalls::kRangesPerCall; ++i)
                ranges.append(QJsonObject{{"prefix", QString::number(795560 + i / 50000)},
                                          {"from", 2 * (i % 50000)},
                                          {"to", 2 * (i % 50000)},
                                          {"stray", false}});
            QJsonObject call{{"p_upload", upload}, {"p_branch", "bench-b0"}, {"p_overruns", 0}, {"p_ranges", ranges}};
            if (part == 9) {
                call.insert("p_file", "runs.xlsx");
                call.insert("p_starred", QJsonArray());
            }
            runs.emplace_back(part == 9 ? "upload_register" : "upload_register_part",
                              QJsonDocument(call).toJson(QJsonDocument::Compact));
        }
        const Upload inParts = send(b.baseUrl(), sysadmin, runs);
        std::printf("  100,000 runs (the bound of an upload) in 10 calls: %6.0f ms, the slowest call (the last) %6.0f "
                    "ms, to its %d\n",
                    inParts.ms, inParts.slowest, inParts.status);
        // The same file again, under an upload id of its own: its last call
        // withdraws the 100,000 live ranges it replaces as well.
        for (auto &call : runs)
            call.second.replace("000000000077", "000000000078");
        const Upload again = send(b.baseUrl(), sysadmin, runs);
        std::printf("  the same again, replacing them:  %6.0f ms, the slowest call (the last) %6.0f ms, to its %d\n",
                    again.ms, again.slowest, again.status);
    }
    {
        // Registers with no starred accounts, whose every number the report lists.
        const int listed = accounts;
        QJsonArray ranges;
        for (int p = 0; p < (listed + 99999) / 100000; ++p)
            ranges.append(QJsonObject{{"prefix", QString::number(895550 + p)}, {"from", 0}, {"to", 99999},
                                      {"stray", false}});
        const Upload registers = send(b.baseUrl(), sysadmin, {{"upload_register", registerOf(ranges)}});
        const QStringList accountsListed = starredOf(listed, 895550);
        const auto calls = reportCalls(accountsListed);
        std::printf("a report 01 of %d accounts inside the registers (registers %d)\n", listed, registers.status);
        QElapsedTimer t;
        t.start();
        const QByteArray whole = QJsonDocument(QJsonObject{{"p_branch", "bench-b0"},
                                                           {"p_overruns", 0},
                                                           {"p_file", "report.xlsx"},
                                                           {"p_accounts", QJsonArray::fromStringList(accountsListed)}})
                                     .toJson(QJsonDocument::Compact);
        const Upload once = send(b.baseUrl(), sysadmin, {{"upload_reserved", whole}});
        std::printf("  the whole list in one call:  %6.0f ms to its %d %s\n", msSince(t), once.status,
                    once.answer.left(200).constData());
        const Upload parts = send(b.baseUrl(), sysadmin, calls);
        std::printf("  in %zu parts:                %6.0f ms, slowest part %.0f ms (the clock row's longest hold), "
                    "%d %s (%.2f us an account)\n",
                    calls.size(), parts.ms, parts.slowest, parts.status, parts.answer.left(120).constData(),
                    parts.ms * 1000 / listed);
    }
    b.stop();
    return 0;
}
