#include "backend_fixture.h"
#include "build_paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// The environment variable wins over the compiled-in path. absolutePath() drops the last
// component, so an asset path of /src/assets gives /src.
QString sourceDir()
{
    const QByteArray env = qgetenv("VARNOD_SOURCE_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QFileInfo(QStringLiteral(VARNOD_SOURCE_ASSETS)).absolutePath();
}

QString buildDir()
{
    const QByteArray env = qgetenv("VARNOD_BUILD_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QFileInfo(QStringLiteral(VARNOD_ASSET_DIR)).absolutePath();
}

QString pgBin(const QString &tool)
{
    for (const QString &dir :
         {QStringLiteral("/usr/lib/postgresql/15/bin"), QStringLiteral("/usr/lib/postgresql/16/bin"),
          QStringLiteral("/usr/lib/postgresql/17/bin")}) {
        const QString p = dir + QLatin1Char('/') + tool;
        if (QFileInfo(p).isExecutable())
            return p;
    }
    return tool;
}

// The URL-safe alphabet without padding has no '=' or line break, so the text fits a key=value
// line. 48 random bytes give 64 characters, 32 bytes give 43.
QByteArray randomText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray b64url(const QByteArray &d)
{
    return d.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

struct ServerUser
{
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// PostgreSQL refuses to run as root: when the tests run as root, the
// cluster belongs to the system's postgres user.
ServerUser serverUser()
{
    ServerUser u;
    if (geteuid() != 0)
        return u;
    // Without such an account drop stays false, and the children keep the identity of the test
    // program.
    if (const passwd *pw = getpwnam("postgres")) {
        u.drop = true;
        u.uid = pw->pw_uid;
        u.gid = pw->pw_gid;
    }
    return u;
}

// Starts a long-running child that dies with this process.
pid_t spawn(const QStringList &argv, const ServerUser &user, int deathSignal, const QString &logFile = {})
{
    // All strings are built before the fork: between fork and exec the child of a threaded program
    // should make only plain system calls, with no allocation.
    const std::string log = logFile.toStdString();
    std::vector<std::string> store;
    for (const QString &a : argv)
        store.push_back(a.toStdString());
    // The pointers are taken only once store is complete, because growing the vector would move
    // the strings they point into.
    std::vector<char *> cargv;
    for (std::string &s : store)
        cargv.push_back(s.data());
    cargv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (user.drop) {
            // The order is fixed: once setuid has given up root, changing the groups would be
            // refused.
            if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
                _exit(127);
        }
        if (!log.empty()) {
            // Opened after the change of user, so a new log file belongs to the server's user.
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            }
        }
        // Must come after setuid, since Linux clears this setting when the credentials change. The
        // signal is tied to the thread that forked, not just to the process.
        prctl(PR_SET_PDEATHSIG, deathSignal);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // id reveals that case.
        if (getppid() != parent)
            _exit(0);
        execv(cargv[0], cargv.data());
        // Reached only when execv fails. The parent still holds a valid pid and learns of the
        // failure by reaping the child or by waiting in vain for the server.
        _exit(127);
    }
    return pid;
}

// Gives the child 200 waits of 50 ms, about 10 seconds, to end on its own before SIGKILL. Setting
// pid to -1 makes a second call do nothing and keeps a reaped pid, which the system may reuse,
// from being signalled.
void stopChild(pid_t &pid, int sig)
{
    if (pid <= 0)
        return;
    kill(pid, sig);
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        usleep(50 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

void stopAtExit()
{
    LocalBackend::instance().stop();
}

} // namespace

// The object is never deleted, so the exit handler can still use it. start() runs inside the
// initialisation of the static, so nothing it calls may come back to instance(); that rules out
// httpCall and httpCallAt there.
LocalBackend &LocalBackend::instance()
{
    static LocalBackend *backend = [] {
        auto *b = new LocalBackend();
        std::atexit(stopAtExit);
        b->start();
        return b;
    }();
    return *backend;
}

LocalBackend::LocalBackend() = default;

QString LocalBackend::serviceConnection() const
{
    // libpq takes a host that begins with a slash as the folder of a Unix socket; the port then
    // only forms part of the socket's file name.
    return QStringLiteral("host=%1 port=5432 user=postgres dbname=varnod").arg(m_socketDir);
}

QString LocalBackend::logFile() const
{
    return m_root + QStringLiteral("/postgres.log");
}

bool LocalBackend::run(const QStringList &argv, bool asServerUser, QString *output, const QByteArray &input) const
{
    QProcess p;
    const ServerUser user = asServerUser ? serverUser() : ServerUser{};
    // The modifier runs in the child between fork and exec, so it too is limited to plain system
    // calls.
    if (user.drop)
        p.setChildProcessModifier([user] {
            if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
                _exit(127);
        });
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Once m_root exists it is the working folder, and start() hands it to the server's user, who
    // might not be able to enter the folder the tests were started from.
    p.setWorkingDirectory(m_root.isEmpty() ? QDir::tempPath() : m_root);
    p.start(argv.first(), argv.mid(1));
    if (!p.waitForStarted(10000)) {
        if (output)
            *output = QStringLiteral("cannot start %1").arg(argv.first());
        return false;
    }
    if (!input.isEmpty())
        p.write(input);
    // Marks the end of input. Without it psql reading its script from "-" would wait for more.
    p.closeWriteChannel();
    p.waitForFinished(300000);
    const QString out = QString::fromUtf8(p.readAll());
    if (output)
        *output = out.trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Folders that a crashed test program left behind: no live server in them
// and older than any start takes.
void removeLeftovers()
{
    const QDir tmp(QStringLiteral("/tmp"));
    for (const QFileInfo &d :
         tmp.entryInfoList({QStringLiteral("varnod-backend-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A start in progress has no pid file yet, so a folder changed within the last 600 seconds
        // may belong to another test program and is kept.
        if (d.lastModified().secsTo(QDateTime::currentDateTime()) < 600)
            continue;
        QFile pidFile(d.filePath() + QStringLiteral("/data/postmaster.pid"));
        if (pidFile.open(QIODevice::ReadOnly)) {
            // The first line of postmaster.pid is the server's process id.
            const pid_t pid = static_cast<pid_t>(pidFile.readLine().trimmed().toLongLong());
            // Signal 0 only asks whether the process exists. EPERM also means yes: it runs under
            // another user.
            if (pid > 0 && (kill(pid, 0) == 0 || errno == EPERM))
                continue;
        }
        QDir(d.filePath()).removeRecursively();
    }
}

void LocalBackend::start()
{
    removeLeftovers();
    // The way out for each failing step: the message makes ok() false, and stop() ends the
    // children started so far and removes the folder.
    const auto fail = [this](const QString &why) {
        m_error = why;
        stop();
        m_error = why;
    };
    // mkdtemp writes the chosen name into this array, so it cannot be a literal. The path also has
    // to stay short, as a Unix socket path may hold only about 107 bytes.
    char templ[] = "/tmp/varnod-backend-XXXXXX";
    if (!mkdtemp(templ))
        return fail(QStringLiteral("cannot make a temporary folder"));
    m_root = QString::fromLocal8Bit(templ);
    m_socketDir = m_root + QStringLiteral("/sock");
    QDir().mkpath(m_socketDir);
    const ServerUser user = serverUser();
    if (user.drop) {
        // initdb and postgres run as this user and must be able to create the data folder, the log
        // and the socket here.
        for (const QString &d : {m_root, m_socketDir})
            if (chown(d.toLocal8Bit().constData(), user.uid, user.gid) != 0)
                return fail(QStringLiteral("cannot hand %1 to postgres").arg(d));
    }
    // The cluster is set up with trust authentication, so the mode of this folder is what decides
    // who can connect.
    chmod(m_socketDir.toLocal8Bit().constData(), 0700);

    QString out;
    const QString data = m_root + QStringLiteral("/data");
    if (!run({pgBin("initdb"), "-D", data, "-U", "postgres", "--auth=trust", "-E", "UTF8", "--locale=C.UTF-8",
              "--no-sync", "--no-instructions"},
             true, &out))
        return fail(QStringLiteral("initdb failed: %1").arg(out));

    // No TCP listener at all: only the socket in our own folder.
    m_postgres =
        spawn({pgBin("postgres"), "-D", data, "-k", m_socketDir, "-c", "listen_addresses=", "-c", "port=5432", "-c",
               "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off", "-c", "max_connections=40"},
              user, SIGINT, m_root + QStringLiteral("/postgres.log"));
    // 200 tries with pauses of 50 ms: at least 10 seconds before giving up, plus the time
    // pg_isready itself takes.
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        up = run({pgBin("pg_isready"), "-q", "-h", m_socketDir, "-p", "5432", "-U", "postgres"}, false, nullptr);
        if (!up)
            QThread::msleep(50);
    }
    if (!up)
        return fail(QStringLiteral("postgres did not start"));
    const QString psql = pgBin("psql");
    if (!run({psql, "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", m_socketDir, "-U", "postgres", "-d", "postgres", "-c",
              "CREATE DATABASE varnod"},
             false, &out))
        return fail(QStringLiteral("createdb failed: %1").arg(out));

    // The shim goes first and the migrations follow sorted by file name, so a new migration needs
    // a name that sorts after those it builds on.
    QStringList files{sourceDir() + QStringLiteral("/backend/standin/auth_shim.sql")};
    const QDir migrations(sourceDir() + QStringLiteral("/backend/supabase/migrations"));
    for (const QString &f : migrations.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files << migrations.filePath(f);
    // ON_ERROR_STOP makes psql exit with an error at the first failing statement. Without it a
    // broken file would still count as applied, and the failure would surface much later.
    for (const QString &f : files)
        if (!run({psql, "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", m_socketDir, "-U", "postgres", "-d", "varnod", "-f",
                  f},
                 false, &out))
            return fail(QStringLiteral("%1 failed: %2").arg(QFileInfo(f).fileName(), out));

    m_secret = randomText(48);
    m_signinDomain = QStringLiteral("varnod.test");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    m_anonKey = signToken(
        QJsonObject{{"role", "anon"}, {"iss", "supabase"}, {"iat", now}, {"exp", now + 10LL * 365 * 24 * 3600}});
    m_codesKey = randomText(32);
    QString why;
    m_baseUrl = startStandin(QStringLiteral("standin"), {}, &m_standin, &why);
    if (m_baseUrl.isEmpty())
        return fail(why);
}

// Writes the configuration, starts the server and polls for its ready file. port=0 lets the system
// choose a free port, so the address is known only from what the server writes there. `name` must
// differ between running servers, as it names both files.
QString LocalBackend::startStandin(const QString &name, const QByteArray &settings, pid_t *pid, QString *why) const
{
    const QString config = m_root + QLatin1Char('/') + name + QStringLiteral(".conf");
    const QString ready = m_root + QLatin1Char('/') + name + QStringLiteral(".ready");
    {
        // The inner block closes the file, and so flushes it, before the child that reads it is
        // started.
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("cannot write the stand-in configuration");
            return {};
        }
        // Narrowed to the owner before the first write, so the secret and keys never sit in a file
        // with wider permissions.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write("listen=127.0.0.1\nport=0\n");
        f.write("ready_file=" + ready.toLocal8Bit() + "\n");
        f.write("database=host=" + m_socketDir.toLocal8Bit() + " port=5432 user=authenticator dbname=varnod\n");
        f.write("jwt_secret=" + m_secret + "\n");
        f.write("anon_key=" + m_anonKey + "\n");
        f.write("codes_key=" + m_codesKey + "\n");
        f.write("signin_domain=" + m_signinDomain.toUtf8() + "\n");
        if (qEnvironmentVariableIsSet("VARNOD_STANDIN_LOG"))
            f.write("log_requests=1\n");
        f.write(settings);
    }
    const QString standin = standinBinary();
    if (!QFileInfo(standin).isExecutable()) {
        *why = QStringLiteral("%1 is not built (cmake --build build --target varnod-standin)").arg(standin);
        return {};
    }
    *pid = spawn({standin, "--config", config}, ServerUser{}, SIGTERM);
    QString url;
    // 400 rounds of 25 ms, about 10 seconds. An empty ready file counts as not ready yet.
    for (int i = 0; i < 400 && url.isEmpty(); ++i) {
        QFile f(ready);
        if (f.open(QIODevice::ReadOnly))
            url = QString::fromUtf8(f.readAll()).trimmed();
        if (url.isEmpty()) {
            int status = 0;
            // Notices a server that ended at start at once instead of waiting out the loop. This
            // call also reaps it, so its pid must not be kept.
            if (waitpid(*pid, &status, WNOHANG) == *pid) {
                *pid = -1;
                *why = QStringLiteral("the stand-in stopped at start (see its message above)");
                return {};
            }
            QThread::msleep(25);
        }
    }
    // The pid stays set here: the process may still be running, and the caller has to stop it.
    if (url.isEmpty())
        *why = QStringLiteral("the stand-in did not report its address");
    return url;
}

QString LocalBackend::startAnother(const QByteArray &settings, QString *why)
{
    if (!ok()) {
        *why = m_error;
        return {};
    }
    pid_t pid = -1;
    // Numbered from the servers already recorded: the first is standin-1, the next standin-2.
    const QString url = startStandin(QStringLiteral("standin-%1").arg(m_others.size() + 1), settings, &pid, why);
    // Recorded even when the address is empty, so a server that started but never reported is
    // stopped with the rest.
    if (pid > 0)
        m_others.push_back(pid);
    return url;
}

void LocalBackend::stop()
{
    for (pid_t &pid : m_others)
        stopChild(pid, SIGTERM);
    m_others.clear();
    stopChild(m_standin, SIGTERM);
    // SIGINT asks PostgreSQL for a fast shutdown that disconnects clients; on SIGTERM it would
    // wait for them to leave.
    stopChild(m_postgres, SIGINT);
    if (!m_root.isEmpty()) {
        QDir(m_root).removeRecursively();
        m_root.clear();
    }
}

QByteArray LocalBackend::signToken(const QJsonObject &claims) const
{
    // The signature covers the encoded header and payload joined by a dot, not the raw JSON, so
    // both must be final before the hash is taken.
    const QByteArray input =
        b64url(R"({"alg":"HS256","typ":"JWT"})") + '.' + b64url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return input + '.' + b64url(QMessageAuthenticationCode::hash(input, m_secret, QCryptographicHash::Sha256));
}

QByteArray LocalBackend::userToken(const QString &userId, qint64 expiresIn, const QString &role) const
{
    // A negative expiresIn gives an expired token: -60 puts exp one minute before now.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return signToken(
        QJsonObject{{"sub", userId}, {"role", role}, {"aud", "authenticated"}, {"iat", now}, {"exp", now + expiresIn}});
}

bool LocalBackend::sql(const QString &statements, QString *output) const
{
    // The statements go in through standard input, so neither their length nor their quotes matter
    // to a command line.
    return run({pgBin("psql"), "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", m_socketDir, "-U", "postgres", "-d",
                "varnod", "-f", "-"},
               false, output, statements.toUtf8());
}

QString LocalBackend::addUser(const QString &email, const QString &password) const
{
    // Two layers of quoting: a quote is escaped for \set, so o'neil is written 'o\'neil', and
    // :'email' then makes it an SQL literal. Both values go into one arg() call, so a "%2" inside
    // the email is not taken for a placeholder.
    QString out;
    // Values go through psql variables, quoted by psql itself.
    const QString script =
        QStringLiteral("\\set email '%1'\n\\set pw '%2'\n"
                       "INSERT INTO auth.users (email, encrypted_password, email_confirmed_at) "
                       "VALUES (:'email', extensions.crypt(:'pw', extensions.gen_salt('bf')), now()) "
                       "RETURNING id;\n")
            .arg(QString(email).replace("'", "\\'"), QString(password).replace("'", "\\'"));
    if (!sql(script, &out))
        return {};
    return out.trimmed();
}

QByteArray HttpReply::header(const QByteArray &name) const
{
    // Header names match in any letter case, as HTTP requires; the first match wins when a header
    // is repeated.
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

QJsonObject HttpReply::object() const
{
    // A body that is not a JSON object gives an empty object, so a test that needs to tell the two
    // apart must look at body.
    return QJsonDocument::fromJson(body).object();
}

QString standinBinary()
{
    return buildDir() + QStringLiteral("/backend/varnod-standin");
}

QString enc(const QString &value)
{
    // Characters with a meaning in a query are encoded too: "a&b" becomes "a%26b". Meant for a
    // single value, not a whole query string.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

HttpReply httpCall(const QByteArray &method, const QString &path, const HeaderList &headers, const QByteArray &body)
{
    return httpCallAt(LocalBackend::instance().baseUrl(), method, path, headers, body);
}

HttpReply httpCallAt(const QString &baseUrl, const QByteArray &method, const QString &path, const HeaderList &headers,
                     const QByteArray &body)
{
    // One manager serves all calls, so connections can be reused between them.
    static QNetworkAccessManager *nam = new QNetworkAccessManager();
    LocalBackend &b = LocalBackend::instance();
    // The address is taken as already encoded; strict mode rejects malformed input instead of
    // repairing it.
    QNetworkRequest req(QUrl::fromEncoded((baseUrl + path).toUtf8(), QUrl::StrictMode));
    bool ownKey = false;
    for (const auto &[k, v] : headers) {
        req.setRawHeader(k, v);
        ownKey = ownKey || k.compare("apikey", Qt::CaseInsensitive) == 0;
    }
    if (!ownKey)
        req.setRawHeader("apikey", b.anonKey());
    if (!body.isEmpty() && !req.hasRawHeader("Content-Type"))
        req.setRawHeader("Content-Type", "application/json");
    QNetworkReply *reply = nam->sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // After 60 seconds the loop ends without an answer. The status attribute is then unset and
    // converts to 0, the value for no answer.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // If the reply has already finished, its signal is past and the loop would only end at the
    // timeout.
    if (!reply->isFinished())
        loop.exec();
    HttpReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    for (const auto &h : reply->rawHeaderPairs())
        out.headers.append(h);
    reply->deleteLater();
    return out;
}

HttpReply httpCallFrom(const QString &source, const QByteArray &method, const QString &path, const QByteArray &body)
{
    LocalBackend &b = LocalBackend::instance();
    const QUrl base(b.baseUrl());
    QTcpSocket socket;
    HttpReply out;
    // Binding before connecting fixes the address the server sees; port 0 leaves the port to the
    // system. A failed bind or connect returns the default reply with status 0.
    if (!socket.bind(QHostAddress(source), 0))
        return out;
    socket.connectToHost(base.host(), static_cast<quint16>(base.port()));
    if (!socket.waitForConnected(10000))
        return out;
    QByteArray request = method + ' ' + base.path().toUtf8() + path.toUtf8() + " HTTP/1.1\r\n";
    request += "Host: " + base.host().toUtf8() + "\r\napikey: " + b.anonKey() + "\r\n";
    request += "Content-Type: application/json\r\nConnection: close\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    // Read until the body is complete: the server may keep the connection.
    QByteArray answer;
    qsizetype end = -1;
    qsizetype length = -1;
    // The 4 is the blank line that ends the headers. With end at 100 and a length of 20, the
    // answer is complete at 124 bytes. Until the headers are in, length stays -1 and reading goes
    // on.
    while (length < 0 || answer.size() < end + 4 + length) {
        if (!socket.waitForReadyRead(10000))
            break;
        answer += socket.readAll();
        end = answer.indexOf("\r\n\r\n");
        if (end >= 0 && length < 0) {
            // An answer without Content-Length is taken to have no body to wait for, so the loop
            // ends once the headers are in.
            length = 0;
            // Splitting at the line feed leaves a carriage return, which trimmed() removes; 15 is
            // the length of "content-length:".
            for (const QByteArray &line : answer.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
        }
    }
    // "HTTP/1.1 200 OK" splits so that the second part is 200. An empty answer gives a single
    // part, and status stays 0.
    const QList<QByteArray> status = answer.left(answer.indexOf("\r\n")).split(' ');
    if (status.size() >= 2)
        out.status = status.at(1).toInt();
    if (end >= 0)
        out.body = answer.mid(end + 4);
    return out;
}

void BackendTest::SetUpTestSuite()
{
    // Runs the start ahead of the suite's first test; for later suites in the same program it
    // returns at once.
    LocalBackend::instance();
}

void BackendTest::SetUp()
{
    // The backend is not started again after a failure, so each test reports the same reason. A
    // fatal failure in SetUp also keeps gtest from running the test body.
    if (!LocalBackend::instance().ok())
        GTEST_FAIL() << "local backend: " << LocalBackend::instance().error().toStdString();
}

} // namespace testing_support
