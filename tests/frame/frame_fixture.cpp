/*
 * Each test gets an opened store, the loaded fonts and the light, non-formal theme, in that order
 * after the base set-up, and teardown destroys the window before the base class cleans up.
 */
#include "frame_fixture.h"
#include "screen_support.h"

#include "app/main.h"

#include <QApplication>

void FrameTest::SetUp()
{
    TempSupport::SetUp();
    openRepo();
    theme::loadFonts();
    applyLook(false, false);
}

void FrameTest::TearDown()
{
    m_window.reset();
    // Objects handed to deleteLater are freed by this event, which a plain processEvents may leave
    // queued; it runs before the base teardown so none of them outlives it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TempSupport::TearDown();
}

void FrameTest::set(const QString &key, const QString &value)
{
    Repo::instance().saveSettings({{key, value}});
}

void FrameTest::applyLook(bool dark, bool formal)
{
    VarnodApp::applyTheme(theme::buildTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light,
                                            QStringLiteral("Tajawal"), formal));
}

void FrameTest::reduceMotion(bool on)
{
    if (on)
        platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
    else
        platform::setMotion(nullptr);
}

bool FrameTest::shotsWanted() { return testing_support::shotsWanted(); }

void FrameTest::shot(QWidget *w, const QString &name) { testing_support::saveShot(w, name); }

QWidget *FrameTest::window(int w, int h)
{
    m_window = testing_support::showWindow(w, h);
    return m_window.get();
}
