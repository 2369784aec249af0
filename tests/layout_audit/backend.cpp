/*
 * Answers the management screens' HTTP requests from fixed JSON rows, so the audit lays them out
 * with known data. serve() starts the server and points the Cloud client at it; from then on
 * answer() takes each request, picks the rows by the last part of the path and sends them through
 * rows() for a table or, for procedures that sum by month, through within(). The rows refer to one
 * another by ids such as ab1, r1 and acc-ab1, so an id changed in one list must change in the
 * others. Nothing is stored between requests: the two switches and the program's clock are read
 * anew for each answer, so a switch must be set before the screen loads. failedLoads() is called
 * once a screen is up, to wait for its requests.
 */
#include "backend.h"

#include "audit.h"

#include "core/format.h"
#include "data/cloud/cloud.h"
#include "fake_http.h"
#include "ui/frame/screen_loader.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace layout_audit::backend {

// Read by branches() and notices() at each request, so a change shows at the next load without
// restarting the server. Nothing here sets it back.
bool longNames = false;
// Changes the reply of has_admin alone; accounts() goes on listing its administrators.
bool noAdmin = false;

namespace {

// The program's clock, which the audit holds still.
QDate now() { return format::localNow().date(); }
// A negative count gives a day ahead: the holiday below starts at daysBack(-10), ten days from
// now.
QString daysBack(int back) { return now().addDays(-back).toString(Qt::ISODate); }
// addMonths() moves a day the target month lacks to that month's last, so one month back from a
// 31st does not skip a month. The year-first form sorts as text in date order, which within()
// relies on.
QString monthBack(int back) { return now().addMonths(-back).toString(QStringLiteral("yyyy-MM")); }
QString stamp(int daysAgo, int hour = 9)
{
    // The time is local and is sent as UTC: where the clock is three hours ahead, 09:25 goes out
    // as 06:25 with a Z. The fixed minute keeps the figures the same from run to run.
    return QDateTime(now().addDays(-daysAgo), QTime(hour, 25)).toUTC().toString(Qt::ISODate);
}

const char *const kLongName = "فرع مبيعات حي الجمهورية الجديد والمناطق المجاورة له من جهة الشمال وحتى حدود قضاء المجر الكبير";

// An empty gov stands for no governorate and becomes JSON null. Its first character is read to
// tell, so pass "" and not a null pointer. Names go through fromUtf8 because they are Arabic; the
// ids are plain ASCII, for which QLatin1String is enough.
QJsonObject branch(const char *id, const char *gov, qint64 cycle, const char *name, bool disabled = false)
{
    return {{u"id"_s, QLatin1String(id)},
            {u"name"_s, QString::fromUtf8(name)},
            {u"governorate"_s, *gov ? QJsonValue(QString::fromUtf8(gov)) : QJsonValue()},
            {u"monthly_cycle"_s, cycle},
            {u"accounts"_s, QJsonArray{QJsonObject{{u"disabled"_s, disabled}, {u"role"_s, u"branch"_s}}}}};
}

// Every governorate, one branch of none (the first administrator's), one
// without a cycle and one whose account is stopped.
QJsonArray branches()
{
    // ab1 stays in the short list so that the rows of the other tables that name it still find
    // their branch; ab9 is the branch of the one notice sent in this mode.
    if (longNames)
        return {branch("ab1", "ميسان", 150000000, "فرع مبيعات العمارة المركزي"), branch("ab9", "ميسان", 0, kLongName)};
    // The cycle of ab5, 2500000000, is above the 32-bit limit of 2147483647, hence qint64 for the
    // amounts. The stopped account of ab6 is stated again in accounts(), and the two must agree.
    return {branch("ab1", "ميسان", 150000000, "فرع مبيعات العمارة المركزي"),
            branch("ab2", "ميسان", 0, "فرع المجر الكبير"),
            branch("ab3", "البصرة", 90000000, "فرع الزبير"),
            branch("ab4", "", 0, "فرع مبيعات المركز"),
            branch("ab5", "ذي قار", 2500000000, "فرع مبيعات الناصرية وسوق الشيوخ"),
            branch("ab6", "المثنى", 40000000, "فرع مبيعات السماوة", true)};
}

// One row of collection_by_month. The government figure is derived, a quarter of the commercial
// one in whole numbers: 1234567 gives 308641, and a commercial figure of 0 leaves it at 0 too.
QJsonObject month(const char *branchId, const QString &key, qint64 home, qint64 commercial = 0, qint64 industrial = 0)
{
    return {{u"branch_id"_s, QLatin1String(branchId)}, {u"month"_s, key},          {u"home"_s, home},
            {u"commercial"_s, commercial},             {u"agricultural"_s, 0},     {u"government"_s, commercial / 4},
            {u"industrial"_s, industrial},             {u"high_commercial"_s, 0}};
}

// This month and the two before, a branch with a 13-digit month.
QJsonArray collection()
{
    // The gaps matter as much as the figures: ab2 has no row, ab3 skips last month, and ab6 has
    // last month but not this one, so the screens also meet branches with nothing collected in a
    // period.
    return {month("ab1", monthBack(0), 225000000, 1234567),
            month("ab1", monthBack(1), 141000000, 3000000, 7500000),
            month("ab3", monthBack(0), 45000000),
            month("ab3", monthBack(2), 88000000, 1200000),
            month("ab4", monthBack(0), 6500000),
            month("ab5", monthBack(0), 1987654321098, 12345678, 250000000),
            month("ab6", monthBack(1), 39000000)};
}

QJsonObject day(const char *branch, const char *channel, int back, qint64 amount, int age)
{
    // The sheet id is the branch followed by the days back, so ab1 nine days ago is "ab19". Two
    // rows of one branch on the same day would share an id, even on different channels.
    return {{u"branch_id"_s, QLatin1String(branch)}, {u"sheet_id"_s, QLatin1String(branch) + QString::number(back)},
            {u"channel"_s, QLatin1String(channel)},  {u"day"_s, daysBack(back)},
            {u"status"_s, u"open"_s},                {u"amount"_s, amount},
            {u"work_age"_s, age}};
}

QJsonArray pendingDays()
{
    // The work ages cover 0 to 6, once each, so rows fall below, at and above the warn_days of 3
    // and late_days of 4 in app_settings. ab3 is in البصرة, whose own warn_days is 2, and its age
    // is exactly 2. Age is given by hand and not worked out from the day: nine days back counts as
    // 6.
    return {day("ab1", "cash", 9, 123456789, 6),    day("ab1", "e_payments", 3, 2500, 3), day("ab2", "cash", 0, 70, 0),
            day("ab1", "overruns", 8, 99000, 5),    day("ab3", "overrun_costs", 2, 12000, 2),
            day("ab4", "cash", 5, 3400000, 4),      day("ab5", "e_readers", 1, 9876543210987, 1)};
}

QJsonObject overrun(const char *branchId, const char *scope, qint64 collected, qint64 costs, int count, int transfers)
{
    // The month is the current one, so within() leaves these rows out when the asked period ends
    // before it.
    return {{u"branch_id"_s, QLatin1String(branchId)}, {u"month"_s, monthBack(0)},
            {u"scope"_s, QLatin1String(scope)},        {u"collected"_s, collected},
            {u"costs"_s, costs},                       {u"cost_count"_s, count},
            {u"transfers"_s, transfers},               {u"last_transfer"_s, daysBack(1)}};
}

QJsonArray overruns()
{
    // ab3 has money collected but no costs and a cost count of 0; the amounts run from 5000 to
    // nine digits.
    return {overrun("ab1", "overruns", 987654321, 1200000, 12, 4), overrun("ab3", "eOverruns", 5000, 0, 0, 1),
            overrun("ab4", "overruns", 750000, 25000, 1, 1)};
}

QJsonObject notice(const char *id, const char *branchId, const char *title, const char *kind, int daysAgo,
                   QJsonArray reads = {})
{
    // A null branchId is sent as JSON null, as in the notice "all". It is tested first because
    // QLatin1String of a null pointer would give an empty string instead. created_at keeps the
    // clock's own hour, unlike stamp().
    return {{u"id"_s, QLatin1String(id)},
            {u"branch_id"_s, branchId ? QJsonValue(QLatin1String(branchId)) : QJsonValue()},
            {u"title"_s, QString::fromUtf8(title)},
            {u"body"_s, u"يرجى ترحيل المبالغ المستلمة قبل نهاية الأسبوع ومراجعة قسم المبيعات عند وجود أي ملاحظة."_s},
            {u"kind"_s, QLatin1String(kind)},
            {u"created_at"_s, format::localNow().addDays(-daysAgo).toUTC().toString(Qt::ISODate)},
            {u"overruns"_s, false},
            {u"notice_reads"_s, reads}};
}

QJsonArray notices()
{
    // A single notice, tied to ab9, so its card has to fit the long branch name.
    if (longNames)
        return {notice("long", "ab9", "طلب تقرير ورقي مختوم", "report", 1)};
    // The notice without a branch carries two reads, ab1 and ab3, which makes it read by some
    // branches and not by others.
    return {notice("w", "ab1", "تحذير — يرجى الترحيل", "warning", 2),
            notice("all", nullptr, "اجتماع مسؤولي الأفرع يوم الأحد", "general", 4,
                   {QJsonObject{{u"branch_id"_s, u"ab1"_s}}, QJsonObject{{u"branch_id"_s, u"ab3"_s}}}),
            notice("none", "ab4", "تبليغ إلى فرع بلا محافظة", "summons", 6)};
}

QJsonObject person(const char *id, const char *branchId, const char *name, const char *seal, bool cashier)
{
    // active goes out as the number 1 and not as true, so passes() matches it against "eq.1" and
    // would reject it for "eq.true".
    return {{u"id"_s, QLatin1String(id)},     {u"branch_id"_s, QLatin1String(branchId)}, {u"name"_s, QString::fromUtf8(name)},
            {u"seal_no"_s, QLatin1String(seal)}, {u"role"_s, cashier ? u"cashier"_s : u"reader"_s}, {u"active"_s, 1}};
}

QJsonArray readers()
{
    // r1, c1, r4 and r5 return as person_key in peopleSums(), and r1 is also the reader_id of
    // acc-r1. r2 has no sum, a reader with nothing collected. The cashier's seal number is empty.
    return {person("r1", "ab1", "عبد الرحمن عبد الأمير الحسيناوي", "12", false), person("r2", "ab1", "علي", "7", false),
            person("c1", "ab1", "زينب", "", true), person("r4", "ab4", "حسين كاظم", "3", false),
            person("r5", "ab5", "مصطفى جبار", "21", false)};
}

QJsonArray peopleSums()
{
    // The commercial part is a fifth of home: 125000000 gives 25000000. The rows hold no month, so
    // within() keeps them whatever period is asked.
    const auto row = [](const char *branchId, const char *key, const char *name, qint64 home) {
        return QJsonObject{{u"branch_id"_s, QLatin1String(branchId)}, {u"person_key"_s, QLatin1String(key)},
                           {u"person_name"_s, QString::fromUtf8(name)}, {u"home"_s, home},
                           {u"commercial"_s, home / 5}};
    };
    return {row("ab1", "r1", "عبد الرحمن عبد الأمير الحسيناوي", 125000000), row("ab1", "c1", "زينب", 300000),
            row("ab4", "r4", "حسين كاظم", 6500000), row("ab5", "r5", "مصطفى جبار", 1987654321098)};
}

QJsonObject account(const char *id, const char *user, const char *role, const char *branchId, const char *branchName,
                    const char *gov, bool disabled = false, const char *readerId = nullptr)
{
    // A missing branch or reader is sent as null, so the key is there for passes() to compare. gov
    // is read through its first character and must not be a null pointer.
    QJsonObject a{{u"id"_s, QLatin1String(id)},
                  {u"username"_s, QLatin1String(user)},
                  {u"role"_s, QLatin1String(role)},
                  {u"disabled"_s, disabled},
                  {u"created_at"_s, stamp(30)},
                  {u"governorate"_s, *gov ? QJsonValue(QString::fromUtf8(gov)) : QJsonValue()},
                  {u"branch_id"_s, branchId ? QJsonValue(QLatin1String(branchId)) : QJsonValue()},
                  {u"reader_id"_s, readerId ? QJsonValue(QLatin1String(readerId)) : QJsonValue()}};
    // The nested branch is added for accounts that have one; for the others the key is absent, not
    // null, and branchName is not read.
    if (branchId)
        a.insert(u"branches"_s, QJsonObject{{u"name"_s, QString::fromUtf8(branchName)},
                                            {u"governorate"_s, *gov ? QJsonValue(QString::fromUtf8(gov)) : QJsonValue()}});
    return a;
}

QJsonArray accounts()
{
    // Six roles besides the branch's own, some with no branch or no governorate. acc-bsr is a
    // stopped administrator and acc-ab6 a stopped branch. The branch names repeat those of
    // branches() and have to be changed with them.
    return {account("acc-sys", "SYS0001", "sysadmin", nullptr, "", ""),
            account("acc-dir", "DIR0001", "director", nullptr, "", ""),
            account("acc-mys", "ADM0002", "admin", nullptr, "", "ميسان"),
            account("acc-bsr", "ADM0001", "admin", nullptr, "", "البصرة", true),
            account("acc-ab1", "BR10001", "branch", "ab1", "فرع مبيعات العمارة المركزي", "ميسان"),
            account("acc-ab4", "BR10004", "branch", "ab4", "فرع مبيعات المركز", ""),
            account("acc-ab6", "BR10006", "branch", "ab6", "فرع مبيعات السماوة", "المثنى", true),
            account("acc-r1", "RD10001", "reader", "ab1", "فرع مبيعات العمارة المركزي", "ميسان", false, "r1"),
            account("acc-au1", "AU10001", "auditor", "ab1", "فرع مبيعات العمارة المركزي", "ميسان"),
            account("acc-bk1", "BK10001", "booker", "ab1", "فرع مبيعات العمارة المركزي", "ميسان")};
}

QJsonArray codes()
{
    // Three of the ten accounts have a code, so the account screens also meet accounts without
    // one. The ids are those of accounts().
    return {QJsonObject{{u"account_id"_s, u"acc-ab1"_s}, {u"code"_s, u"483920"_s}},
            QJsonObject{{u"account_id"_s, u"acc-ab4"_s}, {u"code"_s, u"105577"_s}},
            QJsonObject{{u"account_id"_s, u"acc-r1"_s}, {u"code"_s, u"992314"_s}}};
}

QJsonArray signIns()
{
    const auto event = [](const char *action, const char *device, const char *name, const char *user, int daysAgo) {
        return QJsonObject{{u"action"_s, QLatin1String(action)},
                           {u"device"_s, QLatin1String(device)},
                           {u"device_name"_s, QString::fromUtf8(name)},
                           {u"accounts"_s, QJsonObject{{u"username"_s, QLatin1String(user)}}},
                           {u"app_version"_s, u"1.26.0"_s},
                           {u"at"_s, stamp(daysAgo)}};
    };
    // Written newest first, since rows() does not sort and sends them in this order. The last
    // event has neither a device name nor a username, so the screen has to cope with both being
    // empty.
    return {event("sign_in", "computer", "حاسوب الصندوق الرئيسي في الطابق الأرضي", "BR10001", 0),
            event("sign_out", "phone", "هاتف القارئ", "RD10001", 1), event("sign_in", "phone", "", "", 2)};
}

QJsonArray uploads()
{
    // The summary is passed through as the caller wrote it, because its keys depend on the kind: a
    // register has numbers and starred, a report has listed and outside. The flag overruns goes
    // out as 1 or 0.
    const auto upload = [](const char *kind, bool overruns, const char *file, QJsonObject summary, const char *name,
                           const char *gov) {
        return QJsonObject{{u"kind"_s, QLatin1String(kind)},
                           {u"overruns"_s, overruns ? 1 : 0},
                           {u"file_name"_s, QString::fromUtf8(file)},
                           {u"summary"_s, summary},
                           {u"created_at"_s, stamp(1)},
                           {u"branches"_s, QJsonObject{{u"name"_s, QString::fromUtf8(name)},
                                                      {u"governorate"_s, *gov ? QJsonValue(QString::fromUtf8(gov)) : QJsonValue()}}}};
    };
    return {upload("register", false, "سجل الحسابات الكامل للفرع.xlsx",
                   {{u"numbers"_s, 12000}, {u"starred"_s, 320}, {u"reserved_new"_s, 12}}, "فرع مبيعات العمارة المركزي",
                   "ميسان"),
            upload("report", true, "تقرير 01.xlsx", {{u"listed"_s, 40}, {u"reserved_new"_s, 5}, {u"outside"_s, 3}},
                   "فرع مبيعات المركز", "")};
}

// Uploads of a branch left half-way, with long file names.
QJsonArray halfway()
{
    const auto upload = [](const char *kind, bool overruns, const char *file, int held, int ranges) {
        // The last digit of held completes the upload id: 150000 ends it in 0 and 100001 in 1. One
        // digit keeps the id at its full length, and a further row needs a held with another last
        // digit to stay distinct.
        return QJsonObject{{u"upload"_s, u"5a1e0000-0000-4000-8000-00000000000%1"_s.arg(held % 10)},
                           {u"kind"_s, QLatin1String(kind)},
                           {u"overruns"_s, overruns ? 1 : 0},
                           {u"file_name"_s, QString::fromUtf8(file)},
                           {u"began_at"_s, stamp(2)},
                           {u"parts"_s, 3},
                           {u"held"_s, held},
                           {u"ranges"_s, ranges}};
    };
    return {upload("register", false, "سجل الحسابات الكامل للفرع الجنوبي والمناطق المحيطة.xlsx", 150000, 30000),
            upload("report", true, "تقرير 01 للحسابات المحجوزة.xlsx", 100001, 0)};
}

QJsonArray ranges()
{
    const auto range = [](const char *branchId, const char *prefix, bool overruns, int from, int to) {
        return QJsonObject{{u"branch_id"_s, QLatin1String(branchId)}, {u"prefix"_s, QLatin1String(prefix)},
                           {u"overruns"_s, overruns ? 1 : 0},          {u"from_serial"_s, from},
                           {u"to_serial"_s, to},                       {u"stray"_s, 0}};
    };
    // ab1 has a range of each sort, with and without overruns. The account numbers in reserved()
    // begin with the prefixes 591234 and 595555 given here for the same branches.
    return {range("ab1", "591234", false, 1, 4800), range("ab1", "959123", true, 1, 900),
            range("ab4", "595555", false, 1, 1200)};
}

QJsonArray reserved()
{
    // Account numbers are strings, as they are identifiers and not amounts. What varies between
    // rows is the number, holder, branch, day and source; the remaining columns are the same in
    // each.
    const auto row = [](const char *no, const char *holder, const char *branchId, int daysAgo, const char *source) {
        return QJsonObject{{u"account_no"_s, QLatin1String(no)}, {u"holder"_s, QString::fromUtf8(holder)},
                           {u"reserved_on"_s, daysBack(daysAgo)},   {u"overruns"_s, 0},
                           {u"source"_s, QLatin1String(source)},    {u"branch_id"_s, QLatin1String(branchId)},
                           {u"kind"_s, u"home"_s},                  {u"parent"_s, QJsonValue()},
                           {u"plot_slots"_s, 1},                    {u"cost_id"_s, u"c1"_s}};
    };
    return {row("591234000017", "محمد عبد الأمير حسن الموسوي", "ab1", 0, "cost"),
            row("591234000025", "شركة الرافدين للتجارة العامة المحدودة", "ab1", 2, "book"),
            row("595555000041", "كاظم جواد", "ab4", 1, "cost")};
}

// PostgREST's plain filters: "eq.X" on a column the row holds and "in.(…)".
bool passes(const QJsonObject &row, const fake::Request &s)
{
    // All the filters must hold, so the first that fails rejects the row. Full decoding turns
    // escaped quotes and brackets back into plain ones before the comparisons below.
    for (const auto &[key, value] : s.query.queryItems(QUrl::FullyDecoded)) {
        // Paging and ordering parameters such as limit and offset are not columns, so they are
        // passed over here. A filter on a column the fixture lacks is passed over as well: it
        // narrows nothing.
        if (!row.contains(key))
            continue;
        const QJsonValue v = row.value(key);
        // The value is put into the text a query would use: true or false for a flag, digits for a
        // number. A null becomes empty text, so a row whose branch_id is null fails "eq.ab1".
        const QString have = v.isBool() ? (v.toBool() ? u"true"_s : u"false"_s)
                             : v.isDouble() ? QString::number(v.toInteger())
                             : v.toString();
        // Operators other than the two handled here let the row through.
        if (value.startsWith(u"eq."_s) && have != value.mid(3))
            return false;
        if (value.startsWith(u"in.("_s)) {
            // mid(4) drops "in.(" and chopped(1) the closing bracket, so in.("ab1","ab4") leaves
            // "ab1","ab4", which is split and freed of its quotes. The split is on each comma, so
            // the values themselves must hold none.
            QStringList in = value.mid(4).chopped(1).split(QLatin1Char(','));
            for (QString &i : in)
                i.remove(QLatin1Char('"'));
            if (!in.contains(have))
                return false;
        }
    }
    return true;
}

fake::Response rows(const QJsonArray &all, const fake::Request &s)
{
    QJsonArray out;
    // The first page carries the rows and a later offset gets an empty list, which ends a client
    // that reads page by page. A request without an offset reads as 0.
    if (s.param(u"offset"_s).toLongLong() == 0)
        for (const QJsonValue &v : all)
            if (passes(v.toObject(), s))
                out.append(v);
    // The limit applies after the filters, so it counts matching rows. An absent limit reads as 0
    // and cuts nothing.
    if (const int limit = s.param(u"limit"_s).toInt(); limit > 0)
        while (out.size() > limit)
            out.removeLast();
    return {200, QJsonDocument(out).toJson(QJsonDocument::Compact)};
}

// A procedure's months between its "date_from" and "date_to", as the
// backend sums them: a month row outside the asked days is left out.
QByteArray within(const QJsonArray &all, const fake::Request &s)
{
    const QJsonObject args = QJsonDocument::fromJson(s.body).object();
    // Cutting the days to seven characters compares whole months: a period from the 10th of one
    // month to the 5th of the next keeps both month rows in full.
    const QString from = args.value(u"date_from"_s).toString().left(7), to = args.value(u"date_to"_s).toString().left(7);
    QJsonArray out;
    for (const QJsonValue &v : all) {
        const QString month = v.toObject().value(u"month"_s).toString();
        // A bound left out is open on that side. A row without a month is kept, which is how the
        // sums of peopleSums() get through.
        if (month.isEmpty() || ((from.isEmpty() || month >= from) && (to.isEmpty() || month <= to)))
            out.append(v);
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

// Procedures are matched before the method is looked at: their arguments come in a request body,
// and the test for GET further down would answer them as writes.
fake::Response answer(const fake::Request &s)
{
    const QString name = s.path.section(QLatin1Char('/'), -1);
    const bool rpc = s.path.contains(u"/rpc/"_s);
    // The body for a procedure with no result to give; it is still valid JSON, so the client can
    // parse it.
    const QByteArray ok = "null";
    if (rpc) {
        if (name == u"collection_by_month"_s)
            return {200, within(collection(), s)};
        if (name == u"pending_days"_s)
            return {200, QJsonDocument(pendingDays()).toJson(QJsonDocument::Compact)};
        if (name == u"overruns_by_month"_s)
            return {200, within(overruns(), s)};
        if (name == u"people_by_month"_s)
            return {200, within(peopleSums(), s)};
        // Read at the moment of the request, so a screen already loaded keeps the earlier reply.
        if (name == u"has_admin"_s)
            return {200, noAdmin ? "false" : "true"};
        if (name == u"has_director"_s)
            return {200, "true"};
        if (name == u"halfway_uploads"_s)
            return {200, QJsonDocument(halfway()).toJson(QJsonDocument::Compact)};
        // A procedure name not listed above also succeeds with null, so it does not show up as a
        // failed load.
        return {200, ok}; // escalate_warnings and the writes
    }
    // Writes are accepted and dropped; reading the table again gives the same rows as before.
    if (s.method != "GET")
        return {201, "[]"};
    if (name == u"branches"_s)
        return rows(branches(), s);
    if (name == u"notices"_s)
        return rows(notices(), s);
    if (name == u"readers"_s)
        return rows(readers(), s);
    if (name == u"accounts"_s)
        return rows(accounts(), s);
    if (name == u"account_codes"_s)
        return rows(codes(), s);
    if (name == u"sign_ins"_s)
        return rows(signIns(), s);
    if (name == u"account_uploads"_s)
        return rows(uploads(), s);
    if (name == u"account_ranges"_s)
        return rows(ranges(), s);
    if (name == u"reserved_accounts"_s)
        return rows(reserved(), s);
    // One governorate has settings of its own. A request filtered to another gets an empty list,
    // while app_settings holds different figures for the whole program.
    if (name == u"gov_settings"_s)
        return rows({QJsonObject{{u"governorate"_s, u"البصرة"_s}, {u"pct_good"_s, 85}, {u"pct_min"_s, 65},
                                 {u"warn_days"_s, 2}, {u"late_days"_s, 5}}},
                    s);
    if (name == u"app_settings"_s)
        return rows({QJsonObject{{u"id"_s, 1}, {u"pct_good"_s, 80}, {u"pct_min"_s, 60}, {u"warn_days"_s, 3},
                                 {u"late_days"_s, 4}, {u"slot_rules_version"_s, 3}}},
                    s);
    // The holiday lies ahead of the clock and has a null governorate, so a filter for one named
    // governorate leaves it out.
    if (name == u"holidays"_s)
        return rows({QJsonObject{{u"id"_s, u"h1"_s}, {u"date_from"_s, daysBack(-10)}, {u"days"_s, 3},
                                 {u"note"_s, u"عيد الفطر المبارك"_s}, {u"governorate"_s, QJsonValue()}}},
                    s);
    // This day is fixed and does not move with the clock, unlike those made by daysBack().
    if (name == u"transfers"_s)
        return rows({QJsonObject{{u"id"_s, u"t1"_s}, {u"scope"_s, u"overruns"_s}, {u"date"_s, u"2024-01-10"_s}}}, s);
    // A table with no rows here answers with an empty list and success, so its screen shows its
    // empty state and not a failure.
    return {200, "[]"};
}

} // namespace

void serve()
{
    // Kept for the life of the process, because the Cloud client goes on using its address. The
    // pointer also marks that the work is done, so further calls return at once.
    static fake::Http *server = nullptr;
    if (server)
        return;
    server = new fake::Http;
    server->keepAlive = true;
    // Set before the client learns the address, so that its first request already finds an answer.
    server->handler = answer;
    BackendConfig c;
    // The address is asked of the running server, so the server has to exist before the
    // configuration is filled in.
    c.url = server->url();
    c.key = QStringLiteral("publishable-test-key");
    c.signInDomain = QStringLiteral("example.test");
    Cloud::instance().init(c);
}

void serveFor(const QString &role)
{
    // For other roles nothing is touched: the client stays as it was, which means still on the
    // fake if an earlier call started it.
    if (role == u"admin"_s || role == u"director"_s || role == u"sysadmin"_s)
        serve();
}

QStringList failedLoads(QWidget *window)
{
    // Gathered again at each use, since pages may create and delete loaders while they load and a
    // kept list could point at deleted ones. Hidden loaders and those whose source is not a
    // request are left out.
    const auto requests = [window] {
        QList<ui::ScreenLoader *> out;
        for (ui::ScreenLoader *l : window->findChildren<ui::ScreenLoader *>())
            if (l->isVisible() && l->source() == ui::ScreenLoader::Source::Request)
                out << l;
        return out;
    };
    // Done when no visible loader is busy or still waiting to begin. A screen without such loaders
    // passes at once; otherwise the wait gives up after 5000 ms.
    Screen::waitFor([&] {
        const QList<ui::ScreenLoader *> loaders = requests();
        return std::none_of(loaders.begin(), loaders.end(), [](ui::ScreenLoader *l) {
            return l->busy() || l->state() == ui::ScreenLoader::State::Waiting;
        });
    }, 5000);
    // Lets the pages react to what has arrived. It also carries out deferred deletions, so the
    // loaders are collected afresh below.
    Screen::settle();
    QStringList out;
    // Only the Failed state is named, with the loader's object name and its own reason; an empty
    // list means none of the visible loaders ended in it.
    for (ui::ScreenLoader *l : requests())
        if (l->state() == ui::ScreenLoader::State::Failed)
            out << QStringLiteral("a backend load failed (%1): %2").arg(l->objectName(), l->failure());
    return out;
}

} // namespace layout_audit::backend
