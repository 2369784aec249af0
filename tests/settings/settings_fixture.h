#pragma once

#include "core/platform/file_dialogs.h"
#include "app/main.h"
#include "testsupport.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace settingstest {

// A folder dialog that answers from a queue (an empty answer is a cancel)
// and remembers how it was asked.
class FakeFileDialogs : public platform::FileDialogs
{
public:
    QCoro::Task<QString> pickFolder(QString confirmLabel, QString startFolder) override;
    QStringList answers;
    QStringList labels;
    QStringList starts;
    int asked = 0;
};

// What an in-window question showed.
struct Question
{
    QString title;
    QString message;
    QString confirmLabel;
    bool found = false;
};

class SettingsTest : public testing_support::TempSupport
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A top-level window of the given size holding `page`, shown.
    QWidget *host(QWidget *page, int width, int height = 900);
    // Waits for the open question in `window`, answers it and says what it
    // showed.
    Question answer(QWidget *window, bool yes);
    // Whether a question is open in `window`.
    static bool questionOpen(QWidget *window);
    // The text of the snack bar shown in `window` (empty when none) and
    // whether it is an error.
    static QString snack(QWidget *window, bool *error = nullptr);
    // Runs the event loop until `task` is done.
    static bool finish(QCoro::Task<> &task, int ms = 5000);
    // Applies the looks of the settings as the root does.
    static void applyLooks();
    // Saves `w` as PNG when VARNOD_SHOTS names a folder.
    static void shot(QWidget *w, const QString &name);

    void save(const QString &key, const QString &value);

    FakeFileDialogs *dialogs = nullptr; // owned by the platform layer
    std::unique_ptr<QWidget> m_window;
};

} // namespace settingstest
