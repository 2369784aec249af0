#pragma once

#include "data/cloud/cloud.h"
#include "data/records/server_records.h"
#include "ui/home/inventory_page.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace ui {

class LoadedView;
class PageAppBar;
class TintChip;

// A governorate's figures on the governorates page.
struct Gov
{
    QString governorate;
    int branchCount = 0;
    qint64 monthAmount = 0;
    qint64 yearAmount = 0;
    qint64 cycle = 0;        // of its branches with a cycle above 0
    qint64 cycledAmount = 0; // the month's collection of those branches
    int lateDays = 0;
    QStringList branchIds;

    std::optional<double> percent() const;
    bool operator==(const Gov &other) const = default;
};

namespace governorates_page {

struct Data
{
    QList<models::BranchInfo> branches;
    Cloud::CollectionMap collection;
    QList<models::PendingDay> pending;
    QMap<QString, models::AdminLimits> allLimits;
};
// The four governorates in their order, then any other the branches name;
// sorted by percent, those without one last, ties in that order.
QList<Gov> group(const Data &data, const QString &monthKey);

// The governorate's branches summed month by month and class by class; a
// branch missing from the reply adds nothing.
MonthLoads sumBranches(const Cloud::CollectionMap &reply, const QStringList &branchIds);
// The governorate's annual inventory over the backend.
InventorySource governorateSource(const QString &governorate, const QStringList &branchIds);

} // namespace governorates_page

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
    models::CycleGrade m_grade = models::CycleGrade::none;
    GovRing *m_ring;
    QLabel *m_title;
    QLabel *m_state;
    TintChip *m_rankChip;
    int m_rank = 0;
    models::AdminLimits m_limits;
    bool m_set = false;
    QWidget *m_figures;
    QPushButton *m_scope;
    QPushButton *m_inventory;
};

// The director's governorates: every governorate ranked by its month
// against its cycles, whatever the scope in view.
class GovernoratesPage : public QWidget
{
    Q_OBJECT

public:
    explicit GovernoratesPage(QWidget *parent = nullptr);
    LoadedView *view() const { return m_view; }
    PageAppBar *appBar() const { return m_bar; }
    int version() const { return m_version; }
    QList<GovCard *> cards() const;
    int columns() const;

private:
    PageAppBar *m_bar;
    LoadedView *m_view;
    int m_version = 0;
    int m_year;
    QString m_monthKey;
};

} // namespace ui
