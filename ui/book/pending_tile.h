#pragma once

#include <QDateTime>
#include <QMap>
#include <QVariantMap>
#include <QWidget>

namespace ui {

// One incomplete booking: account, who and what, its day and age, and a call
// button.
class PendingTile : public QWidget
{
    Q_OBJECT

public:
    PendingTile(const QVariantMap &row, const QMap<QString, QString> &kinds, const QDateTime &now,
                QWidget *parent = nullptr);
};

} // namespace ui
