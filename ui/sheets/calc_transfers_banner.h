#pragma once

#include "data/records/models.h"

#include <QWidget>

namespace ui {

// The banner of the daily sheets page that counts the days waiting for its
// channel and opens their page.
class CalcTransfersBanner : public QWidget
{
    Q_OBJECT

public:
    explicit CalcTransfersBanner(models::Channel channel, QWidget *parent = nullptr);
    static QString titleFor(int waiting);
    static QString subtitleFor(int waiting, qint64 amount);
    void open();

private:
    models::Channel m_channel;
};

} // namespace ui
