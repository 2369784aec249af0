#pragma once

#include "data/records/server_records.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace ui {

class ElidedLabel;
class GrowBar;
class TintChip;

// One branch's month against its cycle, as a card: name, grade chip, the
// edit button (for the department), the cycle and the amount, and the bar.
class CycleCard : public QWidget
{
    Q_OBJECT

public:
    // `onEdit` gets the branch id of the row the card shows.
    CycleCard(const models::BranchCycle &row, bool editable, std::function<void(const QString &)> onEdit,
              QWidget *parent = nullptr);
    // Another row's figures in place.
    void set(const models::BranchCycle &row);
    QString chipText() const;
    QStringList figureTexts() const;
    GrowBar *bar() const { return m_bar; }
    QPushButton *editButton() const { return m_edit; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    models::BranchCycle m_row;
    ElidedLabel *m_name;
    TintChip *m_chip;
    QList<QLabel *> m_figures;
    GrowBar *m_bar;
    QPushButton *m_edit = nullptr;
};

} // namespace ui
