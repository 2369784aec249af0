/*
 * Frames tests that run devices against the local backend: SetUp stops a test when the backend is
 * not up, and TearDown closes whichever device is current. Switching devices is left to the
 * functions of devices.h. serverRows queries the server's database directly, past the client, so a
 * test can compare both sides.
 */
#include "e2e_fixture.h"
#include "wait_for.h"

#include <QRegularExpression>

namespace e2e {

void DevicesTest::SetUp()
{
    TempSupport::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown.
    if (!testing_support::LocalBackend::instance().ok())
        GTEST_FAIL() << "local backend: " << testing_support::LocalBackend::instance().error().toStdString();
}

void DevicesTest::TearDown()
{
    leave();
    platform::setSecureStore(nullptr);
    TempSupport::TearDown();
}

void DevicesTest::syncOk()
{
    testing_support::waitFor(cloud.sync());
    settle();
    EXPECT_EQ(cloud.lastError(), QString());
    EXPECT_EQ(repo.pendingTotal(), 0);
}

void DevicesTest::openOffline(const Device &d)
{
    leave();
    platform::setSupportDir(d.support());
    repo.open(d.db());
}

void DevicesTest::at(int hour, int minute, int second)
{
    clock->set(testing_support::localMicros(2026, 3, 5, hour, minute, second));
}

QMap<QString, QString> DevicesTest::serverRows(const QString &table, const QString &branchId)
{
    return serverRows(QStringList{table}, branchId).value(table);
}

QMap<QString, QMap<QString, QString>> DevicesTest::serverRows(const QStringList &tables, const QString &branchId)
{
    // The names come from the test itself; checked anyway, as psql gets them
    // spliced into its text.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    QStringList selects;
    for (const QString &table : tables) {
        EXPECT_TRUE(plain.match(table).hasMatch());
        selects << QStringLiteral("SELECT '%1', id, updated_at, deleted FROM public.%1 WHERE branch_id = '%2'")
                       .arg(table, branchId);
    }
    EXPECT_TRUE(plain.match(branchId).hasMatch());
    QString out;
    const bool ok =
        testing_support::LocalBackend::instance().sql(selects.join(QStringLiteral(" UNION ALL ")) + ';', &out);
    EXPECT_TRUE(ok) << out.toStdString();
    QMap<QString, QMap<QString, QString>> rows;
    // Gives each table asked for an entry, so one without rows appears as an empty map instead of
    // missing.
    for (const QString &table : tables)
        rows.insert(table, {});
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() != 4)
            continue;
        // The fields are table, id, updated_at and deleted: "costs|c1|T|f" stores T under costs
        // and c1, and with t at the end it stores "deleted T".
        rows[f[0]].insert(f[1], f[3] == QLatin1String("t") ? QStringLiteral("deleted ") + f[2] : f[2]);
    }
    return rows;
}

} // namespace e2e
