#pragma once

#include "data/records/models.h"

#include <QLabel>
#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

// Amounts split over the six tariff classes: LoadTable (two tables and a
// grand-total card) for wide screens, LoadCard (one card per amount) for
// narrow ones. Both only display.
namespace ui {

// One line of a load table: cells sharing the width equally.
class LoadLine : public QWidget
{
    Q_OBJECT

public:
    struct Flags
    {
        bool head = false;
        bool foot = false;
        bool faded = false;
    };
    LoadLine(const QStringList &cells, Flags flags, QWidget *parent = nullptr);
    QStringList texts() const;
    QList<QLabel *> cells() const { return m_cells; }
    bool faded() const { return m_flags.faded; }
    bool head() const { return m_flags.head; }
    bool foot() const { return m_flags.foot; }
    bool tappable() const { return bool(m_tap); }
    void setOnTap(std::function<void()> tap);
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QList<QLabel *> m_cells;
    Flags m_flags;
    std::function<void()> m_tap;
    bool m_hover = false;
};

class LoadTable : public QWidget
{
    Q_OBJECT

public:
    using Row = QPair<QString, models::LoadSums>;
    LoadTable(const QList<Row> &rows, const models::LoadSums &total, const QString &labelHeader,
              std::function<void(int)> onTap = {}, QWidget *parent = nullptr);

    // The lines of the ordinary (0) or high-load (1) table: header, rows, foot.
    QList<LoadLine *> lines(int table) const;
    QString grandTotalText() const;

private:
    QWidget *table(bool high, const QList<Row> &rows, const models::LoadSums &total,
                   const QString &labelHeader, const std::function<void(int)> &onTap);

    QList<LoadLine *> m_lines[2];
    QLabel *m_grand = nullptr;
};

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
