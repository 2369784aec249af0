#pragma once

#include "testsupport.h"

#include "core/theme.h"
#include "data/store/repo.h"

#include <QString>
#include <QWidget>

#include <memory>

// A store in a temporary folder, the bundled fonts and the theme of the
// settings, for the frame's widget tests.
class FrameTest : public testing_support::TempSupport
{
protected:
    void SetUp() override;
    void TearDown() override;

    void set(const QString &key, const QString &value);
    void applyLook(bool dark, bool formal);
    void reduceMotion(bool on);
    // Saves `w` as <VARNOD_SHOTS>/<name>.png when that folder is given.
    static void shot(QWidget *w, const QString &name);
    static bool shotsWanted();
    // A top-level window of the given size, shown (deleted after the test).
    QWidget *window(int w, int h);

    std::unique_ptr<QWidget> m_window;
};

// The same with reduced motion: every animation ends at once.
class StillFrameTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        reduceMotion(true);
    }
    void TearDown() override
    {
        reduceMotion(false);
        FrameTest::TearDown();
    }
};
