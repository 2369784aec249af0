#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class DataArchive;
class QLabel;
class QPushButton;
class QWidget;

namespace ui {
class OverlayDialog;
class Spinner;
}

// The content of the archive dialog: what the archive holds, the year chips,
// the message of the last save and the save itself.
class ArchiveDialog : public QWidget
{
    Q_OBJECT

public:
    ArchiveDialog(std::shared_ptr<DataArchive> archive, std::optional<QString> what, ui::OverlayDialog *dialog);

    std::optional<int> selectedYear() const { return m_selected; }
    // The chips' years, newest first.
    QList<int> shownYears() const;
    bool busy() const { return m_busy; }
    QString message() const { return m_message; }
    QString description() const;

    void select(std::optional<int> year);
    // Builds, asks where, writes. Never throws; a failure is a snack bar.
    QCoro::Task<> save();

Q_SIGNALS:
    void stateChanged();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();
    QCoro::Task<> loadYears();
    void redraw();
    QCoro::Task<bool> replaceAllowed(const QString &path);

    std::shared_ptr<DataArchive> m_archive;
    std::optional<QString> m_what;
    QPointer<ui::OverlayDialog> m_dialog;
    QList<int> m_years; // of the archive; empty while loading or after a failure
    std::optional<int> m_selected;
    bool m_busy = false;
    QString m_message;

    QLabel *m_description = nullptr;
    QWidget *m_chips = nullptr;
    QLabel *m_messageBox = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};

namespace archive_dialog {

// Shows the dialog over the window of `context` and completes when it is
// closed. `what` replaces the default description.
QCoro::Task<> showArchiveDialog(QWidget *context, std::shared_ptr<DataArchive> archive,
                                std::optional<QString> what = std::nullopt);

// Writes the whole file or nothing: a failure leaves any old file as it was.
// Throws RepoError naming the path.
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace archive_dialog
