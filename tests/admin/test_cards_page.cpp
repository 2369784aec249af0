// The program administrator's cards page: kept codes read only when shown
// or printed, masked again when hidden, renewals and prints; requests to the
// stand-in recorded through a proxy.
#include "admin_test.h"
#include "recording_proxy.h"

#include "ui/sysadmin/sys_accounts.h"
#include "ui/frame/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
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

bool pageSettled(SysAccountsPage *page, int loadsBefore)
{
    // Every load started has come back: a reload and a refresh overlap, and
    // the requests of the one overtaken still go by.
    return mgmt::waitFor([&] {
               return page->loadsStarted() > loadsBefore && page->loadsEnded() == page->loadsStarted() && !page->busy();
           }) &&
           page->loaded();
}

QWidget *rowOf(SysAccountsPage *page, const QString &id)
{
    for (QWidget *r : shown(page, QStringLiteral("AccountRow")))
        if (r->property("accountId").toString() == id)
            return r;
    return nullptr;
}

// Every text a widget under `root` shows.
QStringList textsUnder(QWidget *root)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>())
        out << l->text();
    for (QPushButton *b : root->findChildren<QPushButton *>())
        out << b->text();
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
        out << e->text();
    return out;
}

bool anyFileHolds(const QString &folder, const QByteArray &needle)
{
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            return true;
    }
    return false;
}

} // namespace

class CardsPage : public LiveTest
{
protected:
    void SetUp() override
    {
        LiveTest::SetUp();
        startReal();
        const World &w = world();
        ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
        // Sign in through the proxy, so every later request is seen.
        cloud.resetForTests();
        proxy = std::make_unique<RecordingProxy>(realConfig().url);
        BackendConfig c = realConfig();
        c.url = proxy->url();
        cloud.init(c);
        settle();
        signInAs(w.sysadmin);
        proxy->requests.clear();
    }
    void TearDown() override
    {
        LiveTest::TearDown();
        proxy.reset();
    }
    SysAccountsPage *open(int width = 1360)
    {
        window(width, 860);
        auto *page = new SysAccountsPage;
        hold(page);
        EXPECT_TRUE(pageSettled(page, 0));
        return page;
    }
    QList<RecordingProxy::Request> codeReads() const
    {
        QList<RecordingProxy::Request> out;
        // One read is its first page; the empty page that ends it is no
        // second read.
        for (const auto &r : proxy->requests)
            if (r.path.endsWith(QLatin1String("/account_codes")) && r.param(QStringLiteral("offset")).toInt() == 0)
                out << r;
        return out;
    }
    QString idOf(const Credentials &c)
    {
        return sql(QStringLiteral("select id from accounts where username = '%1'").arg(c.username));
    }
    // Through the backend's view, which decrypts for the signed-in administrator.
    QString keptCode(const QString &id)
    {
        const auto codes = resultOf(cloud.management().keptCodesOf({id}));
        return codes.value(id);
    }
    std::unique_ptr<RecordingProxy> proxy;
};

TEST_F(CardsPage, CodesAreReadOnlyWhenRevealedAndGoWhenMaskedOrHidden)
{
    testing::internal::CaptureStderr();
    const World &w = world();
    SysAccountsPage *page = open();
    ASSERT_TRUE(page->loaded());
    EXPECT_EQ(page->timer()->interval(), 30000);
    EXPECT_TRUE(page->timer()->isActive());
    // A load, a reload and two timer turns: ids only.
    page->reload();
    ASSERT_TRUE(pageSettled(page, 1));
    page->refresh();
    ASSERT_TRUE(pageSettled(page, 2));
    page->refresh();
    ASSERT_TRUE(pageSettled(page, 3));
    ASSERT_FALSE(codeReads().isEmpty());
    for (const auto &r : codeReads())
        EXPECT_EQ(r.param(QStringLiteral("select")), QStringLiteral("account_id")) << r.query.toString().toStdString();
    EXPECT_EQ(page->heldCodes(), 0);

    // Reveal the Basra branch account's code: one account asked for.
    const QString id = idOf(w.br3);
    const QString code = keptCode(id);
    ASSERT_FALSE(code.isEmpty());
    page->setExpanded(w.b3, true);
    QWidget *row = rowOf(page, id);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(textsUnder(page).contains(code));
    proxy->requests.clear();
    button(row, "code")->click();
    ASSERT_TRUE(mgmt::waitFor([&] { return page->revealed().contains(id); }));
    ASSERT_EQ(codeReads().size(), 1);
    EXPECT_EQ(codeReads()[0].param(QStringLiteral("account_id")), QStringLiteral("in.(") + id + QStringLiteral(")"));
    EXPECT_TRUE(codeReads()[0].param(QStringLiteral("select")).contains(QStringLiteral("code")));
    EXPECT_TRUE(textsUnder(page).contains(code));
    shot(m_window.get(), QStringLiteral("cards_revealed_1360"));

    // Masked: the code is in no widget and no longer held.
    button(rowOf(page, id), "code")->click();
    QApplication::processEvents();
    EXPECT_FALSE(textsUnder(page).contains(code));
    EXPECT_EQ(page->heldCodes(), 0);

    // Revealed again, then the tab left: masked.
    button(rowOf(page, id), "code")->click();
    ASSERT_TRUE(mgmt::waitFor([&] { return page->revealed().contains(id); }));
    page->hide();
    QApplication::processEvents();
    EXPECT_TRUE(page->revealed().isEmpty());
    EXPECT_EQ(page->heldCodes(), 0);
    EXPECT_FALSE(textsUnder(page).contains(code));
    page->show();
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find(code.toStdString()), std::string::npos);
    EXPECT_FALSE(anyFileHolds(support(), code.toUtf8()));
}

TEST_F(CardsPage, PrintingABranchWithAMissingCodeRenewsItAndHandsTheFreshCodes)
{
    const World &w = world();
    // The Maysan branch account's code is not kept (made before codes were).
    const QString id = idOf(w.br2);
    sql(QStringLiteral("delete from private.account_codes where account_id = '%1';").arg(id));
    SysAccountsPage *page = open();
    QList<CardSheet> sheets;
    page->onSheets = [&](const QList<CardSheet> &s) { sheets = s; };
    page->setExpanded(w.b2, true);
    QWidget *card = nullptr;
    for (QWidget *c : shown(page, "BranchCard"))
        if (c->property("branchId").toString() == w.b2)
            card = c;
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(textsUnder(card).contains(QStringLiteral("1 بلا رمز محفوظ")));
    EXPECT_TRUE(textsUnder(rowOf(page, id)).contains(QStringLiteral("غير محفوظ")));
    button(card, "printBranch")->click();
    QWidget *d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(text(d, "missingText").startsWith(QStringLiteral("1 من الحسابات لا يُعرف رمزها")));
    shot(m_window.get(), QStringLiteral("cards_missing_dialog"));
    proxy->requests.clear();
    mgmt::press(d, "renewAndPrint");
    ASSERT_TRUE(mgmt::waitFor([&] { return !sheets.isEmpty(); }));
    ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
    // One group of one account renews through a new code, a larger one
    // through the renewal of the branch's missing codes.
    QStringList actions;
    for (const auto &r : proxy->requests)
        if (r.path.endsWith(QLatin1String("/accounts")) && r.method == "POST")
            actions << QJsonDocument::fromJson(r.body).object().value("action").toString();
    const bool alone = page->data()->ofBranch(w.b2).size() == 1;
    EXPECT_EQ(actions, QStringList{alone ? QStringLiteral("reset_code") : QStringLiteral("renew_codes")});
    ASSERT_EQ(sheets.size(), 1);
    std::optional<QString> fresh;
    for (const AccountCard &c : sheets[0].cards)
        if (c.username == w.br2.username)
            fresh = c.code;
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(*fresh, keptCode(id));
    // The old code no longer signs in; the printed one does.
    m_window.reset();
    cloud.resetForTests();
    startReal();
    EXPECT_TRUE(failureOf(cloud.signIn(w.br2.username, w.br2.code)).has_value());
    settle();
    EXPECT_FALSE(failureOf(cloud.signIn(w.br2.username, *fresh)).has_value());
    settle();
}

TEST_F(CardsPage, OneAccountRenewsThroughANewCodeAndPrintingWithoutLeavesTheFieldEmpty)
{
    const World &w = world();
    const QString id = idOf(w.br3);
    sql(QStringLiteral("delete from private.account_codes where account_id = '%1';").arg(id));
    SysAccountsPage *page = open(420);
    QList<CardSheet> sheets;
    page->onSheets = [&](const QList<CardSheet> &s) { sheets = s; };
    page->setExpanded(w.b3, true);
    shot(m_window.get(), QStringLiteral("cards_420"));
    // Without: the card's code field stays empty.
    button(rowOf(page, id), "printOne")->click();
    QWidget *d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    mgmt::press(d, "printWithout");
    ASSERT_TRUE(mgmt::waitFor([&] { return !sheets.isEmpty(); }));
    ASSERT_EQ(sheets[0].cards.size(), 1);
    EXPECT_FALSE(sheets[0].cards[0].code.has_value());
    ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
    // Renewed: one reset_code for the one account.
    sheets.clear();
    proxy->requests.clear();
    button(rowOf(page, id), "printOne")->click();
    d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    mgmt::press(d, "renewAndPrint");
    ASSERT_TRUE(mgmt::waitFor([&] { return !sheets.isEmpty(); }));
    QStringList actions;
    for (const auto &r : proxy->requests)
        if (r.path.endsWith(QLatin1String("/accounts")) && r.method == "POST")
            actions << QJsonDocument::fromJson(r.body).object().value("action").toString();
    EXPECT_EQ(actions, QStringList{"reset_code"});
    ASSERT_TRUE(sheets[0].cards[0].code.has_value());
    EXPECT_EQ(*sheets[0].cards[0].code, keptCode(id));
    ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
}

// Against a fake backend: a failed read of the fresh codes ends the print
// with a red snack, and presses while busy do nothing.
class CardsFake : public LiveTest
{
};

TEST_F(CardsFake, AFailedFreshCodesReadEndsThePrintWithASnack)
{
    startFake();
    int codeReads = 0;
    QStringList actions;
    fake->handler = [&](const fake::Request &s) -> fake::Response {
        if (s.path.endsWith(QLatin1String("/accounts")) && s.method == "GET")
            return {200, R"([{"id":"a1","username":"u1","role":"branch","disabled":false,"branch_id":"b1","governorate":"ميسان"},
                              {"id":"a2","username":"u2","role":"auditor","disabled":false,"branch_id":"b1","governorate":"ميسان"}])"};
        if (s.path.endsWith(QLatin1String("/account_codes")) && s.param("offset").toInt() == 0) {
            // The first read is the load's; the second the fresh codes'.
            if (++codeReads >= 2)
                return {500, "{}"};
            return {200, R"([{"account_id":"a1"}])"};
        }
        if (s.path.endsWith(QLatin1String("/branches")))
            return {200, R"([{"id":"b1","name":"فرع مبيعات العمارة","governorate":"ميسان"}])"};
        if (s.path.endsWith(QLatin1String("/accounts")) && s.method == "POST") {
            actions << QJsonDocument::fromJson(s.body).object().value("action").toString();
            return {200, R"({"renewed":1})"};
        }
        return {200, "[]"};
    };
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("sysadmin")},
                                   {QStringLiteral("account_username"), QStringLiteral("me")}});
    window(1360, 860);
    auto *page = new SysAccountsPage;
    hold(page);
    ASSERT_TRUE(mgmt::waitFor([&] { return page->loaded(); }));
    bool printed = false;
    page->onSheets = [&](const QList<CardSheet> &) { printed = true; };
    page->print(page->allGroups());
    QWidget *d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    // A second print while the first asks does nothing.
    page->print(page->allGroups());
    EXPECT_EQ(m_window->findChildren<OverlayDialog *>().size(), 1);
    mgmt::press(d, "renewAndPrint");
    ASSERT_TRUE(mgmt::waitFor([&] { return !snack(m_window.get()).isEmpty(); }));
    EXPECT_EQ(actions, QStringList{"renew_codes"});
    EXPECT_FALSE(snack(m_window.get()).isEmpty());
    ASSERT_TRUE(mgmt::waitFor([&] { return !page->busy(); }));
    EXPECT_FALSE(printed);
}

// A card sheet names its branch once, whatever the name holds, and a branch
// of no governorate says so instead of ending on a dash; its line begins
// with what it names.
TEST_F(CardsFake, ABranchIsNamedOnceAndOneOfNoGovernorateSaysSo)
{
    startFake();
    fake->handler = [&](const fake::Request &s) -> fake::Response {
        if (s.path.endsWith(QLatin1String("/accounts")) && s.method == "GET")
            return {
                200,
                R"([{"id":"a1","username":"u1","role":"branch","disabled":false,"branch_id":"b1","governorate":"ميسان"},
                              {"id":"a2","username":"u2","role":"branch","disabled":false,"branch_id":"b2","governorate":""}])"};
        if (s.path.endsWith(QLatin1String("/account_codes")))
            return {200, R"([{"account_id":"a1"},{"account_id":"a2"}])"};
        if (s.path.endsWith(QLatin1String("/branches")))
            return {200, R"([{"id":"b1","name":"فرع مبيعات العمارة","governorate":"ميسان"},
                              {"id":"b2","name":"الكحلاء","governorate":""}])"};
        return {200, "[]"};
    };
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("sysadmin")},
                                   {QStringLiteral("account_username"), QStringLiteral("me")}});
    window(1360, 860);
    auto *page = new SysAccountsPage;
    hold(page);
    ASSERT_TRUE(mgmt::waitFor([&] { return page->loaded(); }));
    QStringList titles;
    for (const SysAccountsPage::Group &g : page->allGroups())
        titles << g.title;
    EXPECT_TRUE(titles.contains(QStringLiteral("فرع مبيعات العمارة — ميسان"))) << titles.join(u'|').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("فرع الكحلاء — بلا محافظة"))) << titles.join(u'|').toStdString();
    QStringList lines;
    for (QWidget *l : shown(page, "branchLine"))
        lines << l->property("text").toString();
    ASSERT_EQ(lines.size(), 2);
    for (const QString &line : lines) {
        EXPECT_FALSE(line.startsWith(QStringLiteral(" •")) || line.startsWith(QStringLiteral("•")))
            << line.toStdString();
    }
    EXPECT_TRUE(lines.contains(QStringLiteral("بلا محافظة • 1 حساب • 0 قارئ"))) << lines.join(u'|').toStdString();
    // The printed heading: the word once.
    bool printed = false;
    QList<CardSheet> sheets;
    page->onSheets = [&](const QList<CardSheet> &s) {
        sheets = s;
        printed = true;
    };
    page->print(page->allGroups());
    ASSERT_TRUE(mgmt::waitFor([&] { return printed; }));
    for (const CardSheet &s : sheets)
        EXPECT_FALSE(cards::headTitle(s.title).contains(QStringLiteral("فرع فرع"))) << s.title.toStdString();
}
