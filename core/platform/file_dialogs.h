#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The platform's file dialogs. The interface knows no widgets; the native
// implementation (QFileDialog) lives with the screens and registers itself
// as the default, tests put a fake in its place.
namespace platform {

// One entry of an open dialog's type list: "ملفات إكسل" with {"xlsx"}.
struct FileType
{
    QString label;
    QStringList extensions; // without the dot
    // "ملفات إكسل (*.xlsx)", as QFileDialog takes a name filter.
    QString filter() const;
};

class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // Lets the user pick a folder. `confirmLabel` names the accept button;
    // an empty `startFolder` leaves the choice of where to start to the
    // platform. An empty text when cancelled.
    virtual QCoro::Task<QString> pickFolder(QString confirmLabel, QString startFolder) = 0;
    // Lets the user choose where to save a file, starting at `suggestedPath`
    // (folder and name); `filter` as QFileDialog takes it ("PDF (*.pdf)").
    // An empty text when cancelled, which is also what a dialog without a
    // save form answers.
    virtual QCoro::Task<QString> saveFile(QString title, QString suggestedPath, QString filter);
    // Lets the user pick one existing file of `type`, listing `startFolder`
    // first; an empty text when cancelled.
    virtual QCoro::Task<QString> openFile(QString title, FileType type, QString startFolder);
    // The same for several files, in the order the dialog gives them; an
    // empty list when cancelled.
    virtual QCoro::Task<QStringList> openFiles(QString title, FileType type, QString startFolder);
};

// Where every file dialog of the program starts: the folder of the last
// file or folder the person chose in one during this run, while it still
// exists, else the documents folder (never the working folder, which is a
// source checkout when started from one).
QString startFolder();
// Remembers where `path` (a chosen file, or a chosen folder itself) lies as
// the next start; an empty path (a cancel) changes nothing.
void rememberChoice(const QString &path);
// Back to the documents folder (tests).
void forgetChoices();

// The dialogs in use: the one a test set, else the registered default, else
// one that always reports a cancel (a build without screens).
FileDialogs &fileDialogs();
// A null pointer goes back to the default.
void setFileDialogs(std::unique_ptr<FileDialogs> dialogs);
// Called once by the native implementation when the library loads.
void setDefaultFileDialogs(std::function<std::unique_ptr<FileDialogs>()> factory);

} // namespace platform
