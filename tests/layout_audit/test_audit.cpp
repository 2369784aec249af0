/*
 * Walks the program's window through its roles, themes and widths and fails for each layout fault
 * found. The LayoutAudit fixture seeds the data and shows one application window for each test;
 * home() switches the role, overLooksAndSizes() sets theme and width, and check() collects failed
 * loads and faults. The first test visits the destinations in each role's side table, the second
 * opens the cases registered through cases(), and the third looks at the sign-in card. Tests
 * change the shared window and settings, so overlays must be closed and the event loop settled
 * before the next state is judged.
 */
#include "audit.h"
#include "backend.h"

#include "testsupport.h"

#include "core/platform/secure_store.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/shell.h"
#include "ui/frame/side_bar.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QDir>
#include <QRegularExpression>
#include <QTabBar>

namespace layout_audit {

// The list is a local static, built on the first call, so other files may append to it during
// static initialisation whatever order they are linked in.
QList<Case> &cases()
{
    static QList<Case> list;
    return list;
}

// Pairs each role's code, as stored in the account_role setting, with the object name its home
// page must have.
const QList<Role> &roles()
{
    static const QList<Role> list = {
        {QStringLiteral("branch"), QStringLiteral("Shell")},
        {QStringLiteral("reader"), QStringLiteral("ReaderPage")},
        {QStringLiteral("auditor"), QStringLiteral("AuditorPage")},
        {QStringLiteral("booker"), QStringLiteral("BookerPage")},
        {QStringLiteral("director"), QStringLiteral("DirectorPage")},
        {QStringLiteral("admin"), QStringLiteral("AdminPage")},
        {QStringLiteral("sysadmin"), QStringLiteral("SysadminPage")},
    };
    return list;
}

// Opens the first destination whose label matches exactly and returns its page once settled. With
// no match it records a failure and returns null, so a caller must test the result before using
// it.
QWidget *Screen::open(const QString &label)
{
    const ui::Destinations &items = shell->items();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].label == label) {
            shell->open(i);
            settle();
            return shell->currentPage();
        }
    ADD_FAILURE() << "no destination labelled " << label.toStdString();
    return nullptr;
}

namespace {

// A window width and the word that stands for it in failure messages.
struct Size
{
    int width;
    const char *name;
};
const Size sizes[] = {{1360, "wide"}, {420, "narrow"}};
const char *const looks[] = {"light", "dark"};
constexpr int windowHeight = 860;

// Holds the window under test together with the width and theme in force. GoogleTest builds a new
// fixture for each test, so the window, the seeded data and the picture counter start afresh every
// time.
class LayoutAudit : public testing_support::TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        // Every width the audit measures is the program's fonts' own.
        SKIP_WITHOUT_FONTS();
        // The repository must be open before seed() writes to it, and the window is made after
        // both, so its pages are built over the seeded records. Fonts and reduced motion are also
        // set first, because they affect what is measured.
        openRepo();
        theme::loadFonts();
        platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
        seed();
        // Saved after seed(), which writes settings of its own, so these values are the ones the
        // window starts with.
        Repo::instance().saveSettings({{"font", "tajawal"}, {"look", ""}, {"theme", "light"}, {"account_role", "branch"}});
        m_app = std::make_unique<VarnodApp>();
        m_app->setLayoutDirection(Qt::RightToLeft);
        m_app->resize(1360, windowHeight);
        m_app->show();
        // A fatal failure here keeps the test body from running, but TearDown() still does.
        ASSERT_TRUE(Screen::waitFor([this] { return !m_app->showIntro(); }, 5000)) << "the intro never ended";
        Screen::settle();
    }
    void TearDown() override
    {
        // The window goes first, while the motion object and the base fixture's state still exist.
        // After a skipped SetUp() the pointer is null, and reset() does nothing.
        m_app.reset();
        Screen::settle();
        platform::setMotion(nullptr);
        TempSupport::TearDown();
    }

    // Puts the role's home on screen; null (and a failure) when it is not there.
    ui::Shell *home(const Role &role)
    {
        // The backend is set to answer for the role before the setting changes, so requests made
        // by the new home meet the right answers.
        backend::serveFor(role.code);
        Repo::instance().saveSettings({{"account_role", role.code}});
        Screen::settle();
        QWidget *h = m_app->home();
        EXPECT_TRUE(h && h->objectName() == role.home) << "the home of " << role.code.toStdString() << " is "
                                                       << (h ? h->objectName().toStdString() : "none");
        // The check above does not stop the test: a Shell under a wrong object name is reported
        // and still returned. The result is null when there is no home or it is not a Shell, and
        // callers skip the role then.
        return qobject_cast<ui::Shell *>(h);
    }
    void look(const char *theme)
    {
        Repo::instance().saveSettings({{"theme", QString::fromLatin1(theme)}});
        Screen::settle();
    }
    void resize(int width)
    {
        // The height stays at 860; only the width varies between the audit's sizes.
        m_app->resize(width, windowHeight);
        Screen::settle();
    }
    // Fails with every fault of the window as it stands.
    void check(const QString &where)
    {
        Screen::settle();
        const QStringList loads = backend::failedLoads(m_app.get());
        // Faults are judged against m_width, so it must agree with the window's real width before
        // check() is called. Each fault is a failure of its own and none stops the walk.
        const QStringList found = loads + faults(m_app.get(), m_width);
        for (const QString &f : found)
            ADD_FAILURE() << where.toStdString() << ": " << f.toStdString();
        // With VARNOD_SHOTS set, every state audited is kept to be looked at.
        if (const QString dir = qEnvironmentVariable("VARNOD_SHOTS"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            QString name = where;
            // Runs of spaces, slashes, dots, brackets and commas become one underscore, so "branch
            // [wide, light] · home" as the first picture is saved as
            // audit-001-branch_wide_light_home.png. The number keeps the files in the order
            // audited.
            name.replace(QRegularExpression(QStringLiteral("[\\s/·\\[\\],()]+")), QStringLiteral("_"));
            m_app->grab().save(QDir(dir).filePath(QStringLiteral("audit-%1-%2.png").arg(++m_shots, 3, 10, QLatin1Char('0')).arg(name)));
        }
    }
    // The same for each tab of every tab row on screen.
    void checkTabs(const QString &where)
    {
        eachTab(m_app.get(), where, [this](const QString &at) { check(at); });
    }
    // A form saved from the first row of the page that opens one: the focus
    // goes on to the next row of its list (stays on the last), never into
    // the side bar or out of the list.
    void checkSaveFromARow(const QString &where, ui::Shell *shell)
    {
        QWidget *page = shell->currentPage();
        if (!page)
            return;
        QList<QWidget *> rows;
        for (QWidget *w : page->findChildren<QWidget *>())
            if (ui::isListRow(w) && w->isVisible())
                rows << w;
        // findChildren() follows the object tree and not the screen, so the rows are put in order
        // from top to bottom by their height in the window. Rows at equal height keep their order.
        std::stable_sort(rows.begin(), rows.end(), [this](QWidget *a, QWidget *b) {
            return a->mapTo(m_app.get(), QPoint(0, 0)).y() < b->mapTo(m_app.get(), QPoint(0, 0)).y();
        });
        for (QWidget *row : rows) {
            // A row that refuses the focus is passed over. The first that takes it is the only one
            // tried, as each path below returns.
            if (!ui::focusRow(row, Qt::TabFocusReason))
                continue;
            // A save may rebuild the list and delete its rows, so these are guarded pointers that
            // turn null. The list itself is kept as a plain pointer and is only compared, never
            // followed.
            QPointer<QWidget> saved(row);
            QPointer<QWidget> next(ui::nextListRow(row));
            QWidget *list = row->parentWidget();
            // The key goes to whatever holds the focus, which may be a child inside the row.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            Screen::waitFor([this] { return ui::OverlayDialog::topMost(m_app.get()) != nullptr; }, 300);
            QPointer<ui::OverlayDialog> form = ui::OverlayDialog::topMost(m_app.get());
            QPushButton *save = form ? form->findChild<QPushButton *>(QStringLiteral("SaveButton")) : nullptr;
            if (!save) {
                closeAll(shell);
                return; // the rows of this page open no form
            }
            save->click();
            // A form that was deleted counts as closed, hence the test for null before
            // isFinished().
            Screen::waitFor([&form] { return !form || form->isFinished(); }, 2000);
            if (form && !form->isFinished()) {
                form->finish(false); // refused as it stands: nothing to judge
                Screen::settle();
                return;
            }
            Screen::settle();
            // The focus may move a little after the form has closed, so the loop is given a short
            // wait between two settlings before the focus is read.
            QTest::qWait(30);
            Screen::settle();
            QWidget *f = QApplication::focusWidget();
            ui::SideBar *bar = shell->sideBar();
            QWidget *at = ui::listRowOf(f);
            // Three outcomes are told apart in order: focus in the side bar, focus outside the
            // row's list, and focus still on the saved row. The last counts only while a next row
            // exists, so staying on the final row passes.
            if (bar && f && (f == bar || bar->isAncestorOf(f)))
                ADD_FAILURE() << where.toStdString() << ": after a save from a row the focus is in the side bar";
            else if (!at || at->parentWidget() != list)
                ADD_FAILURE() << where.toStdString() << ": after a save from a row the focus left its list, on "
                              << (f ? f->metaObject()->className() : "nothing") << " "
                              << (f ? f->objectName().toStdString() : std::string());
            else if (next && at == saved)
                ADD_FAILURE() << where.toStdString() << ": after a save the focus stays on the row saved, not the next";
            closeAll(shell);
            return;
        }
    }
    // Closes every overlay and pushed page.
    void closeAll(ui::Shell *shell) { layout_audit::closeAll(m_app.get(), shell); }
    // The labels of each look and size, run over `body`.
    template<class F>
    void overLooksAndSizes(const QString &what, F &&body)
    {
        for (const char *l : looks) {
            look(l);
            m_look = QString::fromLatin1(l);
            for (const Size &s : sizes) {
                m_width = s.width;
                resize(s.width);
                body(what + QStringLiteral(" [%1, %2]").arg(QString::fromLatin1(s.name), QString::fromLatin1(l)));
            }
        }
        look("light");
    }

    std::unique_ptr<VarnodApp> m_app;
    // The width that faults are judged against; a case may change it for its own duration.
    int m_width = 1360;
    int m_shots = 0;
    // Lets a test limit work to one theme, as the save check does.
    QString m_look = QStringLiteral("light");
};

// Every destination of every role's table, and every tab of what it shows.
TEST_F(LayoutAudit, EveryDestinationOfEveryRole)
{
    for (const Role &role : roles()) {
        ui::Shell *shell = home(role);
        if (!shell)
            continue;
        overLooksAndSizes(role.code, [&](const QString &where) {
            check(where + QStringLiteral(" · home"));
            const ui::Destinations &items = shell->items();
            for (int i = 0; i < items.size(); ++i) {
                const QString at = where + QStringLiteral(" · ") + items[i].label;
                shell->open(i);
                Screen::settle();
                checkTabs(at);
                // Saving changes data and its focus does not hang on colours, so it is tried in
                // the light theme only, at both widths. The destination is opened again
                // afterwards, because the save may have left the page in another state.
                if (m_look == QLatin1String("light")) {
                    checkSaveFromARow(at, shell);
                    shell->open(i);
                    Screen::settle();
                }
                // The shell and page are passed as arguments and not captured: the lambda is a
                // temporary, and a coroutine that suspends would outlive its captures, while its
                // parameters are kept in its own frame. The returned task is dropped, since a
                // QCoro task starts at once and goes on without its handle.
                if (items[i].onPick && items[i].builder) {
                    // A destination that turns the home into a mode also
                    // has a page of its own, pushed over the home.
                    [](ui::Shell *s, QWidget *page) -> QCoro::Task<> {
                        co_await ui::ShellScope::push(s->currentPage(), page);
                    }(shell, items[i].builder());
                    Screen::settle();
                    checkTabs(at + QStringLiteral(" (page)"));
                }
                // The next destination must start with no dialog or pushed page left over from
                // this one.
                closeAll(shell);
            }
        });
        closeAll(shell);
    }
}

// The dialogs, sheets and pushed pages that the areas register.
TEST_F(LayoutAudit, RegisteredCases)
{
    // Seeds run for all cases before any role's home is asked for, so each page is shown over the
    // complete data.
    for (const Case &c : cases())
        if (c.seed)
            c.seed();
    for (const Role &role : roles()) {
        // Holds pointers into the list that cases() returns, so nothing may be appended to that
        // list while the test runs.
        QList<const Case *> mine;
        for (const Case &c : cases())
            if (c.role == role.code)
                mine << &c;
        if (mine.isEmpty())
            continue;
        ui::Shell *shell = home(role);
        if (!shell)
            continue;
        overLooksAndSizes(role.code, [&](const QString &where) {
            for (const Case *c : mine) {
                Screen screen;
                screen.window = m_app.get();
                screen.shell = shell;
                screen.width = m_width;
                c->open(screen);
                Screen::settle();
                // A case may set screen.width when it opens at a width of its own. With 1360 in
                // force and a case that sets 420, the faults are judged at 420, and 1360 is put
                // back after the case is closed.
                const int width = m_width;
                m_width = screen.width;
                // A page's tabs are walked too; under an overlay only what shows.
                const auto overlays = m_app->findChildren<ui::OverlayDialog *>();
                // A closed dialog can still exist as a child of the window, so only a visible one
                // counts as an overlay.
                const bool overlay = std::any_of(overlays.begin(), overlays.end(),
                                                 [](ui::OverlayDialog *d) { return d->isVisible(); });
                if (overlay)
                    check(c->name + QStringLiteral(" ") + where);
                else
                    checkTabs(c->name + QStringLiteral(" ") + where);
                // The case's own close step is optional and runs first; closeAll() then removes
                // whatever is still open.
                if (c->close) {
                    c->close(screen);
                    Screen::settle();
                }
                closeAll(shell);
                if (m_width != width) {
                    m_width = width;
                    resize(width);
                }
            }
        });
    }
    // A case with a misspelt role matches nothing in the loop above and would be passed over in
    // silence, so it is made to fail here.
    for (const Case &c : cases())
        EXPECT_TRUE(std::any_of(roles().begin(), roles().end(), [&](const Role &r) { return r.code == c.role; }))
            << c.name.toStdString() << " names an unknown role " << c.role.toStdString();
}

// The first start of a new installation on a desktop without a keyring:
// the sign-in card with the secure store's note and the administrator's
// bootstrap fits whole, its title clear of the logo, at the common laptop
// sizes as at the audit's own.
TEST_F(LayoutAudit, TheFirstStartWithoutTheSecureStore)
{
    auto store = std::make_unique<platform::MemorySecureStore>();
    // Set before the store is handed over, because the move gives up this pointer.
    store->failing = true;
    platform::setSecureStore(std::move(store));
    backend::noAdmin = true;
    // Put back whatever ends the test.
    struct Restore
    {
        ~Restore()
        {
            backend::noAdmin = false;
            platform::setSecureStore(nullptr);
        }
    } restore;
    // Served after noAdmin is set and before the role is cleared, so the sign-in page that comes
    // up meets a backend without an administrator.
    backend::serve();
    Repo::instance().saveSettings({{"account_role", ""}});
    Screen::settle();
    QWidget *login = m_app->home();
    ASSERT_TRUE(login && login->objectName() == QLatin1String("LoginPage"));
    // Looks the widget up afresh on each call, so a part that is created late is still found; an
    // absent one counts as not shown.
    const auto shown = [login](const char *name) {
        auto *w = login->findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisible();
    };
    EXPECT_TRUE(Screen::waitFor([&] { return shown("storeNote") && shown("makeAdmin"); }, 5000))
        << "the keyring's note and the bootstrap";
    const QSize sizes[] = {{1360, 860}, {1366, 768}, {420, 860}};
    for (const char *l : looks) {
        look(l);
        for (const QSize &size : sizes) {
            m_width = size.width();
            // Resizes the window directly, because the fixture's resize() always takes a height of
            // 860 and one of these sizes is 768 high.
            m_app->resize(size);
            Screen::settle();
            const QString where = QStringLiteral("first start without the keyring [%1×%2, %3]")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(QString::fromLatin1(l));
            check(where);
            // Every part of the card shows whole inside the card.
            QWidget *card = login->findChild<QWidget *>(QStringLiteral("card"));
            ASSERT_TRUE(card);
            for (QWidget *w : card->findChildren<QWidget *>()) {
                // Hidden parts take no room on screen, and a child that is a window of its own is
                // not placed inside the card.
                if (!w->isVisible() || w->isWindow())
                    continue;
                const QRect box(w->mapTo(card, QPoint(0, 0)), w->size());
                EXPECT_TRUE(card->rect().contains(box)) << where.toStdString() << ": " << w->metaObject()->className()
                                                         << " " << w->objectName().toStdString() << " cut by the card";
                // The second check catches what the first cannot: a widget may lie within the card
                // and still be clipped by a smaller parent between them. pos() is already in the
                // parent's coordinates.
                const QRect inParent(w->pos(), w->size());
                EXPECT_TRUE(w->parentWidget()->rect().contains(inParent))
                    << where.toStdString() << ": " << w->metaObject()->className() << " "
                    << w->objectName().toStdString() << " cut by its parent";
            }
            QWidget *title = login->findChild<QWidget *>(QStringLiteral("title"));
            QWidget *logo = login->findChild<QWidget *>(QStringLiteral("logo"));
            ASSERT_TRUE(title && logo);
            // Measures from the logo's bottom edge to the title's top edge, both in the card's
            // coordinates. With the logo ending at 100, the title must start at 108 or lower down;
            // an overlap gives a negative number and fails too.
            EXPECT_GE(title->mapTo(card, QPoint(0, 0)).y() - logo->mapTo(card, QPoint(0, logo->height())).y(), 8)
                << where.toStdString() << ": the title touches the logo";
        }
    }
    look("light");
    m_width = 1360;
}

} // namespace
} // namespace layout_audit
