/*
 * Builds and checks HS256 tokens of the form header.payload.signature. sign and verify both
 * compute the signature through hmac and base64Url over the encoded text, so a change to either
 * helper affects both directions. No state is kept; the caller passes in the secret and the
 * current time.
 */
#include "jwt.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace standin::jwt {

QByteArray base64Url(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

static QByteArray hmac(const QByteArray &data, const QByteArray &secret)
{
    return QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256);
}

QByteArray sign(const QJsonObject &claims, const QByteArray &secret)
{
    const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray payload = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray input = header + '.' + payload;
    return input + '.' + base64Url(hmac(input, secret));
}

// Compares without stopping at the first difference, so that the time taken
// tells nothing about how much of a forged signature was right.
static bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Leaving early here gives away only the length, which is the same for each HS256 signature:
    // 32 bytes encode to 43 characters.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

static bool decodePart(const QByteArray &part, QJsonObject *out)
{
    auto decoded =
        QByteArray::fromBase64Encoding(part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Decoding aborts on a stray character instead of skipping it, so such a part makes the token
    // malformed.
    if (!decoded)
        return false;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    *out = doc.object();
    return true;
}

// The signature is checked before the expiry, so Expired is reported only for a token signed with
// this secret. The claims are written on Valid alone.
Check verify(const QByteArray &token, const QByteArray &secret, qint64 nowSecs, QJsonObject *claims)
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty())
        return Check::Malformed;
    QJsonObject header;
    QJsonObject payload;
    if (!decodePart(parts[0], &header) || !decodePart(parts[1], &payload))
        return Check::Malformed;
    if (header.value(QLatin1String("alg")).toString() != QLatin1String("HS256"))
        return Check::Malformed;
    // Computed over the parts as received, since encoding the parsed JSON again could change its
    // spacing or key order.
    const QByteArray expected = base64Url(hmac(parts[0] + '.' + parts[1], secret));
    if (!sameBytes(expected, parts[2]))
        return Check::BadSignature;
    const QJsonValue exp = payload.value(QLatin1String("exp"));
    // A token without exp does not expire. With exp 1000 it is valid at 999 and expired at 1000.
    if (!exp.isUndefined()) {
        if (!exp.isDouble())
            return Check::Malformed;
        if (static_cast<qint64>(exp.toDouble()) <= nowSecs)
            return Check::Expired;
    }
    *claims = payload;
    return Check::Valid;
}

} // namespace standin::jwt
