// The branch office's shell: its twelve destinations, the bars and the two
// entries that only set the home mode.
#include "settings_fixture.h"

#include "data/store/repo.h"
#include "app/plugins.h"
#include "ui/roles/branch_shell.h"
#include "ui/account/settings_page.h"
#include "ui/frame/shell.h"
#include "ui/frame/side_bar.h"
#include "ui/account/sync_page.h"
#include "ui/transfers/transfer_page.h"

#include <QApplication>

#include <typeinfo>

using namespace settingstest;
using models::Channel;

namespace {

class Destinations : public SettingsTest
{
protected:
    // The root as a signed-in branch office sees it.
    ui::Shell *branchShell(int width)
    {
        // Stored before the root is built, because the role decides which home VarnodApp shows.
        save(QStringLiteral("account_role"), QStringLiteral("branch"));
        m_root = std::make_unique<VarnodApp>();
        m_root->resize(width, 800);
        m_root->show();
        QApplication::processEvents();
        // Null when the home is not a shell, so callers assert the result before using it.
        auto *shell = qobject_cast<ui::Shell *>(m_root->home());
        if (shell)
            shell->resize(width, 800);
        QApplication::processEvents();
        return shell;
    }
    void TearDown() override
    {
        // The root is destroyed before the base teardown takes the file dialogs away.
        m_root.reset();
        SettingsTest::TearDown();
    }
    std::unique_ptr<VarnodApp> m_root;
};

TEST_F(Destinations, TwelveEntriesInTheOrderTheBranchHomeOpensThemBy)
{
    // One expected entry. Its position counts too, since the shell is driven by list index in the
    // tests below.
    struct Want
    {
        const char *label;
        const char *icon;
        const char *selectedIcon;
        // True for entries 0, 9, 10 and 11, the same four that the narrow bar is expected to hold.
        bool primary;
        bool alert;
        QList<Channel> channels;
        // Whether picking the entry runs an action; entries 3 and 5 do, and they are the two that
        // store a home mode.
        bool picks;
        const char *page; // object name of the page the entry makes
    };
    const QList<Want> want = {
        {"الرئيسية", "space_dashboard_outlined", "home_rounded", true, false, {}, false, "HomePage"},
        {"الجباية اليومية", "payments_outlined", "", false, false, {Channel::cash}, false, "SheetsPage"},
        {"الكلف", "receipt_long_outlined", "", false, false, {}, false, "CostsPage"},
        {"الجباية الإلكترونية", "credit_card", "", false, false, {Channel::eReaders}, true, "ElectronicPage"},
        {"الترحيل", "outbox_outlined", "", false, false, {}, false, "TransferPage"},
        {"التجاوزات", "report_outlined", "", false, true, {Channel::overruns, Channel::eOverruns}, true,
         "OverrunsPage"},
        {"الكشوفات", "fact_check_outlined", "", false, false, {}, false, "StatementsPage"},
        {"الجرد السنوي", "inventory_2_outlined", "", false, false, {}, false, "InventoryPage"},
        {"تحويلات الحاسبة", "move_to_inbox_outlined", "", false, false, {}, false, "CalcTransfersPage"},
        {"قارئو المقياس", "badge_outlined", "people_alt_rounded", true, false, {}, false, "ReadersPage"},
        {"المزامنة", "sync", "cloud_sync_rounded", true, false, {}, false, "SyncPage"},
        {"الإعدادات", "settings_outlined", "settings_rounded", true, false, {}, false, "SettingsPage"},
    };
    const ui::Destinations &list = ui::shell::destinations();
    // An assertion that stops the test, because the loop below indexes the list by the size of
    // want.
    ASSERT_EQ(list.size(), want.size());
    EXPECT_EQ(&list, &ui::shell::destinations()) << "built once and shared";
    for (int i = 0; i < want.size(); ++i) {
        const Want &w = want[i];
        const ui::Destination &d = list[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(d.label, QString::fromUtf8(w.label));
        EXPECT_EQ(d.icon, QString::fromUtf8(w.icon));
        EXPECT_EQ(d.selectedIcon, QString::fromUtf8(w.selectedIcon));
        EXPECT_EQ(d.primary, w.primary);
        EXPECT_EQ(d.alert, w.alert);
        EXPECT_EQ(d.channels, w.channels);
        EXPECT_EQ(bool(d.onPick), w.picks);
        // Stops here on an empty builder, which could not be called on the next lines.
        ASSERT_TRUE(d.builder);
        // The test owns both pages. They are alive together so that differing addresses prove two
        // objects; had the first been deleted, its address could be reused.
        std::unique_ptr<QWidget> a(d.builder());
        std::unique_ptr<QWidget> b(d.builder());
        EXPECT_EQ(a->objectName(), QString::fromUtf8(w.page));
        EXPECT_NE(a.get(), b.get()) << "a new page at every call";
        // Every page carries a title: the pages still to come carry the
        // destination's label.
        if (w.page != QByteArray("SyncPage") && w.page != QByteArray("SettingsPage") &&
            w.page != QByteArray("ReadersPage")) {
            EXPECT_EQ(a->windowTitle(), d.label);
        }
    }
    // The home opens these by their keys, not by looking the labels up.
    EXPECT_EQ(list[ui::indexOf(list, ui::Dest::readers)].label, QString::fromUtf8("قارئو المقياس"));
    EXPECT_EQ(list[ui::indexOf(list, ui::Dest::settings)].label, QString::fromUtf8("الإعدادات"));
    // The temporary unique_ptr lives to the end of the whole expression, so the cast result is
    // tested while the page still exists.
    EXPECT_TRUE(qobject_cast<ui::SettingsPage *>(std::unique_ptr<QWidget>(list[11].builder()).get()));
    EXPECT_TRUE(qobject_cast<ui::SyncPage *>(std::unique_ptr<QWidget>(list[10].builder()).get()));
    EXPECT_TRUE(qobject_cast<ui::TransferPage *>(std::unique_ptr<QWidget>(list[4].builder()).get()));
}

TEST_F(Destinations, TheBranchRootShowsTheShellOverTheList)
{
    save(QStringLiteral("account_role"), QStringLiteral("branch"));
    {
        // The inner scope destroys this root before the role changes and a second root is built.
        VarnodApp root;
        auto *shell = qobject_cast<ui::Shell *>(root.home());
        ASSERT_TRUE(shell);
        // Compares addresses: the shell must refer to the shared list, not to a copy with equal
        // contents.
        EXPECT_EQ(&shell->items(), &ui::shell::destinations());
        // Index 9 is the readers entry, the first of the three primary entries that close the
        // list.
        EXPECT_EQ(shell->split(), 9);
    }
    // A role this program does not know gets the sign-in, not the branch's
    // shell, whose writes would never go up.
    save(QStringLiteral("account_role"), QStringLiteral("someone"));
    VarnodApp root;
    EXPECT_FALSE(qobject_cast<ui::Shell *>(root.home()));
    EXPECT_EQ(root.home()->objectName(), QStringLiteral("LoginPage"));
}

TEST_F(Destinations, NarrowPhoneBarHoldsHomeReadersSyncAndSettings)
{
    // At 600 pixels the shell is in its narrow form; the mode test further down uses 1200 for the
    // wide one.
    ui::Shell *shell = branchShell(600);
    ASSERT_TRUE(shell);
    ASSERT_FALSE(shell->wide());
    // The bar's items are indices into the full list, which is why they jump from 0 to 9.
    EXPECT_EQ(shell->barItems(), (QList<int>{0, 9, 10, 11}));
    QStringList labels;
    for (int i : shell->barItems())
        labels << shell->items()[i].label;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("الرئيسية"), QStringLiteral("قارئو المقياس"),
                                   QStringLiteral("المزامنة"), QStringLiteral("الإعدادات")}));
    // Takes the list index as well, so settings is 11 here although it is the fourth item on the
    // bar.
    shell->barSelect(11);
    EXPECT_EQ(shell->index(), 11);
    EXPECT_TRUE(qobject_cast<ui::SettingsPage *>(shell->currentPage()));
}

TEST_F(Destinations, TheTwoModeEntriesStoreTheModeAndShowHome)
{
    ui::Shell *shell = branchShell(1200);
    ASSERT_TRUE(shell);
    ASSERT_TRUE(shell->wide());
    struct Case
    {
        // Position in the destination list: 3 is electronic collection and 5 is overruns.
        int index;
        models::HomeMode mode;
    };
    for (const Case c : {Case{3, models::HomeMode::electronic}, Case{5, models::HomeMode::overruns}}) {
        // Home is already index 0, so without leaving it first the index check below could pass
        // even if the pick did nothing.
        shell->select(2); // somewhere else first
        shell->select(c.index);
        // The mode is read from the store, which shows that the pick saved it and did not merely
        // change the screen.
        EXPECT_EQ(Repo::instance().branchMode(), c.mode) << c.index;
        EXPECT_EQ(shell->index(), 0) << c.index;
        EXPECT_FALSE(shell->visited(c.index)) << "its own page never opens";
    }
    // The other entries open their own pages.
    shell->select(6);
    EXPECT_EQ(shell->index(), 6);
    ASSERT_TRUE(shell->currentPage());
    EXPECT_EQ(shell->currentPage()->objectName(), QStringLiteral("StatementsPage"));
}

} // namespace

namespace {

// Uses no fixture, so no fake is installed by a SetUp before it runs.
TEST(FileDialogs, TheProgramUsesTheNativeFolderDialogUnlessATestSetsOne)
{
    // Clears whatever an earlier test registered, so the result comes from the registration on the
    // next line.
    platform::setFileDialogs(nullptr);
    varnod_plugin_file_dialogs(nullptr); // what the program's start registers
    // typeid looks through the base class to the object's real class. The text of name() is up to
    // the implementation and may be mangled, hence the search for a part of it.
    const std::string type = typeid(platform::fileDialogs()).name();
    EXPECT_NE(type.find("NativeFileDialogs"), std::string::npos) << type;
}

} // namespace
