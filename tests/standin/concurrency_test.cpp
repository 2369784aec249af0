// Requests served at once over the pool of connections: a long one holds
// no other client back, answers of one client connection keep their order,
// sign-in guesses sent together are still counted one by one, and a stop
// ends the statements still running.
#include "standin_schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>

using namespace testing_support;

namespace {

// Sleeps `seconds` in the database and answers them.
const char *pauseSql = R"SQL(
CREATE OR REPLACE FUNCTION st_pause(seconds float8) RETURNS float8 LANGUAGE sql AS $$
  SELECT seconds FROM pg_sleep(seconds)
$$;
GRANT EXECUTE ON FUNCTION st_pause(float8) TO anon, authenticated;
)SQL";

// The keys of the body are matched to the function's argument names, so the key must stay the same
// as the parameter of st_pause.
QByteArray pauseBody(double seconds)
{
    return QJsonDocument(QJsonObject{{"seconds", seconds}}).toJson(QJsonDocument::Compact);
}

// Returns without waiting for the answer, so a test can have several requests open at once.
// Address and key are parameters because the stop test talks to a process of its own.
QNetworkReply *post(QNetworkAccessManager &nam, const QString &base, const QByteArray &key, const QString &path,
                    const QByteArray &body)
{
    QNetworkRequest req(QUrl(base + path));
    req.setRawHeader("apikey", key);
    req.setRawHeader("Content-Type", "application/json");
    return nam.post(req, body);
}

// True means the reply is over, not that it succeeded: an error status or a dropped connection
// also finishes it.
bool waitFinished(QNetworkReply *reply, int ms = 30000)
{
    // A reply that has already finished does not emit the signal again, and the loop would then
    // sit out the whole timeout.
    if (reply->isFinished())
        return true;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return reply->isFinished();
}

// Gives 0 when no HTTP answer arrived, as the attribute is then an invalid QVariant.
int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The answers' bodies read off one connection, in the order they came.
QList<QByteArray> answersOn(QTcpSocket &socket, int count)
{
    QByteArray data;
    QList<QByteArray> bodies;
    while (bodies.size() < count) {
        // The buffer may hold part of an answer or several at once, so an answer is cut off only
        // when its headers and whole body are there.
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            qsizetype length = 0;
            // The name with its colon is 15 characters long, hence mid(15); trimming also removes
            // the carriage return that splitting at the newline leaves.
            for (const QByteArray &line : data.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // With the header end at 80 and a length of 3, the answer takes 80 + 4 + 3 = 87 bytes;
            // what follows belongs to the next one.
            if (data.size() >= end + 4 + length) {
                bodies.append(data.mid(end + 4, length));
                data.remove(0, end + 4 + length);
                continue;
            }
        }
        // On a timeout or a closed connection the list comes back short, so the caller's
        // comparison fails instead of hanging.
        if (!socket.waitForReadyRead(30000))
            break;
        data += socket.readAll();
    }
    return bodies;
}

} // namespace

class ConcurrencyTest : public StandinTest
{
protected:
    // Hides the base class's function of the same name, so that one has to be called here, and
    // first. The pause function is then installed once for the whole suite.
    static void SetUpTestSuite()
    {
        StandinTest::SetUpTestSuite();
        QString out;
        ASSERT_TRUE(backend().ok());
        ASSERT_TRUE(LocalBackend::instance().sql(QString::fromUtf8(pauseSql), &out)) << out.toStdString();
    }
    static LocalBackend &backend() { return LocalBackend::instance(); }
};

TEST_F(ConcurrencyTest, AShortRequestIsAnsweredWhileALongOneRuns)
{
    QNetworkAccessManager nam;
    QNetworkReply *longOne = post(nam, backend().baseUrl(), backend().anonKey(), "/rest/v1/rpc/st_pause", pauseBody(3));
    QThread::msleep(300); // the long one is in the database
    const HttpReply read = httpCall("GET", "/rest/v1/st_branches?select=name", as(token1));
    EXPECT_EQ(read.status, 200) << read.body.constData();
    EXPECT_FALSE(longOne->isFinished()) << "the read waited for the long request";
    ASSERT_TRUE(waitFinished(longOne));
    EXPECT_EQ(statusOf(longOne), 200);
    EXPECT_EQ(longOne->readAll(), "3");
    longOne->deleteLater();
}

// Uses a raw socket because QNetworkAccessManager would spread the requests over several
// connections. All three are written before any answer is read, so the second may be done while
// the first still sleeps and its answer has to wait.
TEST_F(ConcurrencyTest, AnswersOfOneConnectionLeaveInTheOrderAsked)
{
    const QUrl base(backend().baseUrl());
    QTcpSocket socket;
    socket.connectToHost(base.host(), quint16(base.port()));
    ASSERT_TRUE(socket.waitForConnected(10000));
    QByteArray both;
    // The first takes longest; the answers must still come first to last.
    for (double seconds : {1.0, 0.0, 0.2}) {
        const QByteArray body = pauseBody(seconds);
        both += "POST /rest/v1/rpc/st_pause HTTP/1.1\r\nHost: " + base.host().toUtf8() + "\r\napikey: " +
                backend().anonKey() + "\r\nContent-Type: application/json\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    socket.write(both);
    ASSERT_TRUE(socket.waitForBytesWritten(10000));
    EXPECT_EQ(answersOn(socket, 3), (QList<QByteArray>{"1", "0", "0.2"}));
}

// None of the guesses 10000 to 10023 is the right code 97531, so each ends as wrong or locked.
// With a limit of 5, 24 guesses give 5 times 400 and 24 - 5 = 19 times 429; a count that let
// parallel guesses slip past would give more of the former.
TEST_F(ConcurrencyTest, GuessesSentTogetherAreCountedOneByOne)
{
    ASSERT_FALSE(backend().addUser("crowd@varnod.test", "97531").isEmpty());
    QNetworkAccessManager nam;
    QList<QNetworkReply *> guesses;
    for (int i = 0; i < 24; ++i) {
        QNetworkRequest req(QUrl(backend().baseUrl() + "/auth/v1/token?grant_type=password"));
        req.setRawHeader("apikey", backend().anonKey());
        req.setRawHeader("Content-Type", "application/json");
        guesses.append(nam.post(req, QJsonDocument(QJsonObject{{"email", "crowd@varnod.test"},
                                                               {"password", QString::number(10000 + i)}})
                                         .toJson(QJsonDocument::Compact)));
    }
    int wrong = 0;
    int locked = 0;
    for (QNetworkReply *r : guesses) {
        ASSERT_TRUE(waitFinished(r));
        wrong += statusOf(r) == 400;
        locked += statusOf(r) == 429;
        r->deleteLater();
    }
    EXPECT_EQ(wrong, 5) << "only as many guesses as the limit reach the check";
    EXPECT_EQ(locked, 19);
}

// A stop cancels what runs in the database: the process ends, and no
// statement of it goes on in the server.
TEST_F(ConcurrencyTest, AStopEndsTheStatementsStillRunning)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath("standin.conf");
    const QString ready = dir.filePath("ready");
    QString connection = backend().serviceConnection();
    // The process gets a database user that the query on pg_stat_activity can look for. If the
    // text to replace were not in the string, the statement would not be found under that name.
    connection.replace("user=postgres", "user=authenticator");
    const QByteArray secret = "a-secret-of-this-test-only-0123456789abcdef";
    {
        // The inner block closes the file, which writes it out before the next process reads it.
        // The permissions are narrowed before the secret goes in.
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // Port 0 lets the system choose a free port; the address in use is then read from the
        // ready file.
        f.write("listen=127.0.0.1\nport=0\nready_file=" + ready.toLocal8Bit() + "\ndatabase=" + connection.toLocal8Bit() +
                "\njwt_secret=" + secret + "\ncodes_key=k\nsignin_domain=varnod.test\nconnections=2\n");
    }
    // The key must be signed with this config's own secret, so the config is written first, used
    // for signing, and only then completed with the key.
    QProcess sign;
    sign.start(standinBinary(), {"--config", config, "--sign", R"({"role":"anon","iss":"supabase"})"});
    ASSERT_TRUE(sign.waitForFinished(10000));
    const QByteArray key = sign.readAllStandardOutput().trimmed();
    ASSERT_FALSE(key.isEmpty());
    {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("anon_key=" + key + "\n");
    }

    QProcess standin;
    standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    standin.start(standinBinary(), {"--config", config});
    QString base;
    // Up to 400 turns of 25 ms, about 10 seconds. An empty file counts as not ready yet.
    for (int i = 0; i < 400 && base.isEmpty(); ++i) {
        QFile f(ready);
        if (f.open(QIODevice::ReadOnly))
            base = QString::fromUtf8(f.readAll()).trimmed();
        if (base.isEmpty())
            QThread::msleep(25);
    }
    ASSERT_FALSE(base.isEmpty());

    QNetworkAccessManager nam;
    // The 120 seconds are far longer than the waits below, so a statement that simply ran to its
    // end cannot pass for a cancelled one.
    QNetworkReply *longOne = post(nam, base, key, "/rest/v1/rpc/st_pause", pauseBody(120));
    // The counting query contains the name st_pause in its own text, so its own backend is left
    // out.
    const QString running = "SELECT count(*) FROM pg_stat_activity WHERE usename = 'authenticator' "
                            "AND query LIKE '%st_pause%' AND state = 'active' AND pid <> pg_backend_pid()";
    bool started = false;
    for (int i = 0; i < 400 && !started; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 25); // the request goes out
        started = scalar(running) == "1";
    }
    ASSERT_TRUE(started);

    kill(pid_t(standin.processId()), SIGTERM);
    ASSERT_TRUE(standin.waitForFinished(20000)) << "the stand-in did not stop";
    // A process that merely died of SIGTERM would be reported as CrashExit, so this asks for an
    // orderly shutdown.
    EXPECT_EQ(standin.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(standin.exitCode(), 0);
    bool ended = false;
    // The server may need a moment to drop the statement, so the check is repeated for up to 200 x
    // 25 ms = 5 seconds.
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = scalar(running) == "0";
        if (!ended)
            QThread::msleep(25);
    }
    EXPECT_TRUE(ended) << "the long statement runs on without its client";
    // The result is ignored: the answer was cut off, and the reply only has to come to its end
    // before the manager goes away.
    waitFinished(longOne, 5000);
    longOne->deleteLater();
}
