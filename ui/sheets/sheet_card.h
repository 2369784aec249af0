#pragma once

#include "data/records/models.h"

#include <QWidget>

namespace ui {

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
    void open();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_page;
    models::Sheet m_sheet;
};

} // namespace ui
