// The QFileDialog implementation of the platform's file dialogs. It sits
// with the screens because the platform layer never includes widgets.
#include "ui/frame/native_file_dialogs.h"

#include "core/platform/file_dialogs.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace {

class NativeFileDialogs final : public platform::FileDialogs
{
public:
    QCoro::Task<QString> pickFolder(QString confirmLabel, QString startFolder) override
    {
        // Window-modal and awaited, never exec(): the event loop keeps running.
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        if (!confirmLabel.isEmpty())
            dialog->setLabelText(QFileDialog::Accept, confirmLabel);
        if (!startFolder.isEmpty())
            dialog->setDirectory(startFolder);
        QString chosen;
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [&chosen](const QString &f) { chosen = f; });
        dialog->open();
        co_await qCoro(dialog.data(), &QDialog::finished);
        co_return chosen;
    }

    QCoro::Task<QString> saveFile(QString title, QString suggestedPath, QString filter) override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!filter.isEmpty())
            dialog->setNameFilter(filter);
        if (!suggestedPath.isEmpty())
            dialog->selectFile(suggestedPath);
        QString chosen;
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [&chosen](const QString &f) { chosen = f; });
        dialog->open();
        co_await qCoro(dialog.data(), &QDialog::finished);
        co_return chosen;
    }

    QCoro::Task<QString> openFile(QString title, platform::FileType type) override
    {
        const QStringList chosen = co_await pick(title, type, QFileDialog::ExistingFile);
        co_return chosen.value(0);
    }

    QCoro::Task<QStringList> openFiles(QString title, platform::FileType type) override
    {
        co_return co_await pick(title, type, QFileDialog::ExistingFiles);
    }

private:
    static QCoro::Task<QStringList> pick(QString title, platform::FileType type, QFileDialog::FileMode mode)
    {
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(mode);
        if (!type.extensions.isEmpty())
            dialog->setNameFilter(type.filter());
        QStringList chosen;
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                         [&chosen](const QStringList &files) { chosen = files; });
        dialog->open();
        co_await qCoro(dialog.data(), &QDialog::finished);
        co_return chosen;
    }
};

} // namespace

void ui::registerNativeFileDialogs()
{
    platform::setDefaultFileDialogs([] { return std::make_unique<NativeFileDialogs>(); });
}
