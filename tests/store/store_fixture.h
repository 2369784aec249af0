#pragma once

#include "testsupport.h"

#include "data/repo.h"

#include <QObject>

// A fresh store in the test's support folder, a notification counter and a
// few shortcuts for rows written behind the operations' backs.
class StoreTest : public testing_support::TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
        listen();
    }
    void TearDown() override
    {
        QObject::disconnect(m_conn);
        TempSupport::TearDown();
    }

    Repo &repo() { return Repo::instance(); }

    // (Re)connects the notification counter; needed after a reopen only
    // because tests reset it then.
    void listen()
    {
        QObject::disconnect(m_conn);
        notes = 0;
        m_conn = QObject::connect(&Repo::instance(), &Repo::changed, [this] { ++notes; });
    }

    // Moves the clock on so that the next write gets a later stamp.
    void tick(qint64 micros = 1000) { clock->advance(micros); }

    QVariant cell(const QString &sql, const QVariantList &args = {})
    {
        const Row r = repo().queryOne(sql, args);
        return r.isEmpty() ? QVariant() : r.first();
    }
    qint64 count(const QString &sql, const QVariantList &args = {}) { return repo().sum(sql, args); }

    int notes = 0;

private:
    QMetaObject::Connection m_conn;
};
