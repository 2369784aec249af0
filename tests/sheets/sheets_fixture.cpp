/*
 * Prepares a temporary repository, fonts, a light theme and reduced motion for widget tests, and
 * supplies the helpers those tests share. Some helpers write readers and sheet rows through the
 * repository, so they need SetUp to have opened it. Others put a page into the single window held
 * by m_window, then find, read or press what is visible there. settle() links the steps by letting
 * events and pending deletions run before the next look at the widgets.
 */
#include "sheets_fixture.h"
#include "screen_support.h"

#include "app/main.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/shell.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace models;

namespace sheetstest {

void SheetsTest::SetUp()
{
    TempSupport::SetUp();
    openRepo();
    theme::loadFonts();
    platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
    looks(false);
}

void SheetsTest::TearDown()
{
    // Widgets must die before the motion setting and the temporary data go. Objects passed to
    // deleteLater() would otherwise linger, so their deletion is forced here.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::setMotion(nullptr);
    TempSupport::TearDown();
}

void SheetsTest::looks(bool dark)
{
    VarnodApp::applyTheme(
        theme::buildTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light, QStringLiteral("Tajawal"), false));
}

QWidget *SheetsTest::host(QWidget *page, int width, int height)
{
    // Replacing m_window destroys the window hosted before and the page in it, so pointers from an
    // earlier call are dead. The layout makes the new window the page's parent and owner.
    m_window = std::make_unique<QWidget>();
    m_window->setLayoutDirection(Qt::RightToLeft);
    auto *col = new QVBoxLayout(m_window.get());
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(page);
    m_window->resize(width, height);
    m_window->show();
    settle();
    return m_window.get();
}

QWidget *SheetsTest::shellHost(QWidget *firstPage, int width, int height)
{
    // Static because the shell is given the list's address, which must stay valid after this
    // function returns.
    static ui::Destinations list;
    list.clear();
    ui::Destination d;
    d.label = QStringLiteral("الجباية اليومية");
    d.icon = QStringLiteral("payments_outlined");
    d.primary = true;
    // The builder hands out this one widget, and yields null instead of a dangling pointer once
    // the page is deleted.
    QPointer<QWidget> first(firstPage);
    d.builder = [first]() -> QWidget * { return first; };
    list << d;
    return host(new ui::Shell(&list, 1), width, height);
}

void SheetsTest::shot(QWidget *w, const QString &name) { testing_support::saveShot(w, name); }

bool SheetsTest::settle(int ms)
{
    QTest::qWait(ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

Reader SheetsTest::person(const QString &name, const QString &seal, PersonRole role, bool active)
{
    // Reads the reader back by id, so the test gets what the database stored.
    const QString id = repo().saveReader({}, name, seal, role, active);
    return Reader::fromMap(repo().queryOne(QStringLiteral("SELECT * FROM readers WHERE id = ?"), {id}));
}

Sheet SheetsTest::sheet(Channel c, const QString &day)
{
    return repo().openSheet(c, day);
}

QString SheetsTest::row(const Sheet &s, const Reader &r, const LoadSums &sums, qint64 receipts)
{
    // Moving the clock before each save keeps rows added in turn from sharing one time.
    clock->advance(1000);
    return repo().saveReaderRow(s.id, {}, r, sums, receipts);
}

QWidget *SheetsTest::overlay(QWidget *window)
{
    return testing_support::openOverlay(window);
}

// With no overlay in time, found stays false and the texts empty. Texts are copied before the
// click, since closing may delete the labels. For yes, ConfirmButton wins over SaveButton; if the
// wanted button is absent, nothing is pressed though found is true.
Overlay SheetsTest::answer(QWidget *window, bool yes)
{
    Overlay q;
    QWidget *open = nullptr;
    testing_support::waitUntil([&] { return (open = overlay(window)) != nullptr; });
    if (!open)
        return q;
    q.found = true;
    if (auto *t = open->findChild<QLabel *>(QStringLiteral("OverlayTitle")))
        q.title = t->text();
    if (auto *m = open->findChild<QLabel *>(QStringLiteral("ConfirmMessage")))
        q.message = m->text();
    auto *ok = open->findChild<QPushButton *>(QStringLiteral("ConfirmButton"));
    auto *save = open->findChild<QPushButton *>(QStringLiteral("SaveButton"));
    auto *cancel = open->findChild<QPushButton *>(QStringLiteral("CancelButton"));
    if (yes && (ok || save))
        (ok ? ok : save)->click();
    else if (!yes && cancel)
        cancel->click();
    settle();
    return q;
}

// Reports the first visible bar. Without one, *error keeps the caller's value.
QString SheetsTest::snack(QWidget *window, bool *error)
{
    for (QWidget *s : window->findChildren<QWidget *>(QStringLiteral("SnackBar"))) {
        if (!s->isVisible())
            continue;
        if (error)
            *error = s->property("snackError").toBool();
        return s->property("snackText").toString();
    }
    return {};
}

// A hidden label counts as no error, even if it still holds text.
QString SheetsTest::formError(QWidget *window)
{
    QWidget *open = overlay(window);
    auto *e = open ? open->findChild<QLabel *>(QStringLiteral("FormError")) : nullptr;
    return e && e->isVisible() ? e->text() : QString();
}

QPushButton *SheetsTest::button(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

} // namespace sheetstest
