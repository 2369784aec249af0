#pragma once

#include "data/records/models.h"

#include <QColor>
#include <QWidget>

namespace ui {

// The coloured mark of a daily sheet's state.
class StatusChip : public QWidget
{
    Q_OBJECT

public:
    explicit StatusChip(models::SheetStatus status, QWidget *parent = nullptr);
    static QColor colorOf(models::SheetStatus status);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    models::SheetStatus m_status;
};

} // namespace ui
