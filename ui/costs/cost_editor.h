#pragma once

#include "data/records/account_check.h"
#include "data/records/models.h"
#include "data/records/registry.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace ui {

// The live line under a cost's account number: whether the number is valid,
// of the right book, in the branch's registers and reserved, judged against
// what the chosen type needs. Empty below 12 digits or without an answer.
class AccountHint : public QWidget
{
    Q_OBJECT

public:
    struct Verdict
    {
        QString text;
        bool good = false;
        bool operator==(const Verdict &other) const = default;
    };
    // The line for a store answer; none shows nothing.
    static std::optional<Verdict> verdictFor(const std::optional<models::AccountState> &state, bool overruns,
                                             std::optional<registry::CostNeed> need, bool bookingRequired);
    // Asks the store for `accountNo` as typed (none below 12 digits, or when
    // the store gives no answer or the read fails).
    static std::optional<Verdict> evaluate(const QString &accountNo, bool overruns,
                                           std::optional<registry::CostNeed> need);

    AccountHint(const QString &accountNo, bool overruns, std::optional<registry::CostNeed> need,
                QWidget *parent = nullptr);
    // Updates the line in place; the store is asked again.
    void setInputs(const QString &accountNo, bool overruns, std::optional<registry::CostNeed> need);
    std::optional<Verdict> verdict() const { return m_verdict; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QString m_accountNo;
    bool m_overruns;
    std::optional<registry::CostNeed> m_need;
    std::optional<Verdict> m_verdict;
    QLabel *m_icon;
    QLabel *m_text;
};

namespace costs_page {

// The one form that adds or edits a cost, on the costs page and on the cost
// sheets of the violations books. `scope` is a new cost's book (else the
// cost's, else cash); `sheetId` the sheet the cost belongs to (none: no
// sheet, and the form asks for a date). Completes when the form closes.
QCoro::Task<> editCost(QWidget *context, std::optional<models::Cost> cost = std::nullopt,
                       std::optional<models::TransferScope> scope = std::nullopt,
                       std::optional<QString> sheetId = std::nullopt);

} // namespace costs_page

} // namespace ui
