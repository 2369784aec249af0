// Operations against a backend that is not there or answers oddly: the
// fake server gives the replies the real one never does and counts what was
// sent.
#include "admin_world.h"

#include "data/cloud/answer_verdict.h"

#include <QJsonDocument>
#include <QSignalSpy>

using namespace admintest;
using namespace models;

namespace {

const QString kNoServer = QStringLiteral("لا يوجد اتصال بالخادم");

// Turns a task with a result into one without, so operations of different result types fit the
// same std::function in the case tables. A failure thrown inside passes on through the co_await;
// only the value is lost.
template<typename T>
QCoro::Task<> drop(QCoro::Task<T> t)
{
    co_await std::move(t);
}

// Gives an empty object when the body is an array or no JSON at all, so the inserts, which are
// sent as arrays, are parsed on their own below.
QJsonObject bodyOf(const fake::Request &s) { return QJsonDocument::fromJson(s.body).object(); }

// One row shape serves the accounts, people, names and archive reads alike; each takes the members
// it knows. The ids go on from the offset, so rows(300, 2, key) gives r300 and r301 and the order
// across pages can be checked. A count of 0 gives an empty array.
QByteArray rows(int from, int count, const char *key)
{
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(QJsonObject{{QString::fromLatin1(key), QStringLiteral("r%1").arg(from + i)},
                             {QStringLiteral("id"), QStringLiteral("r%1").arg(from + i)},
                             {QStringLiteral("branch_id"), QStringLiteral("b")},
                             {QStringLiteral("name"), QStringLiteral("n")},
                             {QStringLiteral("username"), QStringLiteral("u%1").arg(from + i)},
                             {QStringLiteral("role"), QStringLiteral("branch")},
                             {QStringLiteral("code"), QStringLiteral("12345678")}});
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// Answers a paged read of `total` rows, at most `cap` an answer (the
// service's "max rows").
std::function<fake::Response(const fake::Request &)> pages(int total, const char *key, int cap = 1000)
{
    // The captures are copies, since the function returned outlives this call; key must stay valid
    // as long, which a literal does.
    return [total, key, cap](const fake::Request &s) {
        const int offset = s.param(QStringLiteral("offset")).toInt();
        const int limit = std::min(cap, s.param(QStringLiteral("limit")).toInt());
        // With 999 rows and a cap of 300 the offsets 0, 300 and 600 give full pages, 900 gives 99
        // rows and 999 gives none. An offset past the total would make the difference negative,
        // hence the max with 0.
        const int n = std::max(0, std::min(limit, total - offset));
        return fake::Response{200, rows(offset, n, key)};
    };
}

} // namespace

// Starts without any backend: a test that needs answers calls startFake() itself and then sets the
// handler.
class Offline : public AdminTest
{
};

TEST_F(Offline, WithoutTheBackendEveryReadyOperationFailsAtOnce)
{
    ASSERT_FALSE(cloud.ready());
    // Booking has a text of its own, which tells the user that the network is needed so that an
    // account is not booked twice.
    const QString booking = QStringLiteral("الحجز من الدفتر يحتاج إنترنت\nحتى لا يُحجز الحساب نفسه مرتين");
    // Each case holds a function and not a task, so an operation starts only when the loop calls
    // it, and its failure is tied to its name.
    const struct
    {
        const char *name;
        std::function<QCoro::Task<>()> run;
        QString text;
    } cases[] = {
        {"branches", [&] { return drop(cloud.management().branches()); }, kNoServer},
        {"collection", [&] { return drop(cloud.management().collection("2026-03-01", "2026-03-31")); }, kNoServer},
        {"peopleSums", [&] { return drop(cloud.management().peopleSums("2026-03-01", "2026-03-31")); }, kNoServer},
        {"people", [&] { return drop(cloud.management().people()); }, kNoServer},
        {"overrunsByMonth", [&] { return drop(cloud.management().overrunsByMonth("2026-03-01", "2026-03-31")); },
         kNoServer},
        {"overrunsMonth", [&] { return drop(cloud.management().overrunsMonth("b", "2026-03")); }, kNoServer},
        {"pendingDays", [&] { return drop(cloud.management().pendingDays()); }, kNoServer},
        {"archiveRows", [&] { return drop(cloud.management().archiveRows("sheets")); }, kNoServer},
        {"accountsCall",
         [&] {
             return drop(cloud.management().accountsCall({{"action", "create_auditor"}}));
         },
         kNoServer},
        {"createBranch", [&] { return drop(cloud.management().createBranch("x")); }, kNoServer},
        {"setDisabled", [&] { return cloud.management().setDisabled("a", true); }, kNoServer},
        {"renewCodes", [&] { return drop(cloud.management().renewCodes(std::nullopt, true)); }, kNoServer},
        {"accounts", [&] { return drop(cloud.management().accounts()); }, kNoServer},
        {"everyAccount", [&] { return drop(cloud.management().everyAccount()); }, kNoServer},
        {"readerAccounts", [&] { return drop(cloud.management().readerAccounts()); }, kNoServer},
        {"auditorAccounts", [&] { return drop(cloud.management().auditorAccounts()); }, kNoServer},
        {"bookerAccounts", [&] { return drop(cloud.management().bookerAccounts()); }, kNoServer},
        {"sentNotices", [&] { return drop(cloud.management().sentNotices()); }, kNoServer},
        {"rpcMap", [&] { return drop(cloud.management().rpcMap("upload_register", {})); }, kNoServer},
        {"branchRegisters", [&] { return drop(cloud.management().branchRegisters("b")); }, kNoServer},
        {"branchBook", [&] { return drop(cloud.management().branchBook("b", "123456", false)); }, kNoServer},
        {"setBookingRequired", [&] { return cloud.management().setBookingRequired(true); },
         QStringLiteral("لا يوجد اتصال بالخادم — تأكّد من الإنترنت")},
        {"bookAccounts",
         [&] { return cloud.management().bookAccounts({"123456000013"}, "h", "", "home", false, "", 1); }, booking},
        // Not tested for readiness: the first request fails instead.
        {"setLimits", [&] { return cloud.management().setLimits(AdminLimits{}); },
         QStringLiteral("تعذّر حفظ الإعداد — تأكّد من الإنترنت")},
        {"addHoliday", [&] { return cloud.management().addHoliday(QDate(2026, 3, 5), 2, "n"); },
         QStringLiteral("تعذّر حفظ العطلة — تأكّد من الإنترنت")},
        {"removeHoliday", [&] { return cloud.management().removeHoliday("h"); },
         QStringLiteral("تعذّر حذف العطلة — تأكّد من الإنترنت")},
        {"setMonthlyCycle", [&] { return cloud.management().setMonthlyCycle("b", 5); },
         QStringLiteral("تعذّر حفظ الدورة الشهرية — تأكّد من الإنترنت")},
        {"sendNotice", [&] { return cloud.management().sendNotice("b", std::nullopt, NoticeKind::general, "t"); },
         QStringLiteral("تعذّر إرسال التبليغ — تأكّد من الإنترنت")},
        {"withdrawNotice", [&] { return cloud.management().withdrawNotice("n"); },
         QStringLiteral("تعذّر سحب التبليغ — تأكّد من الإنترنت")},
    };
    // A known value to start from: one of the cases calls setBookingRequired(true), and after its
    // failure the stored setting must still be 0, not the value that never reached the server.
    Repo::instance().saveSettings({{"booking_required", "0"}});
    for (const auto &c : cases) {
        const auto failure = failureOf(c.run());
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(*failure, c.text) << c.name;
    }
    EXPECT_EQ(Repo::instance().setting("booking_required"), "0");

    // Reads that only decorate a screen fall back instead.
    EXPECT_EQ(resultOf(cloud.management().collectionYears()), QList<int>{2026});
    // A question the server did not answer is no answer.
    EXPECT_EQ(resultOf(cloud.management().hasDirector()), std::nullopt);
    EXPECT_TRUE(resultOf(cloud.management().allLimits()).isEmpty());
    // Without an answer the limits are the defaults: good from 80, minimum 60, warning at 3 days,
    // late at 4.
    const AdminLimits l = resultOf(cloud.management().limits());
    EXPECT_EQ(std::tuple(l.pctGood, l.pctMin, l.warnDays, l.lateDays), std::tuple(80, 60, 3, 4));
    EXPECT_TRUE(resultOf(cloud.management().holidays()).isEmpty());
}

// The reply's own error text wins whatever the status, even with 200; an error of null counts as
// none. Without such a text a failed status is reported by its number, and a 200 whose body is no
// object is reported as having no connection.
TEST_F(Offline, AccountsFunctionRepliesBecomeTheirTexts)
{
    startFake();
    const struct
    {
        const char *name;
        int status;
        QByteArray body;
        QString text; // empty: success
    } cases[] = {
        {"200 with error", 200, R"({"error":"لا تملك صلاحية هذا الإجراء"})", QStringLiteral("لا تملك صلاحية هذا الإجراء")},
        {"200 with null error", 200, R"({"error":null,"ok":true})", QString()},
        {"400 with error", 400, R"({"error":"اكتب اسم الفرع"})", QStringLiteral("اكتب اسم الفرع")},
        {"409 with error and code", 409, R"({"error":"يوجد فرع بهذا الاسم","code":"x"})", QStringLiteral("يوجد فرع بهذا الاسم")},
        {"500 not JSON", 500, "Internal failure", QStringLiteral("تعذّر الاتصال بالخادم (500)")},
        {"502 object without error", 502, R"({"message":"bad gateway"})", QStringLiteral("تعذّر الاتصال بالخادم (502)")},
        {"200 not an object", 200, "[1,2]", QStringLiteral("لا يوجد اتصال بالإنترنت")},
    };
    for (const auto &c : cases) {
        // c is captured by reference, which holds because the handler is replaced on each pass and
        // is used only within it.
        fake->handler = [&](const fake::Request &) { return fake::Response{c.status, c.body}; };
        fake->requests.clear();
        const auto failure = failureOfValue(cloud.management().accountsCall({{"action", "rename_branch"}}));
        if (c.text.isEmpty())
            EXPECT_FALSE(failure.has_value()) << c.name << ": " << failure.value_or("").toStdString();
        else
            EXPECT_EQ(failure.value_or("(none)"), c.text) << c.name;
        // One request exactly: a failed call is not repeated by itself. Clearing the list above
        // makes the count belong to this case.
        ASSERT_EQ(fake->requests.size(), 1) << c.name;
        EXPECT_EQ(fake->requests.first().path, "/functions/v1/accounts") << c.name;
        EXPECT_EQ(bodyOf(fake->requests.first()).value("action").toString(), "rename_branch") << c.name;
    }

    // No network at all: the status counts as 0.
    cloud.resetForTests();
    // The configuration is taken while the fake still exists. Then the fake goes and the cloud is
    // started with it, so requests go to an address where nothing answers.
    BackendConfig gone = fakeConfig();
    fake.reset();
    cloud.init(gone);
    settle();
    EXPECT_EQ(failureOfValue(cloud.management().accountsCall({{"action", "make_director"}})).value_or("(none)"),
              QStringLiteral("تعذّر الاتصال بالخادم (0)"));
}

// Compares whole bodies, so a member too many fails as surely as one too few. The handler reads
// reply by reference: assigning to it changes the next answer without a new handler.
TEST_F(Offline, ActionBodiesAndResults)
{
    startFake();
    QJsonObject reply{{"username", "BR000001"}, {"code", "12345678"}};
    fake->handler = [&](const fake::Request &) { return fake::Response{200, QJsonDocument(reply).toJson()}; };

    const Credentials c = resultOf(cloud.management().createBranch("فرع مبيعات الكحلاء"));
    EXPECT_EQ(c.username, "BR000001");
    EXPECT_EQ(c.code, "12345678");
    EXPECT_EQ(bodyOf(fake->requests.last()),
              (QJsonObject{{"action", "create_branch"}, {"name", "فرع مبيعات الكحلاء"}}));

    resultOf(cloud.management().resetCode("acc-1"));
    EXPECT_EQ(bodyOf(fake->requests.last()), (QJsonObject{{"action", "reset_code"}, {"account_id", "acc-1"}}));

    // A reply without both texts is no credentials.
    reply = QJsonObject{{"username", "BR000001"}, {"code", 12345678}};
    // The code comes as a number here and is not turned into text: the call fails instead of
    // handing out half a pair.
    EXPECT_TRUE(failureOfValue(cloud.management().createAuditorAccount()).has_value());

    // renew_codes: the members sent and the count read back.
    const struct
    {
        // No value leaves branch_id out of the body; it is not sent as null. In the same way
        // management is sent only when true, while only_missing is there in each case.
        std::optional<QString> branch;
        bool management;
        QJsonObject reply;
        QJsonObject sent;
        // 3.0 in the reply is read as 3; a reply without the member, or with null in it, counts as
        // 0.
        qint64 renewed;
    } renewals[] = {
        {QStringLiteral("b1"), false, {}, {{"action", "renew_codes"}, {"branch_id", "b1"}, {"only_missing", true}}, 0},
        {std::nullopt, true, {{"renewed", 3.0}}, {{"action", "renew_codes"}, {"management", true}, {"only_missing", true}}, 3},
        {QStringLiteral("b2"), false, {{"renewed", QJsonValue()}}, {{"action", "renew_codes"}, {"branch_id", "b2"}, {"only_missing", true}}, 0},
    };
    for (const auto &r : renewals) {
        reply = r.reply;
        EXPECT_EQ(resultOf(cloud.management().renewCodes(r.branch, r.management)), r.renewed);
        EXPECT_EQ(bodyOf(fake->requests.last()), r.sent);
    }

    // set_disabled tells the listeners once, and only after success.
    QSignalSpy changed(&cloud, &Cloud::changed);
    reply = QJsonObject{{"ok", true}};
    EXPECT_FALSE(failureOf(cloud.management().setDisabled("acc-2", true)).has_value());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(bodyOf(fake->requests.last()), (QJsonObject{{"action", "set_disabled"}, {"account_id", "acc-2"}, {"disabled", true}}));
    reply = QJsonObject{{"error", "لا تملك صلاحية هذا الإجراء"}};
    EXPECT_EQ(failureOf(cloud.management().setDisabled("acc-2", false)).value_or(""), "لا تملك صلاحية هذا الإجراء");
    // Still 1: the refused call must not announce a change that did not happen.
    EXPECT_EQ(changed.count(), 1);
}

// Where there is a range, tests the last value accepted and the first refused. The fake would
// accept whatever it is sent, so a refusal in the loop can only come from the client's own check.
TEST_F(Offline, ChecksRefuseBeforeAnythingIsSent)
{
    startFake();
    fake->handler = [](const fake::Request &) { return fake::Response{204, {}}; };
    const struct
    {
        const char *name;
        std::function<QCoro::Task<>()> run;
        QString text; // empty: sent and accepted
    } cases[] = {
        {"good 70 min 70",
         [&] {
             // The order is good, minimum, warn, late. The minimum may equal good: 70 with 70
             // passes, 70 with 71 does not.
             return cloud.management().setLimits({70, 70, 3, 4});
         },
         {}},
        {"good 70 min 71",
         [&] {
             return cloud.management().setLimits({70, 71, 3, 4});
         },
         QStringLiteral("الحد الأدنى لا يكون أعلى من نسبة «جيد»")},
        {"warn 4 late 4",
         [&] {
             // Warn may equal late, so 4 and 4 pass; 5 and 4 would mark a day late before ever
             // warning about it.
             return cloud.management().setLimits({80, 60, 4, 4});
         },
         {}},
        {"warn 5 late 4",
         [&] {
             return cloud.management().setLimits({80, 60, 5, 4});
         },
         QStringLiteral("أيام التنبيه البرتقالي لا تتعدى أيام الأحمر")},
        {"holiday 0 days", [&] { return cloud.management().addHoliday(QDate(2026, 3, 5), 0, "x"); },
         QStringLiteral("عدد أيام العطلة من 1 إلى 60")},
        {"holiday 1 day", [&] { return cloud.management().addHoliday(QDate(2026, 3, 5), 1, "x"); }, {}},
        {"holiday 60 days", [&] { return cloud.management().addHoliday(QDate(2026, 3, 5), 60, "x"); }, {}},
        {"holiday 61 days", [&] { return cloud.management().addHoliday(QDate(2026, 3, 5), 61, "x"); },
         QStringLiteral("عدد أيام العطلة من 1 إلى 60")},
        {"blank title", [&] { return cloud.management().sendNotice("b", std::nullopt, NoticeKind::general, "   "); },
         QStringLiteral("اكتب عنوان التبليغ")},
        {"register prefix with a wildcard", [&] { return drop(cloud.management().branchBook("b", "12345%", false)); },
         QStringLiteral("رقم السجل ستة أرقام")},
        {"register prefix of five digits", [&] { return drop(cloud.management().branchBook("b", "12345", false)); },
         QStringLiteral("رقم السجل ستة أرقام")},
    };
    for (const auto &c : cases) {
        fake->requests.clear();
        const auto failure = failureOf(c.run());
        EXPECT_EQ(failure.value_or(QString()), c.text) << c.name;
        // The expected text decides the count as well: an accepted case sends one request, a
        // refused one none.
        EXPECT_EQ(fake->requests.size(), c.text.isEmpty() ? 1 : 0) << c.name;
    }

    fake->requests.clear();
    ASSERT_FALSE(failureOf(cloud.management().setLimits({75, 55, 2, 6})).has_value());
    // Four different numbers, so two swapped limits would show.
    EXPECT_EQ(bodyOf(fake->requests.last()), (QJsonObject{{"good", 75}, {"minimum", 55}, {"warn", 2}, {"late", 6}}));
    EXPECT_EQ(fake->requests.last().path, "/rest/v1/rpc/set_app_settings");

    // A holiday row: the day key, the count and the trimmed note, nothing else.
    fake->handler = [](const fake::Request &) { return fake::Response{201, {}}; };
    ASSERT_FALSE(failureOf(cloud.management().addHoliday(QDate(2026, 4, 1), 3, "  عطلة العيد  ")).has_value());
    // The row is sent inside an array, for which bodyOf() would give an empty object.
    const QJsonArray holiday = QJsonDocument::fromJson(fake->requests.last().body).array();
    EXPECT_EQ(holiday, (QJsonArray{QJsonObject{{"date_from", "2026-04-01"}, {"days", 3}, {"note", "عطلة العيد"}}}));

    // A notice carries the violations flag only when it is set.
    ASSERT_FALSE(
        failureOf(cloud.management().sendNotice(" نص ", QStringLiteral("b1"), NoticeKind::report, " طلب تقرير "))
            .has_value());
    // Equality of the whole object shows that overruns is left out and not sent as false. Title
    // and body lose the blanks around them.
    EXPECT_EQ(QJsonDocument::fromJson(fake->requests.last().body).array().first().toObject(),
              (QJsonObject{{"branch_id", "b1"}, {"title", "طلب تقرير"}, {"body", "نص"}, {"kind", "report"}}));
    ASSERT_FALSE(
        failureOf(cloud.management().sendNotice("", std::nullopt, NoticeKind::general, "t", true)).has_value());
    // For a notice to all, the branch id is sent as an explicit null and the empty body as an
    // empty text; neither member is dropped.
    EXPECT_EQ(QJsonDocument::fromJson(fake->requests.last().body).array().first().toObject(),
              (QJsonObject{{"branch_id", QJsonValue()}, {"title", "t"}, {"body", ""}, {"kind", "general"}, {"overruns", true}}));
    // A warning never carries it, also for days of the violations books.
    PendingDay d;
    d.channel = Channel::overruns;
    d.day = "2026-03-01";
    d.amount = 5000;
    ASSERT_FALSE(failureOf(cloud.management().sendWarning("b2", {d})).has_value());
    const QJsonObject warning = QJsonDocument::fromJson(fake->requests.last().body).array().first().toObject();
    // Asks for the member and not its value: even overruns set to false would fail here.
    EXPECT_FALSE(warning.contains("overruns"));
    EXPECT_EQ(warning.value("kind").toString(), "warning");
    EXPECT_EQ(warning.value("title").toString(), "تحذير — يرجى الترحيل");
}

// Counts the requests of each read: the pages with rows plus one empty page that ends it. 2500
// rows at 1000 a page take 3 and 1, 999 at 300 take 4 and 1, and no rows take just the empty one.
TEST_F(Offline, WholeTableReadsGoInPagesUntilAnEmptyOne)
{
    startFake();
    fake->pagesFixedAnswers = false; // pages() serves the pages itself
    // A page shorter than asked is no end: a service whose cap on rows an
    // answer is below a thousand answers every page short.
    const struct
    {
        const char *name;
        int rows;
        // The largest number of rows the server gives in one answer, whatever limit the client
        // asks for.
        int cap;
        int requests;
    } sizes[] = {{"none", 0, 1000, 1},    {"999", 999, 1000, 2},       {"1000", 1000, 1000, 2},
                 {"2500", 2500, 1000, 4}, {"999 by 300", 999, 300, 5}, {"7 by 1", 7, 1, 8}};
    for (const auto &s : sizes) {
        fake->handler = pages(s.rows, "account_id", s.cap);
        fake->requests.clear();
        EXPECT_EQ(resultOf(cloud.management().keptCodeIds()).size(), s.rows) << s.name;
        EXPECT_EQ(fake->requests.size(), s.requests) << "keptCodeIds " << s.name;
        EXPECT_EQ(fake->requests.first().param("select"), "account_id") << "the ids alone, never the codes";

        fake->requests.clear();
        EXPECT_EQ(resultOf(cloud.management().archiveRows("sheets", QStringLiteral("date"), QStringLiteral("2026-03%")))
                      .size(),
                  s.rows);
        EXPECT_EQ(fake->requests.size(), s.requests) << "archiveRows " << s.name;
        EXPECT_EQ(fake->requests.first().param("date"), "like.2026-03%");
        // Paging by offset needs a fixed order: without one the server could give a row on two
        // pages and leave another out.
        EXPECT_EQ(fake->requests.first().param("order"), "id.desc");

        // Reads that used to come in one request of whatever the service
        // returned are paged too, so a row cap cannot cut them silently.
        fake->requests.clear();
        EXPECT_EQ(resultOf(cloud.management().people()).size(), s.rows) << s.name;
        EXPECT_EQ(fake->requests.size(), s.requests) << "people " << s.name;
        fake->requests.clear();
        const auto names = resultOf(cloud.management().readerNames());
        EXPECT_EQ(names.size(), s.rows) << s.name;
        if (!names.isEmpty()) {
            EXPECT_EQ(names.first(), std::make_pair(QStringLiteral("n"), QString()))
                << "a missing seal number is empty";
        }
        EXPECT_EQ(fake->requests.size(), s.requests) << "readerNames " << s.name;
        // The accounts' pages are read as they come: every row, in the order served.
        fake->requests.clear();
        const QList<BranchAccount> accounts = resultOf(cloud.management().accounts());
        ASSERT_EQ(accounts.size(), s.rows) << s.name;
        EXPECT_EQ(fake->requests.size(), s.requests) << "accounts " << s.name;
        // One flag for the whole list, so a wrong order is reported once and not for each of up to
        // 2500 rows. The ids run r0, r1 and so on across page borders, so a repeated or skipped
        // page shows.
        bool inOrder = true;
        for (int i = 0; i < accounts.size() && inOrder; ++i)
            inOrder = accounts.at(i).id == QStringLiteral("r%1").arg(i);
        EXPECT_TRUE(inOrder) << "accounts " << s.name;
    }
    fake->requests.clear();
    resultOf(cloud.management().archiveRows("sheets", QStringLiteral("date")));
    EXPECT_FALSE(fake->requests.first().query.hasQueryItem("date")) << "a column without a pattern filters nothing";
}

// Table and column must be ones the archive knows, and the pattern the beginning of a date
// followed by one %. The refused cases are an unknown table, a column that is no date, a bare %,
// and text after the %; none of them may reach the server.
TEST_F(Offline, ArchiveReadsOnlyItsOwnTablesAndDateColumns)
{
    startFake();
    const struct
    {
        const char *table;
        std::optional<QString> column;
        std::optional<QString> pattern;
        bool allowed;
    } cases[] = {
        {"bills", QStringLiteral("taken_at"), QStringLiteral("2026%"), true},
        {"closures", QStringLiteral("date_from"), QStringLiteral("2026-03%"), true},
        {"readers", std::nullopt, std::nullopt, true},
        {"accounts", std::nullopt, std::nullopt, false},
        {"account_codes", std::nullopt, std::nullopt, false},
        {"sheets;drop", std::nullopt, std::nullopt, false},
        {"bills", QStringLiteral("account_no"), QStringLiteral("959%"), false},
        {"sheets", QStringLiteral("date"), QStringLiteral("%"), false},
        {"sheets", QStringLiteral("date"), QStringLiteral("2026-03-05%25"), false},
        {"readers", QStringLiteral("name"), QStringLiteral("2026%"), false},
    };
    for (const auto &c : cases) {
        fake->requests.clear();
        const auto failure = failureOfValue(cloud.management().archiveRows(c.table, c.column, c.pattern));
        EXPECT_EQ(!failure.has_value(), c.allowed) << c.table;
        // An allowed read takes one request, as its first page is already empty and ends it.
        EXPECT_EQ(fake->requests.size(), c.allowed ? 1 : 0) << c.table;
        // A refusal by the client starts with the same words as one by the server below, with the
        // table's name in between.
        if (failure) {
            EXPECT_TRUE(failure->startsWith(QStringLiteral("تعذّر جلب «") + c.table + QStringLiteral("» من الخادم: ")));
        }
    }
    // A refusal names the table and says what the answer means, in Arabic:
    // the service's English goes to the log.
    fake->handler = [](const fake::Request &) { return fake::Response{400, R"({"code":"42703","message":"column missing"})"}; };
    // 42703 is PostgreSQL's code for an undefined column; the user gets the schema text for it,
    // and the English message does not appear.
    EXPECT_EQ(failureOfValue(cloud.management().archiveRows("costs")).value_or(""),
              QStringLiteral("تعذّر جلب «costs» من الخادم: ") + answer_texts::schema);
}

// Three kinds of answer to an upload: a 200 that is no object counts as a failed upload, a refusal
// in Arabic is passed on word for word, and an object is returned as the result.
TEST_F(Offline, UploadRepliesMustBeObjects)
{
    startFake();
    fake->handler = [](const fake::Request &) { return fake::Response{200, "[1]"}; };
    EXPECT_EQ(failureOfValue(cloud.management().rpcMap("upload_register", {})).value_or(""),
              QStringLiteral("تعذّر الرفع — تأكّد من الإنترنت"));
    fake->handler = [](const fake::Request &) { return fake::Response{400, R"({"code":"P0002","message":"الفرع غير موجود"})"}; };
    EXPECT_EQ(failureOfValue(cloud.management().rpcMap("upload_register", {})).value_or(""),
              QStringLiteral("الفرع غير موجود"));

    fake->handler = [](const fake::Request &) { return fake::Response{200, R"({"numbers":3})"}; };
    registry::RegisterFile file;
    EXPECT_EQ(resultOf(cloud.management().uploadRegister("b1", file, "r.xlsx", true)).value("numbers").toInt(), 3);
    // The flag goes out as the number 1 or 0. A JSON true would not compare equal to
    // QJsonValue(1), so the type is checked too.
    EXPECT_EQ(bodyOf(fake->requests.last()).value("p_overruns"), QJsonValue(1));
    resultOf(cloud.management().uploadRegister("b1", file, "r.xlsx", false));
    EXPECT_EQ(bodyOf(fake->requests.last()).value("p_overruns"), QJsonValue(0));

    // Book rules: an empty object, a null or no row at all give the defaults.
    const reservation_book::SlotSettings defaults = reservation_book::SlotSettings::decode(std::nullopt);
    for (const QByteArray &body : {QByteArray(R"([{"slot_rules":{}}])"), QByteArray(R"([{"slot_rules":null}])"), QByteArray("[]")}) {
        fake->handler = [&](const fake::Request &) { return fake::Response{200, body}; };
        EXPECT_EQ(resultOf(cloud.management().slotRules()), defaults) << body.constData();
    }
}

// A server fault in the database's or the gateway's English reaches the
// user as an Arabic text; the backend's own Arabic words of a 5xx stay.
TEST_F(Offline, ServerFaultsAreShownInArabic)
{
    startFake();
    // The one text for server faults: expected for the 500s with a database code and English
    // words, and for the 502 whose HTML has no code at all.
    const QString fault = QStringLiteral("تعذّر على الخادم إكمال الطلب — أعد المحاولة بعد قليل");
    const struct
    {
        int status;
        QByteArray body;
        QString text;
    } cases[] = {
        {500, R"({"code":"57014","message":"canceling statement due to statement timeout"})", fault},
        {500, R"({"code":"XX000","message":"internal error"})", fault},
        {502, "<html>Bad Gateway</html>", fault},
        {503, R"({"error":"الخادم مشغول — أعد المحاولة بعد قليل"})", QStringLiteral("الخادم مشغول — أعد المحاولة بعد قليل")},
        {400, R"({"code":"22023","message":"ملف السجلات غير صحيح"})", QStringLiteral("ملف السجلات غير صحيح")},
    };
    for (const auto &c : cases) {
        fake->handler = [&](const fake::Request &) { return fake::Response{c.status, c.body}; };
        EXPECT_EQ(failureOfValue(cloud.management().rpcMap("upload_register", {})).value_or(""), c.text)
            << c.body.constData();
        // The same answers through a second call, which saves rules and uploads no register, so
        // the wording is shown not to belong to the upload alone.
        EXPECT_EQ(
            failureOfValue(cloud.management().setSlotRules(reservation_book::SlotSettings::decode(std::nullopt), 0))
                .value_or(""),
            c.text)
            << c.body.constData();
    }
}

// The management's sums are slow over every branch: their answer is waited
// for longer than an ordinary request's.
TEST_F(Offline, TheFiguresWaitLongerThanAnOrdinaryRead)
{
    startFake();
    // The answers below are held back for 700, past these 400, so a read that goes by these limits
    // has to fail.
    cloud.client()->timeouts = Timeouts{400, 400, 400};
    fake->handler = [](const fake::Request &s) {
        if (s.path.endsWith(QLatin1String("/pending_days")))
            return fake::Response{200, R"([{"branch_id":"b","sheet_id":"s1","channel":"cash","day":"2026-03-05","status":"open","amount":1}])", 700};
        return fake::Response{200, "[]", 700};
    };
    // This read has a longer wait than the 400 just set, so the same delay of 700 does it no harm
    // and the row arrives.
    const auto days = resultOf(cloud.management().pendingDays());
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days.first().amount, 1);
    EXPECT_EQ(failureOfValue(cloud.management().branches()).value_or(""),
              QStringLiteral("تعذّر جلب الأفرع — تأكّد من الإنترنت"))
        << "an ordinary read gives up at its limit";
    // Puts the default limits back, so that the short ones do not last beyond this test.
    cloud.client()->timeouts = Timeouts{};
}

// Sets answers by path and checks what the readers make of them: rounding, fallbacks, order, and
// which replies are refused outright. The map is read at the time of the request and a path
// without an entry gets an empty list, so each part sets only what it needs.
TEST_F(Offline, ReplyShapesOfTheFigures)
{
    startFake();
    QMap<QString, QByteArray> answers;
    fake->handler = [&](const fake::Request &s) { return fake::Response{200, answers.value(s.path, "[]")}; };

    // The later row of a branch and month wins; industrial falls back to "high".
    answers["/rest/v1/rpc/collection_by_month"] =
        R"([{"branch_id":"b1","month":"2026-03","home":1,"industrial":null,"high":750},
            {"branch_id":"b1","month":"2026-03","home":2,"high":750},
            {"branch_id":"b2","month":"2026-03","home":2.5,"industrial":4}])";
    const ManagementCalls::CollectionMap m = resultOf(
        cloud.management().collection("2026-03-01", "2026-03-31", {TransferScope::eOverruns, TransferScope::cash}));
    // 2 and not 3: a second row for the same branch and month replaces the first and is not added
    // to it.
    EXPECT_EQ(m["b1"]["2026-03"].home, 2);
    // The row that wins has no industrial member at all, so the 750 comes from its high.
    EXPECT_EQ(m["b1"]["2026-03"].industrial, 750);
    EXPECT_EQ(m["b2"]["2026-03"].home, 3) << "halves away from zero";
    EXPECT_EQ(m["b2"]["2026-03"].industrial, 4);
    // The scopes go into the body in the order given to the call, the electronic violations first.
    EXPECT_EQ(bodyOf(fake->requests.last()),
              (QJsonObject{{"date_from", "2026-03-01"}, {"date_to", "2026-03-31"}, {"scopes", QJsonArray{"eOverruns", "cash"}}}));

    answers["/rest/v1/rpc/people_by_month"] = R"([{"branch_id":"b1","person_key":"name:x","home":5}])";
    const ManagementCalls::PeopleSums p = resultOf(cloud.management().peopleSums("2026-03-01", "2026-03-31"));
    // The row has no name; the entry stays, with an empty name beside its sums.
    EXPECT_EQ(p["b1"]["name:x"].first, "");
    EXPECT_EQ(p["b1"]["name:x"].second.home, 5);
    // Called without scopes, the sums ask for cash and electronic, which leaves the violations
    // out.
    EXPECT_EQ(bodyOf(fake->requests.last()).value("scopes").toArray(), (QJsonArray{"cash", "electronic"}));

    answers["/rest/v1/rpc/pending_days"] =
        R"([{"branch_id":"b","sheet_id":"s1","channel":"cash","day":"2026-03-05","status":"open","amount":1},
            {"branch_id":"b","sheet_id":"s2","channel":"e_readers","day":"2026-02-28","status":"ready","amount":2},
            {"branch_id":"b","sheet_id":"s3","channel":"overruns","day":"2026-03-01","status":"open","amount":3}])";
    // Served as March 5, February 28 and March 1; the result comes sorted by day, oldest first,
    // across the channels. The day is text with the year in front, so text order is date order.
    QStringList days;
    for (const PendingDay &d : resultOf(cloud.management().pendingDays()))
        days.append(d.day);
    EXPECT_EQ(days, (QStringList{"2026-02-28", "2026-03-01", "2026-03-05"}));

    // A row its reader refuses, or a reply of the wrong shape, loses the whole result.
    const struct
    {
        const char *path;
        QByteArray body;
        std::function<QCoro::Task<>()> run;
        QString text;
    } broken[] = {
        {"/rest/v1/rpc/pending_days",
         R"([{"branch_id":"b","sheet_id":"s","channel":"nowhere","day":"2026-03-05","status":"open","amount":1}])",
         [&] { return drop(cloud.management().pendingDays()); },
         QStringLiteral("تعذّر جلب المبالغ غير المرحّلة — تأكّد من الإنترنت")},
        {"/rest/v1/rpc/collection_by_month", R"({"branch_id":"b1"})",
         [&] { return drop(cloud.management().collection("a", "b")); },
         QStringLiteral("تعذّر جلب مبالغ الجباية — تأكّد من الإنترنت")},
        {"/rest/v1/rpc/collection_by_month", "no json", [&] { return drop(cloud.management().collection("a", "b")); },
         QStringLiteral("تعذّر جلب مبالغ الجباية — تأكّد من الإنترنت")},
        {"/rest/v1/rpc/collection_by_month", "", [&] { return drop(cloud.management().collection("a", "b")); },
         QStringLiteral("تعذّر جلب مبالغ الجباية — تأكّد من الإنترنت")},
        {"/rest/v1/rpc/collection_by_month", R"([{"branch_id":"b1","month":"2026-03","home":1},2])",
         [&] { return drop(cloud.management().collection("a", "b")); },
         QStringLiteral("تعذّر جلب مبالغ الجباية — تأكّد من الإنترنت")},
        {"/rest/v1/rpc/people_by_month", R"([1])", [&] { return drop(cloud.management().peopleSums("a", "b")); },
         QStringLiteral("تعذّر جلب مبالغ الأشخاص — تأكّد من الإنترنت")},
        {"/rest/v1/rpc/overruns_by_month", R"([{"branch_id":"b","month":"2026-03","scope":"nowhere"}])",
         [&] { return drop(cloud.management().overrunsByMonth("a", "b")); },
         QStringLiteral("تعذّر جلب التجاوزات — تأكّد من الإنترنت")},
        {"/rest/v1/branches", R"([{"name":"x"}])", [&] { return drop(cloud.management().branches()); },
         QStringLiteral("تعذّر جلب الأفرع — تأكّد من الإنترنت")},
        {"/rest/v1/accounts", R"([{"id":"a","username":"RD000001","role":"reader","disabled":false,"reader_id":null}])",
         [&] { return drop(cloud.management().readerAccounts()); },
         QStringLiteral("تعذّر جلب حسابات قارئي المقياس — تأكّد من الإنترنت")},
    };
    for (const auto &b : broken) {
        answers[QString::fromLatin1(b.path)] = b.body;
        // One bad row spoils the result even after a good one, as in the list that ends in 2: a
        // sum without that row would look complete.
        EXPECT_EQ(failureOf(b.run()).value_or(""), b.text) << b.path;
    }

    // A violations month: parts rounded, split by the transfer's scope.
    answers.clear();
    // t1 is a violations transfer and t2 an electronic one. A cost names only its transfer, so the
    // two lists must be joined to tell which sums the cost belongs to.
    answers["/rest/v1/transfers"] = R"([{"id":"t1","scope":"overruns"},{"id":"t2","scope":"eOverruns"}])";
    answers["/rest/v1/costs"] = R"([{"transfer_id":"t1","meter_cost":1500.6},{"transfer_id":"t1","labor_fee":2},
                                    {"transfer_id":"t2","rename_fee":null,"inspection_fee":7}])";
    fake->requests.clear();
    const OverrunsMonthSums month = resultOf(cloud.management().overrunsMonth("b1", "2026-03"));
    // 1500.6 is rounded to 1501, not cut to 1500.
    EXPECT_EQ(month.costParts.value(CostPart::meter), 1501);
    EXPECT_EQ(month.costParts.value(CostPart::labor), 2);
    // Counts rows, not parts: t1 has two cost rows with one part each; t2 has one row with two
    // members, one of them null, and counts once.
    EXPECT_EQ(month.costCount, 2);
    EXPECT_EQ(month.eCostParts.value(CostPart::inspection), 7);
    EXPECT_EQ(month.eCostCount, 1);
    QStringList order;
    for (const fake::Request &s : fake->requests)
        order.append(s.path.section('/', -1));
    // Each list ends at its first empty page.
    EXPECT_EQ(order,
              (QStringList{"collection_by_month", "collection_by_month", "transfers", "transfers", "costs", "costs"}));
    // The third request is the first page of transfers. The month becomes two filters on the same
    // column, its first and its last day, so both values of the key have to be read.
    EXPECT_EQ(fake->requests[2].query.allQueryItemValues("date"), (QStringList{"gte.2026-03-01", "lte.2026-03-31"}));
    // Without violations transfers the costs are not asked for.
    answers["/rest/v1/transfers"] = "[]";
    fake->requests.clear();
    const OverrunsMonthSums none = resultOf(cloud.management().overrunsMonth("b1", "2026-03"));
    EXPECT_EQ(none.costCount + none.eCostCount, 0);
    // Two requests for the sums and one page of transfers, which is empty at once; a fourth would
    // be the costs.
    EXPECT_EQ(fake->requests.size(), 3);

    // Years with transfers: from the oldest to this one, newest first.
    answers["/rest/v1/transfers"] = R"([{"date":"2023-11-02"}])";
    // This year is 2026 here. The oldest transfer gives the start, and the years between are
    // listed though no transfer of theirs is served.
    EXPECT_EQ(resultOf(cloud.management().collectionYears()), (QList<int>{2026, 2025, 2024, 2023}));
    answers["/rest/v1/transfers"] = R"([{"date":"x"}])";
    // A date that gives no year leaves this year alone, the same answer as without a backend.
    EXPECT_EQ(resultOf(cloud.management().collectionYears()), QList<int>{2026});
    answers["/rest/v1/transfers"] = R"([{"date":"2027-01-01"}])";
    // The oldest year lies after this one, so the range from 2027 to 2026 holds nothing and the
    // list is empty.
    EXPECT_TRUE(resultOf(cloud.management().collectionYears()).isEmpty());
}
