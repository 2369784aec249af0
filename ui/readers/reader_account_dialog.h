/*
 * Declares the dialog for one reader's account, which supplies AccountDialog with its own fetch()
 * to load the data and render() to display it.
 */
#pragma once

#include "data/records/models.h"
#include "data/records/server_records.h"
#include "ui/readers/account_dialogs.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

namespace ui {

class OverlayDialog;

// One meter reader's sign-in account.
class ReaderAccountDialog : public AccountDialog
{
    Q_OBJECT

public:
    ReaderAccountDialog(OverlayDialog *overlay, QWidget *page, const models::Reader &reader,
                        QWidget *parent = nullptr);
    std::optional<models::BranchAccount> account() const { return m_account; }
    static QString noAccountText();

protected:
    QCoro::Task<> fetch() override;
    void render() override;

private:
    models::Reader m_reader;
    // Empty both before the first successful fetch() and when the reader has no account; only
    // m_state tells these apart.
    std::optional<models::BranchAccount> m_account;
};

} // namespace ui
