#pragma once

#include <QByteArray>
#include <QString>

namespace standin {

// The stand-in's settings, read from a key=value file that only its owner
// may read. Nothing here has a built-in value except harmless limits.
struct Config
{
    QString listen = QStringLiteral("127.0.0.1");
    quint16 port = 0;    // 0: any free port, reported through readyFile
    QString readyFile;   // receives the base address once listening
    QByteArray database; // libpq connection string of the authenticator role
    QByteArray jwtSecret;
    QByteArray anonKey;  // the publishable key every request must carry
    QByteArray codesKey; // handed to SQL per request, never logged
    QByteArray signinDomain;
    int jwtExpiry = 3600;     // seconds
    int maxFailures = 5;      // failed sign-ins of one user name from one address ...
    int maxNameFailures = 50; // ... or of one user name from anywhere ...
    int failureWindow = 900;  // ... within this many seconds ...
    int lockSeconds = 300;    // ... refuse that name (there) for this long
    int statementTimeoutMs = 8000;
    // Database connections, and so requests served at once (1 to 64).
    int connections = 8;
    // The most rows one read answers with (0: no cap), as the hosted REST
    // layer's max-rows setting caps them: a client must page past it.
    qint64 maxRows = 0;
    // Seconds within which a spent refresh token may be presented again (a
    // client that lost the answer of its refresh): the parent of the
    // session's current token gets that pair back. Later, a spent token
    // ends the session.
    int refreshReuseInterval = 10;
    bool logRequests = false;

    // Reads `path`; on failure returns false with a reason in `error`.
    bool load(const QString &path, QString *error);
};

} // namespace standin
