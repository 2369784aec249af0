// The sign-in screen and the synchronisation status page.
#include "cloud_fixture.h"
#include "wait_for.h"
#include "screen_support.h"

#include "app/main.h"
#include "core/theme.h"
#include "data/cloud/backend_client.h"
#include "data/cloud/saved_login.h"
#include "data/records/models.h"
#include "ui/account/account_settings.h"
#include "ui/account/login_page.h"
#include "ui/account/session_notes.h"
#include "ui/account/settings_page.h"
#include "ui/account/sync_page.h"
#include "ui/admin/admin_settings.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/shell.h"
#include "ui/frame/side_button.h"
#include "ui/readers/reader_collection_page.h"
#include "ui/roles/branch_shell.h"
#include "ui/roles/role_table.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRect>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using namespace cloudtest;
using testing_support::waitUntil;

namespace {

// Types `text` one character at a time, as the keyboard would (Arabic too).
void typeInto(QWidget *w, const QString &text)
{
    // The events go straight to the widget, so the window need not be the active one, and each is
    // handled before the next is sent. The character travels in the event's text and the key stays
    // unknown, which lets Arabic letters and foreign digits through the same path. Unlike
    // setText(), this makes the field judge the input one character at a time.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// What the sign-in tests share: opening a page, finding its two fields and saving a picture. The
// fields are looked up by object name, so renaming "user" or "code" in the page breaks these tests
// at run time and not at compile time.
class LoginTest : public CloudTest
{
protected:
    // The page comes back shown, but what the secure store or the server answers arrives later
    // through the event loop. A test must therefore run processEvents() or wait for a signal
    // before it checks a filled field. The caller owns the page, and pointers to its children die
    // with it.
    std::unique_ptr<ui::LoginPage> open()
    {
        theme::loadFonts();
        auto page = std::make_unique<ui::LoginPage>();
        page->resize(900, 700);
        page->show();
        return page;
    }
    QLineEdit *user(ui::LoginPage &p) { return p.findChild<QLineEdit *>(QStringLiteral("user")); }
    QLineEdit *code(ui::LoginPage &p) { return p.findChild<QLineEdit *>(QStringLiteral("code")); }
    // Does nothing unless VARNOD_SHOTS names a folder. With the folder set but the bundled fonts
    // missing, the test fails and no picture is written, since one drawn in substitute fonts would
    // show another layout.
    void shot(QWidget &w, const char *name)
    {
        const QByteArray dir = qgetenv("VARNOD_SHOTS");
        if (!dir.isEmpty() && !testing_support::missingShotFonts().isEmpty())
            ADD_FAILURE() << "screenshots need the bundled fonts (scripts/setup)";
        else if (!dir.isEmpty())
            w.grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
};

TEST_F(LoginTest, TheFieldsLetThroughOnlyWhatANameAndACodeMayHold)
{
    auto page = open();
    struct Case
    {
        const char *field;
        QString typed;
        QString kept;
    };
    // Each case gives the field, the keys pressed and the text that must remain. "qxعلي9" loses
    // its three Arabic letters and keeps qx9; "12a3-4" loses the letter and the hyphen and leaves
    // 1234. Nine characters typed into either field leave the first eight, so the ninth is refused
    // and does not push out an earlier one.
    const QList<Case> cases = {
        {"user", QStringLiteral("ab 12"), QStringLiteral("ab12")},
        {"user", QStringLiteral("qxعلي9"), QStringLiteral("qx9")},
        {"user", QStringLiteral("ABCDEFGHI"), QStringLiteral("ABCDEFGH")},
        {"code", QStringLiteral("12a3-4"), QStringLiteral("1234")},
        {"code", QStringLiteral("123456789"), QStringLiteral("12345678")},
        // Digits of every keyboard are typed as Latin ones, never dropped.
        {"user", QStringLiteral("QX١٢٣٤٥٦"), QStringLiteral("QX123456")},
        {"user", QStringLiteral("br۰۰۰۰۰۱"), QStringLiteral("br000001")},
        {"code", QStringLiteral("١٢٣٤٥٦"), QStringLiteral("123456")},
        {"code", QStringLiteral("۱۲۳۴٥٦٧٨٩"), QStringLiteral("12345678")},
        {"code", QStringLiteral("１２３４"), QStringLiteral("1234")},
    };
    for (const Case &c : cases) {
        // One page serves every case, so the field is emptied first; text left from the case
        // before would use up part of the eight places.
        QLineEdit *f = QByteArray(c.field) == "user" ? user(*page) : code(*page);
        f->clear();
        f->setFocus();
        typeInto(f, c.typed);
        EXPECT_EQ(f->text(), c.kept) << c.field << " " << c.typed.toStdString();
    }
}

TEST_F(LoginTest, TheEyeShowsAndHidesTheCode)
{
    auto page = open();
    EXPECT_TRUE(page->codeHidden());
    EXPECT_EQ(code(*page)->echoMode(), QLineEdit::Password);
    // The eye is an action found through the page by its object name. One trigger has to change
    // two things together, the echo mode and the tooltip, and the tooltip names what the next
    // press will do: "show" while the code is hidden, "hide" while it is readable.
    auto *eye = page->findChild<QAction *>(QStringLiteral("eye"));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->toolTip(), QStringLiteral("إظهار الرمز"));
    eye->trigger();
    EXPECT_EQ(code(*page)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->toolTip(), QStringLiteral("إخفاء الرمز"));
}

TEST_F(LoginTest, ARememberedSignInFillsTheFieldsUnlessTheUserTypedFirst)
{
    // Stored before the page exists, because the page asks the store when it opens. Both entries
    // are needed: one holds the name, the other the code.
    secure->entries.insert(QStringLiteral("varnod_login_user"), QStringLiteral("BR000001"));
    secure->entries.insert(QStringLiteral("varnod_login_code"), QStringLiteral("22222222"));
    {
        auto page = open();
        QCoreApplication::processEvents();
        EXPECT_EQ(user(*page)->text(), QStringLiteral("BR000001"));
        EXPECT_EQ(code(*page)->text(), QStringLiteral("22222222"));
    }
    // Typed before the store answered: the typed text stays.
    secure->delayMs = 200;
    {
        auto page = open();
        // The store now takes 200 ms to answer, while typeInto() finishes before it returns, so
        // the typing surely comes first. Waiting for the signal matters: without it the checks
        // would pass merely because the answer had not arrived. The code must stay empty too, or
        // the remembered code would stand beside another user's name.
        QSignalSpy read(page.get(), &ui::LoginPage::savedLoginRead);
        typeInto(user(*page), QStringLiteral("RD7"));
        ASSERT_TRUE(waitUntil([&] { return read.count() > 0; }));
        EXPECT_EQ(user(*page)->text(), QStringLiteral("RD7"));
        EXPECT_TRUE(code(*page)->text().isEmpty());
    }
    secure->delayMs = 0;
    // An empty remembered name counts as nothing remembered.
    secure->entries.insert(QStringLiteral("varnod_login_user"), QString());
    // The code entry still holds 22222222 here, so this shows that the name alone decides whether
    // anything is remembered.
    EXPECT_EQ(resultOf(SavedLogin::read()), std::nullopt);
    // A store that fails reads as nothing remembered, and saving into it still runs to its end
    // without throwing; a broken keyring must not stop a sign-in.
    secure->failing = true;
    EXPECT_EQ(resultOf(SavedLogin::read()), std::nullopt);
    testing_support::waitFor(SavedLogin::save(QStringLiteral("x"), QStringLiteral("1"))); // never fails
    secure->failing = false;
    // Saving trims both values and puts the name in capitals: " br01 " is kept as BR01 and " 55 "
    // as 55.
    testing_support::waitFor(SavedLogin::save(QStringLiteral(" br01 "), QStringLiteral(" 55 ")));
    EXPECT_EQ(secure->entries.value(QStringLiteral("varnod_login_user")), QStringLiteral("BR01"));
    EXPECT_EQ(secure->entries.value(QStringLiteral("varnod_login_code")), QStringLiteral("55"));
}

TEST_F(LoginTest, SignInRemembersOrForgetsOnlyOnSuccess)
{
    start();
    // An older sign-in is stored first, so that the three outcomes can be told apart: kept after a
    // failure, replaced by a save, or gone after a success with the box cleared.
    secure->entries.insert(QStringLiteral("varnod_login_user"), QStringLiteral("OLD"));
    secure->entries.insert(QStringLiteral("varnod_login_code"), QStringLiteral("1"));
    auto page = open();
    // Lets the stored OLD and 1 arrive before the fields are set, so that a late answer plays no
    // part in what is checked below.
    QCoreApplication::processEvents();
    user(*page)->setText(QStringLiteral("br000001"));
    code(*page)->setText(QStringLiteral("1"));
    // With the box cleared, a success has to erase the stored entry. The first try uses a wrong
    // code and must leave that entry alone, although the box is already clear by then.
    page->findChild<QCheckBox *>(QStringLiteral("remember"))->setChecked(false);
    testing_support::waitFor(page->signIn());
    EXPECT_EQ(page->error(), QStringLiteral("اسم المستخدم أو الرمز غير صحيح"));
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("error"))->isVisibleTo(page.get()));
    EXPECT_EQ(secure->entries.value(QStringLiteral("varnod_login_user")), QStringLiteral("OLD")) << "a failure neither saves nor forgets";
    EXPECT_EQ(user(*page)->text(), QStringLiteral("br000001")) << "the fields keep what was typed";
    shot(*page, "login_error");

    // Only the code is corrected; the name is still in its field from the failed try. The same
    // page must now drop its error text, forget the stored name and have the role written to the
    // settings.
    code(*page)->setText(QStringLiteral("22222222"));
    testing_support::waitFor(page->signIn());
    EXPECT_TRUE(page->error().isEmpty());
    EXPECT_FALSE(secure->entries.contains(QStringLiteral("varnod_login_user")));
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("account_role")), QStringLiteral("branch"));
    settle();
}

// "حفظ بيانات الدخول" outlives a sign-out; where no secure store answers,
// the screen says that nothing is remembered instead of staying blank.
TEST_F(LoginTest, TheRememberedSignInFillsTheScreenAfterASignOutOrItSaysNothingIsKept)
{
    start();
    {
        // The first page lives only inside this block. The sign-in is typed in small letters, and
        // the page opened after the sign-out must get BR000001 from the store, so the text cannot
        // be left over from the first page's fields.
        auto page = open();
        QCoreApplication::processEvents();
        EXPECT_TRUE(page->storeNote().isEmpty());
        user(*page)->setText(QStringLiteral("br000001"));
        code(*page)->setText(QStringLiteral("22222222"));
        ASSERT_TRUE(page->findChild<QCheckBox *>(QStringLiteral("remember"))->isChecked());
        testing_support::waitFor(page->signIn());
        ASSERT_TRUE(page->error().isEmpty()) << page->error().toStdString();
    }
    settle();
    // Signing out ends the session but must leave the remembered name and code in the store, which
    // the next block reads back through a new page.
    ASSERT_FALSE(failureOf(cloud.signOut()));
    {
        auto page = open();
        QCoreApplication::processEvents();
        EXPECT_EQ(user(*page)->text(), QStringLiteral("BR000001"));
        EXPECT_EQ(code(*page)->text(), QStringLiteral("22222222"));
    }
    // Set before the page opens, since the page learns whether the store answers from its first
    // read. The entries saved earlier are still there, yet the fields must stay empty.
    secure->failing = true;
    auto page = open();
    QCoreApplication::processEvents();
    EXPECT_TRUE(user(*page)->text().isEmpty());
    EXPECT_EQ(page->storeNote(), QStringLiteral("خزنة كلمات المرور في النظام غير متاحة، فلا تُحفظ بيانات الدخول على هذا الجهاز"));
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("storeNote"))->isVisibleTo(page.get()));
    // The box beside the note does not stand ticked for what cannot be kept.
    auto *remember = page->findChild<QCheckBox *>(QStringLiteral("remember"));
    EXPECT_FALSE(remember->isChecked());
    EXPECT_FALSE(remember->isEnabled());
    shot(*page, "login_no_store");
}

TEST_F(LoginTest, TheBootstrapShowsOnlyOnAClearNoAndFillsTheNewCredentials)
{
    // Offline: unknown, hidden.
    {
        auto page = open();
        QCoreApplication::processEvents();
        // There are three answers: an admin exists, none exists, or not known. The server has not
        // been started at this point, so the answer is unknown, and unknown must hide the
        // bootstrap button just as a yes would; offering it while offline would invite a second
        // admin.
        EXPECT_EQ(page->adminExists(), std::nullopt);
        EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("bootstrap"))->isVisibleTo(page.get()));
    }
    start();
    backend->rpcs[QStringLiteral("has_admin")] = [](const QJsonObject &) { return QJsonValue(false); };
    // Answers the accounts function alone with the new name and code. Returning nullopt for other
    // paths leaves them to the fake server's usual handling, has_admin among them.
    backend->intercept = [](const fake::Request &r) -> std::optional<fake::Response> {
        if (r.path == QLatin1String("/functions/v1/accounts"))
            return fake::Response::json(200, R"({"username":"AD123456","code":"87654321"})");
        return std::nullopt;
    };
    auto page = open();
    QSignalSpy answered(page.get(), &ui::LoginPage::adminAnswered);
    ASSERT_TRUE(waitUntil([&] { return answered.count() > 0; }));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("bootstrap"))->isVisibleTo(page.get()));
    shot(*page, "login_bootstrap");

    // The task is held and not waited for, because it ends only after the dialog with the new
    // credentials is closed. Waiting here would never return: the press on "close" comes further
    // down in this same function.
    auto task = page->makeAdmin();
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QPushButton *>(QStringLiteral("close")) != nullptr; }));
    // The page counts as busy for as long as the dialog is open, not just while the request is
    // under way.
    EXPECT_TRUE(page->busy());
    page->findChild<QPushButton *>(QStringLiteral("close"))->click();
    testing_support::waitFor(std::move(task));
    EXPECT_FALSE(page->busy());
    // After the dialog closes, the fields hold the pair the server sent, ready for a first
    // sign-in, and the bootstrap part is hidden since an admin now exists.
    EXPECT_EQ(user(*page)->text(), QStringLiteral("AD123456"));
    EXPECT_EQ(code(*page)->text(), QStringLiteral("87654321"));
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("bootstrap"))->isVisibleTo(page.get()));
    // Checks what was really sent: the first request to the accounts function must carry the
    // action "bootstrap".
    const QJsonObject body = QJsonDocument::fromJson(backend->http.to(QStringLiteral("/functions/v1/accounts")).first().body).object();
    EXPECT_EQ(body.value(QStringLiteral("action")).toString(), QStringLiteral("bootstrap"));
}

// The screen as a clerk first sees it: in both looks, wide and narrow, the
// title stands large and clear of the logo, the bootstrap button keeps its
// whole text and an error takes the palette's danger colour.
TEST_F(LoginTest, TheScreenIsWholeInBothLooksWideAndNarrow)
{
    start();
    backend->rpcs[QStringLiteral("has_admin")] = [](const QJsonObject &) { return QJsonValue(false); };
    // Two looks times two widths give four rounds, each with a page of its own. The theme is
    // applied before the page is built, so the page is made in the look it is tested in.
    for (const bool dark : {false, true}) {
        VarnodApp::applyTheme(theme::buildTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light,
                                                QStringLiteral("Tajawal"), false));
        for (const int width : {1360, 420}) {
            const QString look = QStringLiteral("%1_%2").arg(width).arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            SCOPED_TRACE(look.toStdString());
            auto page = open();
            page->resize(width, 860);
            // Layout is measured only after the server has said that no admin exists; before that
            // the bootstrap button is hidden and the card is shorter.
            QSignalSpy answered(page.get(), &ui::LoginPage::adminAnswered);
            ASSERT_TRUE(waitUntil([&] { return answered.count() > 0; }));
            QApplication::processEvents();

            auto *title = page->findChild<QLabel *>(QStringLiteral("title"));
            auto *lead = page->findChild<QLabel *>(QStringLiteral("lead"));
            auto *logo = page->findChild<QWidget *>(QStringLiteral("logo"));
            ASSERT_TRUE(title && lead && logo);
            EXPECT_GT(title->font().pixelSize(), lead->font().pixelSize() + 8);
            // Both boxes are mapped to the page's coordinates, because a widget's own position
            // counts from its parent and two widgets with different parents could not be compared.
            const QRect logoBox(logo->mapTo(page.get(), QPoint()), logo->size());
            const QRect titleBox(title->mapTo(page.get(), QPoint()), title->size());
            EXPECT_GE(titleBox.top(), logoBox.bottom()) << "the title lies below the logo, not on it";
            EXPECT_GE(title->height(), QFontMetrics(title->font()).height());

            auto *bootstrap = page->findChild<QPushButton *>(QStringLiteral("makeAdmin"));
            ASSERT_TRUE(bootstrap->isVisible());
            // The room needed is the text as this font draws it, the icon, and 24 pixels for
            // padding and the gap. A button narrower than that would cut its label, which is most
            // likely at the width of 420.
            const int text = QFontMetrics(bootstrap->font()).horizontalAdvance(bootstrap->text());
            EXPECT_GE(bootstrap->width(), text + bootstrap->iconSize().width() + 24) << "the whole text fits";
            // Leaves 32 pixels beside the card, 16 on either side if it is centred: at a width of
            // 420 the card may take up to 388.
            EXPECT_LE(page->findChild<QWidget *>(QStringLiteral("card"))->width(), width - 32);

            EXPECT_EQ(QApplication::focusWidget(), user(*page)) << "the user name takes the focus";
            shot(*page, qPrintable(QStringLiteral("login_") + look));

            // A failed sign-in: its text in the danger colour of this look.
            user(*page)->setText(QStringLiteral("br000001"));
            code(*page)->setText(QStringLiteral("1"));
            testing_support::waitFor(page->signIn());
            auto *error = page->findChild<QLabel *>(QStringLiteral("error"));
            ASSERT_TRUE(error->isVisible());
            // The colour is checked in the palette and in the style sheet, because a style sheet
            // wins over the palette when the label is painted. The name is compared with its alpha
            // part, the form the style sheet uses.
            EXPECT_EQ(error->palette().color(QPalette::WindowText), theme::current().pal.danger);
            EXPECT_TRUE(error->styleSheet().contains(theme::current().pal.danger.name(QColor::HexArgb)));
            shot(*page, qPrintable(QStringLiteral("login_error_") + look));

            // Busy: the button shows the spinning ring instead of its text.
            backend->intercept = [](const fake::Request &r) -> std::optional<fake::Response> {
                // Slows down only the sign-in request; others get their usual answer. The 400 ms
                // give the test time to look at the page while it is busy, and the refusal keeps
                // the page on this screen afterwards.
                if (!r.path.startsWith(QLatin1String("/auth/v1/token")))
                    return std::nullopt;
                fake::Response slow = fake::Response::json(400, R"({"error":"invalid_grant"})");
                slow.delayMs = 400;
                return slow;
            };
            // Started but not yet waited for, so that the checks below see the page in the middle
            // of the request. The single round of events lets the button and its ring take on
            // their busy look.
            auto busy = page->signIn();
            QApplication::processEvents();
            auto *button = page->findChild<QPushButton *>(QStringLiteral("signIn"));
            EXPECT_TRUE(page->busy());
            EXPECT_TRUE(button->text().isEmpty());
            EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("busyRing"))->isVisible());
            shot(*page, qPrintable(QStringLiteral("login_busy_") + look));
            // The task has to end before the page goes out of scope at the end of the round. The
            // interception is then taken off, so the next round's first failed sign-in is answered
            // without the delay.
            testing_support::waitFor(std::move(busy));
            backend->intercept = nullptr;
            EXPECT_FALSE(button->text().isEmpty());
        }
    }
}

// Qt's own texts are Arabic: a field's context menu reads right to left.
TEST_F(LoginTest, AFieldsContextMenuIsArabic)
{
    QTranslator qt;
    // Without this file the menu would be in English and the checks below would say nothing
    // useful, so the test stops here and names the script that installs it.
    ASSERT_TRUE(qt.load(QStringLiteral("qtbase_ar"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        << "Qt's Arabic translations are installed by scripts/setup";
    QCoreApplication::installTranslator(&qt);
    auto page = open();
    user(*page)->setText(QStringLiteral("QX123"));
    user(*page)->selectAll();
    // Qt builds this menu anew on each call and hands it to the caller, hence the unique_ptr. It
    // has to be created after the translator is installed, because its texts are translated while
    // it is being built.
    std::unique_ptr<QMenu> menu(user(*page)->createStandardContextMenu());
    menu->setLayoutDirection(Qt::RightToLeft);
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    ASSERT_FALSE(texts.isEmpty());
    for (const QString &t : texts) {
        // One Arabic letter is enough: an action's text may also carry its shortcut, such as
        // Ctrl+C, which stays in Latin letters in any language.
        const bool arabic = std::any_of(t.begin(), t.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
        EXPECT_TRUE(arabic) << t.toStdString();
    }
    EXPECT_TRUE(menu->isRightToLeft());
    // popup() returns at once, where exec() would hold the test until somebody closed the menu.
    menu->popup(user(*page)->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    shot(*menu, "login_context_menu");
    menu->hide();
    // The translator belongs to the whole application, so it is removed lest later tests see Qt's
    // texts in Arabic. After an early return its destructor takes it out as well.
    QCoreApplication::removeTranslator(&qt);
}

// Adds nothing to CloudTest; it gives the tests of the sync page and of the ended session a group
// name of their own.
class SyncPageTest : public CloudTest
{
};

// Rows the server refused for good no longer wait; the page lists them with
// when, what and the server's words, newest first, and hides the card while
// there are none.
TEST_F(SyncPageTest, RowsTheServerRefusedAreListedWithTheServersWords)
{
    ui::SyncPage page;
    page.resize(1360, 860);
    page.show();
    EXPECT_FALSE(page.refusedCard()->isVisibleTo(&page));
    auto &repo = Repo::instance();
    // upsert() gives back the row's id, which the day row below needs as its reader_id. Both rows
    // are new and so wait to be sent, which is what lets unsynced() find them.
    const QString reader = repo.upsert(QStringLiteral("readers"), {},
                                       {{QStringLiteral("name"), QStringLiteral("علي")}, {QStringLiteral("seal_no"), QStringLiteral("1")}});
    const QString day = repo.upsert(QStringLiteral("reader_days"), {},
                                    {{QStringLiteral("reader_id"), reader}, {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
    // The day is refused first and the reader second. Newest first therefore means the reader's
    // line comes at the top with its 42501 text, and the day's line last; a list in order of
    // refusal would fail the checks below.
    repo.refuseRow(QStringLiteral("reader_days"), repo.unsynced(QStringLiteral("reader_days")).first(),
                   QStringLiteral("لا يوجد هذا السجل على الخادم"));
    repo.refuseRow(QStringLiteral("readers"), repo.unsynced(QStringLiteral("readers")).first(),
                   QStringLiteral("42501: new row violates row-level security policy"));
    EXPECT_TRUE(page.refusedCard()->isVisibleTo(&page));
    const QStringList lines = page.refusedLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("قارئو المقياس"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("42501"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("أيام القرّاء")));
    EXPECT_EQ(page.total(), 0) << "refused rows no longer wait";
    Q_UNUSED(day);
    const QByteArray dir = qgetenv("VARNOD_SHOTS");
    if (!dir.isEmpty()) {
        page.grab().save(QString::fromUtf8(dir) + QStringLiteral("/sync_refused_wide.png"));
        page.resize(420, 860);
        page.grab().save(QString::fromUtf8(dir) + QStringLiteral("/sync_refused_narrow.png"));
    }
}

TEST_F(SyncPageTest, ElapsedTimeIsTruncatedToWholeUnits)
{
    // The present is fixed and passed in, so the results do not depend on the clock of the
    // machine.
    const QDateTime now(QDate(2026, 3, 5), QTime(12, 0));
    struct Case
    {
        qint64 secsAgo;
        QString want;
    };
    // Units are cut, never rounded: 59 * 60 + 59 is 3599 seconds and still gives 59 minutes, while
    // 3600 gives one hour. Hours do not turn into days, so 48 * 3600 + 5 stays 48 hours. The case
    // of -30 is a moment 30 seconds ahead of now, as when two clocks differ, and must read like
    // "just now" and not as a negative time.
    const QList<Case> cases = {
        {-30, QStringLiteral("قبل لحظات")},        {0, QStringLiteral("قبل لحظات")},
        {59, QStringLiteral("قبل لحظات")},         {60, QStringLiteral("قبل 1 دقيقة")},
        {59 * 60 + 59, QStringLiteral("قبل 59 دقيقة")}, {3600, QStringLiteral("قبل 1 ساعة")},
        {48 * 3600 + 5, QStringLiteral("قبل 48 ساعة")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::SyncPage::ago(now.addSecs(-c.secsAgo), now), c.want) << c.secsAgo;
}

TEST_F(SyncPageTest, TheCardFollowsTheStateAndTheCountsLeaveBillsOut)
{
    ui::SyncPage page;
    page.resize(800, 700);
    page.show();
    EXPECT_EQ(page.title(), QStringLiteral("بانتظار أول مزامنة"));
    EXPECT_FALSE(page.button()->isEnabled()) << "nobody signed in";

    auto &repo = Repo::instance();
    const QString sheet = repo.upsert(QStringLiteral("sheets"), {},
                                      {{QStringLiteral("channel"), QStringLiteral("cash")}, {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
    const QString other = repo.upsert(QStringLiteral("sheets"), {},
                                      {{QStringLiteral("channel"), QStringLiteral("e_readers")}, {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
    // Marks the two sheets as already sent, so that removing them leaves something to tell the
    // server. The cost is added after this statement and thus still waits.
    repo.exec(QStringLiteral("UPDATE sheets SET synced = 1"));
    repo.upsert(QStringLiteral("costs"), {},
                {{QStringLiteral("date"), QStringLiteral("2026-03-05")}, {QStringLiteral("type"), 1}, {QStringLiteral("amount"), 5000}});
    repo.remove(QStringLiteral("sheets"), sheet);
    repo.remove(QStringLiteral("sheets"), other);
    // Written with plain SQL as a bill that has not been sent. The total must ignore it: one cost
    // and two removals make 3, and a page that counted bills would show 4.
    repo.exec(QStringLiteral("INSERT INTO bills (id, reader_id, account_no, amount, taken_at, half, created_at, updated_at) "
                             "VALUES ('b1', 'r1', '123', 5, '2026-03-05T06:00:00Z', '2026-03-1', 'x', 'x')"));
    // With a role in the settings somebody counts as signed in, which is what enables the button
    // that was disabled at the start of the test.
    save({{QStringLiteral("account_role"), QStringLiteral("branch")}});
    EXPECT_EQ(page.total(), 3);
    EXPECT_EQ(page.countOf(QStringLiteral("costs")), 1);
    EXPECT_EQ(page.countOf(QStringLiteral("tombstones")), 2);
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("total"))->text(), QStringLiteral("3"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("count_readers"))->text(), QStringLiteral("0"));
    EXPECT_TRUE(page.button()->isEnabled());

    // A failed run shows its text; a run under way wins over it.
    start();
    cloud.sync(); // no session: an error at once
    EXPECT_EQ(page.title(), QStringLiteral("غير متصل بالخادم"));
    EXPECT_EQ(page.line(), QStringLiteral("انتهت جلسة الدخول — سجّل الدخول من جديد"));
    const QDir shots(QString::fromUtf8(qgetenv("VARNOD_SHOTS")));
    if (!qgetenv("VARNOD_SHOTS").isEmpty()) {
        EXPECT_TRUE(testing_support::missingShotFonts().isEmpty()) << "screenshots need the bundled fonts";
    }
    if (!qgetenv("VARNOD_SHOTS").isEmpty() && testing_support::missingShotFonts().isEmpty())
        page.grab().save(shots.filePath(QStringLiteral("sync_error.png")));

    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    // Every GET gets an empty list after 50 ms, so a run lasts long enough for the page to be seen
    // while it is under way. Other methods pass on to the usual handling.
    backend->intercept = [](const fake::Request &r) -> std::optional<fake::Response> {
        if (r.method != "GET")
            return std::nullopt;
        fake::Response slow = fake::Response::json(200, "[]");
        slow.delayMs = 50;
        return slow;
    };
    // Taking the handler away makes this run fail, so that an error is standing when the next run
    // starts.
    backend->http.handler = nullptr; // fails fast
    testing_support::waitFor(cloud.sync());
    ASSERT_FALSE(cloud.lastError().isEmpty());
    backend->http.handler = [](const fake::Request &) { return fake::Response::json(200, "[]"); };
    // Not waited for, on purpose: the title has to say that a run is under way even though
    // lastError() held a text a moment ago. Only settle() lets the run finish, after which the
    // page must show success and no trace of the earlier failure.
    cloud.sync();
    EXPECT_EQ(page.title(), QStringLiteral("جارٍ المزامنة…"));
    EXPECT_FALSE(page.button()->isEnabled());
    settle();
    EXPECT_EQ(page.title(), QStringLiteral("متزامن مع الخادم المركزي"));
    EXPECT_EQ(page.line(), QStringLiteral("آخر مزامنة قبل لحظات — الهاتف والحاسوب على نفس البيانات"));
}

// A restart without a keyring: the page says why the session is gone and
// offers the way back in, which keeps the books and sends what waits.
TEST_F(SyncPageTest, ALostSessionOffersTheWayBackInAndSaysTheStoreCannotKeepIt)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    // This reader has not been sent when the session is lost. It is the row that must survive the
    // way back in and then reach the server.
    Repo::instance().upsert(QStringLiteral("readers"), {},
                            {{QStringLiteral("name"), QStringLiteral("أحمد")}, {QStringLiteral("seal_no"), QStringLiteral("7")}});
    // The order plays a restart: first the store stops answering, then the reset drops the session
    // held in memory, and the second start finds nothing to restore it from. With the store still
    // working, the session could come back by itself.
    secure->failing = true;
    cloud.resetForTests();
    start();
    theme::loadFonts();
    ui::SyncPage page;
    page.resize(1360, 860);
    page.show();
    testing_support::waitFor(cloud.sync());
    EXPECT_EQ(page.line(), QStringLiteral("انتهت جلسة الدخول — سجّل الدخول من جديد"));
    EXPECT_TRUE(page.signInAgainButton()->isVisibleTo(&page));
    EXPECT_EQ(page.storeNote(), QStringLiteral("خزنة كلمات المرور في النظام غير متاحة، فلا تُحفظ جلسة الدخول على هذا "
                                               "الجهاز: بعد إعادة تشغيل البرنامج يلزم الدخول من جديد بالرمز."));
    const QByteArray dir = qgetenv("VARNOD_SHOTS");
    if (!dir.isEmpty() && testing_support::missingShotFonts().isEmpty())
        page.grab().save(QString::fromUtf8(dir) + QStringLiteral("/sync_session_lost.png"));

    page.signInAgainButton()->click();
    ui::OverlayDialog *form = nullptr;
    // The dialog opens some time after the click, so the search is repeated until it succeeds. The
    // assignment inside the condition leaves the dialog found in `form` for the lines below.
    ASSERT_TRUE(waitUntil([&] { return (form = page.findChild<ui::OverlayDialog *>()) != nullptr; }));
    auto *name = form->findChild<QLineEdit *>(QStringLiteral("user"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("BR000001"));
    EXPECT_TRUE(name->isReadOnly()) << "only the same account comes back in";
    auto *field = form->findChild<QLineEdit *>(QStringLiteral("code"));
    ASSERT_TRUE(field);
    if (!dir.isEmpty() && testing_support::missingShotFonts().isEmpty())
        page.grab().save(QString::fromUtf8(dir) + QStringLiteral("/sync_sign_in_again.png"));
    // Typed on an Arabic keyboard: the field holds the code in Latin digits.
    typeInto(field, QStringLiteral("٢٢٢٢٢٢٢٢"));
    EXPECT_EQ(field->text(), QStringLiteral("22222222"));
    // The press signs in and that starts a sync. Waiting for lastSyncAt() covers both steps; it
    // has no valid value before a run has succeeded, and the longer limit leaves room for the two
    // together.
    form->findChild<QPushButton *>(QStringLiteral("SaveButton"))->click();
    // Signed in, then the run the sign-in starts ends.
    ASSERT_TRUE(waitUntil([&] { return cloud.lastSyncAt().isValid(); }, 15000)) << cloud.lastError().toStdString();
    EXPECT_FALSE(page.signInAgainButton()->isVisibleTo(&page));
    EXPECT_EQ(Repo::instance().pendingTotal(), 0) << "what waited went up";
    // Exactly one row: zero would mean that the books were emptied on the way back in, two that
    // the reader was taken in again as a stranger.
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers WHERE name = 'أحمد'")), 1);
    EXPECT_FALSE(page.storeNote().isEmpty()) << "the store still cannot keep the new session";
    EXPECT_EQ(page.title(), QStringLiteral("متزامن مع الخادم المركزي"));
}

// Every role's settings say that the session ended and offer the way back
// in, as the branch's sync page does; a screen loaded from the backend says
// the session ended instead of asking to check the internet; the keyring's
// note goes when the keyring keeps the session again.
TEST_F(SyncPageTest, EveryRolesSettingsOfferTheWayBackInAfterALostSession)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    secure->failing = true;
    cloud.resetForTests();
    start();
    theme::loadFonts();
    // The loss is noticed while the cloud starts up, not at once. The pages are built after it is
    // known, so their texts can be checked without further waiting.
    ASSERT_TRUE(waitUntil([&] { return cloud.sessionLost(); }));
    const QString storeNote = QStringLiteral("خزنة كلمات المرور في النظام غير متاحة، فلا تُحفظ جلسة الدخول على هذا "
                                             "الجهاز: بعد إعادة تشغيل البرنامج يلزم الدخول من جديد بالرمز.");
    // Picks the settings page for a role: the branch has its own, reader, auditor and booker share
    // one, and any other role gets the management page. The caller owns the widget returned.
    const auto pageOf = [](const QString &role) -> QWidget * {
        if (role == QLatin1String("branch"))
            return new ui::SettingsPage;
        if (role == QLatin1String("reader") || role == QLatin1String("auditor") || role == QLatin1String("booker"))
            return new ui::AccountSettings;
        return new ui::AdminSettingsPage;
    };
    for (const QString &role : {u"branch"_s, u"reader"_s, u"booker"_s, u"director"_s, u"admin"_s, u"sysadmin"_s}) {
        // Saved before the page is made, so the page is built for the role under test. The session
        // is lost once, above, and stays lost through all six rounds.
        Repo::instance().saveSettings({{"account_role", role}});
        const std::unique_ptr<QWidget> page(pageOf(role));
        page->resize(1360, 860);
        page->show();
        QCoreApplication::processEvents();
        auto *notes = page->findChild<ui::SessionNotes *>();
        ASSERT_TRUE(notes) << role.toStdString();
        EXPECT_EQ(notes->lostText(), cloud.sessionLostWhy()) << role.toStdString();
        EXPECT_FALSE(notes->lostText().isEmpty()) << role.toStdString();
        EXPECT_TRUE(notes->signInAgainButton()->isVisibleTo(page.get())) << role.toStdString();
        EXPECT_EQ(notes->storeNote(), storeNote) << role.toStdString();
    }

    // A management screen over a request the ended session refused.
    ui::LoadedView loader(
        std::function<QCoro::Task<int>()>([]() -> QCoro::Task<int> {
            throw BackendError(BackendError::Kind::Session, 401, QStringLiteral("session_gone"),
                               QStringLiteral("no session"));
            // Never reached, yet needed: a function is a coroutine only if such a keyword appears
            // in it. Without this line the lambda would be an ordinary function, and the error
            // would be thrown at the call and not carried by the task to the loader.
            co_return 0;
        }),
        std::function<QWidget *(QWidget *, const int &, ui::ScreenLoader::Reload)>(
            [](QWidget *parent, const int &, ui::ScreenLoader::Reload) { return new QWidget(parent); }));
    // The loader is given the usual advice about the connection. The failure of kind Session has
    // to replace both the title and this text, and the checks below look for each.
    loader.setErrorTexts(ui::ScreenLoader::fallbackTitle(), QStringLiteral("تعمل على الإنترنت — تأكّد من الاتصال"));
    loader.resize(800, 600);
    loader.show();
    ASSERT_TRUE(waitUntil([&] { return loader.state() == ui::ScreenLoader::State::Failed; }));
    EXPECT_EQ(loader.failure(), cloud.sessionLostWhy());
    QStringList shown;
    // Gathers the labels that can really be seen; hidden ones may still hold the texts of another
    // state and would spoil the search.
    for (QLabel *l : loader.findChildren<QLabel *>())
        if (l->isVisibleTo(&loader))
            shown << l->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("انتهت جلسة الدخول"))) << shown.join(u" | "_s).toStdString();
    EXPECT_FALSE(shown.join(u" "_s).contains(QStringLiteral("تأكّد من الاتصال"))) << shown.join(u" | "_s).toStdString();

    // The way back in with the keyring answering again.
    Repo::instance().saveSettings({{"account_role", u"branch"_s}});
    // The keyring works again before the sign-in, so this time the new session can be stored. In
    // the test above it kept failing, and there the note had to stay.
    secure->failing = false;
    ui::AdminSettingsPage page;
    page.resize(1360, 860);
    page.show();
    auto *notes = page.findChild<ui::SessionNotes *>();
    ASSERT_TRUE(notes);
    notes->signInAgainButton()->click();
    ui::OverlayDialog *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = page.findChild<ui::OverlayDialog *>()) != nullptr; }));
    auto *field = form->findChild<QLineEdit *>(QStringLiteral("code"));
    ASSERT_TRUE(field);
    typeInto(field, QStringLiteral("22222222"));
    form->findChild<QPushButton *>(QStringLiteral("SaveButton"))->click();
    // Two conditions, because a session in memory does not yet mean that it was stored. The note
    // about the keyring may go only when the second holds as well.
    ASSERT_TRUE(waitUntil([&] { return cloud.hasSession() && !cloud.sessionStoreFailed(); }, 15000))
        << cloud.lastError().toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(notes->lostText().isEmpty());
    EXPECT_TRUE(notes->storeNote().isEmpty()) << "the keyring keeps the session again";
    // With both texts empty the whole widget hides, so no empty frame is left on the page.
    EXPECT_FALSE(notes->isVisibleTo(&page));
}

// Where each syncing role works, its home says that the session ended and
// that its rows wait, with the way back in on the spot: the branch's home
// and its sync entry's dot, the reader's home and collection page, the
// auditor's lists, the booker's book. A press of "مزامنة الآن" says why it
// cannot act instead of doing nothing.
TEST_F(SyncPageTest, EverySyncingRolesHomeSaysTheSessionEndedWithTheWayBackIn)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    secure->failing = true;
    cloud.resetForTests();
    start();
    theme::loadFonts();
    ASSERT_TRUE(waitUntil([&] { return cloud.sessionLost(); }));
    const QString why = cloud.sessionLostWhy();
    ASSERT_FALSE(why.isEmpty());
    // For each role: the enum value that builds the home, the code written to the settings, and
    // the object name by which the first page is found. A new syncing role needs a line here to be
    // covered.
    const struct
    {
        ui::roles::Role role;
        const char *code;
        const char *page; // the home's first page
    } homes[] = {
        {ui::roles::Role::branch, "branch", "HomePage"},
        {ui::roles::Role::reader, "reader", "ReaderHome"},
        {ui::roles::Role::auditor, "auditor", "AuditDaysPage"},
        {ui::roles::Role::booker, "booker", "BranchBookPage"},
    };
    for (const auto &h : homes) {
        Repo::instance().saveSettings({{"account_role", QString::fromLatin1(h.code)}});
        auto window = std::make_unique<QWidget>();
        window->resize(1366, 768);
        auto *col = new QVBoxLayout(window.get());
        col->setContentsMargins(0, 0, 0, 0);
        // The home is made without a parent; adding it to the layout makes the window its owner,
        // so it is deleted with the window at the end of the round.
        QWidget *home = ui::roles::of(h.role).make();
        col->addWidget(home);
        window->show();
        QCoreApplication::processEvents();
        QWidget *page = home->findChild<QWidget *>(QString::fromLatin1(h.page));
        ASSERT_TRUE(page) << h.code;
        ui::SessionNotes *band = nullptr;
        // A page may hold more than one band under this name, so the one that can be seen is
        // picked. If none is visible the pointer stays null and the check below stops the test.
        for (auto *n : page->findChildren<ui::SessionNotes *>(QStringLiteral("SessionBand")))
            if (n->isVisibleTo(window.get()))
                band = n;
        ASSERT_TRUE(band) << h.code << ": the home says nothing of the ended session";
        EXPECT_EQ(band->lostText(), why) << h.code;
        EXPECT_TRUE(band->signInAgainButton()->isVisibleTo(window.get())) << h.code;
        // Takes the band's lower edge in the window's coordinates: it must lie above 384, half of
        // the window's 768.
        EXPECT_LT(band->mapTo(window.get(), QPoint(0, band->height())).y(), 768 / 2)
            << h.code << ": the notice stands at the page's top";
        EXPECT_TRUE(band->storeNote().isEmpty()) << h.code << ": the keyring's note is the settings' own";
        if (h.role == ui::roles::Role::branch) {
            // The side buttons carry no name here and are matched by position, which relies on
            // their standing in the order of destinations(). value() gives null for an index out
            // of range, so a missing button fails the check below and does not crash.
            auto *sync =
                window->findChildren<ui::SideButton *>().value(ui::indexOf(ui::shell::destinations(), ui::Dest::sync));
            ASSERT_TRUE(sync && sync->dot());
            EXPECT_TRUE(sync->dot()->lit()) << "the sync entry's dot";
        }
        if (h.role == ui::roles::Role::reader) {
            // A reader works on this page as well, so it is laid over the home in the same window.
            // It is deleted before the picture is taken, or it would cover the home.
            auto *collection = new ui::ReaderCollectionPage(models::PayKind::cash, window.get());
            collection->setGeometry(window->rect());
            collection->show();
            QCoreApplication::processEvents();
            auto *there = collection->findChild<ui::SessionNotes *>(QStringLiteral("SessionBand"));
            ASSERT_TRUE(there && there->isVisibleTo(window.get())) << "the collection page";
            EXPECT_EQ(there->lostText(), why);
            delete collection;
        }
        if (testing_support::shotsWanted())
            testing_support::saveShot(window.get(), QStringLiteral("session_band_%1").arg(QString::fromLatin1(h.code)));
    }

    // "مزامنة الآن" with the session gone: a red word of why, not silence.
    Repo::instance().saveSettings({{"account_role", u"branch"_s}});
    QWidget window;
    window.resize(1366, 768);
    auto *sync = new ui::SyncPage(&window);
    sync->setGeometry(window.rect());
    window.show();
    QCoreApplication::processEvents();
    auto *now = window.findChild<QPushButton *>(QStringLiteral("syncNow"));
    // The button stays enabled without a session, unlike the case where nobody has signed in: the
    // press is what brings up the reason.
    ASSERT_TRUE(now && now->isEnabled());
    now->click();
    bool error = false;
    // Looks up the message shown in the window and fills `error` with whether it is of the failing
    // kind. Both are checked, as the right words in the tone of a success would mislead.
    EXPECT_EQ(testing_support::firstSnack(&window, &error), why);
    EXPECT_TRUE(error);
}

// The page looks like the program's other pages: the frame's title bar,
// glyph icons in the palette's tones, the cards of the frame.
TEST_F(SyncPageTest, ThePageTakesTheFramesBarIconsAndCards)
{
    ui::SyncPage page;
    page.resize(800, 700);
    page.show();
    auto *bar = page.findChild<ui::PageAppBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), QStringLiteral("المزامنة"));
    EXPECT_TRUE(page.property("ownAppBar").toBool());
    // The pointer is kept across the failed sync below, so the second check on its name proves
    // that this very icon changes from cloud_queue to cloud_off.
    auto *icon = page.findChild<ui::IconLabel *>(QStringLiteral("statusIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->name(), QStringLiteral("cloud_queue"));
    save({{QStringLiteral("account_role"), QStringLiteral("branch")}});
    start();
    cloud.sync(); // no session: an error at once
    EXPECT_EQ(icon->name(), QStringLiteral("cloud_off"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("title"))->property("tone").toByteArray(), QByteArray("warn"));
    EXPECT_GE(page.findChildren<ui::Card *>().size(), 2);
    EXPECT_TRUE(page.button()->icon().isNull() == false);
}

TEST_F(SyncPageTest, CountsThatCannotBeReadShowTheFailureNotZeros)
{
    ui::SyncPage page;
    page.resize(800, 700);
    page.show();
    EXPECT_TRUE(page.countsFailure().isEmpty());
    auto &repo = Repo::instance();
    // Renaming a table that the counts need makes the reading fail for real and keeps the rows.
    // Plain SQL does not tell the page anything, so notify() follows to make it count again.
    repo.exec(QStringLiteral("ALTER TABLE closures RENAME TO closures_gone"));
    repo.notify();
    EXPECT_TRUE(page.countsFailure().startsWith(QStringLiteral("تعذّر التحميل: "))) << page.countsFailure().toStdString();
    EXPECT_FALSE(page.findChild<QLabel *>(QStringLiteral("total"))->isVisible()) << "no total that reads as nothing waiting";
    if (!qgetenv("VARNOD_SHOTS").isEmpty())
        page.grab().save(QDir(QString::fromUtf8(qgetenv("VARNOD_SHOTS"))).filePath(QStringLiteral("sync_counts_failed.png")));

    // Readable again: the counts come back in place of the failure.
    repo.exec(QStringLiteral("ALTER TABLE closures_gone RENAME TO closures"));
    // One waiting row is added so that the total must become 1. Were it 0, a fresh count could not
    // be told from a number that was never read again.
    repo.upsert(QStringLiteral("costs"), {},
                {{QStringLiteral("date"), QStringLiteral("2026-03-05")}, {QStringLiteral("type"), 1}, {QStringLiteral("amount"), 5000}});
    repo.notify();
    EXPECT_TRUE(page.countsFailure().isEmpty());
    EXPECT_TRUE(page.findChild<QLabel *>(QStringLiteral("total"))->isVisible());
    EXPECT_EQ(page.total(), 1);
}

} // namespace
