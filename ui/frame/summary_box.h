#pragma once

#include "ui/frame/totals_strip.h"

#include <QWidget>

namespace ui {

// The summary card with lines and a total.
class SummaryBox : public QWidget
{
    Q_OBJECT

public:
    SummaryBox(const QString &title, const QString &icon, const QList<QPair<QString, QString>> &lines,
               const LabelledAmount &total, bool strong, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_strong;
};

} // namespace ui
