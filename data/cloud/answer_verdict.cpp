#include "data/cloud/answer_verdict.h"

#include "data/cloud/backend_client.h"

namespace answer_texts {
const QString sessionEnded = QStringLiteral("انتهت جلسة الدخول — سجّل الدخول من جديد");
const QString noServer = QStringLiteral("لا يوجد اتصال بالخادم — تأكّد من الإنترنت");
const QString serverFault = QStringLiteral("تعذّر على الخادم إكمال الطلب — أعد المحاولة بعد قليل");
const QString throttled = QStringLiteral("طلبات كثيرة في وقت قصير — انتظر دقيقة ثم أعد المحاولة");
const QString timedOut = QStringLiteral("أبطأ الخادم في الرد — أعد المحاولة بعد قليل");
const QString schema =
    QStringLiteral("الخادم لا يعرف بعض ما يطلبه البرنامج — قد يحتاج الخادم أو البرنامج إلى تحديث، راجع الدائرة");
const QString badRequest = QStringLiteral("لم يفهم الخادم طلب البرنامج — قد يحتاج البرنامج إلى تحديث، راجع الدائرة");
const QString tooLarge = QStringLiteral("البيانات المرسلة أكبر مما يقبله الخادم — راجع الدائرة");
const QString badKey = QStringLiteral("رفض الخادم مفتاح البرنامج — راجع الدائرة لتحديث إعداد البرنامج");
const QString rowRefused = QStringLiteral("رفض الخادم هذه البيانات لأنها تخالف قواعده — راجعها ثم أعد المحاولة");
} // namespace answer_texts

namespace {

using Kind = AnswerVerdict::Kind;

bool hasArabic(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic && c.isLetter())
            return true;
    return false;
}

// A five-character SQLSTATE as PostgreSQL and the REST layer send it.
bool isSqlState(const QString &code)
{
    if (code.size() != 5)
        return false;
    for (const QChar c : code)
        if (!(c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return true;
}

// The auth service's codes for a token or session it no longer takes.
bool sessionCode(const QString &code)
{
    static const QStringList codes{"bad_jwt",
                                   "no_authorization",
                                   "session_not_found",
                                   "session_expired",
                                   "refresh_token_not_found",
                                   "refresh_token_already_used",
                                   "user_not_found",
                                   "user_banned",
                                   "reauthentication_needed"};
    return codes.contains(code);
}

// The gateway's refusal of the program's key comes with no code, only its
// message (and a hint naming the key).
bool keyRefused(const BackendError &e)
{
    if (!e.code().isEmpty() && !e.code().startsWith(QLatin1String("PGRST3")))
        return false;
    const QString said = e.message() + QLatin1Char(' ') + QString::fromUtf8(e.body());
    return said.contains(QLatin1String("API key"), Qt::CaseInsensitive) ||
           said.contains(QLatin1String("apikey"), Qt::CaseInsensitive);
}

AnswerVerdict verdict(Kind kind, const QString &text)
{
    return AnswerVerdict{kind, false, text, false, true};
}

// The backend's own words when they are Arabic (its raised refusals, the
// accounts function), else the class's text.
AnswerVerdict inOwnWords(Kind kind, const BackendError &e, const QString &fallback)
{
    const bool own = hasArabic(e.message());
    return AnswerVerdict{kind, false, own ? e.message() : fallback, own, true};
}

AnswerVerdict judgeServer(const BackendError &e)
{
    const int status = e.status();
    const QString code = e.code();

    // Throttling, by status or by the auth service's code.
    if (status == 429 || (code.startsWith(QLatin1String("over_")) && code.endsWith(QLatin1String("_rate_limit"))))
        return verdict(Kind::NoServer, answer_texts::throttled);
    if (status == 408)
        return verdict(Kind::NoServer, answer_texts::timedOut);
    // A time-out of the statement, a busy database, a lost connection of
    // the REST layer, a failed transaction to try again: nothing about the
    // rows. An upload of the branch under way (PT409) says so itself.
    if (code == QLatin1String("57014") || code.startsWith(QLatin1String("53")) ||
        code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("40")) ||
        code == QLatin1String("PT409") || code.startsWith(QLatin1String("PGRST0")))
        return inOwnWords(Kind::NoServer, e, answer_texts::serverFault);
    if (status >= 500)
        return inOwnWords(Kind::NoServer, e, answer_texts::serverFault);
    // A path no service of the backend answers (no code of the REST layer
    // or the database): the backend is not at that address.
    if (status == 404 && code.isEmpty() && !hasArabic(e.message()))
        return verdict(Kind::NoServer, answer_texts::noServer);

    if (status == 413)
        return verdict(Kind::Request, answer_texts::tooLarge);
    if (status == 401 && keyRefused(e))
        return verdict(Kind::Request, answer_texts::badKey);
    // The session's token refused: an ended session (PT401 is the
    // backend's), a token the REST layer cannot read (PGRST3xx), or the
    // auth service's codes; a 401 that the client's renewal did not mend.
    if (code == QLatin1String("PT401") || code.startsWith(QLatin1String("PGRST3")) || sessionCode(code) ||
        status == 401)
        return verdict(Kind::SessionEnded, answer_texts::sessionEnded);

    // The request or the schema: a request the REST layer cannot read
    // (PGRST1xx), a column, relation or function its schema does not hold
    // (PGRST2xx), the database's own word for the same (class 42 but the
    // rights), a route that is not there.
    if (code.startsWith(QLatin1String("PGRST1")))
        return verdict(Kind::Request, answer_texts::badRequest);
    if (code.startsWith(QLatin1String("PGRST2")) || status == 404 || status == 405 ||
        (code.startsWith(QLatin1String("42")) && code != QLatin1String("42501")))
        return verdict(Kind::Request, answer_texts::schema);

    // The caller's rights: the row's refusal once the session stands. A
    // bare 403 in English is a gateway's (a firewall), about no row.
    if (code == QLatin1String("42501") || (status == 403 && hasArabic(e.message()))) {
        AnswerVerdict v = inOwnWords(Kind::RowRefused, e, answer_texts::rowRefused);
        v.rights = true;
        return v;
    }

    // What the row breaks: data exceptions (22), integrity (23), raised
    // exceptions (P0), and any other refusal of the database or of the
    // backend's own functions in the backend's own words.
    if (code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")) ||
        code.startsWith(QLatin1String("P0")))
        return inOwnWords(Kind::RowRefused, e, answer_texts::rowRefused);
    if (status >= 400 && status < 500 && (hasArabic(e.message()) || isSqlState(code)))
        return inOwnWords(Kind::RowRefused, e, answer_texts::rowRefused);

    // Anything else tells nothing about the rows: they wait.
    return verdict(Kind::Request, answer_texts::badRequest);
}

} // namespace

AnswerVerdict judgeAnswer(const BackendError &e)
{
    switch (e.kind()) {
    case BackendError::Kind::Session:
        return verdict(Kind::SessionEnded, answer_texts::sessionEnded);
    case BackendError::Kind::Network:
        return AnswerVerdict{Kind::NoServer, false, answer_texts::noServer};
    case BackendError::Kind::Timeout:
        return AnswerVerdict{Kind::NoServer, false, answer_texts::timedOut};
    case BackendError::Kind::Server:
        break;
    }
    AnswerVerdict v = judgeServer(e);
    v.asksSession = e.status() == 401 || v.rights;
    v.bodySize = e.status() == 413;
    return v;
}
