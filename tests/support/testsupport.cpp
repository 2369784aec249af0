/*
 * Gives a test its own surroundings and takes them down again: a temporary support folder, fake
 * drives and a stopped clock go into the platform layer. The store is one shared instance, so it
 * is reset at both ends of a test. Free functions beside the fixture make clock values, look for
 * fonts and wait on the event loop.
 */
#include "testsupport.h"

#include "core/theme.h"

#include "data/store/repo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QThread>
#include <QTimeZone>

namespace testing_support {

qint64 localMicros(int y, int mo, int d, int h, int mi, int s, int us)
{
    const QDateTime t(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Asia/Baghdad"));
    // QTime here stops at whole seconds, so `us` joins after scaling: one second past the epoch
    // with us = 5 gives 1000 * 1000 + 5 = 1000005.
    return t.toMSecsSinceEpoch() * 1000 + us;
}

void TempSupport::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    platform::setSupportDir(QDir(m_dir.path()).filePath(QStringLiteral("support")));
    QDir().mkpath(platform::supportDir());
    auto d = std::make_unique<FakeDrives>();
    // The raw pointer is taken before the move, which leaves `d` empty.
    drives = d.get();
    platform::setDrives(std::move(d));
    auto c = std::make_unique<FixedClock>(localMicros(2026, 3, 5, 9, 0, 0));
    clock = c.get();
    platform::setClock(std::move(c));
    Repo::instance().resetForTests();
}

void TempSupport::TearDown()
{
    Repo::instance().resetForTests();
    platform::setDrives(nullptr);
    platform::setClock(nullptr);
    platform::setMotion(nullptr);
    platform::setUrlLauncher(nullptr);
    platform::setSupportDir({});
    drives = nullptr;
    clock = nullptr;
}

void TempSupport::openRepo(const QString &p) { Repo::instance().open(p); }

QStringList missingShotFonts()
{
    const QStringList have = QFontDatabase::families();
    QStringList missing;
    for (const char *family : {"Tajawal", "Cairo", "Material Icons", "Material Icons Outlined", "Material Icons Round"})
        if (!have.contains(QString::fromLatin1(family)))
            missing << QString::fromLatin1(family);
    return missing;
}

std::string fontsMissing()
{
    // Registers the fonts first, as missingShotFonts() sees only registered families.
    theme::loadFonts();
    const QStringList missing = missingShotFonts();
    if (missing.isEmpty())
        return {};
    return ("the program's fonts are missing (" + missing.join(QStringLiteral(", ")) +
            "): scripts/setup fetches them into assets/fonts")
        .toStdString();
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        // Checked after `done`, so a condition already true succeeds even with ms = 0.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

} // namespace testing_support
