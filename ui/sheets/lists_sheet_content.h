#pragma once

#include "ui/sheets/lists_sheet_page.h"

#include <QWidget>

class QScrollArea;

namespace ui {

// The content of a lists sheet; rebuilt on each load, the scroll kept.
class ListsSheetContent : public QWidget
{
    Q_OBJECT

public:
    ListsSheetContent(QWidget *page, const ListsSheetData &data, QWidget *parent = nullptr);
    bool update(const ListsSheetData &data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    QWidget *m_page;
    ListsSheetData m_data;
    bool m_wide = true;
    QWidget *m_addSlot;
    QScrollArea *m_scroll;
    QWidget *m_body;
};

} // namespace ui
