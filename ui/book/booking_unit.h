#pragma once

#include "data/cloud/cloud.h"
#include "ui/frame/dialogs.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

namespace ui {

// The branch's booking unit: the switch that binds the cash desk to the
// unit's bookings and the unit's one shared account, all on the backend.
class BookingUnitDialog : public OverlayDialog
{
    Q_OBJECT

public:
    explicit BookingUnitDialog(QWidget *window);
    // Runs one action with the content replaced by a progress indicator; a
    // failure of any kind is shown in a red snack bar, then the accounts load
    // again.
    QCoro::Task<> run(Action action);
    bool busy() const { return m_busy; }
    bool loading() const { return m_loading; }
    std::optional<QString> loadFailure() const { return m_failure; }
    const QList<models::BranchAccount> &accounts() const { return m_accounts; }
    QPushButton *createButton() const { return m_create; }
    QWidget *content() const { return m_content; }

    // The actions (what the buttons do).
    QCoro::Task<> create();
    QCoro::Task<> newCode(models::BranchAccount account);
    QCoro::Task<> setDisabled(models::BranchAccount account, bool disabled);
    QCoro::Task<> setRequired(bool required);

private:
    QCoro::Task<> load();
    void rebuild();
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
    QPushButton *m_create = nullptr;
    QList<models::BranchAccount> m_accounts;
    std::optional<QString> m_failure;
    bool m_loading = true;
    bool m_busy = false;
    int m_generation = 0;
};

namespace booking_unit {
// Opens the dialog; completes when it is closed.
QCoro::Task<> showBookingUnit(QWidget *context);
} // namespace booking_unit

} // namespace ui
