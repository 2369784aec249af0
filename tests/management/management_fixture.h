#pragma once

#include "admin_world.h"
#include "load_sums.h"
#include "management_records.h"
#include "testsupport.h"

#include "data/records/server_records.h"
#include "data/store/repo.h"
#include "ui/management/admin_overview.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>

// Saves pictures into <VARNOD_SHOTS>/<name>.png when that folder is given.
struct ScreenTestShot
{
    static bool wanted();
    static void take(QWidget *w, const QString &name);
};

// The management screens' tests: a store of their own, the bundled fonts,
// reduced motion and a look; windows to show pages in and pictures of them.
class ScreenTest : public testing_support::TempSupport
{
protected:
    void SetUp() override;
    void TearDown() override;

    void set(const QString &key, const QString &value);
    void role(const QString &role, const QString &governorate = {});
    void applyLook(bool dark);
    // Saves `w` as <VARNOD_SHOTS>/<name>.png when that folder is given.
    static void shot(QWidget *w, const QString &name);
    static bool shotsWanted();
    // A right-to-left top-level window, shown; deleted after the test.
    QWidget *window(int w, int h);
    // Holds `page` in the window, filling it.
    void hold(QWidget *page);

    std::unique_ptr<QWidget> m_window;
};

// The same against the local stand-in and the management world.
class LiveTest : public admintest::AdminTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    void applyLook(bool dark);
    QWidget *window(int w, int h);
    void hold(QWidget *page);
    static void shot(QWidget *w, const QString &name);
    std::unique_ptr<QWidget> m_window;
};

namespace mgmt {

// A branch, a pending day and an overrun month, briefly.
using testing_support::branch;
using testing_support::overrunMonth;
using testing_support::pendingDay;
using testing_support::sums;
// Waits on the event loop for `done`.
bool waitFor(const std::function<bool()> &done, int ms = 10000);
// The dialog open in `window`, or null.
QWidget *openDialog(QWidget *window);
// Presses the dialog's button with that object name ("SaveButton", …).
void press(QWidget *dialog, const char *name);

} // namespace mgmt
