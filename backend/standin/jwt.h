#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace standin {

// HS256 tokens as the hosted service issues them.
namespace jwt {

QByteArray base64Url(const QByteArray &data);

// Signs `claims` with `secret`.
QByteArray sign(const QJsonObject &claims, const QByteArray &secret);

enum class Check { Valid, Malformed, BadSignature, Expired };

// Verifies signature and expiry; on success `claims` holds the payload.
// Only HS256 is accepted: a token that names another algorithm is malformed.
Check verify(const QByteArray &token, const QByteArray &secret, qint64 nowSecs, QJsonObject *claims);

} // namespace jwt
} // namespace standin
