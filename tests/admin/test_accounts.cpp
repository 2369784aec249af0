// The accounts page of the department and of the director: what it lists,
// its dialogs, its one-action-at-a-time guard, and the whole round against
// the local stand-in (create, rename, new code, disable, enable).
#include "admin_test.h"
#include "core/format.h"

#include "core/names.h"
#include "ui/account/login_page.h"
#include "ui/admin/accounts_page.h"
#include "ui/admin/director_account_tile.h"
#include "ui/admin/admin_settings.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/tile_row.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <optional>

using namespace models;
using namespace ui;
using namespace admintest;
using namespace admin_ui;

namespace {

// Builds one account as the backend serves it. The nested "branches" object is added only when a
// branch name is given, so department and director rows go without it.
QJsonObject row(const QString &id, const QString &role, const QString &governorate, bool disabled = false,
                const QString &branch = {})
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("username"), QStringLiteral("u_") + id},
                  {QStringLiteral("role"), role},
                  {QStringLiteral("disabled"), disabled},
                  {QStringLiteral("governorate"), governorate}};
    if (!branch.isEmpty())
        o.insert(QStringLiteral("branches"),
                 QJsonObject{{QStringLiteral("name"), branch}, {QStringLiteral("governorate"), governorate}});
    return o;
}

QByteArray compact(const QJsonArray &a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); }

// Every role the backend might serve, to a department or to the director.
QJsonArray everyRole()
{
    // Eight rows that split three ways: b1, r1, au1 and bk1 belong on a department's page, a1 and
    // s1 on the director's, and d1 and x1 on neither. Only bk1 is disabled, which gives the tests
    // one account to enable without a question.
    const QString m = QStringLiteral("ميسان");
    return {row("a1", "admin", m),           row("d1", "director", {}),
            row("s1", "sysadmin", {}),       row("b1", "branch", m, false, QStringLiteral("فرع العمارة")),
            row("r1", "reader", m, false, QStringLiteral("فرع العمارة")),
            row("au1", "auditor", m, false, QStringLiteral("فرع العمارة")),
            row("bk1", "booker", m, true, QStringLiteral("فرع العمارة")), row("x1", "other", m)};
}

// Reads the value shown in one line of the credentials dialog; a missing line gives an empty
// string, which the callers' checks then catch.
QString credentialValue(QWidget *dialog, const char *line)
{
    QWidget *l = dialog->findChild<QWidget *>(QString::fromLatin1(line));
    return l ? text(l, QStringLiteral("value")) : QString();
}

} // namespace

class Accounts : public LiveTest
{
protected:
    // The page as `role`, against the fake server's `rows`.
    AccountsPage *open(const QString &role, const QJsonArray &rows, int width = 1000)
    {
        startFake();
        served = rows;
        // The handler reads `served` and `refusal` at each request, not when it is installed, so
        // assigning them later changes the next answer. A GET on accounts is the list and a POST
        // is an action; any other request gets an empty array.
        fake->handler = [this](const fake::Request &s) -> fake::Response {
            if (s.method == "GET" && s.path.endsWith(QLatin1String("/accounts")))
                return {200, compact(served)};
            if (s.method == "POST" && s.path.endsWith(QLatin1String("/accounts"))) {
                const QJsonObject body = QJsonDocument::fromJson(s.body).object();
                // Recorded before the refusal is considered, so a refused action appears in
                // `calls` and `bodies` as well.
                calls << body.value(QStringLiteral("action")).toString();
                bodies << body;
                if (!refusal.isEmpty())
                    return {400, QJsonDocument(QJsonObject{{QStringLiteral("error"), refusal}}).toJson()};
                // Every accepted action gets the same credentials, whichever it was; tests tell
                // actions apart by what was recorded.
                return {200, R"({"username":"new_user","code":"K7Q2M9"})"};
            }
            return {200, "[]"};
        };
        // Saved before the page is made, since the page takes its role and title from these
        // settings. Only a department has a governorate; the director's is stored empty.
        Repo::instance().saveSettings({{QStringLiteral("account_role"), role},
                                       {QStringLiteral("governorate"), role == QLatin1String("admin") ? QStringLiteral("ميسان") : QString()}});
        window(width, 800);
        auto *page = new AccountsPage;
        hold(page);
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(loaded(page->view()));
        return page;
    }
    // Counts visible cards, so accounts beyond the part of the list now shown are not included.
    QList<QWidget *> cards(AccountsPage *page) { return shown(page, QStringLiteral("AccountCard")); }
    // Null when the account has no visible card, which the tests use both to find a card and to
    // show that there is none.
    QWidget *cardOf(AccountsPage *page, const QString &id)
    {
        for (QWidget *c : cards(page))
            if (c->property("accountId").toString() == id)
                return c;
        return nullptr;
    }

    // The list the next load will get; a test replaces it and then reloads the page.
    QJsonArray served;
    // The action names in the order received, with the full request at the same step in `bodies`.
    // Neither is cleared by open(), so a test that compares the whole list clears it between
    // rounds.
    QStringList calls;
    QList<QJsonObject> bodies;
    // While this is not empty, each action is answered with status 400 and this text as its error.
    QString refusal;
};

// Checks the filter first as a plain function over all roles and then through the department's
// page, so a failure shows whether the rule or the page is wrong.
TEST_F(Accounts, EachLevelListsOnlyTheLevelBelow)
{
    QList<BranchAccount> all;
    for (const QJsonValue &v : everyRole())
        all << BranchAccount::fromMap(v.toObject());
    const auto roles = [](const QList<BranchAccount> &list) {
        QStringList out;
        for (const BranchAccount &a : list)
            out << a.role;
        return out;
    };
    EXPECT_EQ(roles(AccountsPage::listed(all, false)), (QStringList{"branch", "reader", "auditor", "booker"}));
    // The rows hold the admin before the sysadmin, so this order shows that the director's list
    // puts the sysadmin first instead of keeping the server's order.
    EXPECT_EQ(roles(AccountsPage::listed(all, true)), (QStringList{"sysadmin", "admin"}));

    // The department's page over the same rows: no management account, and
    // only the branch's own account can be renamed.
    AccountsPage *page = open(QStringLiteral("admin"), everyRole());
    EXPECT_EQ(page->windowTitle(), QStringLiteral("حسابات الأفرع — ميسان"));
    ASSERT_EQ(cards(page).size(), 4);
    EXPECT_EQ(cardOf(page, "s1"), nullptr);
    EXPECT_EQ(cardOf(page, "d1"), nullptr);
    EXPECT_EQ(cardOf(page, "a1"), nullptr);
    for (const char *id : {"b1", "r1", "au1", "bk1"}) {
        SCOPED_TRACE(id);
        QWidget *c = cardOf(page, id);
        ASSERT_NE(c, nullptr);
        // Three of the four accounts belong to the same branch as b1, yet the rename button is
        // expected on b1 alone.
        EXPECT_EQ(button(c, "rename") != nullptr, QLatin1String(id) == QLatin1String("b1"));
        EXPECT_NE(button(c, "newCode"), nullptr);
    }
    // The button names the action it would take, so the disabled account offers enabling and the
    // active one stopping.
    EXPECT_EQ(button(cardOf(page, "bk1"), "toggle")->text(), QStringLiteral("تفعيل الحساب"));
    EXPECT_EQ(shown(cardOf(page, "bk1"), "stopped").size(), 1);
    EXPECT_EQ(button(cardOf(page, "b1"), "toggle")->text(), QStringLiteral("إيقاف الحساب"));
    shot(m_window.get(), QStringLiteral("accounts_admin_1000"));
}

// From the same eight rows the director gets two cards, the program administrator ahead of the
// department. Neither can be renamed, and the offer to make a program administrator is absent
// because s1 exists.
TEST_F(Accounts, TheDirectorSeesDepartmentsAndTheProgramAdministratorFirst)
{
    AccountsPage *page = open(QStringLiteral("director"), everyRole());
    EXPECT_EQ(page->windowTitle(), QStringLiteral("حسابات أقسام المحافظات"));
    const QList<QWidget *> list = cards(page);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->property("accountId").toString(), QStringLiteral("s1"));
    EXPECT_EQ(text(list[0], "heading"), QStringLiteral("مسؤول البرنامج"));
    EXPECT_EQ(text(list[1], "heading"), QStringLiteral("قسم مبيعات ميسان"));
    EXPECT_EQ(button(list[0], "rename"), nullptr);
    EXPECT_EQ(button(list[1], "rename"), nullptr);
    EXPECT_TRUE(shown(page, "makeSysadmin").isEmpty());
}

// A reload takes the new list in place: the changed accounts' cards show
// their new state, the others keep their widgets, the list and its scroll stay.
TEST_F(Accounts, AReloadShowsEachChangedAccountInItsPlaceAndKeepsTheOthers)
{
    const QString m = QStringLiteral("ميسان");
    QJsonArray rows;
    for (int i = 0; i < 14; ++i)
        rows.append(row(QStringLiteral("b%1").arg(i), "branch", m, false, QStringLiteral("فرع %1").arg(i)));
    AccountsPage *page = open(QStringLiteral("admin"), rows);
    auto *list = page->view()->content()->findChild<PagedListView *>(QStringLiteral("AccountsList"));
    ASSERT_NE(list, nullptr);
    QHash<QString, QWidget *> before;
    for (QWidget *c : cards(page))
        before.insert(c->property("accountId").toString(), c);
    // Fourteen accounts do not fit the first portion of ten. The test must open the rest before it
    // notes the widgets, or b10 to b13 would have nothing to be compared with later.
    ASSERT_EQ(before.size(), 10);
    list->moreButton()->press();
    QApplication::processEvents();
    ASSERT_EQ(cards(page).size(), 14);
    for (QWidget *c : cards(page))
        before.insert(c->property("accountId").toString(), c);
    // A position away from the top, so that a list rebuilt on reload would show itself by losing
    // it.
    list->scrollArea()->verticalScrollBar()->setValue(120);

    // b2 is disabled, b5 renamed, b7 gone, a new account comes first.
    QJsonArray next{row("new", "branch", m, false, QStringLiteral("فرع جديد"))};
    for (int i = 0; i < 14; ++i) {
        if (i == 7)
            continue;
        next.append(row(QStringLiteral("b%1").arg(i), "branch", m, i == 2,
                        i == 5 ? QStringLiteral("فرع الاسم الجديد") : QStringLiteral("فرع %1").arg(i)));
    }
    served = next;
    // Taken before reload(), so the wait that follows cannot be met by the page's first load.
    const int loads = page->view()->loadsStarted();
    page->reload();
    ASSERT_TRUE(loaded(page->view(), loads));
    // The same list object must survive the reload. The number shown rose from 10 to 20 with the
    // one press, although only 14 accounts exist, and it has to stay at 20.
    EXPECT_EQ(page->view()->content()->findChild<PagedListView *>(QStringLiteral("AccountsList")), list);
    EXPECT_EQ(list->shown(), 20) << "the number shown stays";
    EXPECT_EQ(list->scrollArea()->verticalScrollBar()->value(), 120);
    QStringList order;
    // Walks the list's rows by position to check the order, passing over rows that hold no account
    // card. The new account must stand first and b8 must follow b6 directly.
    for (int i = 1; i < list->visibleRows(); ++i)
        if (QWidget *c = list->row(i)->findChild<QWidget *>(QStringLiteral("AccountCard")))
            order << c->property("accountId").toString();
    EXPECT_EQ(order, (QStringList{"new", "b0", "b1", "b2", "b3", "b4", "b5", "b6", "b8", "b9", "b10", "b11", "b12", "b13"}));
    QWidget *stopped = cardOf(page, "b2");
    ASSERT_NE(stopped, nullptr);
    // A changed account gets a new card widget, so pointers noted before a reload must not be used
    // for it afterwards.
    EXPECT_NE(stopped, before.value("b2"));
    EXPECT_EQ(shown(stopped, "stopped").size(), 1);
    EXPECT_EQ(button(stopped, "toggle")->text(), QStringLiteral("تفعيل الحساب"));
    EXPECT_EQ(text(cardOf(page, "b5"), "heading"), QStringLiteral("فرع الاسم الجديد"));
    // Unchanged accounts keep their widgets even when their place moves: b0 goes from position 0
    // to 1 behind the new account, while b8 stays at 8 because the missing b7 cancels that shift.
    for (const char *id : {"b0", "b1", "b3", "b4", "b6", "b8", "b13"})
        EXPECT_EQ(cardOf(page, id), before.value(id)) << id;
    EXPECT_EQ(cardOf(page, "b7"), nullptr);

    // The kept card acts on its account as it is now: enabling b2 asks no question.
    button(cardOf(page, "b2"), "toggle")->click();
    ASSERT_TRUE(mgmt::waitFor([&] { return calls.contains(QStringLiteral("set_disabled")); }));
    EXPECT_EQ(bodies.last().value(QStringLiteral("account_id")).toString(), QStringLiteral("b2"));
    // The default of true makes a request without the "disabled" field fail here too.
    EXPECT_FALSE(bodies.last().value(QStringLiteral("disabled")).toBool(true));
}

// The director's lead rows follow the list: the program administrator's
// button goes once the account exists.
TEST_F(Accounts, TheDirectorsLeadRowsFollowAReload)
{
    // Starts without a program administrator, so the button to make one is there. After the reload
    // with s1 the button must go, the new card must lead the list, and the row for adding an
    // account must remain.
    QJsonArray rows{row("a1", "admin", QStringLiteral("ميسان"))};
    AccountsPage *page = open(QStringLiteral("director"), rows);
    EXPECT_EQ(shown(page, "makeSysadmin").size(), 1);
    rows.append(row("s1", "sysadmin", {}));
    served = rows;
    const int loads = page->view()->loadsStarted();
    page->reload();
    ASSERT_TRUE(loaded(page->view(), loads));
    EXPECT_TRUE(shown(page, "makeSysadmin").isEmpty());
    const QList<QWidget *> list = cards(page);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->property("accountId").toString(), QStringLiteral("s1"));
    EXPECT_EQ(shown(page, "addAccount").size(), 1);
}

TEST_F(Accounts, TheDepartmentDialogMarksTakenGovernoratesAndPreselects)
{
    // In the order the dialog lists them, so an index into this array is also an index into the
    // combo box.
    const QString g[] = {QStringLiteral("البصرة"), QStringLiteral("ميسان"), QStringLiteral("ذي قار"),
                         QStringLiteral("المثنى")};
    struct Case
    {
        const char *what;
        QList<bool> disabled; // per governorate; absent rows past the list
        int rows;
        // The first governorate without an active account, or 0 when all are taken. With four
        // active accounts that is 0; with the second one disabled it is 1; with an account in the
        // first alone it is 1 again.
        int preselected;
    } cases[] = {
        {"all four active", {false, false, false, false}, 4, 0},
        {"ميسان's account disabled", {false, true, false, false}, 4, 1},
        {"only البصرة", {false}, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonArray rows;
        // Runs to the case's row count and not to four, because the last case's `disabled` list
        // has a single entry.
        for (int i = 0; i < c.rows; ++i)
            rows << row(QStringLiteral("a%1").arg(i), "admin", g[i], c.disabled[i]);
        AccountsPage *page = open(QStringLiteral("director"), rows);
        // No program administrator yet: the page offers to make him.
        EXPECT_EQ(shown(page, "makeSysadmin").size(), 1);
        page->create();
        QWidget *d = dialog(m_window.get());
        ASSERT_NE(d, nullptr);
        auto *box = d->findChild<QComboBox *>(QStringLiteral("governorate"));
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->count(), 4);
        for (int i = 0; i < 4; ++i) {
            // The row count is tested first, so `disabled` is not read past its end. A governorate
            // whose account is disabled counts as free and carries no mark.
            const bool taken = i < c.rows && !c.disabled[i];
            EXPECT_EQ(box->itemText(i), taken ? g[i] + QStringLiteral(" — لها حساب") : g[i]) << i;
        }
        EXPECT_EQ(box->currentIndex(), c.preselected);
        if (c.rows == 4 && c.preselected == 0) {
            shot(m_window.get(), QStringLiteral("accounts_department_dialog"));
            // A taken governorate still goes to the backend.
            box->setCurrentIndex(2);
            // Counted before confirming, since the list is loaded again after the department is
            // made; the wait after the credentials are closed needs this earlier number.
            const int before = page->view()->loadsStarted();
            mgmt::press(d, "ConfirmButton");
            QWidget *cred = nullptr;
            // The credentials dialog may exist before it is on screen, so its visibility is
            // awaited as well.
            ASSERT_TRUE(mgmt::waitFor([&] {
                cred = m_window->findChild<QWidget *>(QStringLiteral("CredentialsDialog"));
                return cred && cred->isVisible();
            }));
            EXPECT_EQ(calls, QStringList{"create_department"});
            EXPECT_EQ(bodies.last().value(QStringLiteral("governorate")).toString(), g[2]);
            EXPECT_EQ(text(cred, "note"), QStringLiteral("سلّم اسم المستخدم والرمز لقسم مبيعات ذي قار. الرمز لا يظهر "
                                                        "مرة ثانية؛ إذا ضاع يُولَّد رمز جديد."));
            mgmt::press(cred, "close");
            EXPECT_TRUE(loaded(page->view(), before));
        } else {
            mgmt::press(d, "CancelButton");
            EXPECT_TRUE(closed(m_window.get()));
        }
        // The page's action must have ended before its window is destroyed. Widgets queued for
        // deletion are then deleted at once, so the next case starts without dialogs of this one.
        ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The first case compares the whole list of calls, so each case leaves it empty for
        // whatever follows.
        calls.clear();
        m_window.reset();
        cloud.resetForTests();
    }
}

// Covers the guard at both kinds of action: one that calls the server at once and one that first
// asks. In each, repeated presses must end in a single recorded call.
TEST_F(Accounts, ADoublePressMakesOneCall)
{
    AccountsPage *page = open(QStringLiteral("admin"), everyRole());
    // Enabling asks nothing: two quick presses would be two calls.
    QPushButton *enable = button(cardOf(page, "bk1"), "toggle");
    enable->click();
    enable->click();
    ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
    EXPECT_EQ(calls, QStringList{"set_disabled"});
    // The first load belongs to open(), so passing 1 waits for the reload that follows the
    // enabling.
    ASSERT_TRUE(loaded(page->view(), 1));
    // A second "رمز جديد" while the first asks does nothing.
    calls.clear();
    QPushButton *code = button(cardOf(page, "b1"), "newCode");
    code->click();
    code->click();
    QWidget *d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    // Counts dialogs in the window, since a second one hidden behind the first could not be
    // noticed through the open dialog alone.
    EXPECT_EQ(m_window->findChildren<OverlayDialog *>().size(), 1);
    mgmt::press(d, "ConfirmButton");
    QWidget *cred = nullptr;
    ASSERT_TRUE(mgmt::waitFor([&] { return (cred = m_window->findChild<QWidget *>(QStringLiteral("CredentialsDialog"))); }));
    // Presses again while the credentials are on screen: the action is still running until they
    // are closed, so this press must not reach the server either.
    code->click();
    mgmt::press(cred, "close");
    ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
    EXPECT_EQ(calls, QStringList{"reset_code"});
    EXPECT_EQ(bodies.last().value(QStringLiteral("account_id")).toString(), QStringLiteral("b1"));
}

TEST_F(Accounts, FailuresShowTheirTexts)
{
    // A failed load: signed in, the page's own words and the internet; with
    // the session gone, that it ended and where to sign in again.
    struct Case
    {
        bool signedIn;
        const char *title;
        const char *text;
    } cases[] = {{true, "تعذّر جلب الحسابات", "تعذّر جلب الحسابات — تأكّد من الإنترنت"},
                 {false, "انتهت جلسة الدخول", "سجّل الدخول من جديد من صفحة الإعدادات"}};
    AccountsPage *page = nullptr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signedIn ? "signed in" : "session gone");
        // The flag decides whether the page starts with a session. The server answers 500 to
        // everything in both rounds, so the different texts come from the session's state.
        startFake(c.signedIn);
        fake->handler = [](const fake::Request &) { return fake::Response{500, "{}"}; };
        Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("admin")}});
        window(1000, 800);
        page = new AccountsPage;
        hold(page);
        // loaded() returns false for any settled state other than data, which is the error state
        // looked for next.
        EXPECT_FALSE(loaded(page->view()));
        const QList<QWidget *> empty = shown(page, "LoadedViewError");
        ASSERT_EQ(empty.size(), 1);
        const QList<QLabel *> labels = empty[0]->findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *l : labels)
            texts << l->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.title))) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.text))) << texts.join('|').toStdString();
        m_window.reset();
        cloud.resetForTests();
        // The stored session is removed as well as the running one, so the round without a session
        // does not pick up the first round's.
        testing_support::waitFor(platform::secureStore().remove(QStringLiteral("varnod_session")));
    }

    // A refused action: the backend's text in a red snack, the list kept.
    page = open(QStringLiteral("admin"), everyRole());
    // Set after the page has loaded; it affects actions only, so the list itself is still served.
    refusal = QStringLiteral("الحساب غير موجود");
    const int loads = page->view()->loadsStarted();
    button(cardOf(page, "bk1"), "toggle")->click();
    ASSERT_TRUE(mgmt::waitFor([&] { return !snack(m_window.get()).isEmpty(); }));
    EXPECT_EQ(snack(m_window.get()), refusal);
    // A refused action must not start another load: the count is the same as before the press, and
    // the page accepts actions again.
    EXPECT_EQ(page->view()->loadsStarted(), loads);
    EXPECT_FALSE(page->busy());
}

// Drives the name dialog without the page's create action, so that both a rejected and an accepted
// input can be seen on the same open dialog.
TEST_F(Accounts, TheBranchNameDialog)
{
    open(QStringLiteral("admin"), {});
    // The outer optional says whether the question has ended, the inner one whether it gave a
    // name. One level could not tell a dialog still open from a cancelled one.
    std::optional<std::optional<QString>> got;
    // The coroutine gets the window and the result slot as parameters, which are kept in its
    // frame. Captures would belong to the temporary lambda, which is gone by the time the dialog
    // is answered.
    [](QWidget *ctx, std::optional<std::optional<QString>> *out) -> QCoro::Task<> {
        auto t = AccountsPage::askBranch(ctx, QStringLiteral("إنشاء"), QStringLiteral("إنشاء حساب فرع"));
        *out = co_await std::move(t);
    }(m_window.get(), &got);
    QWidget *d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    auto *edit = d->findChild<QLineEdit *>(QStringLiteral("branchName"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("مبيعات حي المهندسين"));
    EXPECT_EQ(text(d, "governorate"), QStringLiteral("محافظة ميسان"));
    EXPECT_EQ(text(d, "note"), AccountsPage::defaultBranchNote());
    // A name of blanks alone must leave the same dialog open; the next input shows that blanks
    // around a real name are cut off.
    edit->setText(QStringLiteral("   "));
    mgmt::press(d, "ConfirmButton");
    QApplication::processEvents();
    EXPECT_EQ(mgmt::openDialog(m_window.get()), d);
    edit->setText(QStringLiteral("  مبيعات الكحلاء "));
    shot(m_window.get(), QStringLiteral("accounts_branch_dialog"));
    mgmt::press(d, "ConfirmButton");
    ASSERT_TRUE(mgmt::waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(got->value_or(QString()), QStringLiteral("مبيعات الكحلاء"));
}

// The first administrator, made before any governorate: every text that
// names one reads whole, and a branch made from there has none (the backend
// puts a branch in its administrator's governorate).
TEST_F(Accounts, TextsReadWholeWithoutAGovernorate)
{
    QJsonArray rows;
    // The governorate is null and the nested branch object has none either, so no other field can
    // supply a name for the card.
    rows.append(QJsonObject{{"id", "b9"}, {"username", "branch_9"}, {"role", "branch"}, {"disabled", false},
                            {"governorate", QJsonValue::Null}, {"branches", QJsonObject{{"name", "فرع الكحلاء"}}}});
    AccountsPage *page = open(QStringLiteral("admin"), rows);
    // open() stores a governorate for a department, so it is blanked afterwards and a second page
    // is built to read the empty value.
    Repo::instance().saveSettings({{QStringLiteral("governorate"), QString()}});
    auto *bare = new AccountsPage;
    hold(bare);
    EXPECT_TRUE(loaded(bare->view()));
    EXPECT_EQ(bare->windowTitle(), QStringLiteral("حسابات الأفرع"));
    QWidget *card = cardOf(bare, QStringLiteral("b9"));
    ASSERT_NE(card, nullptr);
    QStringList texts;
    // Right-to-left marks are invisible in the label but would make an exact comparison fail, so
    // they are taken out first.
    for (auto *l : card->findChildren<QLabel *>())
        texts << l->text().remove(QChar(0x200F));
    EXPECT_TRUE(texts.contains(QStringLiteral("بلا محافظة"))) << texts.join(u'|').toStdString();
    Q_UNUSED(page);
    std::optional<std::optional<QString>> got;
    // The same waiting coroutine as in the name dialog's test; here cancelling must set the outer
    // value too, or the wait below would time out.
    [](QWidget *ctx, std::optional<std::optional<QString>> *out) -> QCoro::Task<> {
        auto t = AccountsPage::askBranch(ctx, QStringLiteral("إنشاء"), QStringLiteral("إنشاء حساب فرع"));
        *out = co_await std::move(t);
    }(m_window.get(), &got);
    QWidget *d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text(d, "governorate"), QStringLiteral("بلا محافظة"));
    mgmt::press(d, "CancelButton");
    ASSERT_TRUE(mgmt::waitFor([&] { return got.has_value(); }));

    struct Case
    {
        // The two parts and the expected join. The separator appears only between two non-empty
        // parts, so one empty part leaves the other alone and two leave an empty text.
        const char *firm, *gov, *want;
    } cases[] = {{"الشركة", "البصرة", "الشركة / البصرة"}, {"الشركة", "", "الشركة"}, {"", "البصرة", "البصرة"}, {"", "", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(names::slashed(QString::fromUtf8(c.firm), QString::fromUtf8(c.gov)), QString::fromUtf8(c.want));
    // A name of a single blank counts as no governorate, the same as an empty one.
    EXPECT_EQ(names::governorate(QStringLiteral(" ")), QStringLiteral("بلا محافظة"));
    EXPECT_EQ(names::governorate(QStringLiteral("ميسان")), QStringLiteral("محافظة ميسان"));
    EXPECT_EQ(names::bare(QString()), QStringLiteral("بلا محافظة"));
    EXPECT_EQ(names::bare(QStringLiteral("ميسان")), QStringLiteral("ميسان"));
    EXPECT_EQ(names::headed(QStringLiteral("حسابات الأفرع"), QString()), QStringLiteral("حسابات الأفرع"));
    // The governorate is still blank in the settings, so the organisation's name must not carry a
    // separator with nothing after it.
    EXPECT_FALSE(Repo::instance().orgName().contains(QLatin1Char('/')));
}

// Against the stand-in: the Maysan department's whole round on a new branch.
TEST_F(Accounts, TheDepartmentsRoundOnTheStandIn)
{
    startReal();
    const World &w = world();
    ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
    signInAs(w.adminA);
    window(1000, 860);
    auto *page = new AccountsPage;
    hold(page);
    ASSERT_TRUE(loaded(page->view()));
    // The department sees its own branches' accounts only.
    for (QWidget *c : cards(page))
        EXPECT_NE(text(c, "heading"), QStringLiteral("فرع مبيعات الزبير"));
    // The shared world already holds branches, so the new one is checked as one card more than
    // this, not as a fixed number.
    const int before = int(cards(page).size());

    // Create.
    int loads = page->view()->loadsStarted();
    page->create();
    QWidget *d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit *>(QStringLiteral("branchName"))->setText(QStringLiteral("فرع مبيعات الكحلاء"));
    mgmt::press(d, "ConfirmButton");
    QWidget *cred = nullptr;
    ASSERT_TRUE(mgmt::waitFor([&] {
        cred = m_window->findChild<QWidget *>(QStringLiteral("CredentialsDialog"));
        return cred && cred->isVisible();
    }));
    // Copied out of the dialog now, because the code is shown once and the end of the test needs
    // it to prove that the old code stopped working.
    const Credentials made{credentialValue(cred, "usernameLine"), credentialValue(cred, "codeLine")};
    ASSERT_FALSE(made.username.isEmpty());
    ASSERT_FALSE(made.code.isEmpty());
    shot(m_window.get(), QStringLiteral("accounts_credentials"));
    mgmt::press(cred, "close");
    ASSERT_TRUE(loaded(page->view(), loads));
    ASSERT_EQ(int(cards(page).size()), before + 1);
    // The dialog shows a username while cards are found by account id, so the database supplies
    // the link between them.
    const QString id = sql(QStringLiteral("select id from accounts where username = '%1'").arg(made.username));
    QWidget *mine = cardOf(page, id);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(text(mine, "heading"), QStringLiteral("فرع مبيعات الكحلاء"));

    // Rename.
    loads = page->view()->loadsStarted();
    button(mine, "rename")->click();
    d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    auto *edit = d->findChild<QLineEdit *>(QStringLiteral("branchName"));
    EXPECT_EQ(edit->text(), QStringLiteral("فرع مبيعات الكحلاء"));
    edit->setText(QStringLiteral("فرع مبيعات الكحلاء الجديد"));
    mgmt::press(d, "ConfirmButton");
    ASSERT_TRUE(loaded(page->view(), loads));
    EXPECT_EQ(snack(m_window.get()), QStringLiteral("حُفظ اسم الفرع"));
    // The renamed account may have got a new card in the reload, so the earlier pointer is
    // replaced before it is used again.
    mine = cardOf(page, id);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(text(mine, "heading"), QStringLiteral("فرع مبيعات الكحلاء الجديد"));

    // New code: the list is not reloaded.
    loads = page->view()->loadsStarted();
    button(mine, "newCode")->click();
    d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("ConfirmMessage"))->text(),
              QStringLiteral("يُولَّد رمز جديد لحساب ") + format::isolate(made.username) + QStringLiteral(" ويتوقف الرمز القديم."));
    mgmt::press(d, "ConfirmButton");
    cred = nullptr;
    ASSERT_TRUE(mgmt::waitFor([&] {
        // The dialog from the creation may still exist although it is closed, so only a visible
        // one is taken as the answer to this request.
        for (QWidget *c : m_window->findChildren<QWidget *>(QStringLiteral("CredentialsDialog")))
            if (c->isVisible())
                cred = c;
        return cred != nullptr;
    }));
    const QString fresh = credentialValue(cred, "codeLine");
    EXPECT_NE(fresh, made.code);
    mgmt::press(cred, "close");
    ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
    // Without a reload the card from the rename step is still the right one, and the number noted
    // above still serves for the wait after disabling.
    EXPECT_EQ(page->view()->loadsStarted(), loads);

    // Disable, then enable.
    button(mine, "toggle")->click();
    d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    mgmt::press(d, "ConfirmButton");
    ASSERT_TRUE(loaded(page->view(), loads));
    // Looked up again because the account's state changed. The enabling button pressed below has
    // to be the one on the new card.
    mine = cardOf(page, id);
    EXPECT_EQ(shown(mine, "stopped").size(), 1);
    EXPECT_EQ(sql(QStringLiteral("select disabled from accounts where id = '%1'").arg(id)), QStringLiteral("t"));
    loads = page->view()->loadsStarted();
    // Enabling asks no question, so the reload follows the click directly.
    button(mine, "toggle")->click();
    ASSERT_TRUE(loaded(page->view(), loads));
    mine = cardOf(page, id);
    EXPECT_TRUE(shown(mine, "stopped").isEmpty());
    EXPECT_EQ(sql(QStringLiteral("select disabled from accounts where id = '%1'").arg(id)), QStringLiteral("f"));

    // The old code is refused, the new one signs in.
    m_window.reset();
    // Drops the department's session and starts afresh, so the two sign-ins below stand for the
    // branch's own device. Each is followed by settle() before the next step.
    cloud.resetForTests();
    startReal();
    EXPECT_TRUE(failureOf(cloud.signIn(made.username, made.code)).has_value());
    settle();
    EXPECT_FALSE(failureOf(cloud.signIn(made.username, fresh)).has_value());
    settle();
}

// Creates the first free department of the shared world through the dialog, accepting the
// preselected governorate, and then looks for its heading among the reloaded cards.
TEST_F(Accounts, TheDirectorCreatesADepartmentOnTheStandIn)
{
    startReal();
    const World &w = world();
    ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
    signInAs(w.director);
    window(1000, 860);
    auto *page = new AccountsPage;
    hold(page);
    ASSERT_TRUE(loaded(page->view()));
    // The world already has its program administrator.
    EXPECT_TRUE(shown(page, "makeSysadmin").isEmpty());
    // value(0) gives null for an empty list, so a page without cards fails the comparison instead
    // of reading past the end.
    EXPECT_EQ(cards(page).value(0) ? text(cards(page).value(0), "heading") : QString(), QStringLiteral("مسؤول البرنامج"));
    page->create();
    QWidget *d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    auto *box = d->findChild<QComboBox *>(QStringLiteral("governorate"));
    EXPECT_EQ(box->itemText(0), QStringLiteral("البصرة — لها حساب"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("ميسان — لها حساب"));
    // The first two governorates have active accounts in the world, so the preselection must fall
    // on the third, which the heading below names.
    EXPECT_EQ(box->currentIndex(), 2);
    const int loads = page->view()->loadsStarted();
    mgmt::press(d, "ConfirmButton");
    QWidget *cred = nullptr;
    ASSERT_TRUE(mgmt::waitFor([&] { return (cred = m_window->findChild<QWidget *>(QStringLiteral("CredentialsDialog"))); }));
    mgmt::press(cred, "close");
    ASSERT_TRUE(loaded(page->view(), loads));
    bool found = false;
    for (QWidget *c : cards(page))
        found = found || text(c, "heading") == QStringLiteral("قسم مبيعات ذي قار");
    EXPECT_TRUE(found);
    applyLook(true);
    shot(m_window.get(), QStringLiteral("accounts_director_1000_dark"));
}

namespace {

// A signed-in account's access token, through the password sign-in.
QByteArray tokenOf(const Credentials &c)
{
    const testing_support::LocalBackend &b = testing_support::LocalBackend::instance();
    // The auth service knows an account by an email made of its lower-cased username and the
    // sign-in domain, with the code as its password.
    const QJsonObject body{{QStringLiteral("email"), c.username.toLower() + QLatin1Char('@') + b.signinDomain()},
                           {QStringLiteral("password"), c.code}};
    const testing_support::HttpReply r = testing_support::httpCall(
        "POST", QStringLiteral("/auth/v1/token?grant_type=password"), {}, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Empty when the sign-in was refused; the callers assert on that before racing with the token.
    return r.object().value(QStringLiteral("access_token")).toString().toUtf8();
}

// One call of the accounts function sent from a session of its own, without
// waiting: the other department's device.
struct Pending
{
    // A manager of its own keeps this call apart from the application's client, so the two
    // requests do not share a queue or a session.
    QNetworkAccessManager nam;
    QNetworkReply *reply = nullptr;
    bool done() const { return reply && reply->isFinished(); }
    // Needs a sent request; race() waits for done() before its callers ask for the status.
    int status() const { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
    // Reading empties the reply, so a second call would give an empty object. The tests therefore
    // keep the first result in a variable.
    QJsonObject body() { return QJsonDocument::fromJson(reply->readAll()).object(); }
    void send(const QByteArray &token, const QJsonObject &call)
    {
        const testing_support::LocalBackend &b = testing_support::LocalBackend::instance();
        QNetworkRequest req(QUrl(b.baseUrl() + QStringLiteral("/functions/v1/accounts")));
        req.setRawHeader("apikey", b.anonKey());
        req.setRawHeader("Authorization", "Bearer " + token);
        req.setRawHeader("Content-Type", "application/json");
        reply = nam.post(req, QJsonDocument(call).toJson(QJsonDocument::Compact));
    }
};

// The confirmation on screen and `other`'s call, sent in the order given, both to their end.
// The credentials the screen shows, null when the screen lost and said so in a snack; nothing
// when either end never came.
std::optional<QWidget *> race(QWidget *window, QWidget *ask, Pending &other, const QByteArray &token,
                              const QJsonObject &call, bool screenFirst)
{
    // The order is that of sending, not of arrival or completion. Either side may still win, so
    // the tests check the outcome from the answers and do not assume that the first sender gets
    // the account.
    if (!screenFirst)
        other.send(token, call);
    mgmt::press(ask, "ConfirmButton");
    if (screenFirst)
        other.send(token, call);
    QWidget *cred = nullptr;
    // Both ends are needed before anything is compared: the other reply finished, and the screen
    // showing credentials or a snack. Twenty seconds is the limit for the two together.
    const bool ended = mgmt::waitFor([&] {
        for (QWidget *c : window->findChildren<QWidget *>(QStringLiteral("CredentialsDialog")))
            if (c->isVisible())
                cred = c;
        return other.done() && (cred || !snack(window).isEmpty());
    }, 20000);
    // An empty optional means that the race did not finish, which differs from a null pointer
    // inside it, the sign that the screen was refused.
    if (!ended)
        return std::nullopt;
    return cred;
}

} // namespace

// Two departments make the director account at once, each from its own
// session: one gets the account, the other the backend's refusal on its
// screen, and the loser leaves nothing behind. The shared world has its
// director; for this test it stands aside (a stopped department of no
// governorate) and comes back after.
TEST_F(Accounts, TwoDepartmentsMakingTheDirectorAtOnceMakeOne)
{
    startReal();
    const World &w = world();
    ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
    // Noted before the role is changed, since afterwards this account can no longer be found as
    // the director.
    const QString director = sql(QStringLiteral("select id from accounts where role = 'director'"));
    ASSERT_FALSE(director.isEmpty());
    const QByteArray otherSession = tokenOf(w.adminB);
    ASSERT_FALSE(otherSession.isEmpty());
    const QString refusal = QStringLiteral("يوجد حساب لمدير مبيعات الطاقة مسبقاً");
    signInAs(w.adminA);

    // Each order of the two requests once.
    for (const bool screenFirst : {true, false}) {
        SCOPED_TRACE(screenFirst ? "the screen's request first" : "the other session's first");
        // Repeated at the start of each round, because the end of the round before gave the role
        // back.
        sql(QStringLiteral("update accounts set role = 'admin', governorate = '', disabled = true where id = '%1'").arg(director));
        // Counted per round, after the world's director was set aside. That step changes a row
        // without adding one, so any growth comes from the race.
        const QString users = sql(QStringLiteral("select count(*) from auth.users"));
        const QString accounts = sql(QStringLiteral("select count(*) from accounts"));
        const QString codes = sql(QStringLiteral("select count(*) from private.account_codes"));

        window(1000, 860);
        auto *page = new AdminSettingsPage;
        hold(page);
        auto *tile = page->findChild<DirectorAccountTile *>();
        ASSERT_NE(tile, nullptr);
        // has() is empty until the server has answered, so the test waits for a value first and
        // then checks that it is false.
        ASSERT_TRUE(mgmt::waitFor([&] { return tile->has().has_value(); }));
        ASSERT_EQ(tile->has(), std::optional<bool>(false)) << "no director: the tile offers one";
        page->findChild<TileRow *>(QStringLiteral("director"))->tap();
        QWidget *ask = dialog(m_window.get());
        ASSERT_NE(ask, nullptr);

        Pending other;
        const QJsonObject call{{QStringLiteral("action"), QStringLiteral("make_director")}};
        const std::optional<QWidget *> raced = race(m_window.get(), ask, other, otherSession, call, screenFirst);
        ASSERT_TRUE(raced.has_value());
        QWidget *cred = *raced;
        const int otherStatus = other.status();
        const QJsonObject otherBody = other.body();

        // Exactly one made it.
        EXPECT_EQ(cred != nullptr, otherStatus == 409) << otherStatus;
        // One director alone would not show a half-made loser. Each table must also have grown by
        // exactly one: with 5 users before, 6 is right, and 7 would mean that the refused request
        // left its user behind.
        EXPECT_EQ(sql(QStringLiteral("select count(*) from accounts where role = 'director'")), QStringLiteral("1"));
        EXPECT_EQ(sql(QStringLiteral("select count(*) from auth.users")).toInt(), users.toInt() + 1);
        EXPECT_EQ(sql(QStringLiteral("select count(*) from accounts")).toInt(), accounts.toInt() + 1);
        EXPECT_EQ(sql(QStringLiteral("select count(*) from private.account_codes")).toInt(), codes.toInt() + 1);
        // The username from the database is compared with whichever side reports success, so the
        // winner must hold the account that really exists.
        const QString made = sql(QStringLiteral("select username from accounts where role = 'director'"));
        if (cred) {
            // The screen won: its dialog shows the account the backend holds,
            // and the other session was refused in words.
            EXPECT_EQ(credentialValue(cred, "usernameLine"), made);
            EXPECT_EQ(otherBody.value(QStringLiteral("error")).toString(), refusal);
            mgmt::press(cred, "close");
            ASSERT_TRUE(closed(m_window.get()));
            EXPECT_TRUE(shown(tile, "director").isEmpty()) << "made once: the tile goes";
        } else {
            // The other session won: the screen shows the refusal in red.
            EXPECT_EQ(otherStatus, 200);
            EXPECT_EQ(otherBody.value(QStringLiteral("username")).toString(), made);
            EXPECT_EQ(snack(m_window.get()), refusal);
        }

        // The world's director comes back; the one made here goes.
        const QString madeId = sql(QStringLiteral("select id from accounts where role = 'director'"));
        // Removes the account and the user's identities, tokens and sessions before the user they
        // refer to, then restores the world's director. All of it goes in one batch, so the next
        // round or test finds the world as it was.
        sql(QStringLiteral("delete from accounts where id = '%1';"
                           "delete from auth.identities where user_id = '%1';"
                           "delete from auth.refresh_tokens where user_id::text = '%1';"
                           "delete from auth.sessions where user_id = '%1';"
                           "delete from auth.users where id = '%1';"
                           "update accounts set role = 'director', governorate = '', disabled = false where id = '%2';")
                .arg(madeId, director));
        // Ends the page and its dialogs before the next round builds its own, so neither the
        // credentials nor the snack of this round can be read as that round's result.
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(sql(QStringLiteral("select count(*) from accounts where role = 'director'")), QStringLiteral("1"));
    // Signs in as well as counting, because a restored role would not help if the account were
    // still disabled or its code lost.
    EXPECT_FALSE(failureOf(cloud.signIn(w.director.username, w.director.code)).has_value()) << "the world's director is back";
    settle();
}

// The director's two devices make the department of one governorate at
// once: one gets the account, the other the backend's refusal, and nothing
// of the loser remains. The department made here goes again after.
TEST_F(Accounts, TwoSessionsMakingOneDepartmentAtOnceMakeOne)
{
    startReal();
    const World &w = world();
    ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
    const QString governorate = QStringLiteral("المثنى");
    // The race means something only if nobody holds this governorate yet. It is also what lets the
    // later queries find the new department by governorate alone.
    ASSERT_EQ(sql(QStringLiteral("select count(*) from accounts where role = 'admin' and governorate = '%1'").arg(governorate)),
              QStringLiteral("0"));
    // The other session belongs to the same director as the screen, so the backend has to decide
    // between two requests of one account, not of two.
    const QByteArray otherSession = tokenOf(w.director);
    ASSERT_FALSE(otherSession.isEmpty());
    const QString refusal = QStringLiteral("لهذه المحافظة حساب قسم مبيعات مسبقاً");
    signInAs(w.director);

    for (const bool screenFirst : {true, false}) {
        SCOPED_TRACE(screenFirst ? "the screen's request first" : "the other session's first");
        const QString users = sql(QStringLiteral("select count(*) from auth.users"));
        const QString accounts = sql(QStringLiteral("select count(*) from accounts"));
        window(1000, 860);
        auto *page = new AccountsPage;
        hold(page);
        ASSERT_TRUE(loaded(page->view()));
        page->create();
        QWidget *ask = dialog(m_window.get());
        ASSERT_NE(ask, nullptr);
        auto *box = ask->findChild<QComboBox *>(QStringLiteral("governorate"));
        ASSERT_NE(box, nullptr);
        // Chosen by position and then confirmed by its text. startsWith allows for a mark behind
        // the name, so this checks the choice and not whether the governorate is taken.
        box->setCurrentIndex(3);
        ASSERT_TRUE(box->currentText().startsWith(governorate));

        Pending other;
        const QJsonObject call{{QStringLiteral("action"), QStringLiteral("create_department")},
                               {QStringLiteral("governorate"), governorate}};
        const std::optional<QWidget *> raced = race(m_window.get(), ask, other, otherSession, call, screenFirst);
        ASSERT_TRUE(raced.has_value());
        QWidget *cred = *raced;
        const int otherStatus = other.status();
        const QJsonObject otherBody = other.body();
        // Ties the two results together: the screen has credentials exactly when the other request
        // got 409. Both winning or both losing breaks the equality.
        EXPECT_EQ(cred != nullptr, otherStatus == 409) << otherStatus;
        EXPECT_EQ(sql(QStringLiteral("select count(*) from accounts where role = 'admin' and governorate = '%1'").arg(governorate)),
                  QStringLiteral("1"));
        EXPECT_EQ(sql(QStringLiteral("select count(*) from auth.users")).toInt(), users.toInt() + 1);
        EXPECT_EQ(sql(QStringLiteral("select count(*) from accounts")).toInt(), accounts.toInt() + 1);
        const QString made =
            sql(QStringLiteral("select username from accounts where role = 'admin' and governorate = '%1'").arg(governorate));
        if (cred) {
            EXPECT_EQ(credentialValue(cred, "usernameLine"), made);
            EXPECT_EQ(otherBody.value(QStringLiteral("error")).toString(), refusal);
            mgmt::press(cred, "close");
            ASSERT_TRUE(closed(m_window.get()));
        } else {
            EXPECT_EQ(otherStatus, 200);
            EXPECT_EQ(otherBody.value(QStringLiteral("username")).toString(), made);
            EXPECT_EQ(snack(m_window.get()), refusal);
        }
        // Closing the credentials does not yet end the action, and the page must be idle before
        // its account is deleted and its window destroyed.
        ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
        const QString madeId =
            sql(QStringLiteral("select id from accounts where role = 'admin' and governorate = '%1'").arg(governorate));
        sql(QStringLiteral("delete from accounts where id = '%1';"
                           "delete from auth.identities where user_id = '%1';"
                           "delete from auth.refresh_tokens where user_id::text = '%1';"
                           "delete from auth.sessions where user_id = '%1';"
                           "delete from auth.users where id = '%1';")
                .arg(madeId));
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A branch stopped by its department while its device is signed in: the
// device's next account refresh (at its next start) signs it out and the
// sign-in screen says why; enabled again, it signs in.
TEST_F(Accounts, AStoppedAccountsDeviceIsSignedOutAtItsNextRefresh)
{
    startReal();
    const World &w = world();
    ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
    signInAs(w.adminA);
    const Credentials branch = resultOf(cloud.management().createBranch(QStringLiteral("فرع مبيعات الميمونة")));
    const QString id = sql(QStringLiteral("select id from accounts where username = '%1'").arg(branch.username));

    // The branch's device signs in and keeps its session.
    const auto deviceStore = [] {
        // Installs an empty store and returns a pointer for looking inside, while ownership goes
        // to the platform. Each call puts a new store in place, so a pointer from an earlier call
        // is not used after the next one.
        auto store = std::make_unique<platform::MemorySecureStore>();
        platform::MemorySecureStore *raw = store.get();
        platform::setSecureStore(std::move(store));
        return raw;
    };
    platform::MemorySecureStore *device = deviceStore();
    cloud.resetForTests();
    startReal();
    signInAs(branch);
    ASSERT_TRUE(device->entries.contains(QStringLiteral("varnod_session")));
    // A copy, not a reference: the store it comes from is replaced when the scene moves to the
    // department's computer.
    const QHash<QString, QString> kept = device->entries;
    QMap<QString, QString> deviceSettings;
    // The settings that say which account the device belongs to. They are saved now because
    // signing in as the department below overwrites them.
    for (const char *key : {"account_id", "account_username", "account_role", "branch_id", "branch_name", "governorate"})
        deviceSettings.insert(QString::fromLatin1(key), Repo::instance().setting(QString::fromLatin1(key)));

    // Meanwhile, on the department's computer, its accounts page stops it.
    settle();
    cloud.resetForTests();
    deviceStore();
    startReal();
    signInAs(w.adminA);
    window(1000, 860);
    auto *page = new AccountsPage;
    hold(page);
    ASSERT_TRUE(loaded(page->view()));
    QWidget *card = cardOf(page, id);
    ASSERT_NE(card, nullptr);
    const int loads = page->view()->loadsStarted();
    button(card, "toggle")->click();
    // Unlike enabling, stopping an account asks first, so the change is sent only after the
    // confirmation.
    QWidget *ask = dialog(m_window.get());
    ASSERT_NE(ask, nullptr);
    mgmt::press(ask, "ConfirmButton");
    ASSERT_TRUE(loaded(page->view(), loads));
    ASSERT_EQ(sql(QStringLiteral("select disabled from accounts where id = '%1'").arg(id)), QStringLiteral("t"));
    m_window.reset();

    // The device starts again with what it kept.
    settle();
    cloud.resetForTests();
    // Session and settings must both be back before startReal(), because the start is what finds
    // the kept session and refreshes the account.
    device = deviceStore();
    device->entries = kept;
    Repo::instance().saveSettings(deviceSettings);
    ASSERT_TRUE(cloud.signedOutWhy().isEmpty());
    startReal();
    // The emptied role is the sign that the sign-out has happened. It comes from a request made at
    // the start, hence the wait, and the remaining checks look at what the sign-out left behind.
    ASSERT_TRUE(mgmt::waitFor([] { return Repo::instance().setting(QStringLiteral("account_role")).isEmpty(); }, 20000))
        << "the refresh at start signs the stopped account out";
    settle();
    EXPECT_FALSE(cloud.hasSession());
    EXPECT_FALSE(device->entries.contains(QStringLiteral("varnod_session"))) << "no session is left on the device";
    EXPECT_TRUE(Repo::instance().setting(QStringLiteral("branch_id")).isEmpty());
    EXPECT_EQ(cloud.signedOutWhy(), QStringLiteral("هذا الحساب موقوف — راجع الدائرة"));
    {
        window(420, 860);
        auto *login = new LoginPage;
        hold(login);
        // The page is built after the sign-out, so the reason has to be kept somewhere that a new
        // sign-in page can read, not just announced at the moment it happened.
        EXPECT_EQ(login->error(), QStringLiteral("هذا الحساب موقوف — راجع الدائرة"));
        EXPECT_EQ(shown(login, "error").size(), 1);
        shot(m_window.get(), QStringLiteral("login_stopped_420"));
        m_window.reset();
    }
    // While stopped, signing in is refused in the same words.
    EXPECT_EQ(failureOf(cloud.signIn(branch.username, branch.code)).value_or(QString()),
              QStringLiteral("هذا الحساب موقوف — راجع الدائرة"));
    settle();

    // Enabled again, the device signs in, and the reason is gone.
    cloud.resetForTests();
    deviceStore();
    startReal();
    signInAs(w.adminA);
    // Enabled through the management call this time; the page's own button is covered by the round
    // test.
    ASSERT_FALSE(failureOf(cloud.management().setDisabled(id, false)).has_value());
    settle();
    cloud.resetForTests();
    deviceStore();
    startReal();
    signInAs(branch);
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("account_role")), QStringLiteral("branch"));
    // A successful sign-in must also clear the reason, or the sign-in page would go on showing it.
    EXPECT_TRUE(cloud.signedOutWhy().isEmpty());
    settle();
}

// A question about the director that the server did not answer is no
// answer: the tile says it could not ask, and asks again once the session
// is back ("تسجيل الدخول من جديد"), then shows what the server said.
TEST_F(Accounts, TheDirectorTileAsksAgainAfterAFailedQuestion)
{
    startReal();
    const World &w = world();
    ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
    signInAs(w.adminA);
    cloud.client()->forgetSession(); // ended on the server, say

    window(1000, 860);
    auto *page = new AdminSettingsPage;
    hold(page);
    auto *tile = page->findChild<DirectorAccountTile *>();
    ASSERT_NE(tile, nullptr);
    auto *row = page->findChild<TileRow *>(QStringLiteral("director"));
    ASSERT_NE(row, nullptr);
    // The row's text is what tells that the question failed, since has() stays empty both before
    // an answer and after a failure.
    ASSERT_TRUE(mgmt::waitFor([&] { return row->subtitle() == DirectorAccountTile::unaskedText; }));
    // Empty and not false: false would offer to make a director although nobody knows whether
    // there is one.
    EXPECT_EQ(tile->has(), std::nullopt);
    EXPECT_TRUE(row->isVisibleTo(page)) << "it says it could not ask";
    EXPECT_EQ(row->subtitle(), DirectorAccountTile::unaskedText);
    shot(tile, QStringLiteral("director_tile_unasked"));

    // Needs the code alone, as the device still knows whose session ended. The tile gets no call
    // from the test; it has to ask again by itself once the session is back.
    ASSERT_FALSE(failureOf(cloud.signInAgain(w.adminA.code)));
    ASSERT_TRUE(mgmt::waitFor([&] { return tile->has().has_value(); }));
    EXPECT_EQ(tile->has(), std::optional<bool>(true)) << "the world has its director";
    // With a director known to exist there is nothing to offer, so the row that showed the failed
    // question disappears.
    EXPECT_FALSE(row->isVisibleTo(page));
}
