#pragma once

#include "data/records/reservation_book.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class QWidget;

namespace ui {

namespace reservation_book_page {
// The colour guide over its sample book; the last row quotes `step`.
QCoro::Task<> showBookGuide(QWidget *context, int step);
// The guide's seven rows: serial, first account, picked, title, text, status.
struct GuideRow
{
    int serial;
    bool firstAccount;
    bool picked;
    QString title;
    QString text;
    QString status;
};
QList<GuideRow> guideRows(int step);
RegisterBook guideBook();
} // namespace reservation_book_page

} // namespace ui
