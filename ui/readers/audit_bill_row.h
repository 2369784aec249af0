#pragma once

#include "data/records/bills.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace ui {

// A bill of the day page: the bill's tile and, while the day is sent, the
// correction button and the check box. Up/Down walk the rows, Space ticks,
// Enter opens the correction.
class AuditBillRow : public QWidget
{
    Q_OBJECT

public:
    AuditBillRow(QWidget *page, const models::Bill &bill, bool sent, QWidget *parent = nullptr);
    void setBill(const models::Bill &bill, bool sent);
    models::Bill bill() const { return m_bill; }
    bool sent() const { return m_sent; }
    QCheckBox *checkBox() const { return m_check; }
    QPushButton *editButton() const { return m_edit; }
    // What changing the box does: stores the tick; a refusal shows the
    // stored value again.
    void tick(bool checked);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void rebuildTile();
    QPointer<QWidget> m_page;
    models::Bill m_bill;
    bool m_sent;
    QVBoxLayout *m_tileBox;
    QWidget *m_tile = nullptr;
    QPushButton *m_edit;
    QCheckBox *m_check;
};

} // namespace ui
