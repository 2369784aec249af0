#pragma once

// The device's session with the hosted backend: signing in (and in again
// over the books the device holds), the session read back from and kept in
// the OS secure store, the check that a session is still its account's, and
// why a session was lost. It never starts a synchronisation: the one who
// signs in does (Cloud).

#include "data/cloud/backend_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

class CloudSession : public QObject
{
    Q_OBJECT

public:
    CloudSession() = default;

    // Binds to the client (the program's one), or to none.
    void attach(BackendClient *client);
    // Back to the state before attach (tests only).
    void reset();

    bool hasSession() const { return m_client && m_client->hasSession(); }
    // Reads the kept session back into the client; emits restored().
    QCoro::Task<> restore();
    // Completes once the kept session has been read back at start, or past
    // its bound.
    QCoro::Task<> restored();
    bool restoring() const { return m_restoring; }
    // An account is stored here but the client holds no session for it.
    bool lost() const;
    // Why the session is lost, in Arabic for the screens; empty while it is not.
    QString lostWhy() const;
    // The secure store could not keep (or give back) the session.
    bool storeFailed() const { return m_storeFailed; }
    // A sign-out is wiping the device: the session going is no loss.
    bool wiping() const { return m_wiping; }
    void setWiping(bool on) { m_wiping = on; }
    // Why the last session here was ended for the user; empty from the next
    // sign-in on.
    QString signedOutWhy() const { return m_signedOutWhy; }
    void setSignedOutWhy(const QString &why) { m_signedOutWhy = why; }
    // Forgets why the session was lost (a sign-out ended the account here).
    void clearLostWhy() { m_lostWhy.clear(); }

    // The e-mail the backend knows a user name by.
    QString email(const QString &username) const;
    // ("computer", the computer name).
    static std::pair<QString, QString> device();
    // Signs in as `username` (`again`: the stored account, over the books
    // this device holds, refusing any other). Saves the account's settings;
    // throws RepoError with the Arabic text of the failure.
    QCoro::Task<> signIn(QString username, QString code, bool again);
    // The local half of signing out, which no backend failure may stop: the
    // backend's sign-out, the kept session, the branch data and the account
    // state of the settings.
    QCoro::Task<> signOutHere();
    // Asks the server whether this device's session is still its account's
    // and the account may still write. Returns when so; otherwise ends the
    // session here with its reason and throws a Session error (or the
    // failure of the way there, which leaves the session as it was).
    QCoro::Task<> confirm();
    // Ends the session on this device only, with the reason the screens show.
    void end(const QString &why);
    // Ends it because the account is stopped on the server.
    void endStopped();
    // The signed-in account's own row with `columns`; none when the server
    // holds no single one.
    QCoro::Task<std::optional<QJsonObject>> ownAccount(QString columns);
    // The role and governorate of the account's row (`role`, `governorate`,
    // `branches(governorate)`), saved when they differ from the settings.
    void takeRole(const QJsonObject &account);
    // An entry of the sign-in log; never fails.
    QCoro::Task<> log(QString action);
    // true/false, or none when it cannot be known.
    QCoro::Task<std::optional<bool>> hasAdmin();

    // What the device keeps of the account signed in besides who it is, with
    // the value each goes back to when the device changes hands.
    static QMap<QString, QString> accountState();
    // "هذا الحساب موقوف — راجع الدائرة"
    static const QString &disabledText();

Q_SIGNALS:
    void changed();
    // The kept session has been read back.
    void restoredNow();

private:
    QCoro::Task<> keep();
    void saveSettings(const QMap<QString, QString> &values);

    BackendClient *m_client = nullptr;
    bool m_restoring = false;
    bool m_wiping = false;
    bool m_storeFailed = false;
    QString m_signedOutWhy;
    // Why the session was ended here (see lostWhy), else "".
    QString m_lostWhy;
    QMetaObject::Connection m_sessionChanged;
};
