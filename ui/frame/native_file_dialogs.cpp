// The QFileDialog implementation of the platform's file dialogs. It sits
// with the screens because the platform layer never includes widgets.
#include "ui/frame/native_file_dialogs.h"

#include "core/format.h"
#include "core/platform/file_dialogs.h"
#include "ui/frame/await_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStyle>
#include <QTreeView>

namespace {

// Qt's Arabic translations leave the file list's kinds ("Folder") in English
// and its dates and sizes follow the system's locale ("17 Dec 2026"): the
// columns of size, kind and date are written here in Arabic.
class ArabicFileColumns final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
        case 1:
            return info.isDir() ? QString() : size(info.size());
        case 2:
            if (info.isRoot())
                return QStringLiteral("قرص");
            if (info.isDir())
                return QStringLiteral("مجلد");
            return info.suffix().isEmpty() ? QStringLiteral("ملف") : QStringLiteral("ملف ") + info.suffix().toUpper();
        default: {
            const QDateTime at = files->lastModified(source);
            return at.isValid() ? dateText(at) : QString();
        }
        }
    }

    static QString dateText(const QDateTime &at)
    {
        const QDate d = at.date();
        return QStringLiteral("%1 %2 %3  %4")
            .arg(d.day())
            .arg(format::monthName(d.month()))
            .arg(d.year())
            .arg(at.time().toString(QStringLiteral("HH:mm")));
    }

private:
    static QString size(qint64 bytes)
    {
        if (bytes < 1024)
            return QStringLiteral("%1 بايت").arg(bytes);
        const char *const units[] = {"كيلوبايت", "ميغابايت", "غيغابايت"};
        double amount = double(bytes);
        int unit = -1;
        while (amount >= 1024 && unit < 2) {
            amount /= 1024;
            ++unit;
        }
        return QStringLiteral("%1 %2").arg(amount, 0, 'f', 1).arg(QString::fromUtf8(units[unit]));
    }
};

// Qt sizes the date column for a short Latin date: it is made as wide as
// the longest Arabic date, whatever the month.
void fitDateColumn(QFileDialog *dialog)
{
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree)
        return;
    const QFontMetrics fm(tree->font());
    int widest = fm.horizontalAdvance(tree->model() ? tree->model()->headerData(3, Qt::Horizontal).toString() : QString());
    for (int month = 1; month <= 12; ++month)
        widest = qMax(widest, fm.horizontalAdvance(ArabicFileColumns::dateText(
                                  QDateTime(QDate(2000, month, 28), QTime(22, 22)))));
    // The cell's own margins on either side, and a little air.
    const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) + 12;
    tree->header()->resizeSection(3, widest + margin);
}

// A dialog that goes when closed, its file list in Arabic.
QFileDialog *newDialog(const QString &title)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setProxyModel(new ArabicFileColumns(dialog));
    // Room for the date column (Qt's own size cuts it).
    dialog->resize(860, 520);
    fitDateColumn(dialog);
    // "اعثر في" and the name: a path reads left to right inside the Arabic
    // dialog ("/tmp/…" with its "/" first, not at the far end).
    for (const char *name : {"lookInCombo", "fileNameEdit"})
        if (auto *field = dialog->findChild<QWidget *>(QString::fromLatin1(name)))
            field->setLayoutDirection(Qt::LeftToRight);
    return dialog;
}

class NativeFileDialogs final : public platform::FileDialogs
{
public:
    QCoro::Task<QString> pickFolder(QString confirmLabel, QString startFolder) override
    {
        auto *dialog = newDialog(QString());
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        if (!confirmLabel.isEmpty())
            dialog->setLabelText(QFileDialog::Accept, confirmLabel);
        if (!startFolder.isEmpty())
            dialog->setDirectory(startFolder);
        QString chosen;
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [&chosen](const QString &f) { chosen = f; });
        co_await ui::awaitDialog(dialog);
        co_return chosen;
    }

    QCoro::Task<QString> saveFile(QString title, QString suggestedPath, QString filter) override
    {
        auto *dialog = newDialog(title);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!filter.isEmpty())
            dialog->setNameFilter(filter);
        if (!suggestedPath.isEmpty())
            dialog->selectFile(suggestedPath);
        QString chosen;
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [&chosen](const QString &f) { chosen = f; });
        co_await ui::awaitDialog(dialog);
        co_return chosen;
    }

    QCoro::Task<QString> openFile(QString title, platform::FileType type, QString startFolder) override
    {
        const QStringList chosen = co_await pick(title, type, QFileDialog::ExistingFile, startFolder);
        co_return chosen.value(0);
    }

    QCoro::Task<QStringList> openFiles(QString title, platform::FileType type, QString startFolder) override
    {
        co_return co_await pick(title, type, QFileDialog::ExistingFiles, startFolder);
    }

private:
    static QCoro::Task<QStringList> pick(QString title, platform::FileType type, QFileDialog::FileMode mode,
                                         QString startFolder)
    {
        auto *dialog = newDialog(title);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(mode);
        if (!startFolder.isEmpty())
            dialog->setDirectory(startFolder);
        if (!type.extensions.isEmpty())
            dialog->setNameFilter(type.filter());
        QStringList chosen;
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                         [&chosen](const QStringList &files) { chosen = files; });
        co_await ui::awaitDialog(dialog);
        co_return chosen;
    }
};

} // namespace

void ui::registerNativeFileDialogs()
{
    platform::setDefaultFileDialogs([] { return std::make_unique<NativeFileDialogs>(); });
}
