#pragma once

#include "data/records/bills.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace ui {

class Chip;

// The row of one collected bill, shared by the reader's and the auditor's
// lists: the account (left to right), the chips of type, pay kind, part
// payment and status, when it was taken, the amount, an optional trailing
// control and, where the bill may still go, a delete button. The amount is
// never shortened: where the row lacks room for it beside the account (a
// phone-wide list, a 13-digit amount), it stands whole on a line of its own
// under the row.
class BillTile : public QWidget
{
    Q_OBJECT

public:
    BillTile(const models::Bill &bill, bool editable, QWidget *trailing = nullptr, std::function<void()> onTap = {},
             QWidget *parent = nullptr);

    const models::Bill &bill() const { return m_bill; }
    // Shows `bill` in place (a reload of the same row): focus stays.
    void setBill(const models::Bill &bill);
    QList<Chip *> chips() const { return m_chips; }
    QString timeText() const;
    QLabel *accountLabel() const { return m_account; }
    QLabel *amountLabel() const { return m_amount; }
    // Null unless the bill may be deleted here.
    QPushButton *deleteButton() const { return m_delete; }
    bool tappable() const { return bool(m_onTap); }
    // Whether a tile shows the delete button for `bill`.
    static bool deletable(const models::Bill &bill, bool editable);
    // The question before deleting.
    static QString deleteMessage(const models::Bill &bill);
    static QColor partialColor() { return QColor(0xFFD9700A); }
    // As narrow as the row with the amount under it: a narrower width puts
    // the amount there.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    // Puts the amount beside the account or under the row, by the width.
    void placeAmount();
    void askDelete();
    models::Bill m_bill;
    bool m_editable;
    QWidget *m_trailing;
    std::function<void()> m_onTap;
    QList<Chip *> m_chips;
    QWidget *m_chipRow = nullptr;
    QLabel *m_account = nullptr;
    QLabel *m_amount = nullptr;
    QHBoxLayout *m_row = nullptr;   // account, amount beside it, trailing, delete
    QHBoxLayout *m_below = nullptr; // the amount on a line of its own
    QPushButton *m_delete = nullptr;
    bool m_busy = false;
};

} // namespace ui
