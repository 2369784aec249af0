/*
 * Puts device tests on top of TempSupport and a local backend shared by the whole program. A test
 * moves the stopped clock through one fixed day with at(), and reads back what the server holds
 * with serverRows().
 */
#include "e2e_fixture.h"

#include <QRegularExpression>

namespace e2e {

void DevicesTest::SetUp()
{
    TempSupport::SetUp();
    // The base has run by now, so `clock` is set for at(); a backend that is not up fails the test
    // here, before its body.
    if (!testing_support::LocalBackend::instance().ok())
        GTEST_FAIL() << "local backend: " << testing_support::LocalBackend::instance().error().toStdString();
}

void DevicesTest::TearDown()
{
    leave();
    platform::setSecureStore(nullptr);
    TempSupport::TearDown();
}

void DevicesTest::at(int hour, int minute, int second)
{
    clock->set(testing_support::localMicros(2026, 3, 5, hour, minute, second));
}

QMap<QString, QString> DevicesTest::serverRows(const QString &table, const QString &branchId)
{
    // Both names come from the test itself; checked anyway, as psql gets them
    // spliced into its text.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    EXPECT_TRUE(plain.match(table).hasMatch() && plain.match(branchId).hasMatch());
    QString out;
    const bool ok = testing_support::LocalBackend::instance().sql(
        QStringLiteral("SELECT id, updated_at, deleted FROM public.%1 WHERE branch_id = '%2' ORDER BY id;")
            .arg(table, branchId),
        &out);
    EXPECT_TRUE(ok) << out.toStdString();
    QMap<QString, QString> rows;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        // Passes over output lines that are not three fields parted by '|'.
        if (f.size() != 3)
            continue;
        // A row with "t" in its third field maps to "deleted " plus its stamp, so it cannot equal
        // a bare local stamp.
        rows.insert(f[0], f[2] == QLatin1String("t") ? QStringLiteral("deleted ") + f[1] : f[1]);
    }
    return rows;
}

} // namespace e2e
