/*
 * Keeps its state for the whole process in function-local statics reached through small accessors.
 * startFolder() reads the folder that rememberChoice() stored, and fileDialogs() builds its object
 * on first use, then returns that one until setFileDialogs() replaces it.
 */
#include "core/platform/file_dialogs.h"

#include "core/platform/platform.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QCoro::Task<QString> FileDialogs::saveFile(QString, QString, QString) { co_return QString(); }
QCoro::Task<QString> FileDialogs::openFile(QString, FileType, QString)
{
    co_return QString();
}
QCoro::Task<QStringList> FileDialogs::openFiles(QString, FileType, QString)
{
    co_return QStringList();
}

QString FileType::filter() const
{
    QStringList patterns;
    for (const QString &e : extensions)
        patterns.append(QStringLiteral("*.") + e);
    // A label "Sheets" with {"xls", "xlsx"} gives "Sheets (*.xls *.xlsx)".
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

namespace {

QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString startFolder()
{
    const QString last = lastFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return documentsDir();
}

void rememberChoice(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo chosen(path);
    // A file gives its parent and an existing folder gives itself: /a/b.pdf stores /a. A path not
    // yet on disk counts as a file.
    lastFolder() = QDir::cleanPath(chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath());
}

void forgetChoices()
{
    lastFolder().clear();
}

namespace {

class CancellingDialogs final : public FileDialogs
{
public:
    QCoro::Task<QString> pickFolder(QString, QString) override { co_return QString(); }
};

std::function<std::unique_ptr<FileDialogs>()> &defaultFactory()
{
    static std::function<std::unique_ptr<FileDialogs>()> factory;
    return factory;
}

std::unique_ptr<FileDialogs> &slot()
{
    static std::unique_ptr<FileDialogs> dialogs;
    return dialogs;
}

std::unique_ptr<FileDialogs> makeDefault()
{
    // Calling an empty std::function would throw, hence the test.
    if (defaultFactory())
        return defaultFactory()();
    return std::make_unique<CancellingDialogs>();
}

} // namespace

FileDialogs &fileDialogs()
{
    if (!slot())
        slot() = makeDefault();
    return *slot();
}

// Destroys the previous object, so references taken earlier from fileDialogs() no longer hold.
void setFileDialogs(std::unique_ptr<FileDialogs> dialogs) { slot() = std::move(dialogs); }

void setDefaultFileDialogs(std::function<std::unique_ptr<FileDialogs>()> factory)
{
    // Dialogs already made stay in use; the new factory runs only once the slot is empty.
    defaultFactory() = std::move(factory);
}

} // namespace platform
