/*
 * Simulates several devices within one test process by swapping what the Repo and Cloud singletons
 * and the platform layer point to. use closes the current device through leave, then opens the
 * next from its own folder; because the secure store is a file there, the session outlives the
 * switch. syncAtOnce does the same work in parallel child processes instead. snapshot and
 * differences compare the stores afterwards, and Office keeps one administrator, on a device of
 * its own, for the whole program.
 */
#include "devices.h"
#include "wait_for.h"

#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

namespace e2e {

using testing_support::LocalBackend;

// ---- secure store -----------------------------------------------------------

QJsonObject FileSecureStore::load() const
{
    QFile f(m_path);
    // A device that has saved nothing has no file yet, which reads as an empty object.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

void FileSecureStore::save(const QJsonObject &all) const
{
    // QSaveFile writes to a temporary file and replaces the old one at commit, so a process killed
    // halfway leaves the previous contents readable.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the secure store");
    f.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    if (!f.commit())
        throw std::runtime_error("cannot write the secure store");
}

QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key)
{
    const QJsonObject all = load();
    // A missing key gives nullopt, so a caller can tell it from a key stored with an empty text.
    if (!all.contains(key))
        co_return std::nullopt;
    co_return all.value(key).toString();
}

QCoro::Task<> FileSecureStore::write(QString key, QString value)
{
    // Nothing is cached in the object: each change reads the whole file again, alters one key and
    // writes it all back.
    QJsonObject all = load();
    all.insert(key, value);
    save(all);
    co_return;
}

QCoro::Task<> FileSecureStore::remove(QString key)
{
    QJsonObject all = load();
    all.remove(key);
    save(all);
    co_return;
}

// ---- devices ----------------------------------------------------------------------

namespace {

QString root()
{
    // Removed with everything in it when the test program ends; every device
    // is closed by then (DevicesTest::TearDown).
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varnod-devices-XXXXXX"));
    return dir.path();
}

// Turns an exception into a returned text, so that waitFor gets a plain value. The task is taken
// by value and so stays alive in this coroutine's frame while it is awaited.
QCoro::Task<std::optional<QString>> catching(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (const RepoError &e) {
        co_return e.message();
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

} // namespace

std::optional<QString> failureOf(QCoro::Task<> task)
{
    return testing_support::waitFor(catching(std::move(task)));
}

Device newDevice(const QString &name)
{
    // One counter serves all names, so two devices of the same name still get their own folders:
    // "office" and then "office" again give office-1 and office-2.
    static int serial = 0;
    Device d{QStringLiteral("%1/%2-%3").arg(root(), name).arg(++serial)};
    // Creating the support folder also creates the device's folder above it, where the store and
    // secrets files will go.
    QDir().mkpath(d.support());
    return d;
}

BackendConfig standinConfig()
{
    const LocalBackend &b = LocalBackend::instance();
    BackendConfig c;
    c.url = b.baseUrl();
    c.key = QString::fromLatin1(b.anonKey());
    c.signInDomain = b.signinDomain();
    return c;
}

void settle()
{
    Cloud &cloud = Cloud::instance();
    // leave calls this even before a first device was opened; without a ready client it returns at
    // once.
    if (!cloud.ready())
        return;
    testing_support::waitUntil([&] { return !cloud.syncing(); }, 60000);
    // The account refresh and the sign-in log run beside the first run and
    // answer within a few milliseconds on loopback.
    testing_support::waitUntil([] { return false; }, 40);
    // The condition above is never true, so that wait runs its full time; this one catches a run
    // that started meanwhile.
    testing_support::waitUntil([&] { return !cloud.syncing(); }, 60000);
}

void leave()
{
    // Waiting comes first, so that neither singleton is reset in the middle of a run.
    settle();
    Cloud::instance().resetForTests();
    Repo::instance().resetForTests();
    QCoreApplication::processEvents();
}

void use(const Device &device)
{
    leave();
    // The support folder, secure store and database must all be this device's before init, because
    // the client starts from the session kept there.
    platform::setSupportDir(device.support());
    platform::setSecureStore(std::make_unique<FileSecureStore>(device.secrets()));
    Repo::instance().open(device.db());
    Cloud::instance().init(standinConfig());
    // Start-up has two stages: the session is restored first, and settle then waits for the run
    // that may follow.
    testing_support::waitFor(Cloud::instance().sessionRestored());
    settle();
}

QProcessEnvironment childEnvironment(const Device &device)
{
    // Built on the parent's environment, so the child finds its libraries and tools as the parent
    // does.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const BackendConfig c = standinConfig();
    env.insert(QString::fromLatin1(kChildFolder), device.folder);
    env.insert(QString::fromLatin1(kChildUrl), c.url);
    env.insert(QString::fromLatin1(kChildKey), c.key);
    env.insert(QString::fromLatin1(kChildDomain), c.signInDomain);
    return env;
}

QStringList syncAtOnce(const QList<Device> &devices)
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (const Device &d : devices) {
        auto child = std::make_unique<QProcess>();
        child->setProcessEnvironment(childEnvironment(d));
        child->setStandardErrorFile(d.folder + QStringLiteral("/child.log"), QIODevice::Append);
        // The child is this same executable without arguments; only the environment tells it to
        // act as a device. start does not wait for the run, so the children overlap.
        child->start(QCoreApplication::applicationFilePath(), {});
        children.push_back(std::move(child));
    }
    QStringList failures;
    for (std::size_t i = 0; i < children.size(); ++i) {
        QProcess &child = *children[i];
        // The limit counts from the moment the loop reaches a child, not from its start. A child
        // that could not be started also lands here, as waitForFinished returns false for it too.
        if (!child.waitForFinished(120000)) {
            child.kill();
            child.waitForFinished(5000);
            failures << QStringLiteral("%1: did not end").arg(devices.at(int(i)).folder);
            continue;
        }
        const QByteArray out = child.readAllStandardOutput();
        // The failure line carries the last 300 bytes of standard output; standard error is in the
        // device's child.log.
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            failures << QStringLiteral("%1: %2").arg(devices.at(int(i)).folder, QString::fromUtf8(out.right(300)));
    }
    return failures;
}

void signIn(const Credentials &who)
{
    const auto failure = failureOf(Cloud::instance().signIn(who.username, who.code));
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    settle();
}

// ---- snapshots ------------------------------------------------------------------------

const QStringList &branchTables()
{
    static const QStringList tables{QStringLiteral("readers"),  QStringLiteral("transfers"),
                                    QStringLiteral("sheets"),   QStringLiteral("reader_rows"),
                                    QStringLiteral("payments"), QStringLiteral("costs"),
                                    QStringLiteral("closures")};
    return tables;
}

Snapshot snapshot()
{
    Snapshot s;
    for (const QString &table : branchTables()) {
        QMap<QString, Row> rows;
        // The table name is spliced into the SQL, which works because it comes from the fixed list
        // above.
        for (Row r : Repo::instance().rawRows(QStringLiteral("SELECT * FROM %1").arg(table))) {
            // Two devices can hold the same row with different flags, and would otherwise never
            // compare equal.
            r.remove(QStringLiteral("synced"));
            rows.insert(r.value(QStringLiteral("id")).toString(), r);
        }
        s.insert(table, rows);
    }
    return s;
}

// Walks the first snapshot for missing and changed rows, then the second for rows the first lacks.
// A readers row r1 found only in a gives "readers r1 only on the first"; a changed row gives one
// line per differing column, with both values.
QStringList differences(const Snapshot &a, const Snapshot &b)
{
    QStringList out;
    for (const QString &table : branchTables()) {
        const QMap<QString, Row> x = a.value(table), y = b.value(table);
        for (auto it = x.constBegin(); it != x.constEnd(); ++it) {
            if (!y.contains(it.key()))
                out << QStringLiteral("%1 %2 only on the first").arg(table, it.key());
            else if (y.value(it.key()) != it.value()) {
                const Row other = y.value(it.key());
                for (auto c = it.value().constBegin(); c != it.value().constEnd(); ++c)
                    if (other.value(c.key()) != c.value())
                        out << QStringLiteral("%1 %2 %3: %4 / %5")
                                   .arg(table, it.key(), c.key(), c.value().toString(),
                                        other.value(c.key()).toString());
            }
        }
        for (auto it = y.constBegin(); it != y.constEnd(); ++it)
            if (!x.contains(it.key()))
                out << QStringLiteral("%1 %2 only on the second").arg(table, it.key());
    }
    return out;
}

// ---- accounts --------------------------------------------------------------------------

Office &Office::instance()
{
    // Never deleted, so no destructor runs for it at program exit.
    static Office *office = new Office;
    return *office;
}

void Office::bootstrap()
{
    m_device = newDevice(QStringLiteral("office"));
    use(m_device);
    Cloud &cloud = Cloud::instance();
    EXPECT_EQ(testing_support::waitFor(cloud.hasAdmin()), std::optional<bool>(false)) << "a fresh system has no administrator";
    Credentials made;
    // The task returns nothing, so the credentials come out through a reference; failureOf runs it
    // to its end while made is still in scope.
    const auto failure = failureOf(
        [](Credentials &out) -> QCoro::Task<> { out = co_await Cloud::instance().management().makeAdmin(); }(made));
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    ASSERT_FALSE(made.username.isEmpty());
    EXPECT_EQ(testing_support::waitFor(cloud.hasAdmin()), std::optional<bool>(true));
    signIn(made);
    EXPECT_TRUE(Cloud::isAdmin());
    // Set last: when an ASSERT above fails, m_admin stays empty, admin() gives empty credentials,
    // and the next call tries again on a new device.
    m_admin = made;
}

Credentials Office::admin()
{
    if (!m_admin)
        bootstrap();
    return m_admin.value_or(Credentials{});
}

Credentials Office::newBranch(const QString &name)
{
    const Credentials made =
        call({{QStringLiteral("action"), QStringLiteral("create_branch")}, {QStringLiteral("name"), name}});
    EXPECT_TRUE(made.username.startsWith(QLatin1String("BR"))) << made.username.toStdString();
    return made;
}

Credentials Office::call(const QJsonObject &body)
{
    // bootstrap leaves the office's device current and signed in; later calls must switch back to
    // it. It also stays current afterwards, so a test has to call use for its own device again.
    if (!m_admin)
        bootstrap();
    else
        use(m_device);
    return accountsCall(body);
}

Credentials accountsCall(const QJsonObject &body)
{
    Credentials made;
    const auto failure = failureOf([](Credentials &out, QJsonObject b) -> QCoro::Task<> {
        const QJsonObject o = co_await Cloud::instance().management().accountsCall(b);
        out.username = o.value(QStringLiteral("username")).toString();
        out.code = o.value(QStringLiteral("code")).toString();
    }(made, body));
    // The text after << is evaluated only when the check fails, so an empty optional is not
    // dereferenced.
    EXPECT_FALSE(failure.has_value()) << failure->toStdString();
    return made;
}

Credentials readerAccountsCall(const char *action, const QString &readerId)
{
    return accountsCall({{QStringLiteral("action"), QLatin1String(action)}, {QStringLiteral("reader_id"), readerId}});
}

} // namespace e2e
