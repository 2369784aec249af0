// Several devices of one branch each open the same day's cash sheet while
// offline and enter their own rows, then synchronise in various orders: in
// the end the server and every device hold one open sheet of that day with
// every row of every device on it, none twice, and no row on the server
// stands on a withdrawn sheet.
#include "e2e_fixture.h"

#include <QSet>

using namespace e2e;
using namespace models;

namespace {

const QString kDay = QStringLiteral("2026-03-05");

struct Order
{
    const char *name;
    int devices;
    QList<int> runs; // device indexes, one run each, in this order
    bool atOnce;     // then (or instead) every device at the same time
};

const Order orders[] = {
    {"two devices, A then B", 2, {0, 1}, false},
    {"two devices, B then A", 2, {1, 0}, false},
    {"two devices alternating three times", 2, {0, 1, 0, 1, 0, 1}, false},
    {"two devices offline, then all at once", 2, {}, true},
    {"three devices, A B C", 3, {0, 1, 2}, false},
    {"three devices, C B A", 3, {2, 1, 0}, false},
    {"three devices alternating three times", 3, {0, 1, 2, 0, 1, 2, 0, 1, 2}, false},
    {"three devices, B then all at once", 3, {1}, true},
};

class SharedSheet : public DevicesTest
{
protected:
    // Lines "id|sheet_id" of the branch's live rows of `table` on the server.
    QMap<QString, QString> serverChildren(const QString &table, const QString &branchId)
    {
        QString out;
        EXPECT_TRUE(testing_support::LocalBackend::instance().sql(
            QStringLiteral("SELECT id, coalesce(sheet_id, '') FROM public.%1 WHERE branch_id = '%2' AND NOT deleted;")
                .arg(table, branchId),
            &out))
            << out.toStdString();
        QMap<QString, QString> rows;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('|'));
            if (f.size() == 2)
                rows.insert(f[0], f[1]);
        }
        return rows;
    }

    QStringList serverSheets(const QString &branchId, const QString &condition)
    {
        QString out;
        EXPECT_TRUE(testing_support::LocalBackend::instance().sql(
            QStringLiteral("SELECT id FROM public.sheets WHERE branch_id = '%1' AND %2 ORDER BY id;")
                .arg(branchId, condition),
            &out))
            << out.toStdString();
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(SharedSheet, EveryOrderEndsOnOneOpenSheetHoldingEveryRow)
{
    int n = 0;
    for (const Order &order : orders) {
        SCOPED_TRACE(order.name);
        const Credentials branch = Office::instance().newBranch(QStringLiteral("فرع الجسر %1").arg(++n));
        QList<Device> devices;
        QString branchId;
        for (int i = 0; i < order.devices; ++i) {
            devices.append(newDevice(QStringLiteral("shared-%1").arg(i)));
            use(devices.last());
            at(8, 0);
            signIn(branch);
            branchId = repo.setting(QStringLiteral("branch_id"));
        }
        ASSERT_FALSE(branchId.isEmpty());

        // Each device, offline, opens the day a few minutes after the one
        // before it and enters two readers' amounts and a payment.
        QMap<QString, QString> rowsEntered;     // reader row id -> reader name
        QSet<QString> paymentsEntered;
        for (int i = 0; i < order.devices; ++i) {
            openOffline(devices.at(i));
            at(9, 5 * i);
            const Sheet sheet = repo.openSheet(Channel::cash, kDay);
            for (int k = 0; k < 2; ++k) {
                const QString name = QStringLiteral("قارئ %1-%2").arg(i).arg(k);
                const QString readerId =
                    repo.saveReader({}, name, QString::number(100 * (i + 1) + k), PersonRole::reader, true);
                Reader reader;
                for (const Reader &r : repo.readers(true))
                    if (r.id == readerId)
                        reader = r;
                LoadSums sums;
                sums.home = 10000 * (i + 1) + k;
                rowsEntered.insert(repo.saveReaderRow(sheet.id, {}, reader, sums, 1), name);
            }
            const QString cashierId = repo.saveReader({}, QStringLiteral("أمين %1").arg(i), QString::number(900 + i),
                                                      PersonRole::cashier, true);
            std::optional<Reader> cashier;
            for (const Reader &r : repo.cashiers(true))
                if (r.id == cashierId)
                    cashier = r;
            paymentsEntered.insert(repo.savePayment(sheet.id, {}, QStringLiteral("123456000017"), AccountType::home,
                                                    5000 + i, cashier, QStringLiteral("مشترك %1").arg(i)));
        }
        leave();

        at(10, 0);
        for (int i : order.runs) {
            use(devices.at(i)); // start-up runs one synchronisation
            EXPECT_EQ(cloud.lastError(), QString()) << "run of device " << i;
        }
        if (order.atOnce) {
            leave();
            EXPECT_EQ(syncAtOnce(devices), QStringList());
        }
        // Then every device synchronises until the branch is quiet: three
        // rounds are enough for a merge to reach every device.
        for (int round = 0; round < 3; ++round)
            for (const Device &d : devices) {
                use(d);
                EXPECT_EQ(cloud.lastError(), QString()) << "closing round " << round;
            }

        const QStringList open = serverSheets(branchId, QStringLiteral("NOT deleted AND transfer_id IS NULL"));
        ASSERT_EQ(open.size(), 1) << open.join(QLatin1Char(' ')).toStdString();
        const QString survivor = open.first();
        const QStringList liveSheets = serverSheets(branchId, QStringLiteral("NOT deleted"));
        const QSet<QString> live(liveSheets.begin(), liveSheets.end());

        const QMap<QString, QString> serverRows = serverChildren(QStringLiteral("reader_rows"), branchId);
        const QMap<QString, QString> serverPays = serverChildren(QStringLiteral("payments"), branchId);
        EXPECT_EQ(QSet<QString>(serverRows.keyBegin(), serverRows.keyEnd()),
                  QSet<QString>(rowsEntered.keyBegin(), rowsEntered.keyEnd()));
        EXPECT_EQ(QSet<QString>(serverPays.keyBegin(), serverPays.keyEnd()), paymentsEntered);
        for (const QMap<QString, QString> &children : {serverRows, serverPays, serverChildren(QStringLiteral("costs"), branchId)})
            for (auto it = children.constBegin(); it != children.constEnd(); ++it)
                if (!it.value().isEmpty()) {
                    EXPECT_TRUE(live.contains(it.value())) << "orphan row " << it.key().toStdString();
                }
        for (const QString &sheetOf : serverRows)
            EXPECT_EQ(sheetOf, survivor);

        for (int i = 0; i < order.devices; ++i) {
            SCOPED_TRACE(QStringLiteral("device %1").arg(i).toStdString());
            use(devices.at(i));
            EXPECT_EQ(repo.pendingTotal(), 0);
            const Rows sheets = repo.rawRows(
                QStringLiteral("SELECT id FROM sheets WHERE channel = 'cash' AND date = ? AND transfer_id IS NULL"), {kDay});
            ASSERT_EQ(sheets.size(), 1);
            EXPECT_EQ(sheets.first().value(QStringLiteral("id")).toString(), survivor);
            QStringList names;
            for (const ReaderRow &r : repo.readerRows(survivor))
                names << r.readerName;
            names.sort();
            QStringList expected = rowsEntered.values();
            expected.sort();
            EXPECT_EQ(names, expected) << "every row once";
            EXPECT_EQ(repo.payments(survivor).size(), paymentsEntered.size());
            EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows")), rowsEntered.size());
        }
        if (HasFailure())
            return;
    }
}

} // namespace
