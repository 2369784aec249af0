#pragma once

#include "data/records/models.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QHBoxLayout;

namespace ui {

// One cost of the list. `selected` is absent for a transferred cost, which
// has no checkbox.
class CostTile : public QWidget
{
    Q_OBJECT

public:
    CostTile(const models::Cost &cost, std::optional<bool> selected, bool wide, QWidget *parent = nullptr);
    // The same tile for a reloaded record of the same cost.
    void setCost(const models::Cost &cost, std::optional<bool> selected);
    const models::Cost &cost() const { return m_cost; }
    QCheckBox *checkBox() const { return m_check; }
    QPushButton *deleteButton() const { return m_delete; }
    bool wide() const { return m_wide; }
    // The texts the tile shows.
    static QString typeLine(const models::Cost &cost);
    static QString partsLine(const models::Cost &cost);
    static QString detailLine(const models::Cost &cost, bool wide);

    std::function<void(bool)> onSelect;
    std::function<void()> onOpen;
    std::function<void()> onDelete;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill();
    models::Cost m_cost;
    std::optional<bool> m_selected;
    bool m_wide;
    QCheckBox *m_check;
    QWidget *m_gap;
    QWidget *m_badge;
    QLabel *m_name;
    QLabel *m_type;
    QLabel *m_detail;
    QLabel *m_parts;
    QLabel *m_amount;
    QHBoxLayout *m_stateSlot;
    QWidget *m_state = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace ui
