/*
 * Answers the management pages' requests from JSON lists that a test fills in, and keeps the
 * bodies of the writes for the test to check. The builders make single rows in the backend's
 * shape, Replies::answer picks a list by the last part of the path, and ChosenTest connects the
 * two through the fake server's handler. Lists are read at the time of each request, so a test can
 * change them between loads.
 */
#include "chosen_replies.h"

#include "printing/report_printer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace chosen {

QJsonObject branch(const QString &id, const QString &name, const QString &governorate, qint64 cycle)
{
    return {{"id", id}, {"name", name}, {"governorate", governorate}, {"monthly_cycle", double(cycle)}, {"accounts", QJsonArray{}}};
}

QJsonObject collected(const QString &branchId, const QString &month, qint64 amount)
{
    return {{"branch_id", branchId}, {"month", month}, {"home", double(amount)}, {"commercial", 0}, {"agricultural", 0},
            {"government", 0}, {"industrial", 0}, {"high_commercial", 0}};
}

QJsonObject limits(const QString &governorate, int good, int minimum)
{
    return {{"governorate", governorate}, {"pct_good", good}, {"pct_min", minimum}, {"warn_days", 3}, {"late_days", 4}};
}

QJsonObject person(const QString &id, const QString &branchId, const QString &name, const QString &seal, bool cashier,
                   bool active)
{
    return {{"id", id}, {"branch_id", branchId}, {"name", name}, {"seal_no", seal},
            {"role", cashier ? "cashier" : "reader"}, {"active", active ? 1 : 0}};
}

QJsonObject personSums(const QString &branchId, const QString &key, const QString &name, qint64 home)
{
    // Takes the class columns from collected and swaps the month for the person, so a column added
    // there reaches these rows too.
    QJsonObject o = collected(branchId, QString(), home);
    o.remove("month");
    o.insert("person_key", key);
    // An empty name is sent as JSON null, not as an empty string.
    o.insert("person_name", name.isEmpty() ? QJsonValue() : QJsonValue(name));
    return o;
}

void savePdf(const reports::Report &report, const QString &name)
{
    const QString dir = qEnvironmentVariable("VARNOD_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QList<QByteArray> pages = reports::ReportPrinter::pagesNow(report, reports::ReportPrinter::loadLogo());
    QFile f(QDir(dir).filePath(name + ".pdf"));
    if (f.open(QIODevice::WriteOnly))
        f.write(reports::ReportPrinter::pdfNow(pages));
}

qint64 at(int year, int month, int day)
{
    // Noon keeps the date the same when the clock is off by a few hours, and the factor 1000 turns
    // milliseconds into microseconds.
    return QDateTime(QDate(year, month, day), QTime(12, 0)).toMSecsSinceEpoch() * 1000;
}

fake::Response Replies::answer(const fake::Request &s)
{
    const auto json = [](const QJsonArray &a) { return fake::Response{200, QJsonDocument(a).toJson(QJsonDocument::Compact)}; };
    const QString table = s.path.section('/', -1);
    if (table == "branches")
        return json(branches);
    if (table == "collection_by_month") {
        ++collectionCalls;
        return json(collection);
    }
    if (table == "gov_settings") {
        const QString want = s.param("governorate");
        if (want.isEmpty())
            return json(govSettings);
        QJsonArray out;
        for (const QJsonValue &v : govSettings)
            if ("eq." + v.toObject().value("governorate").toString() == want)
                out.append(v);
        return json(out);
    }
    if (table == "app_settings")
        return json(appSettings);
    if (table == "readers")
        return json(readers);
    if (table == "people_by_month")
        return json(peopleSums);
    if (table == "set_monthly_cycle") {
        // Recorded before the failure check, so the refused call is in the list as well. With
        // failCycleAt 1 the second call finds two entries, 2 - 1 = 1, and gets the 500; -1 matches
        // no call.
        cycles << QJsonDocument::fromJson(s.body).object();
        if (int(cycles.size()) - 1 == failCycleAt)
            return {500, R"({"message":"boom"})"};
        return {200, "null"};
    }
    if (table == "set_app_settings") {
        limitsSent << QJsonDocument::fromJson(s.body).object();
        return limitsAnswer;
    }
    return {200, "[]"};
}

} // namespace chosen

void ChosenTest::SetUp()
{
    LiveTest::SetUp();
    startFake();
    fake->handler = [this](const fake::Request &s) { return replies.answer(s); };
    today(2026, 3, 10);
}

void ChosenTest::as(const QString &role, const QString &governorate)
{
    // The director's governorate is cleared so that a choice from an earlier sign-in does not
    // narrow the page.
    Repo::instance().saveSettings({{"account_role", role}, {"governorate", governorate}, {"director_gov", QString()}});
}

void ChosenTest::today(int year, int month, int day) { clock->set(chosen::at(year, month, day)); }
