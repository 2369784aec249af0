/*
 * Gives the settings tests a fake folder dialog, a window to host pages in, and helpers that
 * answer in-window questions and read snack bars. SetUp hands the fake to the platform layer and
 * keeps a raw pointer, so a test can queue answers before the code under test asks. TearDown
 * destroys the hosted window before it takes the fake away.
 */
#include "settings_fixture.h"
#include "screen_support.h"

#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using testing_support::waitUntil;

namespace settingstest {

QCoro::Task<QString> FakeFileDialogs::pickFolder(QString confirmLabel, QString startFolder)
{
    ++asked;
    labels << confirmLabel;
    starts << startFolder;
    // A queued answer serves one call; once the queue is empty, further calls read as cancelled.
    co_return answers.isEmpty() ? QString() : answers.takeFirst();
}

void SettingsTest::SetUp()
{
    TempSupport::SetUp();
    theme::loadFonts();
    platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
    auto d = std::make_unique<FakeFileDialogs>();
    // Taken before the move below empties d.
    dialogs = d.get();
    platform::setFileDialogs(std::move(d));
    openRepo();
}

void SettingsTest::TearDown()
{
    m_window.reset();
    QApplication::processEvents();
    platform::setFileDialogs(nullptr);
    dialogs = nullptr;
    TempSupport::TearDown();
}

QWidget *SettingsTest::host(QWidget *page, int width, int height)
{
    // Assigning destroys the previous window and the page in it, so pointers from an earlier call
    // dangle.
    m_window = std::make_unique<QWidget>();
    auto *col = new QVBoxLayout(m_window.get());
    col->setContentsMargins(0, 0, 0, 0);
    // The layout reparents page to the window, which then owns it.
    col->addWidget(page);
    m_window->resize(width, height);
    m_window->show();
    QApplication::processEvents();
    return m_window.get();
}

bool SettingsTest::questionOpen(QWidget *window)
{
    return testing_support::openOverlay(window) != nullptr;
}

Question SettingsTest::answer(QWidget *window, bool yes)
{
    Question q;
    ui::OverlayDialog *open = nullptr;
    // Finished overlays can still be children of the window, so finished or hidden ones are
    // skipped.
    waitUntil([&] {
        for (auto *d : window->findChildren<ui::OverlayDialog *>())
            if (!d->isFinished() && d->isVisible())
                open = d;
        return open != nullptr;
    });
    // A timeout returns found == false with empty texts instead of failing the test here.
    if (!open)
        return q;
    q.found = true;
    if (auto *t = open->findChild<QLabel *>(QStringLiteral("OverlayTitle")))
        q.title = t->text();
    if (auto *m = open->findChild<QLabel *>(QStringLiteral("ConfirmMessage")))
        q.message = m->text();
    auto *ok = open->findChild<QPushButton *>(QStringLiteral("ConfirmButton"));
    if (ok)
        q.confirmLabel = ok->text();
    auto *cancel = open->findChild<QPushButton *>(QStringLiteral("CancelButton"));
    if (yes && ok)
        ok->click();
    else if (!yes && cancel)
        cancel->click();
    QApplication::processEvents();
    return q;
}

QString SettingsTest::snack(QWidget *window, bool *error) { return testing_support::firstSnack(window, error); }

bool SettingsTest::finish(QCoro::Task<> &task, int ms)
{
    return waitUntil([&] { return task.isReady(); }, ms);
}

void SettingsTest::applyLooks() { VarnodApp::applyTheme(VarnodApp::themeFromSettings()); }

void SettingsTest::shot(QWidget *w, const QString &name) { testing_support::saveShot(w, name); }

void SettingsTest::save(const QString &key, const QString &value) { Repo::instance().saveSettings({{key, value}}); }

} // namespace settingstest
