// Pictures of the account pages and their dialogs for looking at (only with
// VARNOD_SHOTS): 1360 and 420 wide, light and dark, over a fake backend.
#include "admin_test.h"
#include "wait_for.h"

#include "printing/report_printer.h"
#include "ui/admin/accounts_page.h"
#include "ui/frame/credentials.h"
#include "ui/admin/notices_admin.h"
#include "ui/sysadmin/sys_accounts.h"
#include "ui/frame/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace models;
using namespace ui;
using namespace admintest;
using namespace admin_ui;

namespace {

// Takes pictures of the account, notice and card pages with their dialogs, at two widths and in
// two looks. The fixture skips everything unless pictures are wanted, then installs one fake
// backend whose answers share their ids, so that accounts, codes, readers and branches join up.
// Each test asks show for a new page, waits for its load, takes the picture and closes each dialog
// before opening the next. The cards test also collects the sheets to print and writes them as a
// PDF.
QByteArray accountsRows()
{
    return R"([
 {"id":"s","username":"sysadmin_01","role":"sysadmin","disabled":false,"governorate":""},
 {"id":"a1","username":"admin_maysan","role":"admin","disabled":false,"governorate":"ميسان"},
 {"id":"a2","username":"admin_basra","role":"admin","disabled":true,"governorate":"البصرة"},
 {"id":"b1","username":"br_amara_01","role":"branch","disabled":false,"governorate":"ميسان","branches":{"name":"فرع مبيعات العمارة","governorate":"ميسان"}},
 {"id":"b2","username":"br_kahla_02","role":"branch","disabled":true,"governorate":"ميسان","branches":{"name":"فرع مبيعات الكحلاء الجديدة والمناطق المحيطة بها","governorate":"ميسان"}},
 {"id":"r1","username":"rd_amara_17","role":"reader","disabled":false,"governorate":"ميسان","branches":{"name":"فرع مبيعات العمارة","governorate":"ميسان"}}
])";
}

// The same kind of rows in flat form: a branch is given by branch_id and a reader by reader_id, to
// be joined with the branch and reader answers below. Five of the accounts have a code there; d,
// au1 and b3 have none, which is what brings up the dialog about missing codes.
QByteArray everyAccount()
{
    return R"([
 {"id":"s","username":"sysadmin_01","role":"sysadmin","disabled":false,"branch_id":null,"governorate":""},
 {"id":"d","username":"director_01","role":"director","disabled":false,"branch_id":null,"governorate":""},
 {"id":"a1","username":"admin_maysan","role":"admin","disabled":false,"branch_id":null,"governorate":"ميسان"},
 {"id":"b1","username":"br_amara_01","role":"branch","disabled":false,"branch_id":"x1","governorate":"ميسان"},
 {"id":"au1","username":"au_amara_01","role":"auditor","disabled":false,"branch_id":"x1","governorate":"ميسان"},
 {"id":"r1","username":"rd_amara_17","role":"reader","disabled":false,"branch_id":"x1","governorate":"ميسان","reader_id":"p1"},
 {"id":"r2","username":"rd_amara_09","role":"reader","disabled":true,"branch_id":"x1","governorate":"ميسان","reader_id":"p2"},
 {"id":"b3","username":"br_zubair_01","role":"branch","disabled":false,"branch_id":"x3","governorate":"البصرة"}
])";
}

} // namespace

class Shots : public LiveTest
{
protected:
    void SetUp() override
    {
        LiveTest::SetUp();
        // A skip in SetUp leaves the test's body out as well, and it comes before the fake backend
        // is started.
        if (!ScreenTestShot::wanted())
            GTEST_SKIP() << "pictures only with VARNOD_SHOTS";
        startFake();
        fake->handler = [](const fake::Request &s) -> fake::Response {
            // The pages ask the same path for accounts and differ in the columns they select: a
            // select that embeds branches gets the rows with the branch's name inside, any other
            // gets the flat ones. Only GET is answered here, so a POST to this path falls through
            // to the answer with new credentials.
            if (s.path.endsWith(QLatin1String("/accounts")) && s.method == "GET")
                return {200, s.param(QStringLiteral("select")).contains(QLatin1String("branches(")) ? accountsRows()
                                                                                                   : everyAccount()};
            if (s.path.endsWith(QLatin1String("/account_codes"))) {
                // A select of account_id alone asks only who has a code, so no code is sent. Both
                // lists have to name the same five accounts, or a card would claim a code that
                // cannot be revealed.
                if (s.param(QStringLiteral("select")) == QLatin1String("account_id"))
                    return {200, R"([{"account_id":"s"},{"account_id":"a1"},{"account_id":"b1"},{"account_id":"r1"},{"account_id":"r2"}])"};
                return {200, R"([{"account_id":"b1","code":"K7Q2M9XA"},{"account_id":"s","code":"ZX81QP"},
                                 {"account_id":"a1","code":"MA7731"},{"account_id":"r1","code":"RR0917"},{"account_id":"r2","code":"RR0909"}])"};
            }
            if (s.path.endsWith(QLatin1String("/readers")))
                return {200, R"([{"id":"p1","name":"علي حسين كاظم الموسوي","seal_no":"17"},{"id":"p2","name":"حيدر جبار","seal_no":"9"}])"};
            // x1 has a branch account, an auditor and two readers, x3 has one branch account, and
            // x2 has no account at all.
            if (s.path.endsWith(QLatin1String("/branches")))
                return {200, R"([{"id":"x1","name":"فرع مبيعات العمارة","governorate":"ميسان"},
                                 {"id":"x2","name":"فرع مبيعات المجر","governorate":"ميسان"},
                                 {"id":"x3","name":"فرع مبيعات الزبير","governorate":"البصرة"}])"};
            // One notice for each read state: to all and read by one branch, to one branch and
            // read, to one branch and unread.
            if (s.path.endsWith(QLatin1String("/notices")))
                return {200, R"([
 {"id":"n1","branch_id":null,"title":"اجتماع مدراء الأفرع يوم الأحد","body":"يرجى حضور مدير كل فرع إلى قسم المبيعات الساعة التاسعة صباحاً.","kind":"general","created_at":"2026-12-16T06:00:00Z","governorate":"ميسان","overruns":false,"notice_reads":[{"branch_id":"x1"}]},
 {"id":"n2","branch_id":"x1","title":"تحذير — يرجى الترحيل","body":"لديكم مبالغ مستلمة متأخرة عن الترحيل.","kind":"warning","created_at":"2026-12-15T09:30:00Z","governorate":"ميسان","overruns":false,"notice_reads":[{"branch_id":"x1"}]},
 {"id":"n3","branch_id":"x2","title":"استدعاء أمين الصندوق","body":"","kind":"summons","created_at":"2026-12-14T11:00:00Z","governorate":"ميسان","overruns":false,"notice_reads":[]}
])"};
            // Stands after the path checks, so it answers only a POST that none of them took. The
            // codes and notices answers above do not look at the method.
            if (s.method == "POST")
                return {200, R"({"username":"br_kahla_03","code":"Q4M8ZT"})"};
            return {200, "[]"};
        };
    }
    // Builds a page from scratch for one width, look and role. The former window is dropped first,
    // and the settings and the look are in place before the new window and page are built, so the
    // page never has to change over. Callers use the pointer only until the next call.
    template<class Page>
    Page *show(int width, bool dark, const QString &role)
    {
        m_window.reset();
        // Only an admin belongs to a governorate; the other roles get an empty one.
        Repo::instance().saveSettings({{QStringLiteral("account_role"), role},
                                       {QStringLiteral("governorate"), role == QLatin1String("admin") ? QStringLiteral("ميسان") : QString()},
                                       {QStringLiteral("account_username"), QStringLiteral("sysadmin_01")}});
        applyLook(dark);
        window(width, 860);
        auto *page = new Page;
        hold(page);
        return page;
    }
    // Ends the picture's file name, for example "420_dark", so the four rounds of a test do not
    // overwrite each other.
    static QString tag(int width, bool dark)
    {
        return QString::number(width) + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
    }
};

TEST_F(Shots, AccountsAndTheirDialogs)
{
    for (int width : {1360, 420})
        for (bool dark : {false, true}) {
            auto *page = show<AccountsPage>(width, dark, QStringLiteral("admin"));
            ASSERT_TRUE(loaded(page->view()));
            shot(m_window.get(), QStringLiteral("accounts_admin_") + tag(width, dark));
            page = show<AccountsPage>(width, dark, QStringLiteral("director"));
            ASSERT_TRUE(loaded(page->view()));
            shot(m_window.get(), QStringLiteral("accounts_director_") + tag(width, dark));
            // As a director, this opens the dialog for a department's account.
            page->create();
            QWidget *d = dialog(m_window.get());
            ASSERT_NE(d, nullptr);
            shot(m_window.get(), QStringLiteral("accounts_department_") + tag(width, dark));
            mgmt::press(d, "CancelButton");
            // Closing the dialog is not enough here: the page stays busy until its create call has
            // come back from the cancelled dialog, and the next dialog should not open before
            // that.
            ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
            // Called directly, since the page on show is a director's and its own create opens the
            // other dialog. The answer is not used.
            AccountsPage::askBranch(page, QStringLiteral("إنشاء"), QStringLiteral("إنشاء حساب فرع"));
            d = dialog(m_window.get());
            ASSERT_NE(d, nullptr);
            shot(m_window.get(), QStringLiteral("accounts_branch_name_") + tag(width, dark));
            mgmt::press(d, "CancelButton");
            ASSERT_TRUE(closed(m_window.get()));
            // Shown with fixed values, so the picture needs no account to be created.
            admin_page::showCredentials(page, Credentials{QStringLiteral("br_kahla_03"), QStringLiteral("Q4M8ZT")},
                                                    QStringLiteral("حساب فرع مبيعات الكحلاء"));
            d = dialog(m_window.get());
            shot(m_window.get(), QStringLiteral("accounts_credentials_") + tag(width, dark));
            mgmt::press(d, "close");
            ASSERT_TRUE(closed(m_window.get()));
        }
}

TEST_F(Shots, Notices)
{
    for (int width : {1360, 420})
        for (bool dark : {false, true}) {
            auto *page = show<NoticesAdminPage>(width, dark, QStringLiteral("admin"));
            ASSERT_TRUE(loaded(page->view()));
            shot(m_window.get(), QStringLiteral("notices_") + tag(width, dark));
            page->compose();
            QWidget *d = dialog(m_window.get());
            ASSERT_NE(d, nullptr);
            shot(m_window.get(), QStringLiteral("notices_compose_") + tag(width, dark));
            mgmt::press(d, "CancelButton");
            ASSERT_TRUE(closed(m_window.get()));
            // The same rows as a director sees them. No dialog is opened for this role.
            page = show<NoticesAdminPage>(width, dark, QStringLiteral("director"));
            ASSERT_TRUE(loaded(page->view()));
            shot(m_window.get(), QStringLiteral("notices_director_") + tag(width, dark));
        }
}

TEST_F(Shots, CardsInBothLayoutsWithACodeRevealedAndASheet)
{
    // Declared outside the loops because the PDF at the end is made from what the print calls
    // handed over.
    QList<CardSheet> sheets;
    for (int width : {1360, 420})
        for (bool dark : {false, true}) {
            auto *page = show<SysAccountsPage>(width, dark, QStringLiteral("sysadmin"));
            // This page reports its load itself, so the helper for pages with a view is not used.
            ASSERT_TRUE(mgmt::waitFor([&] { return page->loaded(); }));
            shot(m_window.get(), QStringLiteral("cards_") + tag(width, dark));
            // The reader r1 belongs to x1, so that group is opened before the code is revealed and
            // the picture shows both.
            page->setExpanded(QStringLiteral("x1"), true);
            page->reveal(QStringLiteral("r1"));
            // The code is fetched from the backend, so the picture waits until the page lists r1
            // as revealed.
            ASSERT_TRUE(mgmt::waitFor([&] { return page->revealed().contains(QStringLiteral("r1")); }));
            shot(m_window.get(), QStringLiteral("cards_open_revealed_") + tag(width, dark));
            // Set before print, so that the sheets of this call are caught.
            page->onSheets = [&](const QList<CardSheet> &s) { sheets = s; };
            // All groups include the accounts d, au1 and b3, which have no code, so the page asks
            // first what to do about them.
            page->print(page->allGroups());
            QWidget *d = dialog(m_window.get());
            ASSERT_NE(d, nullptr);
            shot(m_window.get(), QStringLiteral("cards_missing_") + tag(width, dark));
            // Goes on with the accounts that have a code. The page then has to hand over sheets
            // and stop being busy before the next round replaces it.
            mgmt::press(d, "printWithout");
            ASSERT_TRUE(mgmt::waitFor([&] { return !sheets.isEmpty() && !page->busy(); }));
        }
    // The sheet as printed: PDF, then pictures of its pages.
    const QList<QByteArray> pages = testing_support::waitFor(cards::cardPages(sheets));
    const QByteArray pdf = testing_support::waitFor(reports::ReportPrinter::pdfOf(pages));
    const QString dir = qEnvironmentVariable("VARNOD_SHOTS");
    QFile f(QDir(dir).filePath(QStringLiteral("varnod_cards.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    // Closed before the tool below reads the file, so that nothing is left in the write buffer.
    f.close();
    // Waits for the tool to finish. Its result is not checked, so where pdftoppm is not installed
    // the test still leaves the PDF.
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                   f.fileName(), QDir(dir).filePath(QStringLiteral("cards_pdf"))});
}
