// Opening a Qt dialog window-modal and awaiting its end, never exec(): the
// event loop keeps running. Built on async::awaitSignal, so a dialog that
// deletes itself on close (Qt::WA_DeleteOnClose) still hands its result back.
#pragma once

#include <QCoroTask>

class QDialog;

namespace ui {

// Opens `dialog` (QDialog::open) and returns its result code once it has
// finished; QDialog::Rejected when it went without finishing.
QCoro::Task<int> awaitDialog(QDialog *dialog);

} // namespace ui
