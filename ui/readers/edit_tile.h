#pragma once

#include "data/records/bills.h"

#include <QWidget>

class QLabel;

namespace ui {

// One logged correction of a bill: who changed which field from what to
// what, and when. The reader's records and the auditor's edit log show it.
class EditTile : public QWidget
{
    Q_OBJECT

public:
    explicit EditTile(const models::BillEdit &edit, QWidget *parent = nullptr);

    static QString titleText(const models::BillEdit &edit);
    static QString subtitleText(const models::BillEdit &edit);
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    models::BillEdit m_edit;
    QLabel *m_title;
    QLabel *m_subtitle;
};

} // namespace ui
