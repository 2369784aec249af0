#pragma once

#include "data/cloud/cloud.h"
#include "data/records/models.h"
#include "data/records/server_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QHBoxLayout;
class QPushButton;

namespace ui {

class OverlayDialog;

// What an account dialog shows, and the one action it may run at a time.
// Accounts live only on the backend, so every state comes from a load and
// every action ends with another.
class AccountDialog : public QWidget
{
    Q_OBJECT

public:
    enum class State { Loading, Failed, Loaded };
    State state() const { return m_state; }
    bool busy() const { return m_busy; }
    QString failure() const { return m_failure; }
    // Starts a load of the accounts (what opening does).
    void load();

protected:
    AccountDialog(OverlayDialog *overlay, QWidget *page, QWidget *parent);
    // The backend's read of this dialog's accounts.
    virtual QCoro::Task<> fetch() = 0;
    // Draws content and actions for the state.
    virtual void render() = 0;
    // Runs one action: busy mark first, so a second press does nothing; the
    // credentials it makes are shown over the page that opened the dialog
    // while that page exists, even once the dialog is closed.
    void run(std::function<QCoro::Task<std::optional<Credentials>>()> act, QString title,
             std::optional<QString> note);
    void clear();
    // Keeps the keyboard inside after a render.
    void settle();
    void keepFocus();
    QPushButton *actionButton(const QString &text, const QString &icon, const char *objectName);
    // The two actions on one account: `code` gives it a new code, shown
    // under `codeTitle`; `flip` stops it, or lets it in again when `disabled`.
    void connectAccountActions(QPushButton *code, QPushButton *flip, const QString &accountId, bool disabled,
                               const QString &codeTitle);
    QPushButton *closeButton();

    QPointer<OverlayDialog> m_overlay;
    QPointer<QWidget> m_page;
    QVBoxLayout *m_content;
    QHBoxLayout *m_actions;
    State m_state = State::Loading;
    QString m_failure;
    bool m_busy = false;
    int m_loads = 0;

private:
    static QCoro::Task<> runAction(QPointer<AccountDialog> self, QPointer<QWidget> page,
                                   std::function<QCoro::Task<std::optional<Credentials>>()> act, QString title,
                                   std::optional<QString> note);
    static QCoro::Task<> loadAction(QPointer<AccountDialog> self, int generation);
};

namespace readers_page {
// Opens the account dialog of a meter reader; completes when it closes.
QCoro::Task<> showReaderAccount(QWidget *context, models::Reader reader);
// Opens the branch's auditor accounts; completes when the dialog closes.
QCoro::Task<> showAuditorAccounts(QWidget *context);
} // namespace readers_page

} // namespace ui
