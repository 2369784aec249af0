#pragma once

#include "backend_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

// A small schema of the tests' own, shaped like the backend's synchronised
// tables: row-level security per branch, a strictly increasing server stamp,
// a live-account uniqueness, a check constraint, embeds through foreign keys.
class StandinTest : public testing_support::BackendTest
{
public:
    static constexpr const char *branch1 = "11111111-1111-4111-8111-111111111111";
    static constexpr const char *branch2 = "22222222-2222-4222-8222-222222222222";
    static QString user1;
    static QString user2;
    static QByteArray token1; // issued by the stand-in's own sign-in
    static QByteArray token2;

protected:
    static void SetUpTestSuite();

    static testing_support::HeaderList as(const QByteArray &token, testing_support::HeaderList more = {});
    static QJsonArray rows(const testing_support::HttpReply &r) { return QJsonDocument::fromJson(r.body).array(); }
    static QSet<QString> ids(const testing_support::HttpReply &r);
    // One value from the database, read as the superuser.
    static QString scalar(const QString &sql);
};
