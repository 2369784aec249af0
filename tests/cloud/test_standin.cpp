// The whole path against the local stand-in of the hosted backend: first
// administrator, a branch account made through the accounts function, two
// devices of that branch exchanging rows, deletions and a conflict.
#include "cloud_fixture.h"

#include "backend_fixture.h"

#include <QDir>
#include <QJsonDocument>

using namespace cloudtest;
using testing_support::LocalBackend;

namespace {

// One device: its own support folder and its own secure store entries.
struct Device
{
    QString folder;
    QHash<QString, QString> secrets;
};

class StandinTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        if (!LocalBackend::instance().ok())
            GTEST_SKIP() << "local backend unavailable: " << LocalBackend::instance().error().toStdString();
    }

    BackendConfig standin() const
    {
        BackendConfig c;
        c.url = LocalBackend::instance().baseUrl();
        c.key = QString::fromUtf8(LocalBackend::instance().anonKey());
        c.signInDomain = LocalBackend::instance().signinDomain();
        return c;
    }

    // Puts the process into `next`'s shoes: its database, its secure store,
    // a freshly started client.
    void use(Device &next)
    {
        settle();
        if (m_current)
            m_current->secrets = secure->entries;
        cloud.resetForTests();
        Repo::instance().resetForTests();
        QDir().mkpath(next.folder);
        platform::setSupportDir(next.folder);
        openRepo(QDir(next.folder).filePath(QStringLiteral("varnod.db")));
        secure->entries = next.secrets;
        m_current = &next;
        cloud.init(standin());
        settle();
    }

    void syncOk()
    {
        QCoro::waitFor(cloud.sync());
        ASSERT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
    }

    qint64 count(const QString &sql) { return Repo::instance().sum(sql); }
    void tick() { clock->advance(2 * 1000000LL); }

    Device *m_current = nullptr;
};

TEST_F(StandinTest, TwoDevicesOfABranchShareRowsDeletionsAndTheNewerEdit)
{
    Device office{path(QStringLiteral("office")), {}};
    Device admin{path(QStringLiteral("admin")), {}};
    Device second{path(QStringLiteral("second")), {}};

    // A new system: the first administrator, then a branch account.
    use(admin);
    const std::optional<bool> hasAdmin = resultOf(cloud.hasAdmin());
    ASSERT_TRUE(hasAdmin.has_value());
    Credentials first;
    if (!*hasAdmin) {
        first = resultOf(cloud.makeAdmin());
        ASSERT_FALSE(first.username.isEmpty());
        EXPECT_EQ(resultOf(cloud.hasAdmin()), std::optional<bool>(true));
    } else {
        GTEST_SKIP() << "the stand-in already has an administrator";
    }
    signInAs(first.username, first.code);
    ASSERT_TRUE(Cloud::isAdmin());
    QJsonObject create;
    create.insert(QStringLiteral("action"), QStringLiteral("create_branch"));
    create.insert(QStringLiteral("name"), QStringLiteral("فرع التجربة"));
    const QJsonObject made = resultOf(cloud.accountsCall(create));
    const QString branchUser = made.value(QStringLiteral("username")).toString();
    const QString branchCode = made.value(QStringLiteral("code")).toString();
    ASSERT_FALSE(branchUser.isEmpty()) << QJsonDocument(made).toJson().toStdString();
    ASSERT_FALSE(failureOf(cloud.signOut()));

    // The office writes its day.
    use(office);
    signInAs(branchUser, branchCode);
    ASSERT_TRUE(Cloud::isBranch());
    ASSERT_FALSE(Repo::instance().setting(QStringLiteral("branch_id")).isEmpty());
    auto &repo = Repo::instance();
    const QString reader = repo.saveReader({}, QStringLiteral("حسن"), QStringLiteral("12"), models::PersonRole::reader, true);
    const models::Sheet sheet = repo.openSheet(models::Channel::cash, QStringLiteral("2026-03-05"));
    const QString row = repo.upsert(QStringLiteral("reader_rows"), {},
                                    {{QStringLiteral("sheet_id"), sheet.id},
                                     {QStringLiteral("reader_id"), reader},
                                     {QStringLiteral("reader_name"), QStringLiteral("حسن")},
                                     {QStringLiteral("home_amount"), 250000}});
    const QString payment = repo.upsert(QStringLiteral("payments"), {},
                                        {{QStringLiteral("sheet_id"), sheet.id},
                                         {QStringLiteral("account_no"), QStringLiteral("123456789012")},
                                         {QStringLiteral("account_type"), QStringLiteral("home")},
                                         {QStringLiteral("amount"), 30000}});
    repo.upsert(QStringLiteral("costs"), {},
                {{QStringLiteral("date"), QStringLiteral("2026-03-05")}, {QStringLiteral("type"), 1},
                 {QStringLiteral("amount"), 15000}, {QStringLiteral("account_no"), QStringLiteral("123456789012")}});
    repo.notify();
    syncOk();
    EXPECT_EQ(repo.pendingTotal(), 0);

    // A second device of the same branch gets all of it.
    use(second);
    signInAs(branchUser, branchCode);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readers WHERE name = 'حسن'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sheets")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT home_amount FROM reader_rows")), 250000);
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM payments")), 30000);
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM costs")), 15000);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE synced = 0")), 0);

    // A deletion here reaches the office.
    tick();
    Repo::instance().remove(QStringLiteral("payments"), payment);
    Repo::instance().notify();
    syncOk();
    use(office);
    syncOk();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);

    // The second device edits the row and sends it; later the office edits
    // the same row before it has seen that edit. Its pull keeps the newer
    // local edit, and then everybody ends with it.
    use(second);
    tick();
    Repo::instance().upsert(QStringLiteral("reader_rows"), row, {{QStringLiteral("home_amount"), 260000}});
    syncOk();
    use(office);
    tick();
    Repo::instance().upsert(QStringLiteral("reader_rows"), row, {{QStringLiteral("home_amount"), 270000}});
    QCoro::waitFor(cloud.pull({QStringLiteral("reader_rows")}));
    EXPECT_EQ(count(QStringLiteral("SELECT home_amount FROM reader_rows")), 270000);
    EXPECT_EQ(count(QStringLiteral("SELECT synced FROM reader_rows")), 0);
    syncOk();
    use(second);
    syncOk();
    EXPECT_EQ(count(QStringLiteral("SELECT home_amount FROM reader_rows")), 270000);

    // Signing out here empties the device for the next account.
    ASSERT_FALSE(failureOf(cloud.signOut()));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows")), 0);
    EXPECT_TRUE(Repo::instance().setting(QStringLiteral("account_role")).isEmpty());
}

} // namespace
