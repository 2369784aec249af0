#pragma once

#include <string>

#include "core/platform/platform.h"
#include "core/platform/url_launcher.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QList>
#include <QUrl>
#include <QDir>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testing_support {

// Lettered drives that map to folders of the test's own.
class FakeDrives : public platform::DriveRoots
{
public:
    QMap<QChar, QString> roots; // letter -> folder (ending in '/')
    QString rootOf(QChar letter) const override { return roots.value(letter); }
};

// A clock that stands still until moved.
class FixedClock : public platform::Clock
{
public:
    explicit FixedClock(qint64 micros)
        : m_micros(micros)
    {
    }
    qint64 nowMicros() const override { return m_micros; }
    void advance(qint64 micros) { m_micros += micros; }
    void set(qint64 micros) { m_micros = micros; }

private:
    qint64 m_micros;
};

class ReducedMotion : public platform::Motion
{
public:
    bool reduced() const override { return true; }
};

// Keeps the links it is asked to open instead of opening them.
class FakeUrlLauncher : public platform::UrlLauncher
{
public:
    QList<QUrl> opened;
    bool answer = true;
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return answer;
    }
};

// Microseconds of a local Baghdad time, for FixedClock.
qint64 localMicros(int y, int mo, int d, int h = 9, int mi = 0, int s = 0, int us = 0);

// Each test gets its own support folder and a fresh store; the platform
// services are put back afterwards.
class TempSupport : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the store in the support folder (or `path`).
    void openRepo(const QString &path = {});
    QString support() const { return m_dir.path(); }
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    QTemporaryDir m_dir;
    FakeDrives *drives = nullptr; // owned by the platform layer
    FixedClock *clock = nullptr;  // owned by the platform layer
};

// The bundled fonts a screenshot needs that are not registered (empty when
// all are): a picture drawn in fallback boxes must never pass for a look.
QStringList missingShotFonts();
// Why a test that measures or draws in the program's fonts cannot run, empty
// when they are all there (a clone where scripts/setup has not fetched them).
std::string fontsMissing();
// Skips the running test when fontsMissing() says why (in a test or SetUp).
#define SKIP_WITHOUT_FONTS()                                                                                           \
    if (const std::string fontsWhy = testing_support::fontsMissing(); !fontsWhy.empty())                               \
    GTEST_SKIP() << fontsWhy

// Runs the event loop until `done` is true or `ms` pass; returns `done`.
bool waitUntil(const std::function<bool()> &done, int ms = 5000);

} // namespace testing_support
