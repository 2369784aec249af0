/*
 * Builds the JSON answers and errors that go back over HTTP, and holds two helpers that prepare
 * text for PostgreSQL. A database failure comes in as its message text and SQLSTATE; the text is
 * split into message, detail and hint, the state picks an HTTP status, and the resulting ApiError
 * turns into a Reply through reply(). The functions share no changing state, so they can be called
 * in any order.
 */
#include "api.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <QStringList>

namespace standin {

Reply Reply::json(int status, const QJsonObject &object)
{
    Reply r;
    r.status = status;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return r;
}

// The base class is initialised before the members, so message_ is still whole when what() gets
// its copy and is moved from afterwards.
ApiError::ApiError(int status_, QString code_, QString message_, QJsonValue details_, QJsonValue hint_)
    : std::runtime_error(message_.toStdString())
    , status(status_)
    , code(std::move(code_))
    , message(std::move(message_))
    , details(std::move(details_))
    , hint(std::move(hint_))
{
}

Reply ApiError::reply() const
{
    QJsonObject o;
    o.insert(QLatin1String("code"), code);
    o.insert(QLatin1String("message"), message);
    o.insert(QLatin1String("details"), details);
    o.insert(QLatin1String("hint"), hint);
    return Reply::json(status, o);
}

int statusOfSqlState(const QString &s, bool authenticated)
{
    // Exact states come before the two-character classes because some differ from their class:
    // 25006 gives 405 while the rest of class 25 gives 500, and 53400 gives 500 while the rest of
    // class 53 gives 503.
    if (s == QLatin1String("23503") || s == QLatin1String("23505"))
        return 409;
    if (s == QLatin1String("25006"))
        return 405;
    if (s == QLatin1String("42883") || s == QLatin1String("42P01"))
        return 404;
    // Insufficient privilege: signing in may help an anonymous caller, hence 401, but not one who
    // is signed in already.
    if (s == QLatin1String("42501"))
        return authenticated ? 403 : 401;
    if (s == QLatin1String("P0001"))
        return 400;
    // PTxyz: a status the SQL chose itself (an ended session raises PT401).
    if (s.size() == 5 && s.startsWith(QLatin1String("PT")) && s.mid(2).toInt() >= 400 && s.mid(2).toInt() <= 599)
        return s.mid(2).toInt();
    if (s == QLatin1String("53400"))
        return 500;
    const QString c = s.left(2);
    if (c == QLatin1String("08") || c == QLatin1String("53"))
        return 503;
    if (c == QLatin1String("0L") || c == QLatin1String("0P") || c == QLatin1String("28"))
        return 403;
    if (c == QLatin1String("54"))
        return 413;
    static const QStringList serverClasses = {"09", "25", "2D", "38", "39", "3B", "40",
                                              "55", "57", "58", "F0", "HV", "P0", "XX"};
    if (serverClasses.contains(c))
        return 500;
    // Whatever matched nothing above is put down to the request, for example 23502 or an empty
    // state.
    return 400;
}

ApiError fromSqlError(const std::string &what, const std::string &sqlState, bool authenticated)
{
    QString message;
    QJsonValue details = QJsonValue::Null;
    QJsonValue hint = QJsonValue::Null;
    const QStringList lines = QString::fromUtf8(what.c_str()).split(QLatin1Char('\n'));
    // Points at the part that an unlabelled line continues; null drops such lines until the next
    // label. Text before any label goes to the message, and an ERROR line then replaces it.
    QString *current = &message;
    QString detailText;
    QString hintText;
    bool seenDetail = false;
    bool seenHint = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("ERROR:  "))) {
            message = line.mid(8);
            current = &message;
        } else if (line.startsWith(QLatin1String("DETAIL:  "))) {
            detailText = line.mid(9);
            seenDetail = true;
            current = &detailText;
        } else if (line.startsWith(QLatin1String("HINT:  "))) {
            hintText = line.mid(7);
            seenHint = true;
            current = &hintText;
        } else if (line.startsWith(QLatin1String("CONTEXT:  ")) || line.startsWith(QLatin1String("LINE ")) ||
                   line.trimmed().startsWith(QLatin1Char('^'))) {
            current = nullptr; // where in our own statement it failed means nothing to a caller
        } else if (current && !line.isEmpty()) {
            *current += QLatin1Char('\n') + line;
        }
    }
    // A part that never appeared stays JSON null, which differs from a label with empty text.
    if (seenDetail)
        details = detailText;
    if (seenHint)
        hint = hintText;
    const QString state = QString::fromStdString(sqlState);
    return ApiError(statusOfSqlState(state, authenticated), state, message.trimmed(), details, hint);
}

bool storableJson(const QByteArray &text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder runs when its result is converted to a QString, so hasError() tells nothing
    // before this line. Being stateless, it also reports a sequence cut off at the end.
    const QString decoded = utf8(text);
    Q_UNUSED(decoded);
    if (utf8.hasError())
        return false;
    const auto hex4 = [&text](qsizetype at, uint *value) {
        if (at + 4 > text.size())
            return false;
        bool ok = false;
        *value = text.mid(at, 4).toUInt(&ok, 16);
        return ok;
    };
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\')
            continue;
        // Steps over the escaped character, so that an escaped quote does not end the string and
        // the second of two backslashes does not start an escape.
        ++i;
        if (i >= text.size())
            return false;
        if (text.at(i) != 'u')
            continue;
        uint unit = 0;
        if (!hex4(i + 1, &unit) || unit == 0)
            return false;
        i += 4;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false; // a low half without its high half
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint low = 0;
            if (i + 2 >= text.size() || text.at(i + 1) != '\\' || text.at(i + 2) != 'u' || !hex4(i + 3, &low) ||
                low < 0xDC00 || low > 0xDFFF)
                return false;
            i += 6;
        }
    }
    return true;
}

// A quote inside the name is doubled, so a"b becomes "a""b" and stays one identifier.
QString quoteName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace standin
