#pragma once

#include "data/records/models.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QLabel;

namespace ui {

class CountUp;

// The month's whole on a dark red card, with the four chips that make it up.
class Whole : public QWidget
{
    Q_OBJECT

public:
    Whole(const QString &month, const models::OverrunsMonthSums &sums, QWidget *parent = nullptr);
    // (label, amount) of the four chips, in order.
    static QList<QPair<QString, qint64>> chips(const models::OverrunsMonthSums &sums);
    QString title() const;
    CountUp *amount() const { return m_amount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    CountUp *m_amount;
};

} // namespace ui
