#pragma once

#include "data/cloud/cloud.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace ui::admin_page {

// The one dialog that shows a newly made user name and code: a tap outside
// or Esc does not close it, only "تم". Completes when it is closed.
QCoro::Task<> showCredentials(QWidget *context, Credentials credentials, QString title,
                              std::optional<QString> note = std::nullopt);
// The note shown when a caller gives none.
QString defaultNote();

} // namespace ui::admin_page
