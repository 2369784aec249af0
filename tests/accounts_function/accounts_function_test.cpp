// The hosted accounts function (backend/supabase/functions/accounts) run
// under Deno as the hosted project runs it, against the stand-in's auth and
// the test cluster, side by side with the stand-in's own call of the same
// SQL entry: every action answers alike through both.
#include "backend_fixture.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

using namespace testing_support;

namespace {

// A non-empty VARNOD_DENO wins; otherwise the binary is looked for under the source tree. Both the
// check that skips the test and the cache directory given to Deno are derived from this path, so a
// binary placed elsewhere needs its cache beside it.
QString denoBinary()
{
    const QString own = qEnvironmentVariable("VARNOD_DENO");
    if (!own.isEmpty())
        return own;
    return qEnvironmentVariable("VARNOD_SOURCE_DIR") + QStringLiteral("/.cache/deno/deno");
}

// What is left of one HTTP exchange. Status stays 0 when no HTTP answer came, and the body is an
// empty object when the reply was not a JSON object, so neither case passes for a success.
struct Answer
{
    int status = 0;
    QJsonObject body;
};

// Sends one JSON POST and blocks in a local event loop until it ends. An empty token or key leaves
// its header out altogether, which is how the anonymous calls are made.
Answer post(const QString &url, const QByteArray &token, const QJsonObject &body, const QByteArray &apikey = {})
{
    // Created on the first call and shared by later ones. It is left undestroyed, so no static
    // destructor runs Qt network code after the application object is gone.
    static QNetworkAccessManager *nam = new QNetworkAccessManager();
    QNetworkRequest req{QUrl(url)};
    req.setRawHeader("Content-Type", "application/json");
    if (!apikey.isEmpty())
        req.setRawHeader("apikey", apikey);
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = nam->post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Caps the wait at a minute. On expiry the reply carries no status attribute yet, so the
    // caller sees status 0 instead of a hung test.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // Quitting a loop that has not started has no effect, so entering it for a reply already
    // finished would wait out the whole timer.
    if (!reply->isFinished())
        loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return a;
}

// The same body's keys, with the values that differ by nature (new user
// names, new codes) reduced to their shape.
QString shape(const Answer &a)
{
    QStringList parts{QString::number(a.status)};
    // QJsonObject iterates in key order, so the order in which a server wrote its keys does not
    // matter. Status 200 with username BR123456 and code 12345678 gives "200 code=8 digits
    // username=BR######".
    for (auto it = a.body.begin(); it != a.body.end(); ++it) {
        // QJsonDocument holds an array or an object, not a bare value, so anything but a string is
        // wrapped in an array first. That is why a true value reads "[true]" in the expectations
        // below.
        QString v = it.value().isString() ? it.value().toString() : QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact));
        // The two-letter prefix stays comparable. A code is reduced only if it is exactly eight
        // digits; any other code remains as it came and makes the comparison fail visibly.
        if (it.key() == QLatin1String("username"))
            v = v.left(2) + QStringLiteral("######");
        else if (it.key() == QLatin1String("code"))
            v = QRegularExpression(QStringLiteral("^[0-9]{8}$")).match(v).hasMatch() ? QStringLiteral("8 digits") : v;
        parts << it.key() + QLatin1Char('=') + v;
    }
    return parts.join(QLatin1Char(' '));
}

// Owns the Deno child process for the length of a test. The address is empty until start() has
// succeeded, and the destructor ends the process even when an assertion leaves the test early.
class DenoFunction
{
public:
    // Launches the function and waits for the address it prints. On failure it returns false and
    // leaves the last 2000 bytes of the process's output in `why`.
    bool start(QString *why)
    {
        LocalBackend &b = LocalBackend::instance();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The run below uses --cached-only, so every module must already be in this directory;
        // nothing is downloaded during the test.
        env.insert("DENO_DIR", QFileInfo(denoBinary()).absolutePath() + "/cache");
        env.insert("DENO_NO_UPDATE_CHECK", "1");
        // Colour codes inside the listening line would keep the pattern below from matching it.
        env.insert("NO_COLOR", "1");
        // Port 0 lets the system pick a free port, so the real address is known only from the
        // process's output.
        env.insert("DENO_SERVE_ADDRESS", "tcp:127.0.0.1:0");
        env.insert("SUPABASE_URL", b.baseUrl());
        // The stand-in's gateway takes the publishable key only; the
        // function uses its key for the auth service's user check alone.
        env.insert("SUPABASE_SERVICE_ROLE_KEY", QString::fromLatin1(b.anonKey()));
        // The URL names no host; PGHOST gives the socket directory and PGPORT the number in the
        // socket's file name. The same .s.PGSQL.5432 path is granted in --allow-net, so these must
        // change together.
        env.insert("SUPABASE_DB_URL", "postgres:///varnod");
        env.insert("PGHOST", b.socketDir());
        env.insert("PGPORT", "5432");
        env.insert("PGUSER", "postgres");
        env.insert("SIGNIN_DOMAIN", b.signinDomain());
        env.insert("CODES_KEY", QString::fromLatin1(b.codesKey()));
        m_process.setProcessEnvironment(env);
        // Errors and the listening line arrive in one stream, so a failed start has its error text
        // in `why`.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        const QString function =
            qEnvironmentVariable("VARNOD_SOURCE_DIR") + "/backend/supabase/functions/accounts/index.ts";
        m_process.start(denoBinary(), {"run", "--cached-only", "--allow-env", "--allow-net=127.0.0.1,unix:" + b.socketDir() + "/.s.PGSQL.5432",
                                       "--allow-read=" + b.socketDir(), "--allow-write=" + b.socketDir(), function});
        const QRegularExpression listening(QStringLiteral("Listening on (http://127\\.0\\.0\\.1:[0-9]+)/"));
        QByteArray said;
        // Up to 600 waits of 100 ms, about a minute. Output is accumulated because the listening
        // line may arrive in pieces, and an exited process ends the wait early.
        for (int i = 0; i < 600 && m_url.isEmpty(); ++i) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            m_process.waitForReadyRead(100);
            said += m_process.readAll();
            const auto m = listening.match(QString::fromUtf8(said));
            if (m.hasMatch())
                m_url = m.captured(1);
        }
        if (m_url.isEmpty())
            *why = QString::fromUtf8(said.right(2000));
        return !m_url.isEmpty();
    }
    ~DenoFunction()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // Asks the process to end first and kills it only if ten seconds were not enough.
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    QString url() const { return m_url; }
    // What the function printed since it listened.
    std::string said()
    {
        // Gives late output 200 ms to arrive. Reading consumes it, so a second call returns just
        // what was printed since.
        m_process.waitForReadyRead(200);
        return m_process.readAll().toStdString();
    }

private:
    QProcess m_process;
    QString m_url;
};

class AccountsFunction : public BackendTest
{
protected:
    // Signs in with the code as the password and the lower-cased username at the sign-in domain as
    // the email. A refusal carries no access token, so the result is then empty; `status` tells
    // the reason.
    static QByteArray signIn(const QString &username, const QString &code, int *status = nullptr)
    {
        LocalBackend &b = LocalBackend::instance();
        const HttpReply r =
            httpCall("POST", "/auth/v1/token?grant_type=password", {},
                     QJsonDocument(QJsonObject{{"email", username.toLower() + "@" + b.signinDomain()}, {"password", code}})
                         .toJson());
        if (status)
            *status = r.status;
        return r.object().value("access_token").toString().toLatin1();
    }
    // One value read straight from the database as trimmed text; a boolean comes back as "t" or
    // "f".
    static QString scalar(const QString &sql)
    {
        QString out;
        LocalBackend::instance().sql(sql, &out);
        return out.trimmed();
    }
};

} // namespace

// Bootstraps once through Deno, then uses that administrator's session to take one new branch
// through every step on each path. The bootstrap cannot be repeated per path, since it works for
// the first administrator alone.
TEST_F(AccountsFunction, EveryActionAnswersUnderDenoAsThroughTheStandin)
{
    if (!QFileInfo(denoBinary()).isExecutable())
        GTEST_SKIP() << denoBinary().toStdString() << " is missing: scripts/setup fetches Deno from npm";
    DenoFunction deno;
    QString why;
    ASSERT_TRUE(deno.start(&why)) << why.toStdString();
    LocalBackend &b = LocalBackend::instance();
    const QString standin = b.baseUrl() + "/functions/v1/accounts";
    auto viaDeno = [&](const QByteArray &token, const QJsonObject &body) { return post(deno.url(), token, body); };
    auto viaStandin = [&](const QByteArray &token, const QJsonObject &body) {
        return post(standin, token, body, b.anonKey());
    };

    // The first administrator, through the function; a second is refused alike.
    const Answer boot = viaDeno({}, {{"action", "bootstrap"}});
    ASSERT_EQ(boot.status, 200) << shape(boot).toStdString() << deno.said();
    EXPECT_EQ(shape(boot), "200 code=8 digits username=AD######");
    const Answer again = viaDeno({}, {{"action", "bootstrap"}});
    // Checked before the comparison, because two equal successes would satisfy the comparison too.
    EXPECT_GE(again.status, 400);
    EXPECT_EQ(shape(again), shape(viaStandin({}, {{"action", "bootstrap"}})));

    const QByteArray admin = signIn(boot.body.value("username").toString(), boot.body.value("code").toString());
    ASSERT_FALSE(admin.isEmpty());

    // Each path makes a branch and takes it through every step.
    for (const bool throughDeno : {true, false}) {
        SCOPED_TRACE(throughDeno ? "deno" : "stand-in");
        auto run = [&](const QByteArray &token, const QJsonObject &body) {
            return throughDeno ? viaDeno(token, body) : viaStandin(token, body);
        };
        const QString name = throughDeno ? "فرع دينو" : "فرع البديل";
        const Answer created = run(admin, {{"action", "create_branch"}, {"name", name}});
        ASSERT_EQ(shape(created), "200 code=8 digits username=BR######");
        const QString user = created.body.value("username").toString();
        // The creation answer carries just the username and the code, while the later actions
        // address the account by id.
        const QString id = scalar("SELECT id FROM public.accounts WHERE username = '" + user + "'");
        ASSERT_FALSE(id.isEmpty());
        EXPECT_FALSE(signIn(user, created.body.value("code").toString()).isEmpty());

        EXPECT_EQ(shape(run(admin, {{"action", "rename_branch"}, {"account_id", id}, {"name", name + " الجديد"}})),
                  "200 ok=[true]");
        EXPECT_EQ(scalar("SELECT b.name FROM public.branches b JOIN public.accounts a ON a.branch_id = b.id "
                         "WHERE a.id = '" + id + "'"),
                  name + " الجديد");

        const Answer renewed = run(admin, {{"action", "reset_code"}, {"account_id", id}});
        ASSERT_EQ(shape(renewed), "200 code=8 digits username=BR######");
        EXPECT_EQ(renewed.body.value("username").toString(), user);
        int status = 0;
        // Signs in with the first code, which worked a moment ago, so the 400 comes from the reset
        // and not from a wrong username.
        signIn(user, created.body.value("code").toString(), &status);
        EXPECT_EQ(status, 400) << "the old code is gone";
        EXPECT_FALSE(signIn(user, renewed.body.value("code").toString()).isEmpty());

        EXPECT_EQ(shape(run(admin, {{"action", "set_disabled"}, {"account_id", id}, {"disabled", true}})),
                  "200 ok=[true]");
        EXPECT_EQ(scalar("SELECT disabled FROM public.accounts WHERE id = '" + id + "'"), "t");
        // The sign-in with the renewed code above opened a session, so a count of zero shows that
        // disabling removed it.
        EXPECT_EQ(scalar("SELECT count(*) FROM auth.sessions WHERE user_id::text = '" + id + "'"), "0");
        EXPECT_EQ(shape(run(admin, {{"action", "set_disabled"}, {"account_id", id}, {"disabled", false}})),
                  "200 ok=[true]");
        EXPECT_EQ(scalar("SELECT disabled FROM public.accounts WHERE id = '" + id + "'"), "f");
    }

    // Refusals: the same words through both.
    const QJsonObject make{{"action", "create_branch"}, {"name", "فرع"}};
    EXPECT_EQ(shape(viaDeno({}, make)), shape(viaStandin({}, make))) << "anonymous";
    EXPECT_EQ(shape(viaDeno(admin, {{"action", "no_such_action"}})), shape(viaStandin(admin, {{"action", "no_such_action"}})));
    EXPECT_EQ(shape(viaDeno(admin, {{"action", "set_disabled"}, {"account_id", "not-a-uuid"}, {"disabled", true}})),
              shape(viaStandin(admin, {{"action", "set_disabled"}, {"account_id", "not-a-uuid"}, {"disabled", true}})));
    // A token the auth service does not vouch for.
    const QByteArray forged = b.userToken("00000000-0000-4000-8000-000000000000", -60);
    // Only the status is compared here, each path against 401 on its own.
    EXPECT_EQ(viaDeno(forged, make).status, 401);
    EXPECT_EQ(viaStandin(forged, make).status, 401);
}
