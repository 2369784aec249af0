#pragma once

#include "data/cloud/cloud.h"
#include "ui/frame/shell.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace ui {

// The home of the governorate sales department: the shell over its nine
// destinations, seven above the side bar's spacer.
class AdminPage : public Shell
{
    Q_OBJECT

public:
    explicit AdminPage(QWidget *parent = nullptr);
};

namespace admin_home {
// The department's destinations; other pages open them by index, so the
// order is a contract. Built once, kept for the run.
const Destinations &adminDestinations();
// Where the side bar's spacer stands: before "حسابات الأفرع".
constexpr int adminSplit = 7;
} // namespace admin_home

namespace admin_page {
// The one dialog that shows a newly made user name and code: a tap outside
// or Esc does not close it, only "تم". Completes when it is closed.
QCoro::Task<> showCredentials(QWidget *context, Credentials credentials, QString title,
                              std::optional<QString> note = std::nullopt);
// The note shown when a caller gives none.
QString defaultNote();
} // namespace admin_page

} // namespace ui
