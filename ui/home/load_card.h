#pragma once

#include "data/records/models.h"

#include <QLabel>
#include <QWidget>

// Amounts split over the six tariff classes on one card, for narrow
// screens: a title, the whole and one figure per amount. It only displays.
namespace ui {

class LoadCard : public QWidget
{
    Q_OBJECT

public:
    LoadCard(const QString &title, const models::LoadSums &sums, QWidget *trailing = nullptr,
             QWidget *parent = nullptr);
    QString totalText() const;
    // The labels of the figures shown, in order.
    QStringList figureLabels() const { return m_figureLabels; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_total;
    QStringList m_figureLabels;
};

} // namespace ui
