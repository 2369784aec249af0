#pragma once

#include "testsupport.h"

#include "data/store/repo.h"

#include <QObject>

#include <functional>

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
    // The Arabic message `f` fails with, or "" when it succeeds.
    static QString message(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const RepoError &e) {
            return e.message();
        }
        return {};
    }

    // A person saved through the store, read back as its record.
    models::Reader person(const QString &name, const QString &seal,
                          models::PersonRole role = models::PersonRole::reader, bool active = true)
    {
        const QString id = repo().saveReader({}, name, seal, role, active);
        return models::Reader::fromMap(repo().queryOne(QStringLiteral("SELECT * FROM readers WHERE id = ?"), {id}));
    }
    models::ReaderRow readerRow(const QString &id)
    {
        return models::ReaderRow::fromMap(
            repo().queryOne(QStringLiteral("SELECT * FROM reader_rows WHERE id = ?"), {id}));
    }
    // A cost row written directly (the cost operations live elsewhere).
    QString cost(const QVariantMap &values)
    {
        QVariantMap v{{QStringLiteral("date"), QStringLiteral("2026-03-05")},
                      {QStringLiteral("type"), 1},
                      {QStringLiteral("amount"), 100}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            v.insert(it.key(), it.value());
        return repo().upsert(QStringLiteral("costs"), {}, v);
    }

    int notes = 0;

private:
    QMetaObject::Connection m_conn;
};
