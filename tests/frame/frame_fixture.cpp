#include "frame_fixture.h"

#include "main.h"
#include "ui/frame/motion.h"

#include <QApplication>
#include <QDir>
#include <QTest>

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

bool FrameTest::shotsWanted()
{
    return !qEnvironmentVariableIsEmpty("VARNOD_SHOTS");
}

void FrameTest::shot(QWidget *w, const QString &name)
{
    if (!shotsWanted())
        return;
    if (const QStringList missing = testing_support::missingShotFonts(); !missing.isEmpty()) {
        ADD_FAILURE() << "screenshots need the bundled fonts (scripts/setup): missing "
                      << missing.join(QStringLiteral(", ")).toStdString();
        return;
    }
    const QString dir = qEnvironmentVariable("VARNOD_SHOTS");
    QDir().mkpath(dir);
    // Let the short fades (snack bars, cross-fades) end first.
    QTest::qWait(260);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

QWidget *FrameTest::window(int w, int h)
{
    m_window = std::make_unique<QWidget>();
    m_window->setLayoutDirection(Qt::RightToLeft);
    m_window->resize(w, h);
    m_window->show();
    QCoreApplication::processEvents();
    return m_window.get();
}
