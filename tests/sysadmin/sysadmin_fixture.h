#pragma once

// The program administrator's pages: files chosen through a fake dialog,
// workbooks written by openpyxl, and the overlays those pages open.
#include "management_fixture.h"

#include "core/platform/file_dialogs.h"
#include "ui/frame/dialogs.h"

#include <QLabel>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace sysadmin_test {

// Answers the open dialogs with the files queued, recording what was asked.
class ChosenFiles : public platform::FileDialogs
{
public:
    QCoro::Task<QString> pickFolder(QString, QString) override { co_return QString(); }
    QCoro::Task<QString> openFile(QString, platform::FileType type, QString startFolder) override
    {
        asked.append(QStringLiteral("one ") + type.filter());
        startedIn.append(startFolder);
        co_return next.value(0);
    }
    QCoro::Task<QStringList> openFiles(QString, platform::FileType type, QString startFolder) override
    {
        asked.append(QStringLiteral("several ") + type.filter());
        startedIn.append(startFolder);
        co_return next;
    }
    QStringList next;
    QStringList asked;
    QStringList startedIn; // the folder each dialog was opened in
};

// Writes the test workbooks (tests/sysadmin/workbooks.py) into `folder`.
inline QString writeWorkbooks(const QString &folder, const QString &prefixA, const QString &prefixB,
                              const QString &prefixViolations)
{
    const QString script = qEnvironmentVariable("VARNOD_SOURCE_DIR") + QStringLiteral("/tests/sysadmin/workbooks.py");
    // Debian's interpreter, which has openpyxl, before any other on the path.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                              : QStringLiteral("python3");
    QProcess p;
    p.start(python, {script, folder, prefixA, prefixB, prefixViolations});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError()) + p.errorString();
    return {};
}

// The twelve-digit account of a register serial, with its check digit.
QString account(const QString &prefix, int serial);

// The open overlay of `window` named `name`, or null.
ui::OverlayDialog *overlay(QWidget *window, const QString &name = {});
// The text of the visible label named `name` inside `w`.
QString labelText(QWidget *w, const QString &name);
// The text of the snack bar on show in `window`, empty without one.
QString snack(QWidget *window);
// The title of an overlay dialog.
QString titleOf(ui::OverlayDialog *dialog);

} // namespace sysadmin_test
