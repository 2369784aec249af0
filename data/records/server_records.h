#pragma once

#include "data/records/models.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

// Records the management screens read straight from the backend. Each reader
// takes one decoded JSON object (keys are the backend's column names, nested
// objects come from embedded relations). None of them is stored locally.
// A required key that is missing or of the wrong kind throws models::ReadError.
namespace models {

// Grade of a branch's collection against its monthly cycle; never stored.
enum class CycleGrade { good, minimum, low, none };
QString name(CycleGrade g);
QString label(CycleGrade g);

// Kind of a notice; stored by member name.
enum class NoticeKind { general, report, late, warning, summons };
const QList<NoticeKind> &noticeKinds();
QString name(NoticeKind k);
QString label(NoticeKind k);
// Never fails: no match, or absent, is general.
NoticeKind noticeKindFromName(const std::optional<QString> &name);

// A sign-in account with its branch, as the account administration lists it.
struct BranchAccount
{
    QString id;
    QString username;
    QString role;
    bool disabled = false;
    QString name;        // of the embedded branch
    QString governorate; // the branch's, else the account's own

    static BranchAccount fromMap(const QJsonObject &o);
    bool isAdmin() const { return role == QLatin1String("admin"); }
    bool isSysadmin() const { return role == QLatin1String("sysadmin"); }
    bool isDirector() const { return role == QLatin1String("director"); }
};

// A branch with its monthly cycle target (0: no target).
struct BranchInfo
{
    QString id;
    QString name;
    QString governorate;
    qint64 monthlyCycle = 0;
    bool disabled = false; // every one of its accounts is disabled (and it has some)

    static BranchInfo fromMap(const QJsonObject &o);
    // The name without the "فرع مبيعات " / "مبيعات " / "فرع " prefixes.
    QString shortName() const;
};

// The percentage limits and lateness days of a governorate.
struct AdminLimits
{
    qint64 pctGood = 80;
    qint64 pctMin = 60;
    qint64 warnDays = 3;
    qint64 lateDays = 4;

    static const AdminLimits &defaults();
    static AdminLimits fromMap(const QJsonObject &o);
    // `percentage` = collected * 100 / target; NaN grades low.
    CycleGrade grade(std::optional<double> percentage) const;
};

// Rows of the ranking and cycle screens.
struct BranchAmount
{
    BranchInfo branch;
    qint64 amount = 0;
};

struct BranchCycle
{
    BranchInfo branch;
    qint64 amount = 0;
    std::optional<double> percentage;
    CycleGrade grade = CycleGrade::none;
};

// One not yet transferred day of one channel of one branch.
struct PendingDay
{
    QString branchId;
    Channel channel = Channel::cash;
    QString day; // day key
    SheetStatus status = SheetStatus::open;
    qint64 amount = 0;
    std::optional<qint64> workAge; // working days, as the backend counted them

    static PendingDay fromMap(const QJsonObject &o);
    // The heading under which the day is listed.
    QString section() const;
    // workAge when the backend sent it, else calendarAge().
    qint64 ageDays() const;
    // Calendar days from the day to today (the platform clock's local date).
    qint64 calendarAge() const;
};

// One branch's violations book for one month and scope.
struct OverrunMonth
{
    QString branchId;
    QString month; // month key
    TransferScope scope = TransferScope::overruns;
    qint64 collected = 0;
    qint64 costs = 0;
    qint64 costCount = 0;
    qint64 transfers = 0;
    QString lastTransfer; // day key, "" when none

    static OverrunMonth fromMap(const QJsonObject &o);
};

// A notice sent by the management to one branch or to all.
struct Notice
{
    QString governorate;
    bool overruns = false;
    QString id;
    std::optional<QString> branchId; // absent: every branch
    QString title;
    QString body;
    NoticeKind kind = NoticeKind::general;
    QDateTime createdAt; // local time
    bool read = false;
    QSet<QString> noticeReads; // branches that have read it
    std::optional<QString> follows;

    static Notice fromMap(const QJsonObject &o);
};

// A meter reader or cashier of a branch in the management's people tables.
struct Person
{
    QString id;
    QString branchId;
    QString name;
    QString sealNo;
    bool cashier = false;
    bool active = true;

    static Person fromMap(const QJsonObject &o);
};

// A holiday of `days` calendar days from `dateFrom`.
struct Holiday
{
    QString id;
    QDate dateFrom;
    qint64 days = 0;
    QString note;

    static Holiday fromMap(const QJsonObject &o);
    // The last holiday day, inclusive.
    QDate to() const;
    bool covers(const QDate &day) const;
    bool covers(const QDateTime &day) const { return covers(day.date()); }
};

// The working-day calendar of a governorate.
struct WorkCalendar
{
    QList<Holiday> holidays;

    std::optional<Holiday> holidayOn(const QDate &day) const;
    // Not a Friday, not a Saturday, no holiday.
    bool isWorkingDay(const QDate &day) const;
    // The second working day counting the day itself. Steps calendar dates,
    // so a clock change never skips or repeats a day.
    QDate dueAfter(const QDate &day) const;
    QDate dueAfter(const QDateTime &day) const { return dueAfter(day.date()); }
};

// A sign-in account in the account lists.
struct AccountEntry
{
    QString id;
    QString username;
    QString role;
    bool disabled = false;
    std::optional<QString> branchId;
    QString governorate;
    std::optional<QString> readerId;

    static AccountEntry fromMap(const QJsonObject &o);
};

// One uploaded register file or register report.
struct AccountUpload
{
    bool report = false;
    bool overruns = false;
    QString fileName;
    QVariantMap summary;
    QDateTime createdAt; // local time
    QString name;        // of the embedded branch
    QString governorate;

    static AccountUpload fromMap(const QJsonObject &o);
};

// Reading helpers over decoded JSON, shared with other backend readers.
namespace json {
QString text(const QJsonObject &o, const QString &key);
std::optional<QString> textOrAbsent(const QJsonObject &o, const QString &key);
QString textOr(const QJsonObject &o, const QString &key, const QString &fallback = {});
// Any present value written as text ("" when missing or null).
QString asText(const QJsonObject &o, const QString &key);
// A number rounded half away from zero.
qint64 number(const QJsonObject &o, const QString &key);
std::optional<qint64> numberOrAbsent(const QJsonObject &o, const QString &key);
qint64 numberOr(const QJsonObject &o, const QString &key, qint64 fallback);
bool isTrue(const QJsonObject &o, const QString &key);
bool isOne(const QJsonObject &o, const QString &key);
bool absent(const QJsonObject &o, const QString &key);
// A required ISO text, in local time.
QDateTime localTime(const QJsonObject &o, const QString &key);
// A day key ("2026-03-05", a year of any length) as a date; invalid when it
// does not read.
QDate dayOf(const QString &key);
} // namespace json

} // namespace models
