/*
 * Declares the dialog of auditor accounts, which supplies the base dialog's two hooks: fetch()
 * loads the list and render() draws it.
 */
#pragma once

#include "data/records/models.h"
#include "data/records/server_records.h"
#include "ui/readers/account_dialogs.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace ui {

class OverlayDialog;

// The branch's calculator-auditor accounts.
class AuditorAccountsDialog : public AccountDialog
{
    Q_OBJECT

public:
    AuditorAccountsDialog(OverlayDialog *overlay, QWidget *page, QWidget *parent = nullptr);
    QList<models::BranchAccount> accounts() const { return m_accounts; }

protected:
    QCoro::Task<> fetch() override;
    void render() override;

private:
    // Replaced whole by a successful fetch(); empty before the first.
    QList<models::BranchAccount> m_accounts;
};

} // namespace ui
