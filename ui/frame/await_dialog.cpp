#include "ui/frame/await_dialog.h"

#include "core/await_signal.h"

#include <QDialog>

QCoro::Task<int> ui::awaitDialog(QDialog *dialog)
{
    auto finished = async::awaitSignal(dialog, &QDialog::finished);
    dialog->open();
    // A dialog gone without finishing gives 0, QDialog::Rejected.
    co_return co_await std::move(finished);
}
