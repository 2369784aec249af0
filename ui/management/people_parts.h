#pragma once

#include "data/cloud/cloud.h"
#include "data/records/server_records.h"

#include <QCoro/QCoroTask>
#include <QString>

class QPushButton;
class QWidget;

namespace ui {

class PageAppBar;

// What the people pages share: the backend's people and their month's sums,
// and the title that gives way on a narrow window.
namespace admin_people {

QCoro::Task<QList<models::Person>> cloudPeople();
QCoro::Task<ManagementCalls::PeopleSums> cloudSums(QString first, QString last);
void elidedTitle(PageAppBar *bar, const QString &text);

} // namespace admin_people

} // namespace ui
