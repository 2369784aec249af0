/*
 * Prepares the same surroundings for two test bases, one over a plain local store and one over the
 * admin world: fonts, reduced motion, a light look and a window to hold pages. A test calls window
 * first and hold after it, since hold adds the page to the layout of the window made last.
 * TearDown takes this apart in reverse, widgets before the motion setting and the store.
 */
#include "management_fixture.h"
#include "screen_support.h"

#include "core/theme.h"
#include "app/main.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void look(bool dark)
{
    VarnodApp::applyTheme(
        theme::buildTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light, QStringLiteral("Tajawal"), false));
}

std::unique_ptr<QWidget> makeWindow(int w, int h)
{
    return testing_support::showWindow(w, h, {.overlayHost = true, .column = true});
}

} // namespace

void ScreenTest::SetUp()
{
    TempSupport::SetUp();
    openRepo();
    theme::loadFonts();
    platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
    applyLook(false);
}

void ScreenTest::TearDown()
{
    // The window goes first, while the store and the motion setting its pages may use are still
    // there.
    m_window.reset();
    // Objects given to deleteLater are flushed by name here, because processEvents alone does not
    // deliver a deferred delete that was posted at the same event loop level.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    platform::setMotion(nullptr);
    TempSupport::TearDown();
}

void ScreenTest::set(const QString &key, const QString &value) { Repo::instance().saveSettings({{key, value}}); }

void ScreenTest::role(const QString &role, const QString &governorate)
{
    Repo::instance().saveSettings({{QStringLiteral("account_role"), role}, {QStringLiteral("governorate"), governorate}});
}

void ScreenTest::applyLook(bool dark) { look(dark); }

bool ScreenTest::shotsWanted() { return testing_support::shotsWanted(); }
bool ScreenTestShot::wanted() { return testing_support::shotsWanted(); }

void ScreenTest::shot(QWidget *w, const QString &name) { ScreenTestShot::take(w, name); }

void ScreenTestShot::take(QWidget *w, const QString &name) { testing_support::saveShot(w, name); }

QWidget *ScreenTest::window(int w, int h)
{
    // A second call replaces the window and deletes the former one together with the pages it
    // held.
    m_window = makeWindow(w, h);
    return m_window.get();
}

void ScreenTest::hold(QWidget *page)
{
    m_window->layout()->addWidget(page);
    page->show();
    QCoreApplication::processEvents();
}

void LiveTest::SetUp()
{
    AdminTest::SetUp();
    theme::loadFonts();
    platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
    look(false);
}

void LiveTest::TearDown()
{
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    platform::setMotion(nullptr);
    AdminTest::TearDown();
}

void LiveTest::applyLook(bool dark) { look(dark); }

void LiveTest::shot(QWidget *w, const QString &name) { ScreenTestShot::take(w, name); }

QWidget *LiveTest::window(int w, int h)
{
    m_window = makeWindow(w, h);
    return m_window.get();
}

void LiveTest::hold(QWidget *page)
{
    // Adding the page to the layout makes the window its parent, so the window deletes it.
    m_window->layout()->addWidget(page);
    page->show();
    QCoreApplication::processEvents();
}

namespace mgmt {

using namespace models;

bool waitFor(const std::function<bool()> &done, int ms) { return testing_support::waitUntil(done, ms); }

QWidget *openDialog(QWidget *window) { return testing_support::openOverlay(window); }

void press(QWidget *dialog, const char *name)
{
    auto *b = dialog->findChild<QPushButton *>(QString::fromLatin1(name));
    // A missing button ends press but not the test that called it, which runs on with the failure
    // recorded.
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

} // namespace mgmt
