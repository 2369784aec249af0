#pragma once

#include "data/cloud/cloud.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/loaded_view.h"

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
    bool loading() const;
    std::optional<QString> loadFailure() const;
    const QList<models::BranchAccount> &accounts() const { return m_accounts; }
    QPushButton *createButton() const { return m_create; }
    LoadedView *view() const { return m_view; }

    // The actions (what the buttons do).
    QCoro::Task<> create();
    QCoro::Task<> newCode(models::BranchAccount account);
    QCoro::Task<> setDisabled(models::BranchAccount account, bool disabled);
    QCoro::Task<> setRequired(bool required);

private:
    QWidget *build(QWidget *parent, const QList<models::BranchAccount> &accounts);
    void follow();
    LoadedView *m_view = nullptr;
    QWidget *m_progress = nullptr;
    QPushButton *m_create = nullptr;
    QList<models::BranchAccount> m_accounts;
    bool m_busy = false;
    int m_actions = 0;
};

namespace booking_unit {
// Opens the dialog; completes when it is closed.
QCoro::Task<> showBookingUnit(QWidget *context);
} // namespace booking_unit

} // namespace ui
