#pragma once

#include "data/records/bill_reader.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

class AmountField;
class FullOrPart;
class LoadTypePicker;
class PayCapsule;
class Pulse;

namespace bill_scanner {

struct ConfirmOptions
{
    std::optional<QString> title;
    std::optional<models::AccountType> rememberedType;
    std::optional<models::PayKind> pay; // none: no pay switch
    bool payPinned = false;
    // Stores (a kind) or clears (none) the pinned pay kind; absent: no pin button.
    std::function<void(std::optional<models::PayKind>)> onPin;
    bool overrun = false;
    std::optional<qint64> paid; // a correction of a part payment
    // A correction opens on the stored amount and full/part, so that saving
    // it untouched changes nothing.
    struct Stored
    {
        qint64 amount = 0;
        bool partial = false;
    };
    std::optional<Stored> stored;
};

} // namespace bill_scanner

// The content of the bill confirmation sheet and its state.
class ConfirmSheet : public QWidget
{
    Q_OBJECT

public:
    ConfirmSheet(std::optional<models::BillRead> reading, bill_scanner::ConfirmOptions options,
                 QWidget *parent = nullptr);

    // The state, set once when the sheet opens.
    QString account() const;
    QString amountText() const;
    bool amountMissing() const { return m_amountMissing; }
    bool struck() const { return m_struck; }
    bool partial() const { return m_partial; }
    bool partialChosen() const { return m_partialChosen; }
    models::PayKind pay() const { return m_pay; }
    bool pinned() const { return m_pinned; }
    models::AccountType type() const { return m_type; }
    std::optional<QString> error() const { return m_error; }
    QString heading() const;

    // The amount of a field's text under the amount rule
    // (format::readAmount); none when empty or refused.
    static std::optional<qint64> intOf(const QString &text);
    // Validates; the entry, or none with error() set.
    std::optional<models::BillEntry> save();

    QLineEdit *accountField() const { return m_account; }
    AmountField *amountField() const { return m_amount; }
    QLabel *wordsLabel() const { return m_words; }
    QLabel *noteLabel() const { return m_note; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QLabel *badge() const { return m_badge; }
    FullOrPart *fullOrPart() const { return m_fullOrPart; }
    PayCapsule *payCapsule() const { return m_payCapsule; }
    LoadTypePicker *picker() const { return m_picker; }
    Pulse *pulse() const { return m_pulse; }
    QPushButton *saveButton() const { return m_save; }
    // The widget that takes the focus when the sheet opens.
    QWidget *firstFocus() const;

Q_SIGNALS:
    void saved(const models::BillEntry &entry);

private:
    void amountEdited();
    void refreshAmount();
    void setError(const std::optional<QString> &error);

    std::optional<models::BillRead> m_reading;
    bill_scanner::ConfirmOptions m_options;
    bool m_amountMissing;
    bool m_struck;
    bool m_partial;
    bool m_partialChosen = false;
    models::PayKind m_pay;
    bool m_pinned;
    models::AccountType m_type;
    std::optional<QString> m_error;

    QLabel *m_badge = nullptr;
    PayCapsule *m_payCapsule = nullptr;
    QLineEdit *m_account;
    AmountField *m_amount;
    Pulse *m_pulse;
    QLabel *m_words;
    QLabel *m_note;
    FullOrPart *m_fullOrPart;
    LoadTypePicker *m_picker;
    QLabel *m_errorLabel;
    QPushButton *m_save;
};

namespace bill_scanner {

// Opens the sheet over `context`; the entry on save, none when dismissed.
QCoro::Task<std::optional<models::BillEntry>> confirmBill(QWidget *context, std::optional<models::BillRead> reading,
                                                          ConfirmOptions options = {});
// The sheet open now over `context`'s window, if any (tests drive it).
ConfirmSheet *openSheet(QWidget *context);

} // namespace bill_scanner

} // namespace ui
