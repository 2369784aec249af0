#pragma once

#include "data/records/models.h"
#include "ui/home/load_line.h"

#include <QLabel>
#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

// Amounts split over the six tariff classes in two tables and a grand-total
// card, for wide screens (LoadCard is the narrow screens' form). It only
// displays.
namespace ui {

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

} // namespace ui
