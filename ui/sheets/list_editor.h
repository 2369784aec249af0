#pragma once

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;

namespace ui {

class AmountField;

namespace sheets_page {

// Whether the channel records a cashier with each list.
bool takesCashier(models::Channel channel);

// How the list form opens: its cashier choices, the cashier chosen at first
// and its title; `refusal` instead when it must not open.
struct ListFormSetup
{
    QList<models::Reader> choices;
    std::optional<models::Reader> cashier;
    QString title;
    std::optional<QString> refusal;
};
ListFormSetup listFormSetup(const models::Sheet &sheet, const std::optional<models::Payment> &payment,
                            const QList<models::Reader> &activeCashiers);

// The classes the form offers with the high-load box on or off, and the
// box's subtitle.
QList<models::AccountType> classesOf(bool high);
QString groupSubtitle(bool high);

// Adds a list to the sheet (no payment) or edits one; returns when the form
// is closed.
QCoro::Task<> editList(QWidget *context, const models::Sheet &sheetRef,
                       const std::optional<models::Payment> &paymentRef = std::nullopt);

} // namespace sheets_page

// The content of the list form.
class ListForm : public QWidget
{
    Q_OBJECT

public:
    ListForm(const models::Sheet &sheet, const std::optional<models::Payment> &payment,
             const sheets_page::ListFormSetup &setup, QWidget *parent = nullptr);

    bool high() const { return m_high; }
    models::AccountType accountType() const { return m_type; }
    std::optional<models::Reader> cashier() const { return m_cashier; }
    QString ownerName() const;
    QString accountNo() const;
    qint64 amount() const;

    QCheckBox *highBox() const { return m_highBox; }
    QComboBox *cashierBox() const { return m_cashierBox; }
    QLineEdit *ownerEdit() const { return m_owner; }
    QLineEdit *accountEdit() const { return m_account; }
    AmountField *amountField() const { return m_amount; }
    // The chips offered now, in order.
    QStringList chipLabels() const;
    void chooseClass(models::AccountType t);
    void setHigh(bool high);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildChips();

    bool m_high;
    models::AccountType m_type;
    std::optional<models::Reader> m_cashier;
    QList<models::Reader> m_choices;
    QWidget *m_highCard;
    QCheckBox *m_highBox;
    QComboBox *m_cashierBox = nullptr;
    QLineEdit *m_owner;
    QLineEdit *m_account;
    QWidget *m_chipRow;
    QButtonGroup *m_chips = nullptr;
    AmountField *m_amount;
    bool m_focused = false;
};

} // namespace ui
