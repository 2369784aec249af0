#include "standin_schema.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace testing_support;

namespace {

struct Outcome
{
    // Stays -1 when the process is still running at the end of the wait.
    int exitCode = -1;
    QString output;
};

Outcome runWith(const QByteArray &config, QFile::Permissions perms)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("standin.conf");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(config);
    f.close();
    f.setPermissions(perms);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(standinBinary(), {"--config", path});
    p.waitForFinished(20000);
    Outcome o;
    // The state is read before the kill, so a process stopped by force reports -1 and not a code
    // of its own. The second wait lets it end before the temporary folder goes.
    o.exitCode = p.state() == QProcess::NotRunning ? p.exitCode() : -1;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    o.output = QString::fromUtf8(p.readAll());
    return o;
}

} // namespace

// The stand-in refuses to start in a way that would expose its secrets.
TEST(StandinConfig, RefusesUnsafeSettings)
{
    // Each case spoils this text in one way or replaces it with a shorter one.
    const QByteArray good = "listen=127.0.0.1\nport=0\ndatabase=host=/nonexistent dbname=x\n"
                            "jwt_secret=0123456789abcdef0123456789abcdef0123\nanon_key=k\n";
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    struct Case
    {
        const char *what;
        QByteArray config;
        QFile::Permissions perms;
        const char *says;
    };
    const Case cases[] = {
        {"readable by others", good, owner | QFile::ReadOther | QFile::ReadGroup, "owner only"},
        {"a network address", "listen=0.0.0.0\n" + good.mid(good.indexOf('\n') + 1), owner, "loopback"},
        {"a short secret", "listen=127.0.0.1\ndatabase=x\njwt_secret=short\nanon_key=k\n", owner, "jwt_secret"},
        {"no publishable key", "listen=127.0.0.1\ndatabase=x\njwt_secret=0123456789abcdef0123456789abcdef0123\n", owner,
         "anon_key"},
        {"a negative cap on rows", good + "max_rows=-1\n", owner, "max_rows"},
        {"a cap on rows that is no number", good + "max_rows=many\n", owner, "max_rows"},
        {"a negative reuse interval", good + "refresh_token_reuse_interval=-5\n", owner,
         "refresh_token_reuse_interval"},
    };
    for (const Case &c : cases) {
        const Outcome o = runWith(c.config, c.perms);
        EXPECT_NE(o.exitCode, 0) << c.what;
        EXPECT_TRUE(o.output.contains(c.says)) << c.what << ": " << o.output.toStdString();
        // These are the first sixteen characters of the long secret, so a partly printed one is
        // caught too.
        EXPECT_FALSE(o.output.contains("0123456789abcdef")) << c.what << ": the secret was printed";
    }
}

class StandinRecovery : public StandinTest
{
};

// A dropped database connection costs no request.
TEST_F(StandinRecovery, ReconnectsAfterTheDatabaseDropsItsConnection)
{
    QString out;
    // The count runs the function once for each matching session and returns how many there were.
    ASSERT_TRUE(backend().sql(
        "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE usename = 'authenticator'", &out));
    EXPECT_GE(out.toInt(), 1) << "the pool's connections";
    const HttpReply r = httpCall("GET", "/rest/v1/st_accounts?select=username", as(token1));
    EXPECT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.body, R"([{"username":"ONE"}])");
}
