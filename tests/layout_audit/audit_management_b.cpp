// The management's branch, governorate and violations pages over a small
// fake backend: the destinations' pages with data, a branch's page with its
// two tabs and the violations pages the pick action never opens.
#include "audit.h"

#include "core/format.h"
#include "data/cloud/cloud.h"
#include "fake_server.h"
#include "ui/admin/notices_admin.h"
#include "ui/frame/shell.h"
#include "ui/management/branch_page.h"
#include "ui/frame/loader.h"
#include "ui/management/overruns.h"

#include <QComboBox>
#include <QDate>
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

using layout_audit::Registrar;
using layout_audit::Screen;

// The program's clock, which the audit holds still.
QDate now() { return format::localNow().date(); }
QString today(int back) { return now().addDays(-back).toString(Qt::ISODate); }
QString month() { return now().toString(QStringLiteral("yyyy-MM")); }

QJsonObject branch(const char *id, const char *gov, int cycle, const char *name)
{
    return {{QStringLiteral("id"), QLatin1String(id)},
            {QStringLiteral("name"), QString::fromUtf8(name)},
            {QStringLiteral("governorate"), QString::fromUtf8(gov)},
            {QStringLiteral("monthly_cycle"), cycle},
            {QStringLiteral("accounts"), QJsonArray{QJsonObject{{QStringLiteral("disabled"), false}}}}};
}

QJsonObject day(const char *branch, const char *channel, int back, int amount, int age)
{
    return {{QStringLiteral("branch_id"), QLatin1String(branch)}, {QStringLiteral("sheet_id"), QLatin1String(branch)},
            {QStringLiteral("channel"), QLatin1String(channel)},  {QStringLiteral("day"), today(back)},
            {QStringLiteral("status"), QStringLiteral("open")},   {QStringLiteral("amount"), amount},
            {QStringLiteral("work_age"), age}};
}

// While set, the branches and the notices come with one branch whose name is
// longer than any window (only the notices case asks for it).
bool g_longName = false;
const char *const kLongName = "فرع مبيعات حي الجمهورية الجديد والمناطق المجاورة له من جهة الشمال وحتى حدود قضاء المجر الكبير";

admintest::Answer answer(const admintest::Seen &s)
{
    const QString name = s.path.section(QLatin1Char('/'), -1);
    QJsonArray a;
    if (g_longName && name == QLatin1String("branches")) {
        a = {branch("ab1", "ميسان", 150000000, "فرع مبيعات العمارة المركزي"), branch("ab9", "ميسان", 0, kLongName)};
    } else if (g_longName && name == QLatin1String("notices") && s.method == "GET") {
        a = {QJsonObject{{QStringLiteral("id"), QStringLiteral("long")}, {QStringLiteral("branch_id"), QStringLiteral("ab9")},
                         {QStringLiteral("title"), u"طلب تقرير ورقي مختوم"_s}, {QStringLiteral("kind"), QStringLiteral("report")},
                         {QStringLiteral("created_at"), format::localNow().addDays(-1).toUTC().toString(Qt::ISODate)},
                         {QStringLiteral("overruns"), false}}};
    } else if (name == QLatin1String("branches")) {
        a = {branch("ab1", "ميسان", 150000000, "فرع مبيعات العمارة المركزي"),
             branch("ab2", "ميسان", 0, "فرع المجر الكبير"), branch("ab3", "البصرة", 90000000, "فرع الزبير"),
             branch("ab4", "", 0, "فرع بلا محافظة")};
    } else if (name == QLatin1String("collection_by_month")) {
        a = {QJsonObject{{QStringLiteral("branch_id"), QStringLiteral("ab1")}, {QStringLiteral("month"), month()},
                         {QStringLiteral("home"), 225000000}, {QStringLiteral("commercial"), 1234567}},
             QJsonObject{{QStringLiteral("branch_id"), QStringLiteral("ab3")}, {QStringLiteral("month"), month()},
                         {QStringLiteral("home"), 45000000}}};
    } else if (name == QLatin1String("pending_days")) {
        a = {day("ab1", "cash", 9, 123456789, 6), day("ab1", "e_payments", 3, 2500, 3), day("ab2", "cash", 0, 70, 0),
             day("ab1", "overruns", 8, 99000, 5), day("ab3", "overrun_costs", 2, 12000, 2)};
    } else if (name == QLatin1String("overruns_by_month")) {
        a = {QJsonObject{{QStringLiteral("branch_id"), QStringLiteral("ab1")}, {QStringLiteral("month"), month()},
                         {QStringLiteral("scope"), QStringLiteral("overruns")}, {QStringLiteral("collected"), 987654321},
                         {QStringLiteral("costs"), 1200000}, {QStringLiteral("cost_count"), 12},
                         {QStringLiteral("transfers"), 4}, {QStringLiteral("last_transfer"), today(1)}},
             QJsonObject{{QStringLiteral("branch_id"), QStringLiteral("ab3")}, {QStringLiteral("month"), month()},
                         {QStringLiteral("scope"), QStringLiteral("eOverruns")}, {QStringLiteral("collected"), 5000},
                         {QStringLiteral("costs"), 0}, {QStringLiteral("cost_count"), 0}, {QStringLiteral("transfers"), 1},
                         {QStringLiteral("last_transfer"), today(0)}}};
    } else if (name == QLatin1String("notices") && s.method == "GET") {
        a = {QJsonObject{{QStringLiteral("id"), QStringLiteral("w")}, {QStringLiteral("branch_id"), QStringLiteral("ab1")},
                         {QStringLiteral("title"), u"تحذير — يرجى الترحيل"_s}, {QStringLiteral("kind"), QStringLiteral("warning")},
                         {QStringLiteral("created_at"), format::localNow().addDays(-2).toUTC().toString(Qt::ISODate)},
                         {QStringLiteral("overruns"), false}}};
    } else if (name == QLatin1String("escalate_warnings")) {
        return {200, "null"};
    }
    return {200, QJsonDocument(a).toJson(QJsonDocument::Compact)};
}

// One fake backend for these cases, started with the first seed.
void serve()
{
    static admintest::FakeServer *server = nullptr;
    if (server)
        return;
    server = new admintest::FakeServer;
    server->handler = answer;
    BackendConfig c;
    c.url = server->url();
    c.key = QStringLiteral("publishable-test-key");
    c.signInDomain = QStringLiteral("example.test");
    Cloud::instance().init(c);
}

bool loaded(Screen &s, const char *name)
{
    const bool shown = Screen::waitFor([&] { return s.find(QString::fromLatin1(name)) != nullptr; }, 5000);
    EXPECT_TRUE(shown) << name << " never came";
    return shown;
}

void push(Screen &s, QWidget *page)
{
    [](QWidget *on, QWidget *p) -> QCoro::Task<> { co_await ui::ShellScope::push(on, p); }(s.shell->currentPage(), page);
    Screen::settle();
}

models::BranchInfo ab1()
{
    models::BranchInfo b;
    b.id = QStringLiteral("ab1");
    b.name = u"فرع مبيعات العمارة المركزي"_s;
    b.governorate = u"ميسان"_s;
    return b;
}

Registrar branchesAdmin{{QStringLiteral("management/branches with data"), QStringLiteral("admin"),
                         [](Screen &s) {
                             if (s.open(u"فروع المبيعات"_s))
                                 loaded(s, "BranchCard");
                         },
                         serve}};

Registrar branchPage{{QStringLiteral("management/branch page"), QStringLiteral("admin"),
                      [](Screen &s) {
                          s.open(u"فروع المبيعات"_s);
                          auto *page = new ui::BranchPage(ab1());
                          push(s, page);
                          page->showTab(1);
                          loaded(s, "PendingDayCard");
                      },
                      serve}};

Registrar overrunsAdmin{{QStringLiteral("management/violations oversight"), QStringLiteral("admin"),
                         [](Screen &s) {
                             push(s, new ui::OverrunsAdminPage);
                             loaded(s, "OverrunsBranchCard");
                         },
                         serve}};

Registrar overrunsDirector{{QStringLiteral("management/violations by governorate"), QStringLiteral("director"),
                            [](Screen &s) {
                                push(s, new ui::OverrunsAdminPage);
                                loaded(s, "OverrunsGovCard");
                            },
                            serve}};

Registrar branchOverruns{{QStringLiteral("management/a branch's violations year"), QStringLiteral("admin"),
                          [](Screen &s) {
                              QList<models::OverrunMonth> months;
                              models::OverrunMonth m;
                              m.branchId = QStringLiteral("ab1");
                              m.month = now().addYears(-1).toString(QStringLiteral("yyyy-12"));
                              m.collected = 987654321;
                              m.costs = 123456;
                              m.transfers = 14;
                              months << m;
                              models::PendingDay d;
                              d.branchId = QStringLiteral("ab1");
                              d.channel = models::Channel::overrunCosts;
                              d.day = today(4);
                              d.amount = 99000;
                              d.workAge = 5;
                              push(s, new ui::BranchOverrunsPage(ab1(), now().year() - 1, months, {d},
                                                                 models::AdminLimits::defaults()));
                          },
                          serve}};

// A notice to a branch whose name no window holds, and the compose dialog
// with that branch chosen.
Registrar longRecipient{{QStringLiteral("management/notices to a long-named branch"), QStringLiteral("admin"),
                         [](Screen &s) {
                             auto *page = qobject_cast<ui::NoticesAdminPage *>(s.open(u"التبليغات"_s));
                             if (!page)
                                 return;
                             g_longName = true;
                             const int loads = page->view()->loadsStarted();
                             page->reload();
                             Screen::waitFor([&] { return page->view()->loadsStarted() > loads && !page->view()->busy(); }, 5000);
                             g_longName = false;
                             if (!loaded(s, "SentNoticeCard"))
                                 return;
                             page->compose();
                             if (!Screen::waitFor([&] { return s.find(QStringLiteral("ComposeForm")) != nullptr; }))
                                 return;
                             if (auto *to = s.find<QComboBox>(QStringLiteral("recipient")))
                                 to->setCurrentIndex(to->count() - 1);
                         },
                         serve}};

Registrar governorates{{QStringLiteral("management/governorates with data"), QStringLiteral("director"),
                        [](Screen &s) {
                            if (s.open(u"المحافظات"_s))
                                loaded(s, "GovCard");
                        },
                        serve}};

} // namespace
