#pragma once

#include "data/records/models.h"
#include "data/store/cost_writes.h"
#include "ui/frame/keyed_rows.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace ui {

class CostTile;
class Figure;
class RepoBuilder;
class PagedListView;

// Which costs of the book the page lists.
enum class CostsFilter { open, done, all };
QString filterText(CostsFilter f);
// What Repo::costs is asked for.
std::optional<bool> transferredOf(CostsFilter f);

// The book's costs outside the daily sheets: filter, selection, making them
// ready for the next transfer (or taking them back), editing and deleting.
class CostsPage : public QWidget
{
    Q_OBJECT

public:
    explicit CostsPage(models::TransferScope scope, QWidget *parent = nullptr);

    // The sets of one build over the loaded list `listed`; prunes
    // `selected` to the untransferred costs listed.
    struct Sets
    {
        QList<models::Cost> untransferred; // U
        QList<models::Cost> ready;         // R
        QList<models::Cost> selected;      // S, in list order
        QList<models::Cost> selectedOpen;
        QList<models::Cost> selectedReady;
        bool allSelected = false;
    };
    static Sets setsOf(const QList<models::Cost> &listed, QSet<QString> &selected);

    models::TransferScope scope() const { return m_scope; }
    CostsFilter filter() const { return m_filter; }
    void setFilter(CostsFilter f);
    const QSet<QString> &selection() const { return m_selected; }
    const QList<models::Cost> &listed() const { return m_costs; }
    RepoBuilder *builder() const { return m_builder; }
    QList<CostTile *> tiles() const;
    // What select-all does.
    void toggleAll();
    // Makes `costs` ready (or open again) and says how many changed.
    QCoro::Task<> prepare(QList<models::Cost> costs, bool ready);
    // The app bar's actions.
    void openSettings();
    void print();
    // What the print action hands the report: the costs now listed, in list
    // order, and the filter's caption.
    struct PrintJob
    {
        QList<models::Cost> costs;
        QString filterLabel;
    };
    PrintJob printJob() const { return {m_costs, filterText(m_filter)}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *build(QWidget *parent, const QList<models::Cost> &costs);
    // The list of the filter, brought up to date since the last read.
    QList<models::Cost> readCosts();
    // The list's key of each tile: its cost's id.
    RowKey tileKey() const;
    // A kept tile's row brought to row `index` of the list.
    void fillTile(QWidget *row, int index);
    bool update(QWidget *content, const QList<models::Cost> &costs);
    // The figure and the selection bar over the whole list (recount) or
    // moved by what the last read changed (countChange), then shown.
    void refreshChrome();
    void recount();
    void countChange();
    void count(const models::Cost &cost, int sign);
    void showChrome();
    void select(const QString &id, bool on);
    QCoro::Task<> confirmDelete(models::Cost cost);
    QWidget *tileAt(QWidget *parent, int index);
    bool wideWindow() const;
    void fitActions();

    models::TransferScope m_scope;
    CostsFilter m_filter = CostsFilter::open;
    QSet<QString> m_selected;
    QList<models::Cost> m_costs;
    QList<models::Cost> m_read; // what readCosts() last read, at m_readMark
    cost_writes::Mark m_readMark;
    cost_writes::Change m_change; // what the last read changed
    quint64 m_reads = 0;          // reads so far
    quint64 m_counted = 0;        // the read m_counts stands on
    // What the figure and the selection bar show, over m_costs.
    struct Counts
    {
        qint64 total = 0, selectedSum = 0;
        int untransferred = 0, ready = 0, selected = 0, selectedReady = 0;
    };
    Counts m_counts;
    bool m_loaded = false;
    bool m_fresh = false; // the next load follows a change of filter
    bool m_wide = true;
    RepoBuilder *m_builder;
    QHBoxLayout *m_figureSlot;
    Figure *m_figure = nullptr;
    QWidget *m_segments;
    QWidget *m_bar;
    QCheckBox *m_all;
    QLabel *m_selLabel;
    QPushButton *m_prepare;
    QPushButton *m_unprepare;
    QPushButton *m_details;
    QPushButton *m_add;
    QPushButton *m_settingsText;
    QPushButton *m_settingsIcon;
};

} // namespace ui
