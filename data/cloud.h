#pragma once

#include <QObject>
#include <QString>

// The one client of the hosted backend. This is its start-up face: the role
// tests that the root screen asks and an offline initialisation; the session,
// sign-in and synchronisation are built on it.
class Cloud : public QObject
{
    Q_OBJECT

public:
    static Cloud &instance();

    // Initialises the client; never fails outward (the run stays offline).
    void init();
    bool ready() const { return m_ready; }

    // Tests of the stored `account_role` against one role code each.
    static bool isReader();
    static bool isAuditor();
    static bool isBooker();
    static bool isSysadmin();
    static bool isDirector();
    static bool isAdmin();

private:
    Cloud() = default;
    bool m_ready = false;
};
