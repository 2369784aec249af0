// The branch settings page and the settings of the other branch-side roles.
#include "settings_fixture.h"

#include "build_config.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/platform.h"
#include "core/format.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/account/about_page.h"
#include "ui/account/account_settings.h"
#include "ui/account/logo_badge.h"
#include "ui/account/look_choice.h"
#include "ui/account/privacy_page.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/segments.h"
#include "ui/frame/tile_row.h"
#include "ui/frame/toggle.h"
#include "ui/roles/branch_shell.h"
#include "ui/account/settings_page.h"
#include "ui/frame/shell.h"
#include "ui/reports/archive_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRect>

using namespace settingstest;
using testing_support::waitUntil;
using ui::Segments;
using ui::TileRow;

namespace {

// Full wording of the first question of a move. It is compared whole, so a changed word or line
// break fails the test.
const QString kFolderQuestion = QStringLiteral(
    "اختر قرصاً غير C (مثل D). يُنشأ فيه مجلد «بيانات الجباية» وتُنقل إليه بيانات البرنامج، ويستمر البرنامج بالحفظ "
    "فيه.\n\nإذا فُرمتت الحاسبة: نصّب البرنامج من جديد، فيجد المجلد وحده ويكمل ببياناتك — حتى ما لم يُرسل منها إلى "
    "الخادم.");

// Starts each test as a signed-in branch with a known branch name, governorate and user, the
// values that the account card and the account tile are checked against.
class Settings : public SettingsTest
{
protected:
    void SetUp() override
    {
        // Must come first: the base opens the repo that the settings are saved to.
        SettingsTest::SetUp();
        Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("branch")},
                                       {QStringLiteral("branch_name"), QStringLiteral("فرع الجمهورية")},
                                       {QStringLiteral("governorate"), QStringLiteral("البصرة")},
                                       {QStringLiteral("account_username"), QStringLiteral("BR1")}});
    }
    // The window made by host owns the page, so a second call destroys the page returned by the
    // first.
    ui::SettingsPage *open(int width = 900)
    {
        auto *page = new ui::SettingsPage;
        host(page, width);
        return page;
    }
    // Returns void because ASSERT_TRUE leaves the enclosing function with a plain return. A
    // missing segment therefore ends this helper but not the test that called it.
    static void click(Segments *s, const QString &value)
    {
        ASSERT_TRUE(s->button(value)) << value.toStdString();
        s->button(value)->click();
        QApplication::processEvents();
    }
    // Makes the directory and returns its path. Tests use folders named D and E to play the part
    // of other drives.
    QString folder(const QString &name)
    {
        const QString f = path(name);
        QDir().mkpath(f);
        return f;
    }
};

// The root with the branch shell, on its settings tab.
class RootSettings : public Settings
{
protected:
    // Reaches the page through the whole program: builds the root, selects the settings
    // destination by key and returns what the shell shows. Null means the home is no shell or the
    // page is of another type, so callers assert it.
    ui::SettingsPage *openInRoot()
    {
        m_root = std::make_unique<VarnodApp>();
        m_root->resize(1300, 860);
        m_root->show();
        QApplication::processEvents();
        auto *shell = qobject_cast<ui::Shell *>(m_root->home());
        if (!shell)
            return nullptr;
        shell->select(shell->indexOf(ui::Dest::settings));
        QApplication::processEvents();
        return qobject_cast<ui::SettingsPage *>(shell->currentPage());
    }
    void TearDown() override
    {
        // The root goes before the base teardown, which removes the fake dialogs.
        m_root.reset();
        Settings::TearDown();
    }
    std::unique_ptr<VarnodApp> m_root;
};

// Clicks through looks, fonts and themes in the running root, checking the store, the current
// theme and the control after each click. It then drops the root and reopens the same database to
// see the looks return.
TEST_F(RootSettings, LookFontAndThemeChangeTheRunningProgramAndSurviveARestart)
{
    ui::SettingsPage *page = openInRoot();
    ASSERT_TRUE(page);
    struct Case
    {
        const char *group; // "look", "font", "theme"
        const char *segment;
        const char *key;
        // Can differ from the segment's name: the ordinary look and the Tajawal font are both
        // stored as an empty string.
        const char *stored;
        // This and the next two fields describe the whole theme expected after the click,
        // including what earlier rows left set.
        bool formal;
        // Empty for the system font, since no family is named then.
        const char *family;
        bool dark;
    };
    // Each row builds on the one before, as a user clicking through would.
    const QList<Case> cases = {
        {"look", "formal", "look", "formal", true, "Tajawal", false},
        {"font", "cairo", "font", "cairo", true, "Cairo", false},
        {"theme", "dark", "theme", "dark", true, "Cairo", true},
        {"font", "system", "font", "system", true, "", true},
        {"look", "ordinary", "look", "", false, "", true},
        {"font", "tajawal", "font", "", false, "Tajawal", true},
        {"theme", "light", "theme", "light", false, "Tajawal", false},
        {"look", "formal", "look", "formal", true, "Tajawal", false},
        {"theme", "dark", "theme", "dark", true, "Tajawal", true},
    };
    // For example, the third row leaves the formal look, Cairo and dark. The fourth clicks the
    // system font, which empties the family and must leave formal and dark standing.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.segment);
        // Wrapping the name in QByteArray compares the text; comparing two char pointers would
        // compare addresses.
        Segments *s = QByteArray(c.group) == "theme" ? page->themeChoice()
            : QByteArray(c.group) == "look"          ? page->lookChoice()->look()
                                                      : page->lookChoice()->font();
        click(s, QString::fromUtf8(c.segment));
        EXPECT_EQ(Repo::instance().setting(QString::fromUtf8(c.key)), QString::fromUtf8(c.stored));
        const theme::Theme &t = theme::current();
        EXPECT_EQ(t.formal, c.formal);
        EXPECT_EQ(t.fontFamily, QString::fromUtf8(c.family));
        EXPECT_EQ(t.dark(), c.dark);
        EXPECT_EQ(s->selected(), QString::fromUtf8(c.segment));
        EXPECT_EQ(qobject_cast<ui::SettingsPage *>(page), page) << "the page stays on screen";
    }

    // A new start over the same database comes back with the same looks.
    m_root.reset();
    QApplication::processEvents();
    // Remembered before the reset, so that the same file can be opened again below.
    const QString db = Repo::instance().dbPath();
    Repo::instance().resetForTests();
    // Puts the plain light look in place, so the checks after the reopening can pass only if the
    // looks were read back from the database.
    theme::setCurrent(theme::buildTheme(theme::Brightness::Light, QString(), false));
    openRepo(db);
    ui::SettingsPage *again = openInRoot();
    ASSERT_TRUE(again);
    // The expected state is where the table ended: formal from the eighth row, dark from the
    // ninth, and Tajawal from the sixth.
    EXPECT_TRUE(theme::current().formal);
    EXPECT_TRUE(theme::current().dark());
    EXPECT_EQ(theme::current().fontFamily, QStringLiteral("Tajawal"));
    EXPECT_EQ(again->themeChoice()->selected(), QStringLiteral("dark"));
    EXPECT_EQ(again->lookChoice()->look()->selected(), QStringLiteral("formal"));
    // The store holds an empty string for this font, yet its segment must show as selected.
    EXPECT_EQ(again->lookChoice()->font()->selected(), QStringLiteral("tajawal"));
}

// Writes to the store behind an open page to see the controls follow, then uses the controls and
// reads the store.
TEST_F(Settings, ControlsFollowTheStoreAndTheSwitchStoresKeepPlace)
{
    ui::SettingsPage *page = open();
    // With nothing stored, the theme reads as system and the switch is off.
    EXPECT_EQ(page->themeChoice()->selected(), QStringLiteral("system"));
    EXPECT_FALSE(page->keepPlace()->isChecked());
    save(QStringLiteral("theme"), QStringLiteral("dark"));
    save(QStringLiteral("keep_place"), QStringLiteral("1"));
    save(QStringLiteral("font"), QStringLiteral("cairo"));
    save(QStringLiteral("look"), QStringLiteral("formal"));
    // The test runs no event loop between the saves and these checks, so the page has to update
    // during the save itself.
    EXPECT_EQ(page->themeChoice()->selected(), QStringLiteral("dark"));
    EXPECT_TRUE(page->keepPlace()->isChecked());
    EXPECT_EQ(page->lookChoice()->font()->selected(), QStringLiteral("cairo"));
    EXPECT_EQ(page->lookChoice()->look()->selected(), QStringLiteral("formal"));
    // Unknown stored values read as the defaults.
    save(QStringLiteral("theme"), QStringLiteral("sepia"));
    save(QStringLiteral("font"), QStringLiteral("comic"));
    // Neither sepia nor comic is a known choice. The controls leave dark and cairo for the
    // defaults instead of keeping the last valid selection.
    EXPECT_EQ(page->themeChoice()->selected(), QStringLiteral("system"));
    EXPECT_EQ(page->lookChoice()->font()->selected(), QStringLiteral("tajawal"));

    // The stored value is still 1 from the save above, so this click turns the switch off and the
    // tap on the row turns it on again.
    page->keepPlace()->click();
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("keep_place")), QStringLiteral("0"));
    page->row(QStringLiteral("keepPlace"))->tap(); // the whole row toggles
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("keep_place")), QStringLiteral("1"));
    EXPECT_TRUE(page->keepPlace()->isChecked());
}

TEST_F(Settings, AccountCardAndTilesShowTheStoredAccount)
{
    // Saved before the page opens, to check the first reading; the value is flipped further down
    // with the page open, to check that the line follows.
    Repo::instance().saveSettings({{QStringLiteral("booking_required"), QStringLiteral("1")}});
    ui::SettingsPage *page = open();
    EXPECT_EQ(page->figureValue(QStringLiteral("branch")), QStringLiteral("فرع الجمهورية"));
    EXPECT_EQ(page->figureValue(QStringLiteral("governorate")), QStringLiteral("البصرة"));
    EXPECT_EQ(page->figureValue(QStringLiteral("user")), QStringLiteral("BR1"));
    // The organisation name comes from the build's configuration, so the expected letterhead is
    // worked out for both an empty and a filled name.
    const QString org = QString::fromUtf8(build_config::orgName);
    // Without an organisation the name is the governorate alone; with one it is the organisation,
    // a slash and the governorate.
    const QString name = org.isEmpty() ? QStringLiteral("البصرة") : org + QStringLiteral(" / البصرة");
    EXPECT_EQ(page->letterhead(), QStringLiteral("رأس المطبوعات: ") + name + QStringLiteral(". تعديل اسم الفرع من الدائرة."));
    if (org.isEmpty()) {
        // Nothing to print after the colon: no ": ." is left.
        save(QStringLiteral("governorate"), QString());
        EXPECT_EQ(page->letterhead(), QStringLiteral("تعديل اسم الفرع من الدائرة."));
        // Puts the governorate back, so the checks that follow see the account that SetUp stored.
        save(QStringLiteral("governorate"), QStringLiteral("البصرة"));
    }
    EXPECT_EQ(page->row(QStringLiteral("booking"))->subtitle(), QStringLiteral("حسابها، والصندوق ملزم بحجوزاتها"));
    save(QStringLiteral("booking_required"), QStringLiteral("0"));
    EXPECT_EQ(page->row(QStringLiteral("booking"))->subtitle(),
              QStringLiteral("حساب مستقل يحجز من «دفتر الحجز» — والصندوق غير ملزم بحجوزاتها"));
    const QString folderLine = page->row(QStringLiteral("dataFolder"))->subtitle();
    // The page shows the path with the platform's separators, while Qt keeps forward slashes
    // internally, so the expected path is converted first.
    EXPECT_TRUE(folderLine.contains(QDir::toNativeSeparators(Repo::instance().dataFolder())));
    EXPECT_TRUE(folderLine.endsWith(QStringLiteral("\nانقلها إلى قرص آخر (مثل D) حتى تبقى سالمة إذا فُرمتت الحاسبة")));

    // Another build setting: the note names the parent body when there is one and falls back to a
    // shorter sentence when there is none.
    const QString parent = QString::fromUtf8(build_config::orgParent);
    const QString note = page->lookChoice()->fontNote();
    EXPECT_TRUE(note.endsWith(QStringLiteral(" القاهرة: أعرض وأوضح.")));
    if (parent.isEmpty()) {
        EXPECT_EQ(note, QStringLiteral("تجوّل (الأساسي). القاهرة: أعرض وأوضح."));
    } else {
        EXPECT_TRUE(note.startsWith(QStringLiteral("تجوّل (الأساسي): نفس خط منظومات ") + parent + QStringLiteral(".")));
    }
    // Read right to left although it begins with a Latin word.
    const QString version = page->findChild<QLabel *>(QStringLiteral("versionLine"))->text();
    // isRightToLeft goes by the first strongly directional character. The text starts with a Latin
    // word, so a right-to-left mark, U+200F, has to stand before it.
    EXPECT_TRUE(version.isRightToLeft());
    // The marks are removed before comparing, on a copy, because remove changes the string in
    // place.
    EXPECT_EQ(QString(version).remove(QChar(0x200F)), QStringLiteral("Varnod — الإصدار 1.0.0 (26)"));
}

TEST_F(Settings, TwoColumnsFrom1100PixelsOneCappedColumnBelow)
{
    struct Case
    {
        int width;
        bool sideBySide;
    };
    // 1100 and 1099 sit on either side of the switch to two columns; 1400 and 700 check that the
    // answer holds further away.
    for (const Case c : {Case{1100, true}, Case{1099, false}, Case{1400, true}, Case{700, false}}) {
        SCOPED_TRACE(c.width);
        ui::SettingsPage *page = open(c.width);
        QApplication::processEvents();
        EXPECT_EQ(page->sideBySide(), c.sideBySide);
        // mapTo turns the group's origin into page coordinates, so the two rectangles can be
        // compared whatever widgets lie between them and the page.
        const QRect one(page->groupOne()->mapTo(page, QPoint(0, 0)), page->groupOne()->size());
        const QRect two(page->groupTwo()->mapTo(page, QPoint(0, 0)), page->groupTwo()->size());
        if (c.sideBySide) {
            EXPECT_EQ(one.top(), two.top());
            EXPECT_GT(one.left(), two.right()) << "group one at the start (right) side";
            EXPECT_NEAR(one.width(), two.width(), 1);
            // QRect::right() is the last pixel inside, hence the extra 1. With group two ending at
            // 539 and group one starting at 560, the gap is 560 - 539 - 1 = 20.
            EXPECT_NEAR(one.left() - two.right() - 1, 20, 1);
        } else {
            // bottom() is also the last pixel inside: a bottom of 99 asks for a top of at least
            // 115, which leaves 15 free rows.
            EXPECT_GE(two.top(), one.bottom() + 16);
            // The cap matters at both single-column widths, 1099 and 700, as each is wider than
            // 640.
            EXPECT_LE(one.width(), 640);
            EXPECT_EQ(one.left(), two.left());
            // Centred in the page.
            EXPECT_NEAR(one.center().x(), page->width() / 2, 12);
        }
    }
}

TEST_F(Settings, TheThemeChoiceKeepsItsWordsWholeOnANarrowWindow)
{
    for (const int width : {420, 1360}) {
        SCOPED_TRACE(width);
        ui::SettingsPage *page = open(width);
        QApplication::processEvents();
        Segments *choice = page->themeChoice();
        QAbstractButton *system = choice->button(QStringLiteral("system"));
        // Measured with the button's own font, so the bound stays right whichever font is in use.
        const int words = QFontMetrics(system->font()).horizontalAdvance(QStringLiteral("حسب الجهاز"));
        // The 12 pixels on top of the text keep the words from touching the button's edges.
        EXPECT_GE(system->width(), words + 12) << "the label has room once the icons are dropped";
        // Wide, the icons stay; narrow, they give way to the words.
        EXPECT_EQ(choice->iconsShown(), width > 420);
        shot(page, QStringLiteral("settings_theme_%1").arg(width));
    }
}

// First runs the ways a move can stop, checking that the data folder stays and no snack appears.
// Then it makes a real move and checks the file, the rows, the message and the row on the page.
TEST_F(Settings, MovingTheDataFolderAsksAndMovesOrStopsQuietly)
{
    platform::forgetChoices();
    ui::SettingsPage *page = open();
    QWidget *window = page->window();
    // Compared after each stopped case, to show that the data stayed where it was.
    const QString before = Repo::instance().dataFolder();

    struct Case
    {
        const char *what;
        bool confirmFirst;
        QString picked;   // empty: the folder dialog is cancelled
        int cQuestion;    // -1 none expected, 0 declined, 1 confirmed
    };
    const QList<Case> stops = {
        {"first question declined", false, {}, -1},
        {"folder dialog cancelled", true, {}, -1},
        {"lower-case c drive declined", true, QStringLiteral("c:/Users/branch"), 0},
        {"upper-case C drive declined", true, QStringLiteral("C:\\data"), 0},
    };
    for (const Case &c : stops) {
        SCOPED_TRACE(c.what);
        // The count is set back for each case, but labels and starts are not, so their first
        // entries further down come from the first dialog that was shown.
        dialogs->asked = 0;
        // Assigning replaces the queue. The declined first question never uses its answer, and
        // that answer must not reach the next case.
        dialogs->answers = {c.picked};
        // A QCoro task starts running as soon as it is called, so the move is under way before
        // answer looks for its question. The task is kept in order to wait for its end.
        QCoro::Task<> t = ui::settings_page::moveData(page);
        const Question first = answer(window, c.confirmFirst);
        EXPECT_EQ(first.title, QStringLiteral("نقل البيانات إلى قرص آخر"));
        EXPECT_EQ(first.confirmLabel, QStringLiteral("اختيار القرص"));
        EXPECT_EQ(first.message, kFolderQuestion);
        if (c.cQuestion >= 0) {
            const Question onC = answer(window, c.cQuestion == 1);
            EXPECT_EQ(onC.title, QStringLiteral("المكان على القرص C"));
            EXPECT_EQ(onC.confirmLabel, QStringLiteral("متابعة"));
            EXPECT_EQ(onC.message,
                      QStringLiteral("القرص C يُمسح عند الفورمات. الأفضل اختيار قرص آخر مثل D. هل تريد المتابعة على C؟"));
        }
        // Stops the test if the move hangs, for instance on a question that no case expected.
        ASSERT_TRUE(finish(t));
        EXPECT_FALSE(questionOpen(window));
        // The dialog opens once when the first question is confirmed and not at all when it is
        // declined.
        EXPECT_EQ(dialogs->asked, c.confirmFirst ? 1 : 0);
        EXPECT_EQ(Repo::instance().dataFolder(), before);
        EXPECT_TRUE(snack(window).isEmpty());
    }
    // value(0) gives an empty string on an empty list, so a dialog that never opened fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(dialogs->labels.value(0), QStringLiteral("اختيار"));
    // It lists the documents folder first, never the program's working folder.
    EXPECT_EQ(dialogs->starts.value(0), platform::documentsDir());

    // Another drive goes straight to the move.
    Repo::instance().saveReader({}, QStringLiteral("علي"), QStringLiteral("7"), models::PersonRole::reader, true);
    const QString d = folder(QStringLiteral("D"));
    dialogs->answers = {d};
    QCoro::Task<> t = ui::settings_page::moveData(page);
    answer(window, true);
    ASSERT_TRUE(finish(t));
    EXPECT_FALSE(questionOpen(window)) << "no C-drive question";
    // The picked folder is not used directly: the data goes into a subfolder of it with the
    // program's own folder name.
    const QString moved = QDir(d).filePath(Repo::dataFolderName());
    // cleanPath evens out redundant separators and dots, so two spellings of one folder compare
    // equal.
    EXPECT_EQ(QDir::cleanPath(Repo::instance().dataFolder()), QDir::cleanPath(moved));
    EXPECT_TRUE(QFile::exists(QDir(moved).filePath(QStringLiteral("varnod.db"))));
    EXPECT_EQ(Repo::instance().readers().size(), 1) << "the rows came along";
    // Starts as true so that the check below passes only if snack really writes false.
    bool error = true;
    EXPECT_EQ(snack(window, &error), QStringLiteral("نُقلت البيانات إلى ") + QDir::toNativeSeparators(moved));
    EXPECT_FALSE(error);
    // The page was open throughout the move, so this line must follow the new place by itself.
    EXPECT_TRUE(page->row(QStringLiteral("dataFolder"))->subtitle().contains(QDir::toNativeSeparators(moved)));
}

// Tries a move to where the data already is and one to a folder that holds another data file. Both
// must show their reason as an error and leave the store open in its place.
TEST_F(Settings, RefusedMovesShowTheirTextInRed)
{
    ui::SettingsPage *page = open();
    QWidget *window = page->window();
    const QString taken = folder(QStringLiteral("E"));
    QDir().mkpath(QDir(taken).filePath(Repo::dataFolderName()));
    // A file with the database's name makes E count as taken. Its content is plain text, not a
    // database.
    QFile other(QDir(QDir(taken).filePath(Repo::dataFolderName())).filePath(QStringLiteral("varnod.db")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("another");
    other.close();
    // Data that already lives in a drive's data folder.
    const QString here = folder(QStringLiteral("D"));
    // Moves the data directly, without the dialogs, so that picking the same folder again is a
    // move to the current place.
    Repo::instance().moveDataTo(here);
    struct Case
    {
        QString picked;
        QString message;
    };
    const QList<Case> cases = {
        {here, QStringLiteral("البيانات محفوظة في هذا المكان أصلاً")},
        {taken, QStringLiteral("يوجد ملف بيانات للبرنامج في هذا المكان — اختر مجلداً آخر")},
    };
    // Read after the move above, so it names the data folder inside D.
    const QString before = Repo::instance().dataFolder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        dialogs->answers = {c.picked};
        QCoro::Task<> t = ui::settings_page::moveData(page);
        answer(window, true);
        ASSERT_TRUE(finish(t));
        // Starts as false, the opposite of what is expected, so a snack bar that is missing or not
        // an error is caught.
        bool error = false;
        EXPECT_EQ(snack(window, &error), c.message);
        EXPECT_TRUE(error);
        EXPECT_EQ(Repo::instance().dataFolder(), before);
        // A refused move must leave the program able to go on saving, so the store has to be open
        // as well as unmoved.
        EXPECT_TRUE(Repo::instance().isOpen());
    }
}

// Deletes the page while its move waits on the first question, then confirms the question. The
// task must notice the loss and end.
TEST_F(Settings, AMoveWhosePageWentAwayEndsWithoutTouchingIt)
{
    auto *page = open();
    QWidget *window = page->window();
    // A usable folder is queued, so a move that wrongly went on would have somewhere to go and
    // would count a dialog.
    dialogs->answers = {folder(QStringLiteral("D"))};
    QCoro::Task<> t = ui::settings_page::moveData(page);
    // Waits until the question is showing, so that the page disappears in the middle of the move
    // and not before it has asked.
    ASSERT_TRUE(waitUntil([&] { return questionOpen(window); }));
    // The page is a child of the window, so deleting it removes it from there and leaves the
    // window alive for answer.
    delete page;
    answer(window, true);
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(dialogs->asked, 0) << "stops before the folder dialog";
}

TEST_F(Settings, TheBookingRowOpensTheBookingUnitsDialog)
{
    ui::SettingsPage *page = open();
    page->row(QStringLiteral("booking"))->tap();
    QWidget *window = page->window();
    // Polls the window for the dialog's object name, since the dialog may appear after tap has
    // returned.
    EXPECT_TRUE(waitUntil([&] { return window->findChild<QWidget *>(QStringLiteral("BookingUnitDialog")) != nullptr; }));
}

// Taps each row and looks at the page stack of the settings destination, so a page opened on
// another tab would not count.
TEST_F(RootSettings, PrivacyAndAboutOpenOnTheSettingsTab)
{
    ui::SettingsPage *page = openInRoot();
    ASSERT_TRUE(page);
    auto *shell = qobject_cast<ui::Shell *>(m_root->home());
    struct Case
    {
        const char *row;
        const char *page;
        const char *title;
    };
    for (const Case c : {Case{"privacy", "PrivacyPage", "سياسة الخصوصية"}, Case{"about", "AboutPage", "حول البرنامج"}}) {
        page->row(QString::fromUtf8(c.row))->tap();
        QApplication::processEvents();
        ui::PageStack *stack = shell->stack(shell->indexOf(ui::Dest::settings));
        // The settings page itself is the first level, so a depth of 2 means the tap pushed
        // exactly one page.
        ASSERT_EQ(stack->depth(), 2) << c.row;
        EXPECT_EQ(stack->top()->objectName(), QString::fromUtf8(c.page));
        EXPECT_EQ(stack->top()->windowTitle(), QString::fromUtf8(c.title));
        // Going back also prepares the next case, which again expects to start from a depth of 1
        // with the settings page on top.
        EXPECT_TRUE(shell->back() == ui::Shell::BackResult::Popped);
        EXPECT_EQ(stack->depth(), 1);
    }
}

TEST_F(Settings, PrivacyHoldsItsFourSectionsAndAboutItsVersion)
{
    // Built without a window and never shown: the texts have to be in place once the constructor
    // is done.
    ui::PrivacyPage privacy;
    EXPECT_EQ(privacy.sectionTitles(),
              (QStringList{QStringLiteral("ما يحفظه البرنامج"), QStringLiteral("أين تُحفظ البيانات"),
                           QStringLiteral("من يطّلع عليها"), QStringLiteral("الحسابات والدخول")}));
    // Fixes the number of paragraphs over all four sections, so one that is added or dropped has
    // to be changed here too.
    EXPECT_EQ(privacy.findChildren<QLabel *>(QStringLiteral("line")).size(), 11);
    ui::AboutPage about;
    EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("version"))->text(), QStringLiteral("الإصدار 1.0.0 (26)"));
    EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("appTitle"))->text(), QStringLiteral("Varnod"));
    // The badge's corners follow the look.
    theme::buildTheme(theme::Brightness::Light, QString(), false);
    // The theme returned by buildTheme is dropped, and cornerRadius takes no argument, so the
    // radius follows state that buildTheme itself leaves behind: 26 for the ordinary look and 3
    // for the formal one.
    EXPECT_EQ(ui::LogoBadge::cornerRadius(), 26);
    theme::buildTheme(theme::Brightness::Light, QString(), true);
    EXPECT_EQ(ui::LogoBadge::cornerRadius(), 3);
    // Builds the ordinary look last, so the formal corners do not carry over into later tests.
    theme::buildTheme(theme::Brightness::Light, QString(), false);
}

// Opens the shared account page once per role and compares the titles, the visible tiles and the
// theme selector.
TEST_F(Settings, AccountSettingsFollowTheRole)
{
    struct Case
    {
        const char *role;
        const char *title;
        const char *send;
        bool archive;
        bool pin;
        // Null for the booker, who has no archive tile.
        const char *archiveLine;
    };
    const QList<Case> cases = {
        {"booker", "حساب شعبة الحجز", "مزامنة الآن", false, false, nullptr},
        {"auditor", "حساب مدقق الحاسبة", "مزامنة الآن", true, false,
         "حفظ كشوفات القرّاء وسجل التعديلات في ملف على الحاسبة أو الفلاش"},
        {"reader", "حساب قارئ المقياس", "إرسال القوائم الآن", true, true, "حفظ قوائمك وكشوفاتك وتعديلاتها في ملف"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        save(QStringLiteral("account_role"), QString::fromUtf8(c.role));
        // A new page for each role, made after the role is stored; host destroys the page of the
        // role before.
        auto *page = new ui::AccountSettings;
        host(page, 800);
        EXPECT_EQ(page->row(QStringLiteral("account"))->title(), QString::fromUtf8(c.title));
        // The user and the branch name are isolated separately, so the expected text must be put
        // together the same way to match.
        EXPECT_EQ(page->row(QStringLiteral("account"))->subtitle(),
                  format::isolate(QStringLiteral("BR1")) + QStringLiteral(" — ") + format::isolate(QStringLiteral("فرع الجمهورية")));
        EXPECT_EQ(page->row(QStringLiteral("send"))->title(), QString::fromUtf8(c.send));
        EXPECT_EQ(page->row(QStringLiteral("send"))->subtitle(), QStringLiteral("تُرسل تلقائياً عند الاتصال"));
        EXPECT_EQ(page->shows(QStringLiteral("archive")), c.archive);
        EXPECT_EQ(page->shows(QStringLiteral("pin")), c.pin);
        // Skips the booker, whose page does not show this row.
        if (c.archiveLine) {
            EXPECT_EQ(page->row(QStringLiteral("archive"))->subtitle(), QString::fromUtf8(c.archiveLine));
        }
        // The theme selector: light, dark, automatic.
        page->themeChoice()->button(QStringLiteral("system"))->click();
        EXPECT_EQ(Repo::instance().setting(QStringLiteral("theme")), QStringLiteral("system"));
        // Each pass ends with dark stored, so the click on system at the start of the next role is
        // a real change and not a repeat.
        page->themeChoice()->button(QStringLiteral("dark"))->click();
        EXPECT_EQ(Repo::instance().setting(QStringLiteral("theme")), QStringLiteral("dark"));
        EXPECT_EQ(page->themeChoice()->button(QStringLiteral("system"))->text(), QStringLiteral("تلقائي"));
    }
}

// Pins a pay kind through the store, sees the row and its button follow, then unpins with the
// button.
TEST_F(Settings, TheMeterReaderUnpinsThePayKind)
{
    save(QStringLiteral("account_role"), QStringLiteral("reader"));
    auto *page = new ui::AccountSettings;
    host(page, 800);
    EXPECT_EQ(page->row(QStringLiteral("pin"))->subtitle(), QStringLiteral("غير مثبّت — كل قائمة تبدأ على «نقدي»"));
    // isVisible is true only when the parents are shown as well. host has shown the window, so
    // false here means the button itself is hidden.
    EXPECT_FALSE(page->unpinButton()->isVisible());
    // Written to the store while the page is open, so the row has to pick up the change without
    // being rebuilt.
    Repo::instance().pinPay(models::PayKind::electronic);
    EXPECT_EQ(page->row(QStringLiteral("pin"))->subtitle(),
              QStringLiteral("كل قائمة تبدأ على «إلكتروني» — غيّره من نافذة الاستلام"));
    ASSERT_TRUE(page->unpinButton()->isVisible());
    static_cast<QPushButton *>(page->unpinButton())->click();
    // The unpinning may finish after click has returned, so the store is polled before the texts
    // are checked.
    ASSERT_TRUE(waitUntil([] { return !Repo::instance().payPinned(); }));
    // Unpinning leaves an empty setting, not the name of the default kind.
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("pay_pin")), QString());
    EXPECT_EQ(page->row(QStringLiteral("pin"))->subtitle(), QStringLiteral("غير مثبّت — كل قائمة تبدأ على «نقدي»"));
    EXPECT_FALSE(page->unpinButton()->isVisible());
}

// Makes pictures to look at and checks nothing, so it is skipped unless the variable is set.
TEST_F(Settings, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("VARNOD_SHOTS"))
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    Repo::instance().saveSettings({{QStringLiteral("keep_place"), QStringLiteral("1")}});
    for (const char *mode : {"light", "dark"}) {
        save(QStringLiteral("theme"), QString::fromUtf8(mode));
        // No VarnodApp runs in this test, so the stored theme has to be applied by hand after each
        // change.
        applyLooks();
        for (int width : {1100, 1099}) {
            auto *page = open(width);
            // host gave the window its default height of 900; the picture is taken at 1000 with
            // the width unchanged.
            page->window()->resize(width, 1000);
            shot(page->window(), QStringLiteral("settings_%1_%2").arg(width).arg(QString::fromUtf8(mode)));
        }
        // Replaces the window again, so the pages from the loop above no longer exist here.
        shot(open(400)->window(), QStringLiteral("settings_400_%1").arg(QString::fromUtf8(mode)));
        host(new ui::AboutPage, 800, 700);
        shot(m_window.get(), QStringLiteral("about_%1").arg(QString::fromUtf8(mode)));
        host(new ui::PrivacyPage, 900, 1000);
        shot(m_window.get(), QStringLiteral("privacy_%1").arg(QString::fromUtf8(mode)));
        // The account page is drawn for the meter reader; the branch role is put back below before
        // the next mode opens the branch's settings.
        save(QStringLiteral("account_role"), QStringLiteral("reader"));
        host(new ui::AccountSettings, 800, 800);
        shot(m_window.get(), QStringLiteral("account_settings_%1").arg(QString::fromUtf8(mode)));
        save(QStringLiteral("account_role"), QStringLiteral("branch"));
    }
    save(QStringLiteral("look"), QStringLiteral("formal"));
    save(QStringLiteral("theme"), QStringLiteral("light"));
    applyLooks();
    host(new ui::AboutPage, 800, 700);
    shot(m_window.get(), QStringLiteral("about_formal"));
    auto *page = open(1099);
    shot(page->window(), QStringLiteral("settings_1099_formal"));
    // Clears the look and applies it again, so the formal theme does not stay current after the
    // test.
    save(QStringLiteral("look"), QString());
    applyLooks();
}

} // namespace

namespace {

// Items are 100 by 20 with gaps of 28 across and 10 down. At 250, two need 228 and a third would
// need 356, so it wraps. Right to left the first sits at 250 - 100 = 150, the second at 150 - 28 -
// 100 = 22, and the next row starts at 20 + 10 = 30, for a height of 50.
TEST(FlowLayout, FillsFromTheStartEdgeAndWrapsWhenTheRowIsFull)
{
    struct Case
    {
        Qt::LayoutDirection dir;
        int width;
        // Expected top-left corner of each item, in the order they are added.
        QList<QPoint> at;
        int height;
    };
    const QList<Case> cases = {
        {Qt::RightToLeft, 250, {{150, 0}, {22, 0}, {150, 30}}, 50},
        {Qt::LeftToRight, 250, {{0, 0}, {128, 0}, {0, 30}}, 50},
        {Qt::RightToLeft, 400, {{300, 0}, {172, 0}, {44, 0}}, 20},
        {Qt::RightToLeft, 90, {{0, 0}, {0, 30}, {0, 60}}, 80}, // wider than the row: one per row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        QWidget box;
        // The direction is set on the parent widget, from which the layout takes its start edge.
        box.setLayoutDirection(c.dir);
        auto *flow = new ui::FlowLayout(&box, 28, 10);
        QList<QWidget *> items;
        for (int i = 0; i < 3; ++i) {
            auto *w = new QWidget(&box);
            w->setFixedSize(100, 20);
            flow->addWidget(w);
            items << w;
        }
        // Asked before the geometry is set, since the height must be foretold from the width
        // alone. At 90 it is three rows and two gaps: 3 * 20 + 2 * 10 = 80.
        EXPECT_EQ(flow->heightForWidth(c.width), c.height);
        // Placing the items directly means the box never has to be shown.
        flow->setGeometry(QRect(0, 0, c.width, c.height));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(items[i]->pos(), c.at[i]) << i;
    }
}

// Spread runs reach both ends with the free width between their items; a lone
// item keeps the start; centred items sit in the middle of their run.
TEST(FlowLayout, SpreadRunsReachBothEndsAndCentreAcross)
{
    // At 400 the three items leave 100 pixels free, which makes two gaps of 50 and positions 300,
    // 150 and 0. At 250 the first two share the row with a gap of 50, and the third wraps and
    // stays at the start, 150.
    struct Case
    {
        int width;
        QList<QPoint> at;
        // At 250 the second row begins at 20 + 10 = 30 and is 40 high, which gives 70.
        int height;
    };
    const QList<Case> cases = {
        {400, {{300, 10}, {150, 10}, {0, 0}}, 40},
        {250, {{150, 0}, {0, 0}, {150, 30}}, 70},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        QWidget box;
        box.setLayoutDirection(Qt::RightToLeft);
        auto *flow = new ui::FlowLayout(&box, 28, 10);
        flow->setSpread(true);
        flow->setCentredAcross(true);
        QList<QWidget *> items;
        // The taller third item makes centring visible: in a 40-pixel row the 20-pixel items move
        // down by (40 - 20) / 2 = 10.
        for (int h : {20, 20, 40}) {
            auto *w = new QWidget(&box);
            w->setFixedSize(100, h);
            flow->addWidget(w);
            items << w;
        }
        EXPECT_EQ(flow->heightForWidth(c.width), c.height);
        flow->setGeometry(QRect(0, 0, c.width, c.height));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(items[i]->pos(), c.at[i]) << i;
    }
}

} // namespace

namespace {

// Pictures the settings tab inside the whole shell, once in its wide and once in its narrow form.
TEST_F(RootSettings, ShellScreenshots)
{
    if (qEnvironmentVariableIsEmpty("VARNOD_SHOTS"))
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    ui::SettingsPage *page = openInRoot();
    ASSERT_TRUE(page);
    shot(m_root.get(), QStringLiteral("shell_settings_wide"));
    m_root->resize(600, 900);
    // Lets the shell settle into its new width before the picture is taken.
    QApplication::processEvents();
    shot(m_root.get(), QStringLiteral("shell_settings_narrow"));
}

} // namespace

namespace {

// Declines the sign-out first and confirms it the second time, so one page shows both outcomes.
TEST_F(Settings, AccountSettingsSignOutAsksAsADangerAndSignsOut)
{
    save(QStringLiteral("account_role"), QStringLiteral("auditor"));
    auto *page = new ui::AccountSettings;
    QWidget *window = host(page, 800);
    // Declining leaves everything as it was.
    page->row(QStringLiteral("signOut"))->tap();
    const Question no = answer(window, false);
    EXPECT_EQ(no.title, QStringLiteral("تسجيل الخروج"));
    EXPECT_EQ(no.confirmLabel, QStringLiteral("خروج"));
    EXPECT_EQ(no.message, QStringLiteral("تُرسل بياناتك أولاً، ثم تُحذف من هذا الجهاز."));
    // Gives a sign-out that started in spite of the refusal another chance to run before the role
    // is checked.
    QApplication::processEvents();
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("account_role")), QStringLiteral("auditor"));

    page->row(QStringLiteral("signOut"))->tap();
    // The button can be examined only once the question is open, and this has to happen before
    // answer clicks it and closes the question.
    ASSERT_TRUE(waitUntil([&] { return questionOpen(window); }));
    auto *ok = window->findChild<QPushButton *>(QStringLiteral("ConfirmButton"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->property("kind").toString(), QStringLiteral("danger"));
    // Confirming starts the sign-out. Its end shows as an empty role, which is polled below
    // because it may take several turns of the event loop.
    answer(window, true);
    // Offline and with nothing waiting, the device signs out.
    EXPECT_TRUE(waitUntil([] { return Repo::instance().setting(QStringLiteral("account_role")).isEmpty(); }));
}

} // namespace

// Opens the archive dialog from the branch's settings page and from the account page of two other
// roles, and compares how its description begins.
TEST_F(Settings, ArchiveTilesOpenTheArchiveDialogWithTheRolesDescription)
{
    const struct
    {
        const char *role; // empty: the branch's own settings page
        // Only the beginning is compared, so the rest of the description may change without
        // touching this test.
        const char *lead;
    } cases[] = {
        {"", "ملف واحد فيه كل بيانات الفرع: "},
        {"auditor", "ملف واحد فيه كشوفات قارئي المقياس وقوائمهم وسجل التعديلات — "},
        {"reader", "ملف واحد فيه قوائمك وكشوفاتك وسجل التعديلات عليها — "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        QWidget *window = nullptr;
        // Tests the first character, so an empty role takes the branch page. That row stands first
        // because it relies on the branch role stored by SetUp, which the later rows overwrite.
        if (*c.role) {
            save(QStringLiteral("account_role"), QString::fromUtf8(c.role));
            auto *page = new ui::AccountSettings;
            window = host(page, 800);
            page->row(QStringLiteral("archive"))->tap();
        } else {
            ui::SettingsPage *page = open();
            window = page->window();
            page->row(QStringLiteral("archive"))->tap();
        }
        // A QPointer turns null when the dialog is deleted, which the wait after closing depends
        // on.
        QPointer<ArchiveDialog> dialog;
        ASSERT_TRUE(waitUntil([&] {
            for (auto *d : window->findChildren<ArchiveDialog *>())
                if (d->isVisible())
                    dialog = d;
            // True once a visible dialog has been found, which ends the wait and lets the checks
            // below use the pointer.
            return dialog != nullptr;
        }));
        EXPECT_TRUE(dialog->description().startsWith(QString::fromUtf8(c.lead))) << dialog->description().toStdString();
        EXPECT_TRUE(snack(window).isEmpty());
        dialog->findChild<QPushButton *>(QStringLiteral("CloseButton"))->click();
        // A dialog may be deleted or merely hidden when it closes, and either counts. The null
        // test comes first so that a deleted dialog is not asked for its visibility.
        ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    }
}
