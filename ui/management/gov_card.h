/*
 * Declares the governorate card and the percent ring it contains. A card is built with its first
 * data and then refreshed in place through set(), which leaves it untouched when nothing has
 * changed.
 */
#pragma once

#include "data/records/server_records.h"
#include "ui/management/governorates.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace ui {

class TintChip;

// The ring of a percent: the first hundred on the outer ring, what passes
// it on a thinner ring inside.
class GovRing : public QWidget
{
    Q_OBJECT

public:
    explicit GovRing(QWidget *parent = nullptr);
    void set(std::optional<double> percent, const QColor &color);
    // The fraction drawn now (0 .. 2).
    qreal shown() const { return m_shown; }
    QString centreText() const;
    QSize sizeHint() const override { return {74, 74}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> m_percent;
    QColor m_color;
    // Follows the animation, so it can lag behind m_percent, which holds the target.
    qreal m_shown = 0;
    QVariantAnimation *m_anim;
};


class GovCard : public QWidget
{
    Q_OBJECT

public:
    GovCard(const Gov &gov, int rank, const models::AdminLimits &limits, QWidget *parent = nullptr);
    void set(const Gov &gov, int rank, const models::AdminLimits &limits);
    const Gov &gov() const { return m_gov; }
    GovRing *ring() const { return m_ring; }
    QString stateText() const;
    QPushButton *scopeButton() const { return m_scope; }
    QPushButton *inventoryButton() const { return m_inventory; }
    TintChip *rankChip() const { return m_rankChip; }
    QStringList figureTexts() const;

    void chooseScope();
    void openInventory();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Gov m_gov;
    // Derived in set() from the limits and the governorate's percent; stateText() depends on it.
    models::CycleGrade m_grade = models::CycleGrade::none;
    GovRing *m_ring;
    QLabel *m_title;
    QLabel *m_state;
    TintChip *m_rankChip;
    int m_rank = 0;
    models::AdminLimits m_limits;
    // False until the first set(), which must run in full even if its arguments equal the default
    // members.
    bool m_set = false;
    // Its child labels are recreated by each set() that gets past the equality check, so no
    // pointers to them are kept.
    QWidget *m_figures;
    QPushButton *m_scope;
    QPushButton *m_inventory;
};

} // namespace ui
