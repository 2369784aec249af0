/*
 * Plays the backend for the branch, governorate and violations pages: Replies::answer returns a
 * list chosen by the last part of the path, counts the reads and keeps the notices sent. The free
 * functions build rows for those lists, with ages and sums given outright, not computed from the
 * dates. OversightTest fixes the clock, starts the fake server and routes its requests to the
 * replies, after which a test fills the lists, signs in with as and shows a page.
 */
#include "oversight_fixture.h"

#include <QJsonDocument>

using namespace models;
using namespace admintest;

namespace oversight_test {

fake::Response Replies::answer(const fake::Request &s)
{
    const QString name = s.path.section(QLatin1Char('/'), -1);
    // A read counts once: the later pages of a list (the empty one that
    // ends it) are no new read.
    if (s.param(QStringLiteral("offset")).toInt() == 0)
        ++counts[name];
    const auto json = [this](const QJsonArray &a) {
        // The delay goes with the lists answered here. Posts and the 500 replies come at once, so
        // a send can be finished while the reload after it is still waiting.
        return fake::Response{200, QJsonDocument(a).toJson(QJsonDocument::Compact), readDelayMs};
    };
    if (name == QLatin1String("branches"))
        return json(branches);
    if (name == QLatin1String("collection_by_month"))
        return json(collection);
    if (name == QLatin1String("pending_days"))
        return failPending ? fake::Response{500, R"({"message":"down"})"} : json(pending);
    if (name == QLatin1String("overruns_by_month"))
        return json(months);
    if (name == QLatin1String("holidays"))
        return json(holidays);
    if (name == QLatin1String("gov_settings"))
        return json(govSettings);
    if (name == QLatin1String("notices")) {
        if (s.method == "POST") {
            // Refused before the row is kept, so sentNotices holds accepted notices only.
            if (failNotices)
                return fake::Response{500, R"({"message":"down"})"};
            // The body is an array of rows, of which the first is recorded. It is not added to
            // `notices`, so a test that expects a reload to find the warning has to put it there
            // itself.
            const QJsonObject row = QJsonDocument::fromJson(s.body).array().first().toObject();
            sentNotices << row;
            return fake::Response{201, "[]"};
        }
        return json(notices);
    }
    if (name == QLatin1String("escalate_warnings"))
        return fake::Response{200, "null"};
    return fake::Response{200, "[]"};
}

int Replies::total() const
{
    int n = 0;
    for (int c : counts)
        n += c;
    return n;
}

QJsonObject branch(const QString &id, const QString &governorate, qint64 cycle, const QString &name, bool disabled)
{
    QJsonArray accounts;
    accounts.append(QJsonObject{{QStringLiteral("disabled"), disabled}, {QStringLiteral("role"), QStringLiteral("branch")}});
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("فرع ") + id : name},
            {QStringLiteral("governorate"), governorate},
            {QStringLiteral("monthly_cycle"), cycle},
            {QStringLiteral("accounts"), accounts}};
}

QJsonObject collected(const QString &branchId, const QString &month, qint64 home)
{
    return {{QStringLiteral("branch_id"), branchId}, {QStringLiteral("month"), month}, {QStringLiteral("home"), home}};
}

QJsonObject pending(const QString &branchId, Channel channel, const QString &day, qint64 amount, qint64 age,
                    const char *status)
{
    return {{QStringLiteral("branch_id"), branchId}, {QStringLiteral("channel"), code(channel)},
            {QStringLiteral("sheet_id"), branchId + day + code(channel)},
            {QStringLiteral("day"), day},           {QStringLiteral("status"), QLatin1String(status)},
            {QStringLiteral("amount"), amount},     {QStringLiteral("work_age"), age}};
}

QJsonObject notice(const QString &id, const QString &branchId, NoticeKind kind, const QDateTime &at, const QString &follows)
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("branch_id"), branchId},
                  {QStringLiteral("title"), label(kind)},
                  {QStringLiteral("kind"), name(kind)},
                  {QStringLiteral("created_at"), at.toUTC().toString(Qt::ISODate)},
                  {QStringLiteral("overruns"), false}};
    // The key is left out altogether when the notice follows no other one.
    if (!follows.isEmpty())
        o.insert(QStringLiteral("follows"), follows);
    return o;
}

QJsonObject overrunMonth(const QString &branchId, const QString &month, TransferScope scope, qint64 collected,
                         qint64 costs, qint64 transfers, const QString &last)
{
    return {{QStringLiteral("branch_id"), branchId}, {QStringLiteral("month"), month},
            {QStringLiteral("scope"), name(scope)},  {QStringLiteral("collected"), collected},
            {QStringLiteral("costs"), costs},        {QStringLiteral("cost_count"), costs ? 1 : 0},
            {QStringLiteral("transfers"), transfers}, {QStringLiteral("last_transfer"), last}};
}

qint64 at(const QString &isoLocal)
{
    // A text without a zone is read as local time; the result is turned from milliseconds into
    // microseconds.
    return QDateTime::fromString(isoLocal, Qt::ISODate).toMSecsSinceEpoch() * 1000;
}

void OversightTest::SetUp()
{
    LiveTest::SetUp();
    // A Wednesday morning. The deadlines and ages expected in the tests are worked out from this
    // day, so moving it changes them.
    clock->set(at(QStringLiteral("2026-03-18T10:00:00")));
    startFake();
    fake->handler = [this](const fake::Request &s) { return replies.answer(s); };
}

void OversightTest::as(const QString &role, const QString &governorate)
{
    // Both the director's governorate and the admin mode are emptied, so a second sign-in within a
    // test starts without the choices of the first.
    Repo::instance().saveSettings({{QStringLiteral("account_role"), role},
                                   {QStringLiteral("governorate"), governorate},
                                   {QStringLiteral("director_gov"), QString()},
                                   {QStringLiteral("admin_mode"), QString()}});
}

} // namespace oversight_test
