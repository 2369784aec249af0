#pragma once

#include "data/records/bills.h"
#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

namespace ui {

// One reader day on that page, with the receipt on the waiting tab.
class TransferCard : public QWidget
{
    Q_OBJECT

public:
    TransferCard(QWidget *page, const models::ReaderDay &day, const QString &who, bool waiting,
                 QWidget *parent = nullptr);
    static QString detailText(const models::ReaderDay &day, bool waiting);
    static QString confirmText(const models::ReaderDay &day, const QString &who);
    // Confirms and receives the day into today's sheet of its channel.
    static QCoro::Task<> receive(QWidget *context, const models::ReaderDay &dayRef, const QString &whoRef);

private:
    void startReceive();
    QPointer<QWidget> m_page;
    models::ReaderDay m_day;
    QString m_who;
};

} // namespace ui
