#pragma once

#include "data/records/models.h"

#include <QWidget>

namespace ui {

class Figure;
class SheetActions;

// One sheet as a card; a tap opens it.
class SheetCard : public QWidget
{
    Q_OBJECT

public:
    SheetCard(QWidget *page, const models::Sheet &sheet, QWidget *parent = nullptr);
    // The figures under the day: (label, value, emphasised).
    struct Fig
    {
        QString label, value;
        bool strong = false;
    };
    static QList<Fig> figures(const models::Sheet &sheet);
    // Which figures a sheet shows (the classes that are not 0): a card takes
    // another sheet in place only when it shows the same ones, on the same
    // day, status and transfer.
    static int shape(const models::Sheet &sheet);
    // The same card for a reloaded record of the same sheet: only the figures'
    // texts move, no widget is made.
    void setSheet(const models::Sheet &sheet);
    const models::Sheet &sheet() const { return m_sheet; }
    void open();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_page;
    models::Sheet m_sheet;
    QList<Figure *> m_figures;
    SheetActions *m_actions = nullptr;
};

} // namespace ui
