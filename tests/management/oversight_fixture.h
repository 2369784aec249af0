#pragma once

// The branch, governorate and violations pages over chosen replies of a
// fake backend: what each path answers, counted.
#include "management_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

namespace oversight_test {

struct Replies
{
    QJsonArray branches, collection, pending, notices, months, holidays, govSettings;
    QMap<QString, int> counts; // by the last part of the path
    QList<QJsonObject> sentNotices;
    bool failNotices = false; // a send refused with a 500
    bool failPending = false;
    int readDelayMs = 0; // every read answered this late: a reload that is seen running
    fake::Response answer(const fake::Request &s);
    int count(const QString &name) const { return counts.value(name); }
    int total() const;
};

QJsonObject branch(const QString &id, const QString &governorate, qint64 cycle = 0, const QString &name = {},
                   bool disabled = false);
QJsonObject collected(const QString &branchId, const QString &month, qint64 home);
QJsonObject pending(const QString &branchId, models::Channel channel, const QString &day, qint64 amount, qint64 age,
                    const char *status = "open");
QJsonObject notice(const QString &id, const QString &branchId, models::NoticeKind kind, const QDateTime &at,
                   const QString &follows = {});
QJsonObject overrunMonth(const QString &branchId, const QString &month, models::TransferScope scope, qint64 collected,
                         qint64 costs, qint64 transfers = 1, const QString &last = {});
// Micros of a local time.
qint64 at(const QString &isoLocal);

// The fake backend's tests of these pages: a client against the fake server
// and a fixed clock.
class OversightTest : public LiveTest
{
protected:
    void SetUp() override;
    void as(const QString &role, const QString &governorate = {});
    template<class P>
    P *show(P *page, int w = 1360, int h = 860)
    {
        window(w, h);
        page->setParent(m_window.get());
        hold(page);
        return page;
    }
    Replies replies;
};

} // namespace oversight_test
