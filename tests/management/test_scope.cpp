// The governorate in view, the grading rules and the shells' indices: plain
// functions over the settings.
#include "management_fixture.h"

#include "data/cloud/cloud.h"
#include "ui/management/shared.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_select.h"
#include "ui/roles/role_table.h"

#include <QMenu>

using namespace models;
using namespace ui;
using mgmt::branch;

// Adds nothing to ScreenTest; it only gives these tests their own suite name over the shared
// fixture.
class Scope : public ScreenTest
{
};

// An admin's selection comes from "governorate", a director's and a sysadmin's from
// "director_gov". The rows fill the key a role must not read as well: admin with ميسان in its own
// key and البصرة in the other must give ميسان, so reading the wrong key fails. The label puts
// محافظة before the name, or reads كل المحافظات when nothing is selected.
TEST_F(Scope, SelectedByRoleAndSettings)
{
    struct Case
    {
        const char *role, *governorate, *directorGov;
        // nullopt stands for the whole country, not for an error or a missing setting.
        std::optional<QString> selected;
        const char *label;
        bool director;
    };
    const QString maysan = QStringLiteral("ميسان");
    const Case cases[] = {
        {"admin", "ميسان", "البصرة", maysan, "محافظة ميسان", false},
        {"admin", "", "البصرة", std::nullopt, "كل المحافظات", false},
        {"director", "ميسان", "", std::nullopt, "كل المحافظات", true},
        {"director", "", "ميسان", maysan, "محافظة ميسان", true},
        {"sysadmin", "البصرة", "ميسان", maysan, "محافظة ميسان", true},
        {"sysadmin", "", "", std::nullopt, "كل المحافظات", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        // The three keys are written together on each pass, because the store keeps what the row
        // before left in a key that isn't written.
        Repo::instance().saveSettings({{QStringLiteral("account_role"), QString::fromUtf8(c.role)},
                                       {QStringLiteral("governorate"), QString::fromUtf8(c.governorate)},
                                       {QStringLiteral("director_gov"), QString::fromUtf8(c.directorGov)}});
        EXPECT_EQ(GovScope::director(), c.director);
        EXPECT_EQ(GovScope::selected(), c.selected);
        EXPECT_EQ(GovScope::label(), QString::fromUtf8(c.label));
    }
}

// The choice lives in "director_gov", apart from "account_role". Emptying the role therefore
// leaves it in place, and the sysadmin who comes next reads the same key.
TEST_F(Scope, ChoiceSurvivesSignOutAndAllStoresEmpty)
{
    role(QStringLiteral("director"));
    GovScope::choose(QStringLiteral("ميسان"));
    // Sign-out clears only the account settings.
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QString()}});
    role(QStringLiteral("sysadmin"));
    EXPECT_EQ(GovScope::label(), QStringLiteral("محافظة ميسان"));
    GovScope::choose(std::nullopt);
    // QString compares null and empty as equal, so this holds whether the key is blank or absent.
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("director_gov")), QString());
    EXPECT_EQ(GovScope::label(), QStringLiteral("كل المحافظات"));
}

// Unscoped, the filter passes the list through whole, even "b" without a governorate. Once ميسان
// is chosen only "a" and "e" remain, in their old order: "b" and "d" match no chosen governorate,
// and includes() must agree with filter() on both.
TEST_F(Scope, FilterKeepsOrderAndDropsStrangersOnceScoped)
{
    const QList<BranchInfo> all{branch("a", QStringLiteral("ميسان")), branch("b", QString()),
                                branch("c", QStringLiteral("البصرة")), branch("d", QStringLiteral("واسط")),
                                branch("e", QStringLiteral("ميسان"))};
    role(QStringLiteral("director"));
    const QList<BranchInfo> none = GovScope::filter(all);
    // Must stop the test on failure: the loop below indexes five elements of the result.
    ASSERT_EQ(none.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(none[i].id, all[i].id);
    EXPECT_TRUE(GovScope::includes(all[1]));
    EXPECT_TRUE(GovScope::includes(all[3]));
    GovScope::choose(QStringLiteral("ميسان"));
    QStringList ids;
    for (const BranchInfo &b : GovScope::filter(all))
        ids << b.id;
    EXPECT_EQ(ids, QStringList({"a", "e"}));
    EXPECT_FALSE(GovScope::includes(all[1]));
    EXPECT_FALSE(GovScope::includes(all[3]));
}

// Builds a select per row and checks its face, its entries and what it hands to the callback. The
// "all" entry exists only when allLabel is given, and it moves the four governorates down by one.
TEST_F(Scope, SelectTextsAndMarks)
{
    struct Case
    {
        std::optional<QString> selected;
        QString allLabel;
        bool compact;
        QString text;
        // Counts the "all" entry when there is one: ذي قار is third of the governorates, index 2,
        // and becomes 3 behind it, while البصرة without it stays 0. واسط is not among the entries,
        // so it is shown on the face but nothing is checked.
        int checked; // index of the checked entry, -1 for none
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("كل المحافظات"), false, QStringLiteral("كل المحافظات"), 0},
        {QStringLiteral("ذي قار"), QStringLiteral("كل المحافظات"), false, QStringLiteral("محافظة ذي قار"), 3},
        {QStringLiteral("ذي قار"), QStringLiteral("المحافظات"), true, QStringLiteral("ذي قار"), 3},
        {QStringLiteral("واسط"), QStringLiteral("كل المحافظات"), false, QStringLiteral("محافظة واسط"), -1},
        {std::nullopt, QString(), false, QString(), -1},
        {QStringLiteral("البصرة"), QString(), false, QStringLiteral("محافظة البصرة"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A marker no entry can yield. Starting from nullopt would hide a callback that never ran,
        // since nullopt is a proper answer here.
        std::optional<QString> chosen = QStringLiteral("untouched");
        GovSelect s(c.selected, [&](const std::optional<QString> &g) { chosen = g; }, {c.allLabel, false, c.compact});
        EXPECT_EQ(s.text(), c.text);
        EXPECT_EQ(s.toolTip(), QStringLiteral("اختيار المحافظة"));
        const auto entries = s.entries();
        // Guards the fixed indices below: the highest one read is first + 3, which is 4 of five
        // entries or 3 of four.
        ASSERT_EQ(entries.size(), c.allLabel.isEmpty() ? 4 : 5);
        // Walks on after the first hit, so that a second checked entry fails instead of quietly
        // replacing the first.
        int checked = -1;
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].checked) {
                EXPECT_EQ(checked, -1) << "two entries checked";
                checked = i;
            }
        EXPECT_EQ(checked, c.checked);
        const int first = c.allLabel.isEmpty() ? 0 : 1;
        EXPECT_EQ(entries[first].label, QStringLiteral("البصرة"));
        EXPECT_EQ(entries[first + 3].label, QStringLiteral("المثنى"));
        // Lands on ميسان in both shapes, as entry 2 behind "all" or entry 1 without it. The
        // callback gets the bare name, not the text with محافظة.
        s.choose(first + 1);
        EXPECT_EQ(chosen, QStringLiteral("ميسان"));
        if (!c.allLabel.isEmpty()) {
            s.choose(0);
            EXPECT_EQ(chosen, std::nullopt);
        }
    }
    // With an empty callback there is nothing to choose for, so the select is a plain label: no
    // menu, no entries, and openMenu() returns null, which callers have to check.
    GovSelect plain(QStringLiteral("ميسان"), {}, {QStringLiteral("كل المحافظات"), false, false});
    EXPECT_FALSE(plain.hasMenu());
    EXPECT_TRUE(plain.entries().isEmpty());
    EXPECT_EQ(plain.openMenu(), nullptr);
}

TEST_F(Scope, ChipMenuRowsAreFortyEightHigh)
{
    window(600, 300);
    GovSelect s(QStringLiteral("ميسان"), [](const std::optional<QString> &) {}, {QStringLiteral("كل المحافظات"), false, false},
                m_window.get());
    s.show();
    // openMenu() hands the menu back without blocking, so the test can wait until it is visible
    // and only then measure its rows.
    QMenu *menu = s.openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(mgmt::waitFor([&] { return menu->isVisible(); }));
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 5);
    for (QAction *a : actions)
        EXPECT_EQ(menu->actionGeometry(a).height(), 48) << a->text().toStdString();
    // Row 0 is "all" and row 1 البصرة, which puts the selected ميسان at 2.
    EXPECT_TRUE(actions[2]->isChecked());
    menu->close();
}

// The chip is built once, under the admin role, and must gain its menu from the role change alone.
// The select is asked for anew at each step, so the test doesn't rely on its being the same
// object.
TEST_F(Scope, ChipFollowsTheRoleAndChoosesThroughTheStore)
{
    window(600, 200);
    role(QStringLiteral("admin"), QString());
    auto *chip = new GovChip(false, m_window.get());
    hold(chip);
    EXPECT_EQ(chip->select()->text(), QStringLiteral("كل المحافظات"));
    EXPECT_FALSE(chip->select()->hasMenu());
    role(QStringLiteral("director"));
    EXPECT_TRUE(chip->select()->hasMenu());
    chip->select()->choose(2); // ميسان
    // Gives queued work a turn before the store and the chip's text are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("director_gov")), QStringLiteral("ميسان"));
    EXPECT_EQ(chip->select()->text(), QStringLiteral("محافظة ميسان"));
}

TEST_F(Scope, ChipChoiceThatTheStoreRefusesIsShownNotThrown)
{
    window(600, 200);
    role(QStringLiteral("director"));
    auto *chip = new GovChip(false, m_window.get());
    hold(chip);
    // A write inside another write's transaction is refused by the store:
    // without the guard the refusal would leave the menu's handler.
    Repo::instance().exec(QStringLiteral("BEGIN"));
    EXPECT_NO_THROW(chip->select()->choose(1));
    // Ends the outer transaction before the setting is read, so the check sees the store as the
    // refused choice left it: with no governorate saved.
    Repo::instance().exec(QStringLiteral("ROLLBACK"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("director_gov")), QString());
}

// Below 100 the text keeps one decimal, from 100 up it has none. The choice is made on the
// unrounded value: 99.96 is still below, so it gives "100.0%", while exactly 100 gives "100%".
// 150.5 rounds up to 151, and no value gives a dash. No fixture is needed, as nothing here touches
// the store.
TEST(Grading, Percent)
{
    struct Case
    {
        std::optional<double> v;
        const char *text;
    };
    const Case cases[] = {{std::nullopt, "—"}, {85.34, "85.3%"}, {99.96, "100.0%"}, {100.0, "100%"},
                          {104.4, "104%"}, {0.0, "0.0%"}, {150.5, "151%"}};
    for (const Case &c : cases)
        EXPECT_EQ(admin_home::pct(c.v), QString::fromUtf8(c.text));
    EXPECT_EQ(admin_home::yearFrom(2026), QStringLiteral("2026-01-01"));
    EXPECT_EQ(admin_home::yearTo(2026), QStringLiteral("2026-12-31"));
}

TEST_F(Scope, ShellIndicesByRole)
{
    // The last two columns: the department's and the director's notices and
    // accounts, the program administrator's accounts data and reservations.
    struct Case
    {
        const char *role;
        roles::Role table;
        Dest sixth, seventh;
        // "notices" and "accounts" hold the expected places of the keys in sixth and seventh,
        // whichever keys those are for the role.
        int branches, ranking, cycle, people, overruns, notices, accounts;
    };
    // The admin's places are one lower than the others' because that list has no governorates
    // entry at 1.
    const Case cases[] = {{"admin", roles::Role::admin, Dest::notices, Dest::accounts, 1, 2, 3, 4, 5, 6, 7},
                          {"director", roles::Role::director, Dest::notices, Dest::accounts, 2, 3, 4, 5, 6, 7, 8},
                          {"sysadmin", roles::Role::sysadmin, Dest::accountsData, Dest::reservations, 2, 3, 4, 5, 6, 7,
                           8}};
    for (const Case &c : cases) {
        role(QString::fromUtf8(c.role));
        // Goes through the role table rather than a shell's own list, so a role wired to the wrong
        // list shows up here.
        const Destinations &list = *roles::of(c.table).destinations();
        EXPECT_EQ(indexOf(list, Dest::branches), c.branches) << c.role;
        EXPECT_EQ(indexOf(list, Dest::ranking), c.ranking) << c.role;
        EXPECT_EQ(indexOf(list, Dest::cycle), c.cycle) << c.role;
        EXPECT_EQ(indexOf(list, Dest::people), c.people) << c.role;
        EXPECT_EQ(indexOf(list, Dest::overruns), c.overruns) << c.role;
        EXPECT_EQ(indexOf(list, c.sixth), c.notices) << c.role;
        EXPECT_EQ(indexOf(list, c.seventh), c.accounts) << c.role;
    }
}
