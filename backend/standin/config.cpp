/*
 * Turns a key=value settings file into the fields of a Config, one line at a time, and stops at
 * the first problem with its reason in the error text. The file's permissions are looked at first,
 * then each line's form and value, and the required keys and limits after the last line. Fields
 * are written as their lines are met, so a failed load leaves those read before the failure in
 * place.
 */
#include "config.h"

#include <QFile>
#include <QFileInfo>

namespace standin {

bool Config::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    // The file holds the signing secret: refuse one that others can read.
    const auto perms = QFileInfo(path).permissions();
    // Modes 0600 and 0400 pass; 0640 and 0604 are refused, because one read or write bit for group
    // or others is enough.
    if (perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)) {
        *error = QStringLiteral("%1 must be readable by its owner only (chmod 600)").arg(path);
        return false;
    }
    int lineNo = 0;
    while (!file.atEnd()) {
        ++lineNo;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Only the first '=' divides the line, so a value may hold more of them:
        // "database=host=/tmp dbname=x" gives the key database and the rest whole.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) {
            *error = QStringLiteral("%1:%2: expected key=value").arg(path).arg(lineNo);
            return false;
        }
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        // Text settings leave this true; a number that does not parse or falls outside its range
        // clears it.
        bool ok = true;
        if (key == "listen")
            listen = QString::fromUtf8(value);
        else if (key == "port")
            port = static_cast<quint16>(value.toUInt(&ok));
        else if (key == "ready_file")
            readyFile = QString::fromUtf8(value);
        else if (key == "database")
            database = value;
        else if (key == "jwt_secret")
            jwtSecret = value;
        else if (key == "anon_key")
            anonKey = value;
        else if (key == "codes_key")
            codesKey = value;
        else if (key == "signin_domain")
            signinDomain = value;
        else if (key == "jwt_expiry")
            jwtExpiry = value.toInt(&ok);
        else if (key == "signin_max_failures")
            maxFailures = value.toInt(&ok);
        else if (key == "signin_max_name_failures")
            maxNameFailures = value.toInt(&ok);
        else if (key == "signin_failure_window")
            failureWindow = value.toInt(&ok);
        else if (key == "signin_lock_seconds")
            lockSeconds = value.toInt(&ok);
        else if (key == "statement_timeout_ms")
            statementTimeoutMs = value.toInt(&ok);
        else if (key == "connections") {
            connections = value.toInt(&ok);
            ok = ok && connections >= 1 && connections <= 64;
        } else if (key == "max_rows") {
            maxRows = value.toLongLong(&ok);
            ok = ok && maxRows >= 0;
        } else if (key == "refresh_token_reuse_interval") {
            refreshReuseInterval = value.toInt(&ok);
            ok = ok && refreshReuseInterval >= 0;
        } else if (key == "log_requests")
            logRequests = value == "1" || value == "true";
        // Unknown keys are kept for other tools (the start script's own).
        if (!ok) {
            *error = QStringLiteral("%1:%2: bad value for %3").arg(path).arg(lineNo).arg(QString::fromUtf8(key));
            return false;
        }
    }
    // Checked after the loop so that keys may come in any order. The --sign mode in main looks for
    // "anon_key" in this message and then goes on with the secret already read, so the wording
    // matters.
    if (database.isEmpty() || jwtSecret.size() < 32 || anonKey.isEmpty()) {
        *error = QStringLiteral("%1 needs database, jwt_secret (32 characters or more) and anon_key").arg(path);
        return false;
    }
    // A lockSeconds of 0 is allowed, and maxNameFailures may equal maxFailures but not be lower.
    if (jwtExpiry <= 0 || maxFailures <= 0 || maxNameFailures < maxFailures || lockSeconds < 0 || failureWindow <= 0) {
        *error = QStringLiteral("%1: limits must be positive").arg(path);
        return false;
    }
    return true;
}

} // namespace standin
