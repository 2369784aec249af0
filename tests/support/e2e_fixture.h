#pragma once

#include "devices.h"

#include <QMap>

namespace e2e {

// A test against the program's stand-in with the platform of TempSupport
// (fixed clock, fake drives); every device it uses is closed afterwards.
class DevicesTest : public testing_support::TempSupport
{
protected:
    void SetUp() override;
    void TearDown() override;

    Repo &repo = Repo::instance();
    Cloud &cloud = Cloud::instance();

    // One synchronisation to its end, with no error and nothing left to send.
    void syncOk();
    // The device's store without a client: what a device holds before its
    // program talks to the backend.
    void openOffline(const Device &d);
    // Moves the shared clock to a local Baghdad time of 5 March 2026.
    void at(int hour, int minute, int second = 0);
    // The server's live and withdrawn rows of `table` for the signed-in
    // branch: id -> updated_at, withdrawn ones prefixed with "deleted ".
    QMap<QString, QString> serverRows(const QString &table, const QString &branchId);
    // The same for several tables at once, by table.
    QMap<QString, QMap<QString, QString>> serverRows(const QStringList &tables, const QString &branchId);
};

} // namespace e2e
