#pragma once

#include "testsupport.h"

#include "data/store/repo.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>

class QPushButton;

namespace sheetstest {

// What an open overlay (question or form) shows.
struct Overlay
{
    QString title;
    QString message;
    bool found = false;
};

// A store in the test's folder, the looks applied, and shortcuts to fill
// sheets through the store's own operations.
class SheetsTest : public testing_support::TempSupport
{
protected:
    void SetUp() override;
    void TearDown() override;

    Repo &repo() { return Repo::instance(); }
    // A right-to-left window of that size holding `page`, shown.
    QWidget *host(QWidget *page, int width, int height = 860);
    // The same page inside a branch shell's stack (pushes work there).
    QWidget *shellHost(QWidget *firstPage, int width, int height = 860);
    void looks(bool dark);
    static void shot(QWidget *w, const QString &name);
    static bool settle(int ms = 60);

    models::Reader person(const QString &name, const QString &seal,
                          models::PersonRole role = models::PersonRole::reader, bool active = true);
    models::Sheet sheet(models::Channel c, const QString &day);
    QString row(const models::Sheet &s, const models::Reader &r, const models::LoadSums &sums, qint64 receipts = 0);

    // The open overlay of `window`, or null.
    static QWidget *overlay(QWidget *window);
    static Overlay answer(QWidget *window, bool yes);
    static QString snack(QWidget *window, bool *error = nullptr);
    static QString formError(QWidget *window);
    static QPushButton *button(QWidget *root, const QString &text);

    std::unique_ptr<QWidget> m_window;
};

} // namespace sheetstest
