// The program administrator's small pieces without a backend: the upload
// texts, the branch search, the governorate and branch fields, the choice.
#include "sysadmin_fixture.h"
#include "wait_for.h"

#include "core/format.h"
#include "ui/frame/segments.h"
#include "ui/frame/tile_row.h"
#include "ui/sysadmin/accounts_data.h"
#include "ui/sysadmin/branch_search.h"
#include "ui/sysadmin/choice.h"
#include "ui/sysadmin/where.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace models;
using namespace sysadmin_test;
using ui::AccountsDataPage;
using ui::BranchSearch;
using ui::Where;

namespace {

// Text that is not a JSON object parses to an empty one, so a typo in a case would show as a
// summary of zeros.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Tests lean on the order and the split: b1 and b2 are of ميسان, b3 and b4 of البصرة, and at(1) is
// b2.
QList<BranchInfo> branches()
{
    return {mgmt::branch("b1", u"ميسان"_s, 0, u"فرع مبيعات العمارة"_s),
            mgmt::branch("b2", u"ميسان"_s, 0, u"فرع مبيعات المجر"_s),
            mgmt::branch("b3", u"البصرة"_s, 0, u"فرع مبيعات الزبير"_s),
            mgmt::branch("b4", u"البصرة"_s, 0, u"فرع مبيعات أبي الخصيب والمناطق المحيطة بالشط"_s)};
}

} // namespace

TEST(UploadTexts, Summaries)
{
    struct Case
    {
        bool report;
        const char *json;
        const char *text;
    };
    // The count already reserved is inside less reserved_new: 7 and 5 give 2. A fraction is cut,
    // so 1.9 counts as 1 and leaves 0 of an inside of 1. A key left out reads as 0. The clause on
    // outside accounts hangs on that count alone, not on listed less inside, and its sample stops
    // at five of the six given. With no sample it ends at the colon. Strays of 0 add nothing.
    const Case cases[] = {
        {true, R"({"listed":9,"reserved_new":5,"inside":7,"outside":0})", "في التقرير 9 حساب، حُجز منها جديداً 5 (2 محجوز مسبقاً)"},
        {true, R"({"listed":10,"reserved_new":5,"inside":7,"outside":3})",
         "في التقرير 10 حساب، حُجز منها جديداً 5 (2 محجوز مسبقاً)، و 3 خارج سجلات الفرع: "},
        {true, R"({"listed":8,"reserved_new":1.9,"inside":1,"outside":7,"outside_sample":["a","b","c","d","e","f"]})",
         // the sample's accounts stand isolated in the sentence
         "في التقرير 8 حساب، حُجز منها جديداً 1 (0 محجوز مسبقاً)، و 7 خارج سجلات الفرع: "
         "\u2068a\u2069، \u2068b\u2069، \u2068c\u2069، \u2068d\u2069، \u2068e\u2069"},
        {true, R"({})", "في التقرير 0 حساب، حُجز منها جديداً 0 (0 محجوز مسبقاً)"},
        {false, R"({"numbers":12,"ranges":2,"starred":1,"reserved_new":1,"strays":0})", "12 حساب في 2 مدى، المنجّم 1 (حُجز جديداً 1)"},
        {false, R"({"numbers":12,"ranges":2,"starred":1,"reserved_new":0,"strays":2})",
         "12 حساب في 2 مدى، المنجّم 1 (حُجز جديداً 0)، ورقم خارج التسلسل حُفظ كاستثناء: 2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AccountsDataPage::summary(c.report, object(c.json)), QString::fromUtf8(c.text)) << c.json;
}

TEST(UploadTexts, HistoryLinesAndSides)
{
    // A fresh upload is a register with no summary: report has to be set for the other wording,
    // and the last of the three lines shows its counts as zeros.
    AccountUpload reg;
    reg.summary = object(R"({"numbers":40,"starred":3,"reserved_new":2})").toVariantMap();
    EXPECT_EQ(AccountsDataPage::logLine(reg), u"40 حساب، المنجّم 3، حُجز جديداً 2"_s);
    AccountUpload rep;
    rep.report = true;
    rep.summary = object(R"({"listed":6,"reserved_new":4,"outside":1})").toVariantMap();
    EXPECT_EQ(AccountsDataPage::logLine(rep), u"6 في التقرير، حُجز جديداً 4، خارج السجلات 1"_s);
    EXPECT_EQ(AccountsDataPage::logLine(AccountUpload{}), u"0 حساب، المنجّم 0، حُجز جديداً 0"_s);
    EXPECT_EQ(ui::sysadmin::sideLabel(true), u"تجاوز"_s);
    EXPECT_EQ(ui::sysadmin::sideLabel(false), u"أصولي (مستثمر)"_s);
    const QDateTime at(QDate(2026, 3, 5), QTime(7, 4));
    // The day goes through format::dayLabel and the time follows with both parts padded to two
    // digits, so 7:04 reads 07:04.
    EXPECT_EQ(AccountsDataPage::whenLine(at), format::dayLabel("2026-03-05") + u" 07:04"_s);
}

TEST(UploadTexts, ARegisterWithStraysAndRejectsConfirmed)
{
    // Both flags start false, which is a register of the side sideLabel(false) names.
    AccountsDataPage::Run run{false, false, mgmt::branch("b1", u"ميسان"_s, 0, u"فرع مبيعات العمارة"_s)};
    // One cell holds it all: three accounts of 250501, a star, one account of 250577 and a
    // thirteen-digit number. That gives 4 accounts, 1 starred, 1 register, 1 stray and 1 reject.
    registry::RegisterFile f = registry::RegisterFile::cells(
        {account("250501", 1) + " " + account("250501", 2) + " *  " + account("250501", 3) + " " + account("250577", 4)
         + " 1234567890123"});
    // Every outside text (the governorate, the file, a register, an account,
    // the branch) stands isolated: an Arabic file name with digits and dots
    // neither takes the count nor pushes "xlsx" past the colon.
    const auto I = [](const QString &t) { return format::isolate(t); };
    // The stray is shown by its prefix and serial, 250577 and 00004, with dots in place of the
    // check digit. The ranges are passed along with the file they were taken from.
    EXPECT_EQ(AccountsDataPage::confirmText(run, {{u"س.xlsx"_s, f, f.ranges()}}, {}),
              I(u"ميسان"_s) + u" — أصولي (مستثمر)\n\n"_s + I(u"س.xlsx"_s) + u": 4 حساب، المنجّم 1، السجل "_s
                  + I(u"250501"_s) + u"\nخارج التسلسل (يُحفظ كاستثناء): "_s + I(u"25057700004…"_s)
                  + u"\nأرقام غير صحيحة تُترك: 1"_s);
    EXPECT_TRUE(AccountsDataPage::confirmText(run, {{u"سجل أ.12.xlsx"_s, f, f.ranges()}}, {})
                    .contains(I(u"سجل أ.12.xlsx"_s) + u": 4 حساب"_s));
    // The same file as a report drops the star, register, stray and reject parts and keeps only
    // the count of accounts; the problem passed as the last argument follows under its own
    // heading.
    run.report = true;
    run.overruns = true;
    EXPECT_EQ(AccountsDataPage::confirmTitle(run), u"رفع تقرير 01 — "_s + I(u"فرع مبيعات العمارة"_s));
    EXPECT_EQ(AccountsDataPage::confirmText(run, {{u"س.xlsx"_s, f, f.ranges()}}, {I(u"ع.xlsx"_s) + u": ليس ملف إكسل"_s}),
              I(u"ميسان"_s) + u" — تجاوز\n\n"_s + I(u"س.xlsx"_s) + u": 4 حساب\n\nلن تُرفع:\n"_s + I(u"ع.xlsx"_s)
                  + u": ليس ملف إكسل"_s);
}

// A branch of none (the first administrator's, until one is set) reads
// "بلا محافظة" in the upload's question and in its history, not " — " or "()".
TEST(UploadTexts, ABranchOfNoneIsNamedSo)
{
    const auto I = [](const QString &t) { return format::isolate(t); };
    registry::RegisterFile f = registry::RegisterFile::cells({account("250501", 1)});
    struct Case
    {
        // head is how the question must begin, with the governorate isolated; title is the history
        // line's, where it stands in brackets without isolates.
        QString governorate, head, title;
    } cases[] = {{u"ميسان"_s, I(u"ميسان"_s) + u" — أصولي (مستثمر)"_s, u"ح.ط — فرع مبيعات العمارة (ميسان)"_s},
                 {QString(), I(u"بلا محافظة"_s) + u" — أصولي (مستثمر)"_s, u"ح.ط — فرع مبيعات العمارة (بلا محافظة)"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.governorate.toStdString());
        AccountsDataPage::Run run{false, false, mgmt::branch("b1", c.governorate, 0, u"فرع مبيعات العمارة"_s)};
        // Only the opening is compared, since the rest of the text is checked in the test above.
        EXPECT_TRUE(AccountsDataPage::confirmText(run, {{u"س.xlsx"_s, f, f.ranges()}}, {}).startsWith(c.head + u"\n\n"_s));
        models::AccountUpload u;
        u.report = false;
        u.name = u"فرع مبيعات العمارة"_s;
        u.governorate = c.governorate;
        EXPECT_EQ(AccountsDataPage::logTitle(u), c.title);
    }
}

// Adds nothing to ScreenTest; it gives the tests that need a window a suite name of their own.
class Pieces : public ScreenTest
{
};

TEST_F(Pieces, BranchSearchFoldsTheQuery)
{
    const QList<BranchInfo> all = branches();
    // Ids in list order, so the comparisons also check that matching() keeps the order it was
    // given.
    const auto ids = [](const QList<BranchInfo> &list) {
        QStringList out;
        for (const BranchInfo &b : list)
            out.append(b.id);
        return out;
    };
    EXPECT_EQ(ids(BranchSearch::matching(all, u"  "_s)), (QStringList{"b1", "b2", "b3", "b4"}));
    // Spaces around the query are dropped and a final ه finds ة; below, a bare ا finds أ.
    EXPECT_EQ(ids(BranchSearch::matching(all, u" العماره "_s)), QStringList{"b1"});
    EXPECT_EQ(ids(BranchSearch::matching(all, u"ابي"_s)), QStringList{"b4"});
    // The query is matched as one run of text, space included: b4 has أبي after مبيعات, and its ال
    // further on does not count.
    EXPECT_EQ(ids(BranchSearch::matching(all, u"مبيعات ال"_s)), (QStringList{"b1", "b2", "b3"}));
    EXPECT_TRUE(BranchSearch::matching(all, u"الكوت"_s).isEmpty());

    for (bool dark : {false, true})
        for (int width : {1360, 420}) {
            applyLook(dark);
            QWidget *win = window(width, 860);
            // The task ends once the dialog is answered, so it is kept here and waited for after
            // the tap. The true asks for the row of all branches.
            auto task = BranchSearch::open(win, all, true);
            QCoreApplication::processEvents();
            auto *dlg = qobject_cast<BranchSearch *>(overlay(win, QStringLiteral("BranchSearch")));
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(dlg->field()->hasFocus());
            EXPECT_EQ(titleOf(dlg), u"اختر الفرع"_s);
            EXPECT_NE(dlg->findChild<QWidget *>(QStringLiteral("AllBranches")), nullptr);
            shot(win, QStringLiteral("sysadmin_branch_search_%1_%2").arg(width).arg(dark ? "dark" : "light"));
            // Typed as the keyboard gives Arabic letters.
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"الكوت"_s);
            // A line edit inserts the event's text whatever its key, so a single press can carry
            // the whole word.
            QApplication::sendEvent(dlg->field(), &typed);
            QCoreApplication::processEvents();
            EXPECT_EQ(dlg->query(), u"الكوت"_s);
            EXPECT_TRUE(dlg->findChildren<QWidget *>(QStringLiteral("BranchEntry")).isEmpty());
            EXPECT_NE(dlg->findChild<QLabel *>(QStringLiteral("NoBranch")), nullptr);
            EXPECT_NE(dlg->findChild<QWidget *>(QStringLiteral("AllBranches")), nullptr) << "still above the line";
            dlg->setQuery(u"الزبير"_s);
            QCoreApplication::processEvents();
            const auto entries = dlg->findChildren<ui::TileRow *>(QStringLiteral("BranchEntry"));
            ASSERT_EQ(entries.size(), 1);
            entries.first()->tap();
            const std::optional<BranchSearch::Pick> pick = testing_support::waitFor(std::move(task));
            ASSERT_TRUE(pick.has_value());
            EXPECT_FALSE(pick->all);
            EXPECT_EQ(pick->branch.id, QStringLiteral("b3"));
        }
    applyLook(false);
}

TEST_F(Pieces, WhereFieldsAndTheirPicks)
{
    QWidget *win = window(1360, 860);
    std::optional<QString> gov;
    std::optional<BranchInfo> chosen;
    int branchCalls = 0;
    // Nothing is chosen and false leaves out the entries for all, so the branch field starts
    // locked until a governorate is given. The two callbacks write into the locals above.
    auto *where = new Where(
        branches(), std::nullopt, std::nullopt, false, [&](std::optional<QString> g) { gov = g; },
        [&](std::optional<BranchInfo> b) {
            ++branchCalls;
            chosen = b;
        },
        win);
    hold(where);
    // Each name comes once and in sorted order: ميسان is first in the list of branches but second
    // here.
    EXPECT_EQ(Where::governoratesOf(branches()), (QStringList{u"البصرة"_s, u"ميسان"_s}));
    QStringList items;
    for (int i = 0; i < where->governorateBox()->count(); ++i)
        items.append(where->governorateBox()->itemText(i));
    EXPECT_EQ(items, (QStringList{u"البصرة"_s, u"ميسان"_s}));
    EXPECT_EQ(where->branchField()->text(), u"اختر المحافظة أولاً"_s);
    EXPECT_TRUE(where->branchField()->muted());
    EXPECT_FALSE(where->branchField()->isEnabled());

    where->governorateBox()->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a user's choice, so
    // the test emits it.
    Q_EMIT where->governorateBox()->activated(1);
    EXPECT_EQ(gov, u"ميسان"_s);
    where->set(u"ميسان"_s, std::nullopt);
    // The test plays the owner: it hands the reported governorate back through set(), and with
    // that the branch field opens.
    EXPECT_EQ(where->branchField()->text(), u"اضغط للبحث عن الفرع"_s);
    EXPECT_TRUE(where->branchField()->isEnabled());

    // The search lists the governorate's branches by name; a cancel changes nothing.
    auto task = where->pickBranch();
    QCoreApplication::processEvents();
    auto *dlg = qobject_cast<BranchSearch *>(overlay(win, QStringLiteral("BranchSearch")));
    ASSERT_NE(dlg, nullptr);
    QStringList names;
    for (const BranchInfo &b : dlg->shown())
        names.append(b.id);
    EXPECT_EQ(names, (QStringList{"b1", "b2"}));
    EXPECT_EQ(dlg->findChild<QWidget *>(QStringLiteral("AllBranches")), nullptr);
    mgmt::press(dlg, "CancelButton");
    testing_support::waitFor(std::move(task));
    EXPECT_EQ(branchCalls, 0);

    auto again = where->pickBranch();
    QCoreApplication::processEvents();
    dlg = qobject_cast<BranchSearch *>(overlay(win, QStringLiteral("BranchSearch")));
    ASSERT_NE(dlg, nullptr);
    dlg->pick({false, branches().at(1)});
    testing_support::waitFor(std::move(again));
    EXPECT_EQ(branchCalls, 1);
    EXPECT_EQ(chosen->id, QStringLiteral("b2"));

    // Offering every governorate and branch: "كل الأفرع" answers none.
    std::optional<BranchInfo> wide = branches().first();
    // wide starts with a branch in it, so finding it empty at the end proves the callback ran and
    // handed over none.
    auto *all = new Where(
        branches(), std::nullopt, std::nullopt, true, [](std::optional<QString>) {},
        [&](std::optional<BranchInfo> b) { wide = b; }, win);
    hold(all);
    EXPECT_EQ(all->governorateBox()->itemText(0), u"كل المحافظات"_s);
    EXPECT_EQ(all->branchField()->text(), u"كل الأفرع"_s);
    EXPECT_FALSE(all->branchField()->muted());
    auto pickAll = all->pickBranch();
    QCoreApplication::processEvents();
    dlg = qobject_cast<BranchSearch *>(overlay(win, QStringLiteral("BranchSearch")));
    ASSERT_NE(dlg, nullptr);
    // Without a governorate the search runs over the whole list here, because all branches are
    // offered.
    EXPECT_EQ(dlg->shown().size(), 4);
    dlg->findChild<ui::TileRow *>(QStringLiteral("AllBranches"))->tap();
    testing_support::waitFor(std::move(pickAll));
    EXPECT_FALSE(wide.has_value());
}

// The first administrator's branch has no governorate: it is listed under
// "بلا محافظة", after the named ones, and choosing that reaches it (the box
// once held only the named ones, and the branch could not be reached).
TEST_F(Pieces, ABranchWithoutAGovernorateIsReached)
{
    QWidget *win = window(1360, 860);
    QList<BranchInfo> list = branches();
    list << mgmt::branch("b0", QString(), 0, u"فرع مبيعات المركز"_s);
    // The missing governorate is an entry of its own, an empty string placed last rather than
    // sorted to the front.
    EXPECT_EQ(Where::governoratesOf(list), (QStringList{u"البصرة"_s, u"ميسان"_s, QString()}));
    for (bool allowAll : {false, true}) {
        // Two kinds of empty are kept apart: nullopt stands for no choice of governorate, while an
        // optional holding an empty string is the choice of بلا محافظة.
        std::optional<QString> gov;
        std::optional<BranchInfo> chosen;
        auto *where = new Where(
            list, std::nullopt, std::nullopt, allowAll, [&](std::optional<QString> g) { gov = g; },
            [&](std::optional<BranchInfo> b) { chosen = b; }, win);
        hold(where);
        QComboBox *box = where->governorateBox();
        // Two named governorates and the entry for none make 3; offering all adds one at the top
        // and makes 4, which leaves none last both times.
        ASSERT_EQ(box->count(), allowAll ? 4 : 3);
        EXPECT_EQ(box->itemText(box->count() - 1), u"بلا محافظة"_s) << allowAll;
        box->setCurrentIndex(box->count() - 1);
        Q_EMIT box->activated(box->count() - 1);
        ASSERT_TRUE(gov.has_value()) << "a governorate of its own, not every one";
        EXPECT_EQ(*gov, QString());
        where->set(gov, std::nullopt);
        EXPECT_EQ(box->currentIndex(), box->count() - 1) << "the box keeps showing it";
        EXPECT_TRUE(where->branchField()->isEnabled());
        auto task = where->pickBranch();
        QCoreApplication::processEvents();
        auto *dlg = qobject_cast<BranchSearch *>(overlay(win, QStringLiteral("BranchSearch")));
        ASSERT_NE(dlg, nullptr);
        // The empty governorate filters like any other: of the five branches b0 alone is listed.
        ASSERT_EQ(dlg->shown().size(), 1);
        EXPECT_EQ(dlg->shown().first().id, QStringLiteral("b0"));
        const auto entries = dlg->findChildren<ui::TileRow *>(QStringLiteral("BranchEntry"));
        ASSERT_EQ(entries.size(), 1);
        // Right-to-left marks (U+200F) are stripped from a copy of the label's text before
        // comparing; the label keeps them.
        EXPECT_EQ(entries.first()->subtitleLabel()->text().remove(QChar(0x200F)), u"بلا محافظة"_s);
        entries.first()->tap();
        testing_support::waitFor(std::move(task));
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->id, QStringLiteral("b0"));
        where->set(gov, chosen);
        EXPECT_EQ(where->branchField()->text(), u"فرع مبيعات المركز"_s);
        EXPECT_EQ(box->currentIndex(), box->count() - 1);
    }
}

TEST_F(Pieces, ChoiceReportsThePickedValue)
{
    window(420, 860);
    std::optional<bool> picked;
    auto *c = new ui::Choice(false, {{false, u"يومي"_s, QStringLiteral("today_outlined")}, {true, u"شهري"_s, {}}},
                             [&](bool v) { picked = v; });
    hold(c);
    // Segments are known by text keys: false, the first option, has "0".
    EXPECT_EQ(c->segments()->selected(), QStringLiteral("0"));
    c->choose(true);
    EXPECT_EQ(picked, true);
    EXPECT_TRUE(c->value());
}

TEST_F(Pieces, TheMessageDialog)
{
    for (bool dark : {false, true})
        for (int width : {1360, 420}) {
            applyLook(dark);
            QWidget *win = window(width, 860);
            auto *p = new AccountsDataPage(win);
            hold(p);
            // The message holds a tag, which must reach the reader as typed. The task stays open
            // until the OK button is pressed below.
            auto said = p->say(u"نتيجة الرفع — فرع مبيعات العمارة"_s,
                               u"سجل أ.xlsx — 12 حساب في 2 مدى، المنجّم 1 (حُجز جديداً 1)، ورقم خارج التسلسل حُفظ كاستثناء: "
                                "2\n\nسجل ب.xlsx — لم يُرفع: <b>لا تملك صلاحية هذا الإجراء</b>"_s);
            QCoreApplication::processEvents();
            ui::OverlayDialog *d = overlay(win, QStringLiteral("SayDialog"));
            ASSERT_NE(d, nullptr);
            // The label's text is read raw, so the tag shows up in its escaped form.
            EXPECT_TRUE(labelText(d, QStringLiteral("SayText")).contains(u"&lt;b&gt;"_s)) << "backend texts stay plain";
            shot(win, QStringLiteral("sysadmin_say_%1_%2").arg(width).arg(dark ? "dark" : "light"));
            mgmt::press(d, "OkButton");
            testing_support::waitFor(std::move(said));
        }
    applyLook(false);
}
