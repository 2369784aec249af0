#pragma once

// Several devices of the program inside one test process (and its child
// processes): each device is a folder with its own support folder, store
// file and secure store. The store and the backend client are singletons,
// so only one device is "current" at a time.
#include "backend_fixture.h"
#include "testsupport.h"

#include "core/platform/secure_store.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"

#include <QCoroTask>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace e2e {

// A secure store kept in one JSON file, so that a device's session is still
// there when the same device runs again in another process.
class FileSecureStore : public platform::SecureStore
{
public:
    explicit FileSecureStore(QString path)
        : m_path(std::move(path))
    {
    }
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QJsonObject load() const;
    void save(const QJsonObject &all) const;
    QString m_path;
};

struct Device
{
    QString folder;
    QString support() const { return folder + QStringLiteral("/support"); }
    QString db() const { return folder + QStringLiteral("/varnod.db"); }
    QString secrets() const { return folder + QStringLiteral("/secure.json"); }
};

// A new, empty device under the program's temporary root.
Device newDevice(const QString &name);

// The client configuration that reaches the program's stand-in.
BackendConfig standinConfig();

// Makes `device` current: the previous device's client and store are closed,
// this one's store is opened and the client started with its kept session;
// returns once the run that start-up begins has ended.
void use(const Device &device);
// Closes the current device (client first, then store).
void leave();
// Waits until no run is under way and the calls started beside it (account
// refresh, sign-in log) have had time to answer.
void settle();

// Child runs: this test program started again with kChildFolder naming a
// device's folder opens that device, runs its start-up synchronisation and
// exits (see test_killed_sync.cpp); the other variables reach the stand-in.
inline constexpr const char *kChildFolder = "VARNOD_SYNC_ONCE";
inline constexpr const char *kChildUrl = "VARNOD_SYNC_URL";
inline constexpr const char *kChildKey = "VARNOD_SYNC_KEY";
inline constexpr const char *kChildDomain = "VARNOD_SYNC_DOMAIN";
// The environment of a child run of `device`.
QProcessEnvironment childEnvironment(const Device &device);
// Runs every device's start-up synchronisation at the same time, each in a
// child process, and waits for all of them; the devices must not be current.
// Returns the children's failure lines, empty when all ran clean.
QStringList syncAtOnce(const QList<Device> &devices);

// Runs a task to its end; the text it failed with, or none.
std::optional<QString> failureOf(QCoro::Task<> task);

// Every row of the seven counted tables of the current store, by table and
// id, without the `synced` flag.
using Snapshot = QMap<QString, QMap<QString, Row>>;
Snapshot snapshot();
const QStringList &branchTables();
// The differences between two snapshots, one line each; empty when equal.
QStringList differences(const Snapshot &a, const Snapshot &b);

// The program-wide sign-in accounts. The first call bootstraps the system's
// administrator through the accounts function (checking has_admin on the way)
// on a device of its own.
class Office
{
public:
    static Office &instance();
    Credentials admin();
    // A new branch account made by the administrator through the function.
    Credentials newBranch(const QString &name);
    // Any other call of the accounts function by the administrator, on the
    // office's device: the user name and code it answers with.
    Credentials call(const QJsonObject &body);

private:
    Office() = default;
    void bootstrap();
    Device m_device;
    std::optional<Credentials> m_admin;
};

// Signs in on the current device and waits for the run sign-in starts.
void signIn(const Credentials &who);

// Calls the accounts function from the current device: the user name and
// code it answers with (empty, the failure reported, where it fails).
Credentials accountsCall(const QJsonObject &body);
// The same for one reader's account: `action` ("create_reader",
// "create_auditor", ...) with that reader's id (empty for an auditor).
Credentials readerAccountsCall(const char *action, const QString &readerId);

} // namespace e2e
