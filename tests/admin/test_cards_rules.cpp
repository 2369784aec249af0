// The cards page's rules over a fake backend: names, places and orders of
// the accounts, the search and the governorate filter, the own row, the
// renewal's texts and one action at a time.
#include "admin_test.h"

#include "ui/sysadmin/sys_accounts.h"
#include "ui/frame/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace models;
using namespace ui;
using namespace admintest;
using namespace admin_ui;

namespace {

// Builds an account whose user name is "user_" plus its id, so a test can tell a name that fell
// back to the user name ("user_odd") from one taken from a role, branch or reader. An omitted
// branch or reader stays nullopt rather than an empty string.
AccountEntry entry(const QString &id, const QString &role, std::optional<QString> branch = std::nullopt,
                   std::optional<QString> reader = std::nullopt, const QString &gov = {})
{
    AccountEntry a;
    a.id = id;
    a.username = QStringLiteral("user_") + id;
    a.role = role;
    a.branchId = std::move(branch);
    a.readerId = std::move(reader);
    a.governorate = gov;
    return a;
}

// One branch, three readers and twelve accounts, holding the awkward cases on purpose: px has an
// empty seal, "lost" names a reader absent from the readers, and "odd" has both an unlisted role
// and an unlisted branch x9.
AccountsData sample()
{
    AccountsData d;
    d.branches << mgmt::branch(QStringLiteral("x1"), QStringLiteral("ميسان"), 0, QStringLiteral("فرع مبيعات العمارة"));
    d.readers.insert(QStringLiteral("p9"), {QStringLiteral("علي"), QStringLiteral("9")});
    d.readers.insert(QStringLiteral("p10"), {QStringLiteral("حسن"), QStringLiteral("10")});
    d.readers.insert(QStringLiteral("px"), {QStringLiteral("بلا ختم"), QString()});
    // Added out of order, seal 10 before seal 9 and a2 before a1, so the order checks cannot pass
    // by merely keeping the order of insertion.
    d.accounts << entry("r10", "reader", "x1", "p10") << entry("rx", "reader", "x1", "px")
               << entry("r9", "reader", "x1", "p9") << entry("bk", "booker", "x1") << entry("au", "auditor", "x1")
               << entry("br", "branch", "x1") << entry("a2", "admin", {}, {}, QStringLiteral("ميسان"))
               << entry("a1", "admin", {}, {}, QStringLiteral("البصرة")) << entry("d", "director")
               << entry("s", "sysadmin") << entry("lost", "reader", "x1", "nobody") << entry("odd", "guest", "x9");
    return d;
}

// Keeps the list's order, so comparing the result checks sorting as well as membership.
QStringList ids(const QList<AccountEntry> &list)
{
    QStringList out;
    for (const AccountEntry &a : list)
        out << a.id;
    return out;
}

} // namespace

TEST(AccountsDataRules, NamesPlacesAndOrders)
{
    const AccountsData d = sample();
    // Returns a copy, and a blank entry for an unknown id, so a mistyped id shows up as a failed
    // comparison and not as a crash.
    const auto find = [&](const char *id) {
        for (const AccountEntry &a : d.accounts)
            if (a.id == QLatin1String(id))
                return a;
        return AccountEntry{};
    };
    // The fallbacks are the point here. A reader missing from the readers takes the role's label,
    // a branch account takes its branch's name, and an admin's name is built from the governorate.
    // An unknown role leaves the user name, and an unknown branch an empty place.
    struct Case
    {
        const char *id, *name, *place;
    } cases[] = {
        {"r9", "علي", "فرع مبيعات العمارة — ميسان"},
        {"lost", "قارئ مقياس", "فرع مبيعات العمارة — ميسان"},
        {"br", "فرع مبيعات العمارة", "فرع مبيعات العمارة — ميسان"},
        {"au", "مدقق الحاسبة", "فرع مبيعات العمارة — ميسان"},
        {"bk", "شعبة الحجز", "فرع مبيعات العمارة — ميسان"},
        {"a2", "قسم مبيعات ميسان", "محافظة ميسان"},
        {"d", "مدير مبيعات الطاقة", "كل المحافظات"},
        {"s", "مسؤول البرنامج", "كل المحافظات"},
        {"odd", "user_odd", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(d.nameOf(find(c.id)), QString::fromUtf8(c.name));
        EXPECT_EQ(d.placeOf(find(c.id)), QString::fromUtf8(c.place));
    }
    EXPECT_EQ(d.sealOf(find("r9")), QStringLiteral("9"));
    EXPECT_FALSE(d.sealOf(find("lost")).has_value());
    // A role outside the known ones is labelled with its own key.
    EXPECT_EQ(AccountsData::role(QStringLiteral("guest")).label, QStringLiteral("guest"));
    EXPECT_EQ(AccountsData::role(QStringLiteral("reader")).color, QColor(0xFF2F6FB0));
    // Seal 9 before 10; a reader without a numeric seal (or reader) last.
    EXPECT_EQ(ids(d.ofBranch(QStringLiteral("x1"))), (QStringList{"br", "au", "bk", "r9", "r10", "rx", "lost"}));
    // The sysadmin comes first, then the director, then the admins. "odd" is in neither this list
    // nor the branch's, since its role is unknown and its branch is x9.
    EXPECT_EQ(ids(d.management()), (QStringList{"s", "d", "a1", "a2"}));
    // The code is handed in by the caller. With nullopt the card keeps no code, while the role's
    // label and the seal are still filled from the data.
    const AccountCard card = d.cardOf(find("r9"), std::nullopt);
    EXPECT_EQ(card.role, QStringLiteral("قارئ مقياس"));
    EXPECT_EQ(card.seal, QStringLiteral("9"));
    EXPECT_FALSE(card.code.has_value());
}

class CardsRules : public LiveTest
{
protected:
    SysAccountsPage *open()
    {
        startFake();
        // Answers by the end of the path. Only a GET is answered with the account list, so a POST
        // to the same path falls through to the POST case, where its action is recorded. The
        // handler captures the fixture, so a test may change the reply after the page is open.
        fake->handler = [this](const fake::Request &s) -> fake::Response {
            if (s.path.endsWith(QLatin1String("/accounts")) && s.method == "GET")
                return {200, R"([
 {"id":"s","username":"me","role":"sysadmin","disabled":false,"branch_id":null,"governorate":""},
 {"id":"a1","username":"adm_basra","role":"admin","disabled":false,"branch_id":null,"governorate":"البصرة"},
 {"id":"a2","username":"adm_maysan","role":"admin","disabled":false,"branch_id":null,"governorate":"ميسان"},
 {"id":"b1","username":"br_amara","role":"branch","disabled":false,"branch_id":"x1","governorate":"ميسان"},
 {"id":"r1","username":"rd_12x","role":"reader","disabled":false,"branch_id":"x1","governorate":"ميسان","reader_id":"p1"},
 {"id":"b3","username":"br_zubair","role":"branch","disabled":false,"branch_id":"x3","governorate":"البصرة"}])"};
            // Only b1 and r1 have kept codes, which leaves s, a1, a2 and b3 without one.
            if (s.path.endsWith(QLatin1String("/account_codes")))
                return {200, R"([{"account_id":"b1"},{"account_id":"r1"}])"};
            if (s.path.endsWith(QLatin1String("/readers")))
                return {200, R"([{"id":"p1","name":"علي","seal_no":"123"}])"};
            if (s.path.endsWith(QLatin1String("/branches")))
                return {200, R"([{"id":"x1","name":"فرع مبيعات العمارة","governorate":"ميسان"},
                                 {"id":"x2","name":"فرع مبيعات المجر","governorate":"ميسان"},
                                 {"id":"x3","name":"فرع مبيعات الزبير","governorate":"البصرة"}])"};
            if (s.method == "POST") {
                actions << QJsonDocument::fromJson(s.body).object().value("action").toString();
                return {200, renewed};
            }
            return {200, "[]"};
        };
        // The saved user name is that of account s in the list above, which is what makes s the
        // own row.
        Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("sysadmin")},
                                       {QStringLiteral("account_username"), QStringLiteral("me")}});
        window(1360, 860);
        auto *page = new SysAccountsPage;
        hold(page);
        EXPECT_TRUE(mgmt::waitFor([&] { return page->loaded(); }));
        return page;
    }
    QStringList rowIds(SysAccountsPage *page)
    {
        QStringList out;
        for (QWidget *r : shown(page, QStringLiteral("AccountRow")))
            out << r->property("accountId").toString();
        return out;
    }
    QStringList branchIds(SysAccountsPage *page)
    {
        QStringList out;
        for (QWidget *r : shown(page, QStringLiteral("BranchCard")))
            out << r->property("branchId").toString();
        return out;
    }
    // The "action" of the posts answered by the fake, in order of arrival. A test clears it
    // between steps to count one step alone.
    QStringList actions;
    // The body sent back for a post, read when the request arrives. It has to be set before the
    // press that sends the request.
    QByteArray renewed = R"({"renewed":0})";
};

TEST_F(CardsRules, SearchAndGovernorateFilter)
{
    SysAccountsPage *page = open();
    // Closed branches show no rows; the management rows show.
    EXPECT_EQ(rowIds(page), (QStringList{"s", "a1", "a2"}));
    // The backend lists x1, x2, x3, but the Basra branch comes first on the page, ahead of the two
    // of Maysan.
    EXPECT_EQ(branchIds(page), (QStringList{"x3", "x1", "x2"}));
    struct Case
    {
        const char *query;
        QStringList rows, branches;
    } cases[] = {
        {"123", {"r1"}, {"x1"}},           // a whole seal
        {"12", {"r1"}, {"x1"}},            // not through the seal, through the user name rd_12x
        {"23", {}, {}},                    // a part of a seal matches nothing
        {"العمارة", {"b1", "r1"}, {"x1"}}, // the branch's name opens it
        {"BR_Z", {"b3"}, {"x3"}},          // user names in any case
        {"   ", {"s", "a1", "a2"}, {"x3", "x1", "x2"}},
        // Typed on an Arabic keyboard: the same seal and user name.
        {"١٢٣", {"r1"}, {"x1"}},
        {"۱۲۳", {"r1"}, {"x1"}},
        {"RD_١٢", {"r1"}, {"x1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        // Replaces the previous query, so the cases don't build on one another. The management
        // rows go as well when they don't match, and a query of blanks counts as none.
        page->searchField()->setText(QString::fromUtf8(c.query));
        // mid(0) is the whole list, so the rows must match in number and order.
        EXPECT_EQ(rowIds(page).mid(0), c.rows.isEmpty() ? QStringList{} : c.rows) << rowIds(page).join(',').toStdString();
        EXPECT_EQ(branchIds(page), c.branches);
    }
    // The last query would otherwise still narrow the page to r1 while the governorate is being
    // checked.
    page->searchField()->clear();
    // A governorate hides the other governorates' departments only.
    page->governorateField()->setCurrentIndex(page->governorateField()->findData(QStringLiteral("ميسان")));
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user, so
    // the test sends it by hand.
    emit page->governorateField()->activated(page->governorateField()->currentIndex());
    // The sysadmin belongs to no governorate and stays. Of the admins, only the one of Basra goes.
    EXPECT_EQ(rowIds(page), (QStringList{"s", "a2"}));
    EXPECT_EQ(branchIds(page), (QStringList{"x1", "x2"}));
    const QList<QWidget *> heading = shown(page, QStringLiteral("branchesHeading"));
    ASSERT_EQ(heading.size(), 1);
    EXPECT_EQ(qobject_cast<QLabel *>(heading[0])->text(), QStringLiteral("أفرع ميسان — 2"));
    // Print all under a governorate: its branches only, no management.
    const auto groups = page->allGroups();
    // The two groups are x1 and x2. A branch counts here even when, like x2, it has no accounts.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].title, QStringLiteral("فرع مبيعات العمارة — ميسان"));
}

TEST_F(CardsRules, TheOwnRowTheMissingCountAndOneActionAtATime)
{
    SysAccountsPage *page = open();
    QWidget *own = nullptr;
    for (QWidget *r : shown(page, QStringLiteral("AccountRow")))
        if (r->property("accountId") == QStringLiteral("s"))
            own = r;
    ASSERT_NE(own, nullptr);
    // The own row lacks the toggle button but still offers a new code.
    EXPECT_EQ(button(own, "toggle"), nullptr);
    EXPECT_NE(button(own, "newCode"), nullptr);
    EXPECT_EQ(text(own, "noCode"), QStringLiteral("غير محفوظ"));
    // The Zubair branch's one account has no kept code.
    QWidget *zubair = nullptr;
    for (QWidget *c : shown(page, QStringLiteral("BranchCard")))
        if (c->property("branchId") == QStringLiteral("x3"))
            zubair = c;
    ASSERT_NE(zubair, nullptr);
    QPushButton *chip = button(zubair, "missingChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("1 بلا رمز محفوظ"));
    // A renewal that renews nothing says so.
    chip->click();
    QWidget *d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    // The chip only asks. The request goes out on this press, and the default reply of 0 renewed
    // leads to the snack below.
    mgmt::press(d, "ConfirmButton");
    ASSERT_TRUE(mgmt::waitFor([&] { return snack(m_window.get()) == QStringLiteral("لا توجد حسابات بلا رمز"); }));
    // The page must be idle before the next step, or newCode would be ignored as a second action.
    ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
    EXPECT_EQ(actions, QStringList{"renew_codes"});
    // Two presses of "رمز جديد": one question, one new code.
    actions.clear();
    // A copy, so the entry stays valid for the later calls even if the page loads its data again.
    const AccountEntry b1 = [&] {
        for (const AccountEntry &a : page->data()->accounts)
            if (a.id == QLatin1String("b1"))
                return a;
        return AccountEntry{};
    }();
    page->newCode(b1);
    page->newCode(b1);
    d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    int open = 0;
    // Counts unfinished dialogs only, since the one closed earlier may still be a child of the
    // window.
    for (OverlayDialog *o : m_window->findChildren<OverlayDialog *>())
        open += !o->isFinished();
    EXPECT_EQ(open, 1);
    // Set before the confirming press, because a reset_code answer carries the user name and the
    // new code instead of a count.
    renewed = R"({"username":"br_amara","code":"NEWCODE1"})";
    mgmt::press(d, "ConfirmButton");
    QWidget *cred = nullptr;
    // The predicate also stores the dialog it finds, which is pressed below.
    ASSERT_TRUE(mgmt::waitFor([&] { return (cred = m_window->findChild<QWidget *>(QStringLiteral("CredentialsDialog"))); }));
    // Called while the credentials are still on show. The action lasts until that dialog is
    // closed, so this call must do nothing.
    page->newCode(b1);
    mgmt::press(cred, "close");
    ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
    // Three calls to newCode, one request: neither the repeat during the question nor the one
    // during the credentials reached the backend.
    EXPECT_EQ(actions, QStringList{"reset_code"});
}
