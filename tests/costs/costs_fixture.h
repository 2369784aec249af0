#pragma once

#include "testsupport.h"

#include "data/store/repo.h"

#include <QString>
#include <QWidget>

#include <memory>

class QPushButton;

namespace ui {
class OverlayDialog;
}

// A store in a temporary folder with the branch's registers, the bundled
// fonts and a theme, for the costs screens.
class CostsTest : public testing_support::TempSupport
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A valid account of register `prefix`.
    static QString acc(const char *prefix, int serial);
    // Ordinary register 595555 and violations register 959555, serials 0..100.
    void registers();
    void reservation(const QString &account, const char *source, const QVariant &costId = {});
    // A stored cost outside sheets.
    QString addCost(int type, const QString &account, const char *day = "2026-03-05",
                    models::TransferScope scope = models::TransferScope::cash, const QString &name = {});
    void setTransferred(const QString &costId, const char *day = "2026-03-06");

    void applyLook(bool dark);
    // Saves `w` as <VARNOD_SHOTS>/<name>.png when that folder is given.
    static void shot(QWidget *w, const QString &name);
    static bool shotsWanted();
    // A shown top-level right-to-left window (deleted after the test).
    QWidget *window(int w, int h);

    ui::OverlayDialog *overlay() const;
    QPushButton *overlayButton(const char *name) const;
    QString snackText() const;
    // Types `text` into `w` key by key (Arabic letters too, which
    // QTest::keyClicks cannot).
    static void typeText(QWidget *w, const QString &text);
    // Runs posted events and deferred deletions.
    static void settle();

    Repo &repo = Repo::instance();
    std::unique_ptr<QWidget> m_window;
};
