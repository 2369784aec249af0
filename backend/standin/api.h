#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <stdexcept>

namespace standin {

// One HTTP answer.
struct Reply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;

    static Reply json(int status, const QJsonObject &object);
    void addHeader(const QByteArray &name, const QByteArray &value) { headers.append(qMakePair(name, value)); }
};

// A refusal in the REST layer's error shape {code, message, details, hint}.
struct ApiError : std::runtime_error
{
    ApiError(int status, QString code, QString message, QJsonValue details = QJsonValue::Null,
             QJsonValue hint = QJsonValue::Null);

    int status;
    QString code;
    QString message;
    QJsonValue details;
    QJsonValue hint;

    Reply reply() const;
};

// PostgreSQL's SQLSTATE to the status the hosted REST layer answers with.
int statusOfSqlState(const QString &sqlState, bool authenticated);

// Splits a libpq error text ("ERROR:  ...\nDETAIL:  ...\nHINT:  ...") into
// the error shape, with the given SQLSTATE.
ApiError fromSqlError(const std::string &what, const std::string &sqlState, bool authenticated);

// Double-quotes a name that was taken from the catalogue.
QString quoteName(const QString &name);

// Whether PostgreSQL takes the (already parsed) JSON text as it is: valid
// UTF-8, no \u0000 and no unpaired surrogate escape. Bodies are checked
// before they reach SQL, because the server's refusal of a body repeats its
// start in the database's log, and a body carries codes and names.
bool storableJson(const QByteArray &text);

} // namespace standin
