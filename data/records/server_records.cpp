/*
 * Turns decoded backend JSON objects into the typed records of the management screens and works
 * out the values derived from them: grades, ages, headings and working days. Each fromMap builds a
 * fresh record key by key through the json helpers, which lean on shared field readers and decide
 * whether a key is required, has a fallback or may be absent. A failed required read leaves
 * fromMap at once, so no half-filled record gets out. The rule methods work on the record's own
 * fields; only calendarAge also looks at the clock.
 */
#include "data/records/server_records.h"

#include "data/records/field_kinds.h"
#include "data/records/wire_values.h"

#include "core/format.h"
#include "core/names.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace models {

namespace {

// Indexed by the enum's integer value, so the order must match CycleGrade exactly, as must the
// labels below. A grade added to the enum needs an entry in both arrays, or the lookup reads past
// the end.
const QString cycleGradeNames[] = {QStringLiteral("good"), QStringLiteral("minimum"), QStringLiteral("low"),
                                   QStringLiteral("none")};
const QString cycleGradeLabels[] = {QStringLiteral("جيد"), QStringLiteral("الحد الأدنى"), QStringLiteral("منخفض"),
                                    QStringLiteral("بلا دورة")};

// Same positional rule as the grades, here following NoticeKind. These texts are also what
// noticeKindFromName compares against, so changing one changes which stored notices are
// recognised.
const QString noticeKindNames[] = {QStringLiteral("general"), QStringLiteral("report"), QStringLiteral("late"),
                                   QStringLiteral("warning"), QStringLiteral("summons")};
const QString noticeKindLabels[] = {
    QStringLiteral("تبليغ عام"),
    QStringLiteral("طلب تقرير ورقي"),
    QStringLiteral("ترحيل المبالغ المتأخرة"),
    QStringLiteral("تحذير — يرجى الترحيل"),
    QStringLiteral("استدعاء أمين الصندوق"),
};

QString k(const char *key) { return QString::fromLatin1(key); }

// A relation that is missing, null or not an object becomes an empty object, so the reads that
// follow see absent keys and take their fallbacks.
QJsonObject embedded(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(k(key));
    return v.isObject() ? v.toObject() : QJsonObject();
}

// Stricter than embedded(): missing or null means an empty list, but any other value that is not
// an array fails the read.
QJsonArray embeddedList(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(k(key));
    if (v.isNull() || v.isUndefined())
        return {};
    if (!v.isArray())
        field::fail(k(key), "قائمة");
    return v.toArray();
}

} // namespace

// ---- reading helpers -------------------------------------------------------------

namespace json {

MODELS_TEXT_READERS(QJsonObject)

qint64 number(const QJsonObject &o, const QString &key) { return field_kinds::whole(o, key); }

std::optional<qint64> numberOrAbsent(const QJsonObject &o, const QString &key)
{
    return field_kinds::wholeOrAbsent(o, key);
}

qint64 numberOr(const QJsonObject &o, const QString &key, qint64 fallback)
{
    return field_kinds::wholeOr(o, key, fallback);
}

QDateTime localTime(const QJsonObject &o, const QString &key) { return field_kinds::localTime(o, key); }

QString asText(const QJsonObject &o, const QString &key)
{
    if (absent(o, key))
        return {};
    return wire::anyText(o.value(key));
}

// Only a JSON true counts. A missing key, null, the number 1 or the text "true" all give false
// without failing.
bool isTrue(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isBool() && v.toBool();
}

bool isOne(const QJsonObject &o, const QString &key)
{
    return wire::isOne(o.value(key));
}

QDate dayOf(const QString &key)
{
    // Day keys write the year as the number it is; the date may be followed
    // by a time.
    QString day = key.trimmed();
    // Trimming comes first because a leading space would otherwise be the first match and leave an
    // empty day. "2026-03-05T10:00" is cut to "2026-03-05".
    const qsizetype cut = day.indexOf(QRegularExpression(QStringLiteral("[T ]")));
    if (cut >= 0)
        day = day.left(cut);
    return format::parseDay(day);
}

} // namespace json

using namespace json;

// ---- enumerations ---------------------------------------------------------------------

QString name(CycleGrade g) { return cycleGradeNames[static_cast<int>(g)]; }
QString label(CycleGrade g) { return cycleGradeLabels[static_cast<int>(g)]; }

const QList<NoticeKind> &noticeKinds()
{
    static const QList<NoticeKind> all = {NoticeKind::general, NoticeKind::report, NoticeKind::late,
                                          NoticeKind::warning, NoticeKind::summons};
    return all;
}
QString name(NoticeKind n) { return noticeKindNames[static_cast<int>(n)]; }
QString label(NoticeKind n) { return noticeKindLabels[static_cast<int>(n)]; }

// The match is exact and case-sensitive. An unknown kind still gives a usable notice instead of
// failing the list it came in.
NoticeKind noticeKindFromName(const std::optional<QString> &text)
{
    if (text)
        for (NoticeKind n : noticeKinds())
            if (name(n) == *text)
                return n;
    return NoticeKind::general;
}

// ---- records -----------------------------------------------------------------------------

BranchAccount BranchAccount::fromMap(const QJsonObject &o)
{
    BranchAccount a;
    a.id = text(o, k("id"));
    a.username = text(o, k("username"));
    a.role = text(o, k("role"));
    a.disabled = isTrue(o, k("disabled"));
    const QJsonObject branch = embedded(o, "branches");
    a.name = textOr(branch, k("name"));
    // The argument of value_or is evaluated first, so the account's own governorate is read even
    // when the branch supplies one.
    a.governorate = textOrAbsent(branch, k("governorate")).value_or(textOr(o, k("governorate")));
    return a;
}

BranchInfo BranchInfo::fromMap(const QJsonObject &o)
{
    BranchInfo b;
    b.id = text(o, k("id"));
    b.name = text(o, k("name"));
    b.governorate = textOr(o, k("governorate"));
    b.monthlyCycle = numberOr(o, k("monthly_cycle"), 0);
    const QJsonArray accounts = embeddedList(o, "accounts");
    // Starts false for an empty list, so a branch without accounts is not shown as disabled. One
    // account whose flag is not true is enough to clear it.
    bool all = !accounts.isEmpty();
    for (const QJsonValue &v : accounts)
        if (!isTrue(v.toObject(), k("disabled")))
            all = false;
    b.disabled = all;
    return b;
}

QString BranchInfo::shortName() const
{
    return names::bareBranch(name);
}

const AdminLimits &AdminLimits::defaults()
{
    static const AdminLimits d;
    return d;
}

AdminLimits AdminLimits::fromMap(const QJsonObject &o)
{
    const AdminLimits &d = defaults();
    AdminLimits l;
    // Each limit falls back on its own: an object holding only pct_good 90 gives 90, 60, 3 and 4.
    l.pctGood = numberOr(o, k("pct_good"), d.pctGood);
    l.pctMin = numberOr(o, k("pct_min"), d.pctMin);
    l.warnDays = numberOr(o, k("warn_days"), d.warnDays);
    l.lateDays = numberOr(o, k("late_days"), d.lateDays);
    return l;
}

// Both limits are inclusive and the higher one is tested first. With the defaults, 80 is good,
// 79.9 is minimum and 59.9 is low; no percentage at all is none, which differs from low.
CycleGrade AdminLimits::grade(std::optional<double> percentage) const
{
    if (!percentage)
        return CycleGrade::none;
    const double p = *percentage;
    if (std::isnan(p))
        return CycleGrade::low;
    if (p >= double(pctGood))
        return CycleGrade::good;
    if (p >= double(pctMin))
        return CycleGrade::minimum;
    return CycleGrade::low;
}

// The sheet_id is read and dropped: it is still required, so a row without it fails.
PendingDay PendingDay::fromMap(const QJsonObject &o)
{
    PendingDay d;
    d.branchId = text(o, k("branch_id"));
    (void)text(o, k("sheet_id"));
    d.channel = channelFromCode(text(o, k("channel")));
    d.day = text(o, k("day"));
    d.status = sheetStatusFromName(text(o, k("status")));
    d.amount = number(o, k("amount"));
    d.workAge = numberOrAbsent(o, k("work_age"));
    return d;
}

// The two cost channels get headings of their own; every other channel is listed under the label
// of its transfer scope.
QString PendingDay::section() const
{
    if (channel == Channel::overrunCosts)
        return QStringLiteral("كلف التجاوزات");
    if (channel == Channel::eOverrunCosts)
        return QStringLiteral("كلف التجاوزات الإلكترونية");
    return label(scope(channel));
}

qint64 PendingDay::ageDays() const { return workAge ? *workAge : calendarAge(); }

qint64 PendingDay::calendarAge() const
{
    // Counted in calendar dates: a local midnight-to-midnight span is not
    // always 24 hours where clocks change.
    const QDate from = json::dayOf(day);
    if (!from.isValid())
        return 0;
    // Today gives 0, yesterday 1, and a day still to come a negative number. An unreadable day has
    // already returned 0, so it looks like today.
    return from.daysTo(format::localNow().date());
}

OverrunMonth OverrunMonth::fromMap(const QJsonObject &o)
{
    OverrunMonth m;
    m.branchId = text(o, k("branch_id"));
    m.month = text(o, k("month"));
    m.scope = transferScopeFromName(text(o, k("scope")));
    m.collected = number(o, k("collected"));
    m.costs = number(o, k("costs"));
    m.costCount = number(o, k("cost_count"));
    m.transfers = number(o, k("transfers"));
    m.lastTransfer = textOr(o, k("last_transfer"));
    return m;
}

Notice Notice::fromMap(const QJsonObject &o)
{
    Notice n;
    n.governorate = textOr(o, k("governorate"));
    n.overruns = isTrue(o, k("overruns"));
    n.id = text(o, k("id"));
    n.branchId = textOrAbsent(o, k("branch_id"));
    n.title = text(o, k("title"));
    n.body = textOr(o, k("body"));
    n.kind = noticeKindFromName(textOrAbsent(o, k("kind")));
    n.createdAt = localTime(o, k("created_at"));
    n.read = isTrue(o, k("read"));
    // A set, so a branch listed twice counts once. An entry without a branch_id fails the whole
    // notice.
    for (const QJsonValue &v : embeddedList(o, "notice_reads"))
        n.noticeReads.insert(text(v.toObject(), k("branch_id")));
    n.follows = textOrAbsent(o, k("follows"));
    return n;
}

Person Person::fromMap(const QJsonObject &o)
{
    Person p;
    p.id = text(o, k("id"));
    p.branchId = text(o, k("branch_id"));
    p.name = text(o, k("name"));
    p.sealNo = textOr(o, k("seal_no"));
    const QJsonValue role = o.value(k("role"));
    p.cashier = role.isString() && role.toString() == QLatin1String("cashier");
    const QJsonValue active = o.value(k("active"));
    // Only the number 0 makes a person inactive; a missing or null value leaves them active.
    p.active = !(active.isDouble() && active.toDouble() == 0.0);
    return p;
}

Holiday Holiday::fromMap(const QJsonObject &o)
{
    Holiday h;
    h.id = text(o, k("id"));
    const QString from = text(o, k("date_from"));
    h.dateFrom = dayOf(from);
    // An unreadable start fails here, because to() and covers() both calculate from it.
    if (!h.dateFrom.isValid())
        field::fail(k("date_from"), "تاريخاً مقروءاً");
    h.days = number(o, k("days"));
    h.note = textOr(o, k("note"));
    (void)textOrAbsent(o, k("governorate"));
    return h;
}

// The first day counts, hence the minus one: 3 days from 2026-03-05 end on 2026-03-07. With 0 days
// the end falls before the start and covers() matches nothing.
QDate Holiday::to() const { return dateFrom.addDays(days - 1); }

bool Holiday::covers(const QDate &day) const { return day >= dateFrom && day <= to(); }

// Where holidays overlap, the first in list order is returned.
std::optional<Holiday> WorkCalendar::holidayOn(const QDate &day) const
{
    for (const Holiday &h : holidays)
        if (h.covers(day))
            return h;
    return std::nullopt;
}

bool WorkCalendar::isWorkingDay(const QDate &day) const
{
    const int weekday = day.dayOfWeek();
    return weekday != Qt::Friday && weekday != Qt::Saturday && !holidayOn(day);
}

// For Thursday 2026-03-05 with no holidays, Thursday counts as the first working day, Friday and
// Saturday are passed over, and Sunday 2026-03-08 is returned. Starting on that Friday gives
// Monday. The loop has no limit of its own and runs until two working days are found, so a very
// long holiday makes it step through every day.
QDate WorkCalendar::dueAfter(const QDate &day) const
{
    if (!day.isValid())
        return {};
    int count = 2;
    for (QDate d = day;; d = d.addDays(1)) {
        if (isWorkingDay(d)) {
            if (count == 1)
                return d;
            --count;
        }
    }
}

AccountEntry AccountEntry::fromMap(const QJsonObject &o)
{
    AccountEntry a;
    a.id = text(o, k("id"));
    a.username = text(o, k("username"));
    a.role = text(o, k("role"));
    a.disabled = isTrue(o, k("disabled"));
    a.branchId = textOrAbsent(o, k("branch_id"));
    a.governorate = textOr(o, k("governorate"));
    a.readerId = textOrAbsent(o, k("reader_id"));
    return a;
}

// The names here go through asText, so a number is taken as text and a missing one is empty. Any
// kind other than "report", or none, reads as a register file.
AccountUpload AccountUpload::fromMap(const QJsonObject &o)
{
    AccountUpload u;
    const QJsonValue kind = o.value(k("kind"));
    u.report = kind.isString() && kind.toString() == QLatin1String("report");
    u.overruns = isOne(o, k("overruns"));
    u.fileName = asText(o, k("file_name"));
    const QJsonValue summary = o.value(k("summary"));
    // A missing or null summary leaves the map empty; a value of another kind, such as a list or
    // text, fails the read.
    if (summary.isObject())
        u.summary = summary.toObject().toVariantMap();
    else if (!summary.isNull() && !summary.isUndefined())
        field::fail(k("summary"), "كائناً");
    u.createdAt = localTime(o, k("created_at"));
    const QJsonObject branch = embedded(o, "branches");
    u.name = asText(branch, k("name"));
    u.governorate = asText(branch, k("governorate"));
    return u;
}

} // namespace models
