// The department's notices page: recipients and read states, the writes
// only for the department, the mode's book, and the round with a branch
// device against the stand-in.
#include "admin_test.h"

#include "ui/admin/notices_admin.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace models;
using namespace ui;
using namespace admintest;
using namespace admin_ui;

namespace {

// Checks the department's notices page at three depths. The first test calls the page's static
// text functions with notices built here. The next two run the page over a fake backend whose
// handler answers by path and method: one compares an account that may write with one that may not
// and then makes the load fail, the other squeezes a very long name into a narrow window. The last
// goes through a real backend, switching between a department account and a branch account.
// Settings are saved before a page is built or reloaded, and an action counts as done once a load
// newer than it has finished.
Notice notice(std::optional<QString> branch, QSet<QString> reads, const QString &governorate = QStringLiteral("ميسان"))
{
    Notice n;
    n.id = QStringLiteral("n1");
    // An empty optional addresses the notice to all branches of its governorate, a set one to that
    // single branch.
    n.branchId = std::move(branch);
    n.noticeReads = std::move(reads);
    n.governorate = governorate;
    n.title = QStringLiteral("عنوان");
    return n;
}

// Finds a sent notice's card by its exact title among the cards on show, and takes the first
// match, so titles within one test have to differ. The null it returns when there is no match is
// also used below as proof that a notice is not listed.
QWidget *cardTitled(QWidget *page, const QString &title)
{
    for (QWidget *c : shown(page, QStringLiteral("SentNoticeCard")))
        if (text(c, "title") == title)
            return c;
    return nullptr;
}

} // namespace

TEST(NoticeTexts, RecipientsAndReadStates)
{
    // The loaded branches, id to name. Their number is the total in the read text of a notice to
    // all, hence "of 2" below.
    const QHash<QString, QString> names{{"a", QStringLiteral("فرع العمارة")}, {"b", QStringLiteral("فرع المجر")}};
    // For a notice to all, the marks are counted against the loaded names: reads {a, z} over {a,
    // b} give 1 of 2, which is not complete. For a notice to one branch only that branch's own
    // mark matters, so a notice to b read by a is still unread. A recipient id without a name, as
    // z, leaves the bare word for a branch and no id on the screen.
    struct Case
    {
        const char *what;
        Notice n;
        const char *recipient;
        const char *read;
        bool complete;
    } cases[] = {
        {"to all, read by both", notice(std::nullopt, {"a", "b"}), "إلى جميع أفرع ميسان", "قرأه 2 من 2", true},
        // A mark of a branch the page did not load does not count.
        {"to all, one and a stranger", notice(std::nullopt, {"a", "z"}), "إلى جميع أفرع ميسان", "قرأه 1 من 2", false},
        {"to one, read", notice(QStringLiteral("a"), {"a"}), "إلى فرع العمارة", "قُرئ", true},
        {"to one, not read", notice(QStringLiteral("b"), {"a"}), "إلى فرع المجر", "لم يُقرأ بعد", false},
        {"to a branch not loaded", notice(QStringLiteral("z"), {}), "إلى فرع", "لم يُقرأ بعد", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NoticesAdminPage::recipientOf(c.n, names), QString::fromUtf8(c.recipient));
        const auto s = NoticesAdminPage::readStateOf(c.n, names);
        EXPECT_EQ(s.text, QString::fromUtf8(c.read));
        EXPECT_EQ(s.complete(), c.complete);
    }
    // The mode names the book and so the page's title. The last test sees the same title on the
    // window after a reload in the overruns mode.
    EXPECT_EQ(NoticesAdminPage::titleFor(QStringLiteral("overruns")), QStringLiteral("تبليغات المتجاوزين"));
    EXPECT_EQ(NoticesAdminPage::titleFor(QStringLiteral("electronic")), QStringLiteral("التبليغات"));
}

class NoticesPageTest : public LiveTest
{
};

TEST_F(NoticesPageTest, OnlyTheDepartmentWritesAndFailuresShow)
{
    startFake(true);
    // The handler captures this flag and the list by reference, so setting the flag after the role
    // cases turns each later answer into a 500 without a new handler.
    bool fail = false;
    QStringList patched;
    fake->handler = [&](const fake::Request &s) -> fake::Response {
        if (fail)
            return {500, "{}"};
        // One notice, to branch a and already read by it, so the card has to say "read" and not a
        // count.
        if (s.path.endsWith(QLatin1String("/notices")) && s.method == "GET")
            return {200, R"([{"id":"n1","branch_id":"a","title":"طلب تقرير","body":"نص","kind":"report",
                              "created_at":"2026-12-16T08:00:00Z","governorate":"ميسان","overruns":false,
                              "notice_reads":[{"branch_id":"a"}]}])"};
        // A withdrawal reaches the backend as a PATCH and not as a DELETE. The 204 has no body, so
        // the page has to take an empty answer as success.
        if (s.path.endsWith(QLatin1String("/notices")) && s.method == "PATCH") {
            // Keeps the filter as it was sent, operator included, which is why the check below
            // expects "eq.n1" and not "n1".
            patched << s.param(QStringLiteral("id"));
            return {204, ""};
        }
        // The notice holds only the branch's id; the name on the card comes from this answer.
        if (s.path.endsWith(QLatin1String("/branches")))
            return {200, R"([{"id":"a","name":"فرع العمارة","governorate":"ميسان"}])"};
        return {200, "[]"};
    };
    // Both roles get the same rows, so a difference between the two pages comes from the role
    // alone.
    struct Case
    {
        const char *role;
        bool writes;
    } cases[] = {{"admin", true}, {"director", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        // Saved before the page is built, so that its buttons and its first load follow this
        // case's role.
        Repo::instance().saveSettings({{QStringLiteral("account_role"), QString::fromUtf8(c.role)},
                                       {QStringLiteral("governorate"), QStringLiteral("ميسان")}});
        window(1000, 800);
        auto *page = new NoticesAdminPage;
        hold(page);
        ASSERT_TRUE(loaded(page->view()));
        QWidget *card = cardTitled(page, QStringLiteral("طلب تقرير"));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(text(card, "recipient"), QStringLiteral("إلى فرع العمارة"));
        EXPECT_EQ(text(card, "readText"), QStringLiteral("قُرئ"));
        EXPECT_EQ(shown(page, "newNotice").size(), c.writes ? 1 : 0);
        // A director's card has no withdraw button at all, which is a stronger demand than a
        // disabled one.
        EXPECT_EQ(button(card, "withdraw") != nullptr, c.writes);
        if (c.writes) {
            shot(m_window.get(), QStringLiteral("notices_admin_1000"));
            // Read before the click. The first load has already finished, so without this number
            // the wait below could be met by that one and the check would run before the
            // withdrawal was sent.
            const int loads = page->view()->loadsStarted();
            button(card, "withdraw")->click();
            // The click only asks. The PATCH goes out after the confirm button, and the question
            // quotes the notice's title so that the user sees which one goes.
            QWidget *d = dialog(m_window.get());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("ConfirmMessage"))->text(),
                      QStringLiteral("يختفي «طلب تقرير» من برنامج الأفرع."));
            mgmt::press(d, "ConfirmButton");
            ASSERT_TRUE(loaded(page->view(), loads));
            // Comparing the whole list proves that there was a single write and that it was
            // limited to this notice.
            EXPECT_EQ(patched, QStringList{QStringLiteral("eq.n1")});
        }
        // The next role starts with a new window and page, so nothing built for the former role is
        // found by the searches.
        m_window.reset();
    }
    // A failed load: the page's title over the failure's text.
    fail = true;
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("admin")}});
    window(420, 800);
    auto *page = new NoticesAdminPage;
    hold(page);
    // A load that ends in failure gives false here, and the error view is what the page then
    // shows.
    EXPECT_FALSE(loaded(page->view()));
    // Gathers the text of every label in the error view, so the check does not depend on how the
    // title and the message are split into widgets. The joined list is printed when an expected
    // text is missing.
    QStringList texts;
    for (QWidget *e : shown(page, "LoadedViewError"))
        for (QLabel *l : e->findChildren<QLabel *>())
            texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("تعذّر جلب التبليغات"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("تعذّر جلب التبليغات — تأكّد من الإنترنت"))) << texts.join('|').toStdString();
}

// A branch's name far longer than a narrow window: the card's recipient and
// the compose dialog's drop-down stay inside it and cut the name with "…".
TEST_F(NoticesPageTest, AVeryLongBranchNameIsCutInsideTheNarrowWindow)
{
    startFake();
    const QString longName = QStringLiteral("فرع مبيعات حي الجمهورية الجديد والمناطق المجاورة له من جهة الشمال وحتى "
                                            "حدود قضاء المجر الكبير وناحية العدل");
    fake->handler = [&](const fake::Request &s) -> fake::Response {
        if (s.path.endsWith(QLatin1String("/notices")) && s.method == "GET")
            return {200, R"([{"id":"n1","branch_id":"a","title":"طلب تقرير","body":"","kind":"report",
                              "created_at":"2026-12-16T08:00:00Z","governorate":"ميسان","overruns":false,
                              "notice_reads":[]}])"};
        // Built with the JSON classes from the same string the checks compare with, so the name is
        // escaped correctly and cannot differ between answer and expectation.
        if (s.path.endsWith(QLatin1String("/branches")))
            return {200, QJsonDocument(QJsonArray{QJsonObject{{"id", "a"}, {"name", longName}, {"governorate", "ميسان"}}})
                             .toJson(QJsonDocument::Compact)};
        return {200, "[]"};
    };
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("admin")},
                                   {QStringLiteral("governorate"), QStringLiteral("ميسان")}});
    QWidget *win = window(420, 800);
    auto *page = new NoticesAdminPage;
    hold(page);
    ASSERT_TRUE(loaded(page->view()));
    // Moves the widget's corner into the window's coordinates and checks the horizontal edges
    // only. QRect::right() is left + width - 1, so in a window 420 wide a widget at 10 with width
    // 410 ends at 419 and passes, while width 411 ends at 420 and fails.
    const auto inside = [win](QWidget *w) {
        const QRect r(w->mapTo(win, QPoint(0, 0)), w->size());
        return r.left() >= 0 && r.right() < win->width();
    };
    QWidget *card = cardTitled(page, QStringLiteral("طلب تقرير"));
    ASSERT_NE(card, nullptr);
    // The search is by type as well as by name: a plain label called "recipient" would give null
    // here.
    auto *recipient = card->findChild<ElidedLabel *>(QStringLiteral("recipient"));
    ASSERT_NE(recipient, nullptr) << "the recipient is cut by its own label";
    // The label keeps the whole text and shortens only what it draws, so text() has to be complete
    // while shownText() ends in the ellipsis, U+2026.
    EXPECT_EQ(recipient->text(), QStringLiteral("إلى ") + longName);
    EXPECT_TRUE(recipient->shownText().endsWith(QChar(0x2026))) << recipient->shownText().toStdString();
    EXPECT_TRUE(inside(recipient));
    EXPECT_TRUE(inside(card));
    // A label that asked for its full width would push the layout, and the window with it, past
    // 420. The widgets would then still be "inside", so the width has to be checked too.
    EXPECT_EQ(win->width(), 420);

    page->compose();
    QWidget *d = dialog(win);
    ASSERT_NE(d, nullptr);
    // The drop-down has the same object name as the card's label; searching in the dialog and for
    // a combo box keeps them apart.
    auto *to = d->findChild<QComboBox *>(QStringLiteral("recipient"));
    ASSERT_NE(to, nullptr);
    // Entry 0 is "all branches", so with one branch loaded entry 1 is the long name.
    to->setCurrentIndex(1);
    QApplication::processEvents();
    win->grab(); // paints the field at its width
    EXPECT_EQ(to->currentText(), longName);
    // The field publishes the text it has drawn as a property, so this is read after the grab
    // above. currentText() stays the full name, as with the label.
    const QString drawn = to->property("shownText").toString();
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    EXPECT_TRUE(inside(to));
    EXPECT_EQ(win->width(), 420);
    shot(win, QStringLiteral("notices_long_branch_compose_420"));
    mgmt::press(d, "CancelButton");
    EXPECT_TRUE(closed(win));
}

// Against the stand-in: to one branch and to all, a branch device reads
// them, the book of the mode, and a withdrawal.
TEST_F(NoticesPageTest, TheRoundWithABranchDevice)
{
    startReal();
    const World &w = world();
    // Without the prepared accounts and branches nothing below can hold, so the test stops here
    // with the reason.
    ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
    // Marks the notices left by earlier tests as deleted. The empty list below and the count of
    // two on the branch's side both depend on it.
    sql(QStringLiteral("update notices set deleted = true;"));
    signInAs(w.adminA);
    Repo::instance().saveSettings({{QStringLiteral("admin_mode"), QString()}});
    window(1000, 860);
    auto *page = new NoticesAdminPage;
    hold(page);
    ASSERT_TRUE(loaded(page->view()));
    EXPECT_EQ(shown(page, "noNotices").size(), 1);
    // Sends a notice through the dialog as a user would: recipient 0 means all branches, another
    // value means the branch w.b1. The asserts leave only this lambda and not the test, so the
    // callers look for the new card afterwards.
    const auto send = [&](const QString &title, int recipient) {
        const int loads = page->view()->loadsStarted();
        page->compose();
        QWidget *d = dialog(m_window.get());
        ASSERT_NE(d, nullptr);
        d->findChild<QLineEdit *>(QStringLiteral("title"))->setText(title);
        auto *to = d->findChild<QComboBox *>(QStringLiteral("recipient"));
        // The two conditions together pick one entry. For recipient 0 only index 0 passes both;
        // the entry of w.b1 passes the first but not the second. For recipient 1, index 0 is ruled
        // out and the entry whose data is w.b1 is taken, wherever it stands in the list.
        for (int i = 0; i < to->count(); ++i)
            if ((recipient == 0 && i == 0) || to->itemData(i).toString() == w.b1)
                if ((recipient == 0) == (i == 0))
                    to->setCurrentIndex(i);
        mgmt::press(d, "SaveButton");
        ASSERT_TRUE(loaded(page->view(), loads));
    };
    send(QStringLiteral("إلى العمارة وحدها"), 1);
    send(QStringLiteral("إلى كل الأفرع"), 0);
    QWidget *one = cardTitled(page, QStringLiteral("إلى العمارة وحدها"));
    QWidget *all = cardTitled(page, QStringLiteral("إلى كل الأفرع"));
    // Both pointers are used without a check below, so a missing card has to stop the test.
    ASSERT_TRUE(one && all);
    EXPECT_EQ(text(one, "recipient"), QStringLiteral("إلى فرع مبيعات العمارة"));
    EXPECT_EQ(text(one, "readText"), QStringLiteral("لم يُقرأ بعد"));
    EXPECT_EQ(text(all, "recipient"), QStringLiteral("إلى جميع أفرع ميسان"));
    // Every branch the department sees counts, the ones made by other tests too.
    const QString total = QString::number(resultOf(cloud.management().branches()).size());
    EXPECT_EQ(text(all, "readText"), QStringLiteral("قرأه 0 من ") + total);
    // The department's page goes before the session changes to the branch's account.
    m_window.reset();

    // The branch device pulls both and opens them.
    signInAs(w.br1);
    ASSERT_FALSE(failureOf(cloud.management().refreshNotices()).has_value());
    // One notice addressed to this branch and one to all. The overall count also shows that
    // nothing from earlier tests came through.
    EXPECT_EQ(ManagementCalls::notices().size(), 2);
    ASSERT_FALSE(failureOf(cloud.management().markNoticesRead()).has_value());
    settle();

    signInAs(w.adminA);
    Repo::instance().saveSettings({{QStringLiteral("admin_mode"), QString()}});
    window(1000, 860);
    page = new NoticesAdminPage;
    hold(page);
    ASSERT_TRUE(loaded(page->view()));
    // The cards found earlier went with the former page, so both are looked up again on the new
    // one.
    one = cardTitled(page, QStringLiteral("إلى العمارة وحدها"));
    all = cardTitled(page, QStringLiteral("إلى كل الأفرع"));
    ASSERT_TRUE(one && all);
    EXPECT_EQ(text(one, "readText"), QStringLiteral("قُرئ"));
    // The one addressed branch has read it, so the state is complete. The notice to all has one
    // mark from this branch and is only counted.
    EXPECT_TRUE(one->findChild<QWidget *>(QStringLiteral("readState"))->property("complete").toBool());
    EXPECT_EQ(text(all, "readText"), QStringLiteral("قرأه 1 من ") + total);

    // The violations book lists neither, and its own.
    Repo::instance().saveSettings({{QStringLiteral("admin_mode"), QStringLiteral("overruns")}});
    // Used again for each reload below, and read anew just before each action so that the wait is
    // for that action's load.
    int loads = page->view()->loadsStarted();
    page->reload();
    ASSERT_TRUE(loaded(page->view(), loads));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("تبليغات المتجاوزين"));
    EXPECT_EQ(cardTitled(page, QStringLiteral("إلى كل الأفرع")), nullptr);
    // The mode in force when a notice is sent decides its book: this one is listed here and has to
    // be absent once the mode is cleared again.
    send(QStringLiteral("تبليغ المتجاوزين"), 0);
    EXPECT_NE(cardTitled(page, QStringLiteral("تبليغ المتجاوزين")), nullptr);
    Repo::instance().saveSettings({{QStringLiteral("admin_mode"), QString()}});
    loads = page->view()->loadsStarted();
    page->reload();
    ASSERT_TRUE(loaded(page->view(), loads));
    EXPECT_EQ(cardTitled(page, QStringLiteral("تبليغ المتجاوزين")), nullptr);

    // Withdrawn: gone from the list and from the backend's live rows.
    loads = page->view()->loadsStarted();
    button(cardTitled(page, QStringLiteral("إلى كل الأفرع")), "withdraw")->click();
    QWidget *d = dialog(m_window.get());
    ASSERT_NE(d, nullptr);
    mgmt::press(d, "ConfirmButton");
    ASSERT_TRUE(loaded(page->view(), loads));
    EXPECT_EQ(cardTitled(page, QStringLiteral("إلى كل الأفرع")), nullptr);
    // A withdrawal keeps the row and sets its flag, so the row can still be queried. "t" is how
    // PostgreSQL writes a true boolean.
    EXPECT_EQ(sql(QStringLiteral("select deleted from notices where title = 'إلى كل الأفرع'")), QStringLiteral("t"));
    applyLook(true);
    shot(m_window.get(), QStringLiteral("notices_admin_1000_dark"));
}
