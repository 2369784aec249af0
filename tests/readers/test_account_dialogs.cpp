// The accounts of the branch's people on the stand-in: a new reader's account
// made after the synchronisation that carries his row, the reader and auditor
// account dialogs in each state, and their failures offline.
#include "audit_fixture.h"
#include "wait_for.h"
#include "e2e_fixture.h"
#include "screen_support.h"

#include "core/theme.h"
#include "ui/frame/credentials.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/wide_add_button.h"
#include "ui/readers/account_dialogs.h"
#include "ui/readers/auditor_accounts_dialog.h"
#include "ui/readers/person_tile.h"
#include "ui/readers/reader_account_dialog.h"
#include "ui/readers/readers_page.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace audittest;
using namespace models;
using testing_support::waitUntil;

namespace {

// What the credentials dialog showed, copied out as text before it closes. All four strings stay
// empty when no dialog came up in time.
struct Shown
{
    QString title, username, code, note;
};

// Runs the account dialogs with the readers page in a window, on top of the device setup of
// DevicesTest. The helpers look widgets up by object name under m_window, so page() must come
// before them.
class Accounts : public e2e::DevicesTest
{
protected:
    void SetUp() override
    {
        e2e::DevicesTest::SetUp();
        theme::loadFonts();
        platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
        // The free function is used because this fixture does not derive from AuditTest.
        useLook(false);
    }
    void TearDown() override
    {
        // The window is destroyed and its deferred deletions delivered before the base class tears
        // down, so no widget is left that could still reach for the store.
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        e2e::DevicesTest::TearDown();
    }
    // A new branch signed in on a new device.
    void branch(const QString &name)
    {
        // The order matters: the office hands out the credentials, the new device becomes the
        // current one, and the sign-in then takes place on it.
        const Credentials made = e2e::Office::instance().newBranch(name);
        e2e::use(e2e::newDevice(QStringLiteral("branch")));
        e2e::signIn(made);
    }
    ui::ReadersPage *page(int width = 1000)
    {
        // The window's layout takes over the page as a child, so it lives until m_window is reset
        // or page() is called again.
        auto *p = new ui::ReadersPage;
        hostIn(m_window, p, width);
        return p;
    }
    ui::OverlayDialog *overlay(const char *name)
    {
        ui::OverlayDialog *found = nullptr;
        // Credentials appear only after a round trip to the server, hence the long limit of 20
        // seconds. Finished dialogs are passed over, so a closed one from an earlier step is not
        // taken for the new one.
        waitUntil([&] {
            for (auto *d : m_window->findChildren<ui::OverlayDialog *>(QString::fromLatin1(name)))
                if (!d->isFinished() && d->isVisible())
                    found = d;
            return found != nullptr;
        }, 20000);
        return found;
    }
    // Saves a new reader through the page's form; false when the form never opened.
    [[nodiscard]] bool saveNewReader(ui::ReadersPage *p, const QString &name, const QString &number)
    {
        // Returns right after the press on save. Storing the reader and making his account go on
        // afterwards, so the caller has to wait for the result it wants.
        p->addReaderButton()->click();
        if (!waitUntil([&] { return overlayIn(m_window.get()) != nullptr; }))
            return false;
        QWidget *f = overlayIn(m_window.get());
        f->findChild<QLineEdit *>(QStringLiteral("NameField"))->setText(name);
        f->findChild<QLineEdit *>(QStringLiteral("NumberField"))->setText(number);
        f->findChild<QPushButton *>(QStringLiteral("SaveButton"))->click();
        return true;
    }
    // Reads the credentials on screen and closes them with "تم".
    Shown credentials(bool copyCode = false)
    {
        Shown s;
        // overlay() has already waited its full time when it returns null, and the empty result
        // then fails the caller's comparisons.
        ui::OverlayDialog *d = overlay("CredentialsDialog");
        if (!d)
            return s;
        s.title = d->findChild<QLabel *>(QStringLiteral("OverlayTitle"))->text();
        // The username and code lines both name their label "value", so the search goes through
        // the line first.
        s.username = d->findChild<QWidget *>(QStringLiteral("usernameLine"))->findChild<QLabel *>(QStringLiteral("value"))->text();
        s.code = d->findChild<QWidget *>(QStringLiteral("codeLine"))->findChild<QLabel *>(QStringLiteral("value"))->text();
        s.note = d->findChild<QLabel *>(QStringLiteral("note"))->text();
        // Copying has to come before the close button, as the copy button belongs to this dialog.
        if (copyCode)
            d->findChild<QWidget *>(QStringLiteral("codeLine"))->findChild<QPushButton *>(QStringLiteral("copy"))->click();
        saveShot(m_window.get(), QStringLiteral("account_credentials"));
        d->findChild<QPushButton *>(QStringLiteral("close"))->click();
        // Gives the event loop a moment to finish the closing and to resume the flow that was
        // waiting for it.
        QTest::qWait(30);
        return s;
    }
    template<class D>
    D *dialog()
    {
        // The pointer is assigned inside the condition, so the search runs afresh on each try.
        // When the 5 seconds run out, the result is null or a dialog that is still hidden.
        D *found = nullptr;
        waitUntil([&] { return (found = m_window->findChild<D *>()) && found->isVisible(); }, 5000);
        return found;
    }
    // Lists the button texts in the order findChildren gives them, which the tests compare as a
    // whole list. Visibility is judged relative to the dialog, so it does not depend on the window
    // itself being shown.
    static QStringList buttons(QWidget *d)
    {
        // New buttons show on the next turn of the loop.
        QApplication::processEvents();
        QStringList out;
        for (auto *b : d->findChildren<QPushButton *>())
            if (b->isVisibleTo(d) && !b->property("gone").toBool())
                out << b->text();
        return out;
    }
    // Widgets of an earlier state wait for their deletion marked "gone".
    static QString text(QWidget *d, const char *name)
    {
        // Returns the first label of that name which is still in use. An empty result can mean a
        // missing label as well as an empty one.
        for (auto *l : d->findChildren<QLabel *>(QString::fromLatin1(name)))
            if (!l->property("gone").toBool())
                return l->text();
        return {};
    }
    // Settled means both past loading and not busy with an action. A failed load counts as settled
    // too, so tests check the state or the text afterwards.
    static bool loaded(ui::AccountDialog *d)
    {
        return d->state() != ui::AccountDialog::State::Loading && !d->busy();
    }
    // Null when the present state has no such button. The tests press the result directly, so they
    // first wait until the dialog is loaded.
    QPushButton *button(QWidget *d, const char *name)
    {
        for (auto *b : d->findChildren<QPushButton *>(QString::fromLatin1(name)))
            if (!b->property("gone").toBool())
                return b;
        return nullptr;
    }
    std::unique_ptr<QWidget> m_window;
};

} // namespace

// Saves a reader while a synchronisation is running, takes the credentials shown afterwards and
// signs in with them on a second device. The role and reader id found there prove that the account
// is tied to the saved reader.
TEST_F(Accounts, ANewReaderSavedDuringASyncGetsHisAccountAfterItAndSignsInElsewhere)
{
    branch(QStringLiteral("فرع مبيعات الكحلاء"));
    ui::ReadersPage *p = page();
    // A run under way: the account waits for it, then for one of its own.
    QCoro::Task<> running = Cloud::instance().sync();
    // The run must still be under way at this point, otherwise the test would not cover the wait
    // at all.
    ASSERT_TRUE(Cloud::instance().syncing());
    // The spaces around the name are on purpose: the title checked below carries the name without
    // them.
    ASSERT_TRUE(saveNewReader(p, QStringLiteral("  حسن جبار "), QStringLiteral("21")));
    const Shown s = credentials(true);
    EXPECT_EQ(s.title, QStringLiteral("حساب حسن جبار"));
    EXPECT_EQ(s.note, QStringLiteral("سلّم اسم المستخدم والرمز لقارئ المقياس — الرمز لا يظهر مرة ثانية."));
    ASSERT_FALSE(s.code.isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), s.code) << "copied exactly";
    EXPECT_EQ(testing_support::firstSnack(m_window.get()), QStringLiteral("نُسخ الرمز"));
    // Read before the device is switched, since the Repo instance then serves the phone.
    const QString readerId = Repo::instance().readers().first().id;
    // The page of the branch is taken down before the current device changes beneath it.
    m_window.reset();

    e2e::use(e2e::newDevice(QStringLiteral("phone")));
    // The code read from the screen serves as the password, so this also proves that the displayed
    // text is the complete code.
    e2e::signIn({s.username, s.code});
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("account_role")), QStringLiteral("reader"));
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("reader_id")), readerId);
}

// Follows one dialog through no account, busy, active account, new code, stopped and active again.
// The same dialog stays open throughout, so the checks also cover its reloading after an action.
TEST_F(Accounts, TheReaderDialogInEachState)
{
    branch(QStringLiteral("فرع مبيعات المشرح"));
    const QString id = Repo::instance().saveReader({}, QStringLiteral("سعد"), QStringLiteral("5"), PersonRole::reader, true);
    // The reader is synchronised before the dialog opens, because an account can be made only for
    // a reader whose row has reached the server.
    e2e::failureOf(Cloud::instance().sync());
    e2e::settle();
    ui::ReadersPage *p = page();
    ASSERT_TRUE(waitUntil([&] { return !p->tiles().isEmpty(); }));
    // The dialog is opened through the tile's menu entry, chosen by its text.
    p->tiles().first()->choose(QStringLiteral("حساب قارئ المقياس"));
    auto *d = dialog<ui::ReaderAccountDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(waitUntil([&] { return loaded(d); }, 20000));
    EXPECT_EQ(text(d, "AccountText"), ui::ReaderAccountDialog::noAccountText());
    EXPECT_EQ(text(d, "AccountHint"), QStringLiteral("إذا أُضيف قارئ المقياس الآن، انتظر المزامنة قبل إنشاء الحساب."));
    EXPECT_EQ(buttons(d), (QStringList{"إنشاء حساب", "إغلاق"}));
    saveShot(m_window.get(), QStringLiteral("account_reader_none"));

    button(d, "CreateButton")->click();
    // No event has been processed since the click, so the busy mark must be set within the click
    // itself.
    EXPECT_TRUE(d->busy()) << "busy before the first wait";
    EXPECT_EQ(buttons(d), (QStringList{"إغلاق"})) << "no second press";
    saveShot(m_window.get(), QStringLiteral("account_reader_busy"));
    const Shown made = credentials();
    EXPECT_EQ(made.title, QStringLiteral("حساب سعد"));
    EXPECT_EQ(made.note, QStringLiteral("سلّم اسم المستخدم والرمز لقارئ المقياس — الرمز لا يظهر مرة ثانية."));
    // Once the credentials are closed, the dialog loads again. Waiting for account() as well keeps
    // the earlier state without an account from passing as the result.
    ASSERT_TRUE(waitUntil([&] { return loaded(d) && d->account(); }, 20000));
    EXPECT_TRUE(d->findChild<QLabel *>(QStringLiteral("AccountUser")));
    EXPECT_EQ(text(d, "AccountUser"), made.username);
    EXPECT_EQ(text(d, "AccountStatus"), QStringLiteral("الحساب فعّال"));
    EXPECT_EQ(buttons(d), (QStringList{"رمز جديد", "إيقاف", "إغلاق"}));
    saveShot(m_window.get(), QStringLiteral("account_reader_account"));

    button(d, "NewCodeButton")->click();
    const Shown renewed = credentials();
    EXPECT_EQ(renewed.title, QStringLiteral("رمز جديد — سعد"));
    EXPECT_EQ(renewed.note, ui::admin_page::defaultNote());
    EXPECT_EQ(renewed.username, made.username);
    // A new code keeps the username and replaces the code alone.
    EXPECT_NE(renewed.code, made.code);

    // The same button stops the account in the first round and starts it again in the second.
    for (const char *want : {"الحساب موقوف", "الحساب فعّال"}) {
        ASSERT_TRUE(waitUntil([&] { return loaded(d); }, 20000));
        button(d, "DisableButton")->click();
        // Both conditions are needed: right after the click the dialog may still show the old
        // status, and the text alone could match before the action has ended.
        ASSERT_TRUE(waitUntil([&] { return loaded(d) && text(d, "AccountStatus") == QString::fromUtf8(want); }, 20000))
            << want << " " << text(d, "AccountStatus").toStdString() << " " << testing_support::firstSnack(m_window.get()).toStdString();
        // The button offers the opposite of the present status, so a stopped account shows the
        // text for activating. Index 1 is the middle one of the three buttons.
        EXPECT_EQ(buttons(d).value(1), QString::fromUtf8(want) == QStringLiteral("الحساب موقوف") ? QStringLiteral("تفعيل")
                                                                                               : QStringLiteral("إيقاف"));
    }
    button(d, "CloseButton")->click();
    // A closed dialog may be deleted already or only hidden, and both count as closed.
    EXPECT_TRUE(waitUntil([&] {
            auto *open = m_window->findChild<ui::ReaderAccountDialog *>();
            return !open || !open->isVisible();
        }));
    Q_UNUSED(id);
}

// Covers making, stopping and renewing an auditor's account, and then closing the dialog while
// another account is being made.
TEST_F(Accounts, TheAuditorDialogAndACloseWhileCreating)
{
    branch(QStringLiteral("فرع مبيعات الميمونة"));
    ui::ReadersPage *p = page();
    ui::readers_page::showAuditorAccounts(p);
    auto *d = dialog<ui::AuditorAccountsDialog>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(waitUntil([&] { return loaded(d); }, 20000));
    EXPECT_EQ(text(d, "NoAuditor"), QStringLiteral("لا يوجد حساب مدقق بعد."));
    EXPECT_EQ(buttons(d), (QStringList{"إنشاء حساب مدقق", "إغلاق"}));
    saveShot(m_window.get(), QStringLiteral("account_auditor_none"));

    button(d, "CreateButton")->click();
    EXPECT_TRUE(d->busy());
    EXPECT_TRUE(d->findChild<QWidget *>(QStringLiteral("AccountSpinner")));
    // Here the create button stays in place and is disabled, while the reader's dialog removes it
    // when busy.
    EXPECT_FALSE(button(d, "CreateButton")->isEnabled());
    saveShot(m_window.get(), QStringLiteral("account_auditor_busy"));
    const Shown made = credentials();
    EXPECT_EQ(made.title, QStringLiteral("حساب مدقق الحاسبة"));
    EXPECT_EQ(made.note, QStringLiteral("سلّم اسم المستخدم والرمز لمدقق الحاسبة — الرمز لا يظهر مرة ثانية."));
    // The count shows that the reload after the creation has brought in the new account.
    ASSERT_TRUE(waitUntil([&] { return loaded(d) && d->accounts().size() == 1; }, 20000));
    EXPECT_EQ(text(d, "AccountUser"), made.username);
    EXPECT_EQ(text(d, "AuditorStatus"), QStringLiteral("فعّال"));
    saveShot(m_window.get(), QStringLiteral("account_auditor_account"));
    button(d, "DisableButton")->click();
    // Waiting for the stopped status keeps the next press from falling into the running action.
    ASSERT_TRUE(waitUntil([&] { return loaded(d) && text(d, "AuditorStatus") == QStringLiteral("موقوف"); }, 20000));
    button(d, "NewCodeButton")->click();
    EXPECT_EQ(credentials().title, QStringLiteral("رمز جديد — مدقق الحاسبة"));

    // Closed while a second account is being made: the code still shows,
    // over the page that opened the dialog.
    ASSERT_TRUE(waitUntil([&] { return loaded(d); }, 20000));
    button(d, "CreateButton")->click();
    // Pressed without a turn of the event loop in between, so the creation cannot have ended yet.
    button(d, "CloseButton")->click();
    ASSERT_TRUE(waitUntil([&] {
            auto *open = m_window->findChild<ui::AuditorAccountsDialog *>();
            return !open || !open->isVisible();
        }));
    // The search starts from the window, so it finds the credentials although the dialog that
    // began the creation has closed.
    const Shown second = credentials();
    EXPECT_EQ(second.title, QStringLiteral("حساب مدقق الحاسبة"));
    EXPECT_FALSE(second.code.isEmpty());
    // A different username shows that a second account was made and that these are not the first
    // credentials again.
    EXPECT_NE(second.username, made.username);
}

// Goes through both dialogs and the saving of a new reader under two kinds of failure. In both,
// the dialogs offer nothing but closing, and the reader is stored all the same.
TEST_F(Accounts, OfflineAndUnreachableShowTheClientsOwnTexts)
{
    // The expected texts of one failure: for the reader's dialog, for the auditors' dialog, and
    // for making an account while saving a reader.
    struct Case
    {
        const char *name;
        // False leaves the cloud client without a configuration; true starts it with a server that
        // does not answer.
        bool init;
        const char *readers;
        const char *auditors;
        const char *action;
    };
    const QList<Case> cases{
        {"never started", false, "لا يوجد اتصال بالخادم", "لا يوجد اتصال بالخادم", "لا يوجد اتصال بالخادم"},
        {"unreachable", true, "تعذّر جلب حسابات قارئي المقياس — تأكّد من الإنترنت",
         "تعذّر جلب حسابات المدققين — تأكّد من الإنترنت", "تعذّر الاتصال بالخادم (0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the device set up before, so the store opened next stands on its own.
        e2e::leave();
        // The first five letters of the name go into the file name, giving offline-never.db and
        // offline-unrea.db, so the second case does not find the first one's readers.
        Repo::instance().open(path(QStringLiteral("offline-%1.db").arg(QString::fromLatin1(c.name).left(5))));
        Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("branch")}});
        if (c.init) {
            BackendConfig cfg = e2e::standinConfig();
            // The address points back to this machine at a port where no server is expected, so
            // the requests fail without depending on a network.
            cfg.url = QStringLiteral("http://127.0.0.1:9");
            Cloud::instance().init(cfg);
        }
        ui::ReadersPage *p = page();
        Repo::instance().saveReader({}, QStringLiteral("سعد"), QStringLiteral("5"), PersonRole::reader, true);
        // The reader was saved after the page had opened, so his tile appears only once the page
        // has followed the store.
        ASSERT_TRUE(waitUntil([&] { return !p->tiles().isEmpty(); }));
        p->tiles().first()->choose(QStringLiteral("حساب قارئ المقياس"));
        auto *r = dialog<ui::ReaderAccountDialog>();
        ASSERT_TRUE(r);
        ASSERT_TRUE(waitUntil([&] { return loaded(r); }, 20000));
        // loaded() accepts a failed load too, hence the separate check of the state.
        EXPECT_EQ(r->state(), ui::AccountDialog::State::Failed);
        EXPECT_EQ(text(r, "AccountFailure"), QString::fromUtf8(c.readers));
        EXPECT_EQ(buttons(r), (QStringList{"إغلاق"}));
        button(r, "CloseButton")->click();
        ASSERT_TRUE(waitUntil([&] {
            auto *open = m_window->findChild<ui::ReaderAccountDialog *>();
            return !open || !open->isVisible();
        }));

        ui::readers_page::showAuditorAccounts(p);
        auto *a = dialog<ui::AuditorAccountsDialog>();
        ASSERT_TRUE(waitUntil([&] { return loaded(a); }, 20000));
        EXPECT_EQ(text(a, "AccountFailure"), QString::fromUtf8(c.auditors));
        EXPECT_EQ(buttons(a), (QStringList{"إغلاق"}));
        button(a, "CloseButton")->click();
        ASSERT_TRUE(waitUntil([&] {
            auto *open = m_window->findChild<ui::AuditorAccountsDialog *>();
            return !open || !open->isVisible();
        }));

        // A new reader: saved, and the snack says why he has no account.
        ASSERT_TRUE(saveNewReader(p, QStringLiteral("حسن"), QStringLiteral("6")));
        // Waits for the beginning of the message only; the full text with the reason is compared
        // next.
        ASSERT_TRUE(waitUntil([&] { return testing_support::firstSnack(m_window.get()).startsWith(QStringLiteral("حُفظ القارئ")); }, 20000));
        EXPECT_EQ(testing_support::firstSnack(m_window.get()), QStringLiteral("حُفظ القارئ، ولم يُنشأ حسابه: ") + QString::fromUtf8(c.action) +
                                               QStringLiteral(" — أنشئه لاحقاً من قائمته"));
        // The reader saved directly and the one from the form: a failed account does not undo the
        // saving.
        EXPECT_EQ(Repo::instance().readers().size(), 2);
        // The page goes before the next round opens another store.
        m_window.reset();
    }
}

// Deletes the page while the saved reader's account is still waiting for the synchronisation. The
// waiting flow must notice this and stop, since the code could no longer be shown to anyone.
TEST_F(Accounts, APageGoneDuringTheWaitsMakesNoAccount)
{
    branch(QStringLiteral("فرع مبيعات السلام"));
    ui::ReadersPage *p = page();
    QCoro::Task<> running = Cloud::instance().sync();
    ASSERT_TRUE(Cloud::instance().syncing());
    ASSERT_TRUE(saveNewReader(p, QStringLiteral("حسن"), QStringLiteral("8")));
    // Once the row is stored, the save has gone through and what remains is the account.
    ASSERT_TRUE(waitUntil([&] { return Repo::instance().readers().size() == 1; }));
    // The page goes while the loop waits for the synchronisation.
    delete p;
    e2e::settle();
    // Three polling intervals give a flow that is still waiting several chances to wake up and
    // wrongly make the account.
    QTest::qWait(ui::readers_page::syncPollMs * 3);
    e2e::settle();
    // Asks the server's account list itself, as there is no page left to show a result.
    const auto accounts = testing_support::waitFor(Cloud::instance().management().readerAccounts());
    EXPECT_TRUE(accounts.isEmpty()) << "a code nobody sees must not be made";
    // The synchronisation has ended, so the account is not missing merely because the wait was
    // still going on.
    EXPECT_TRUE(running.isReady());
}
