#pragma once

// Chosen backend replies for the ranking, cycle and people pages: the fake
// server answers each read from these lists and records the writes.

#include "management_fixture.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/shell.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include "printing/report.h"

namespace chosen {

QJsonObject branch(const QString &id, const QString &name, const QString &governorate, qint64 cycle);
// One month's collection of a branch, all in the home class.
QJsonObject collected(const QString &branchId, const QString &month, qint64 amount);
QJsonObject limits(const QString &governorate, int good, int minimum);
QJsonObject person(const QString &id, const QString &branchId, const QString &name, const QString &seal,
                   bool cashier = false, bool active = true);
QJsonObject personSums(const QString &branchId, const QString &key, const QString &name, qint64 home);

struct Replies
{
    QJsonArray branches, collection, govSettings, appSettings, readers, peopleSums;
    // set_app_settings: its answer.
    fake::Response limitsAnswer{200, "null"};
    // set_monthly_cycle: the bodies sent, and the call (0-based) that fails.
    QList<QJsonObject> cycles;
    int failCycleAt = -1;
    QList<QJsonObject> limitsSent;
    int collectionCalls = 0;
    fake::Response answer(const fake::Request &s);
};

// Writes the report as <VARNOD_SHOTS>/<name>.pdf when that folder is given.
void savePdf(const reports::Report &report, const QString &name);

// Local noon of that day, in microseconds since the epoch.
qint64 at(int year, int month, int day);

} // namespace chosen

// A page over the fake server's chosen replies.
class ChosenTest : public LiveTest
{
protected:
    void SetUp() override;
    // Signs in as `role` of `governorate` (local settings only).
    void as(const QString &role, const QString &governorate = {});
    void today(int year, int month, int day);
    // Holds `page` in a window of that size and waits for its first result.
    template<class P>
    P *show(P *page, int w = 1360, int h = 860)
    {
        window(w, h);
        hold(page);
        EXPECT_TRUE(mgmt::waitFor([page] { return page->view()->state() != ui::LoadedView::State::Waiting && !page->view()->busy(); }))
            << page->view()->failure().toStdString();
        QCoreApplication::processEvents();
        return page;
    }
    // The role's home with destination `key` open: its page, once loaded.
    template<class P>
    P *openIn(ui::Shell *shell, ui::Dest key, int w = 1360, int h = 860)
    {
        window(w, h);
        hold(shell);
        shell->open(key);
        QCoreApplication::processEvents();
        auto *page = qobject_cast<P *>(shell->currentPage());
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_TRUE(mgmt::waitFor([page] { return page->view()->state() != ui::LoadedView::State::Waiting && !page->view()->busy(); }));
        }
        QCoreApplication::processEvents();
        return page;
    }
    template<class P>
    void settleView(P *page)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(mgmt::waitFor([page] { return !page->view()->busy(); }));
        QCoreApplication::processEvents();
    }
    chosen::Replies replies;
};
