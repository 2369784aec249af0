// Every kind of answer the backend's services give, judged: which refuse the
// row, which end the session, which say only that no server answered, which
// are about the request; and the Arabic a screen shows for each.
#include "data/cloud/answer_verdict.h"
#include "data/cloud/backend_client.h"

#include <gtest/gtest.h>

namespace {

using Kind = AnswerVerdict::Kind;
using EK = BackendError::Kind;

// Tables of backend errors run through judgeAnswer, which sorts each into a kind and picks the
// text for the screen. A row gives the error as the client would hold it and the verdict expected
// of it. The first test covers kind, text and the rights flag, the second when a call's own
// offline text replaces the verdict's, and the third the flags that decide whether the session is
// asked about and whether a pass can go on. No network is involved: the errors are built by hand.
struct Case
{
    const char *what;
    EK errorKind;
    // The HTTP status, or 0 where the connection failed or timed out and there was no answer to
    // take one from.
    int status;
    // The error code from the answer, empty where it gave none. An empty code matters: a 404 with
    // PGRST202 is about the request, a 404 without a code means that no service is there.
    QString code;
    QString message;
    // The raw answer. Only the refused key fills it in; the other rows show that code, status and
    // message are enough for a verdict.
    QByteArray body;
    Kind kind;
    QString text;
    // True for the two rows with code 42501 only. It marks a refusal that comes from the caller's
    // rights and not from the row's values, although the kind is the same.
    bool rights = false;
};

// Looks for a letter from A to Z in either case. Digits, punctuation and Arabic pass, so an Arabic
// text with a number is fine while one carrying a column's name is caught.
bool hasLatin(const QString &s)
{
    for (const QChar c : s)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return true;
    return false;
}

TEST(AnswerVerdict, EveryAnswerHasOneClassAndAnArabicText)
{
    namespace t = answer_texts;
    // Messages the backend writes in Arabic itself. They have to reach the screen word for word,
    // whereas an English message with the same kind is replaced by a general text: code 23514 with
    // this message shows the message, code 23505 with "duplicate key value" shows rowRefused.
    const QString ownRefusal = QStringLiteral("رقم الحساب غير صحيح — تأكّد من أرقامه");
    const QString ownRights = QStringLiteral("لا تملك صلاحية على هذا الفرع");
    // Also shown as it stands, though its kind is NoServer: the upload is not refused, it can be
    // tried again later.
    const QString busy = QStringLiteral("يجري الآن رفع آخر لبيانات هذا الفرع — أعد المحاولة بعد انتهائه");
    // The status alone does not settle the kind; the code goes before it. With status 400, code
    // 23514 refuses the row, PGRST204 blames the request and 40001 counts as no server, since
    // trying again may succeed. With 403, code 42501 refuses the row, bad_jwt ends the session and
    // an empty code is about the request. With 401, only the messages about the key are about the
    // request; the rest end the session. A new row should keep to this order, as a rule by status
    // alone would break several of these.
    const QList<Case> cases = {
        // About the row: what it breaks.
        {"unique",
         EK::Server,
         409,
         "23505",
         "duplicate key value violates unique constraint \"bills_pkey\"",
         {},
         Kind::RowRefused,
         t::rowRefused},
        {"check, own words", EK::Server, 400, "23514", ownRefusal, {}, Kind::RowRefused, ownRefusal},
        {"not null",
         EK::Server,
         400,
         "23502",
         "null value in column \"name\" violates not-null constraint",
         {},
         Kind::RowRefused,
         t::rowRefused},
        {"bad value",
         EK::Server,
         400,
         "22P02",
         "invalid input syntax for type integer: \"x\"",
         {},
         Kind::RowRefused,
         t::rowRefused},
        {"invalid argument, own words", EK::Server, 400, "22023", ownRefusal, {}, Kind::RowRefused, ownRefusal},
        {"raised", EK::Server, 400, "P0001", ownRefusal, {}, Kind::RowRefused, ownRefusal},
        {"no data, own words", EK::Server, 400, "P0002", ownRefusal, {}, Kind::RowRefused, ownRefusal},
        {"function's own refusal", EK::Server, 400, "", ownRefusal, {}, Kind::RowRefused, ownRefusal},
        // The caller's rights: the row's, once the session stands.
        {"row security",
         EK::Server,
         403,
         "42501",
         "new row violates row-level security policy for table \"bills\"",
         {},
         Kind::RowRefused,
         t::rowRefused,
         true},
        {"rights, own words", EK::Server, 403, "42501", ownRights, {}, Kind::RowRefused, ownRights, true},
        {"a gateway's 403", EK::Server, 403, "", "Forbidden", {}, Kind::Request, t::badRequest},
        // About the request or the schema: every row alike.
        {"unknown column",
         EK::Server,
         400,
         "PGRST204",
         "Could not find the 'x' column of 'bills' in the schema cache",
         {},
         Kind::Request,
         t::schema},
        {"unreadable filter",
         EK::Server,
         400,
         "PGRST100",
         "\"failed to parse filter (x)\" (line 1, column 4)",
         {},
         Kind::Request,
         t::badRequest},
        {"range past the end",
         EK::Server,
         416,
         "PGRST103",
         "Requested range not satisfiable",
         {},
         Kind::Request,
         t::badRequest},
        {"unknown function",
         EK::Server,
         404,
         "PGRST202",
         "Could not find the function public.set_app_settings(good) in the schema cache",
         {},
         Kind::Request,
         t::schema},
        {"unknown table",
         EK::Server,
         404,
         "PGRST205",
         "Could not find the table 'public.x' in the schema cache",
         {},
         Kind::Request,
         t::schema},
        {"no service at the address", EK::Server, 404, "", "Not Found", {}, Kind::NoServer, t::noServer},
        {"column in the database",
         EK::Server,
         400,
         "42703",
         "column bills.x does not exist",
         {},
         Kind::Request,
         t::schema},
        {"function in the database",
         EK::Server,
         404,
         "42883",
         "function public.f() does not exist",
         {},
         Kind::Request,
         t::schema},
        {"too large", EK::Server, 413, "", "Payload Too Large", {}, Kind::Request, t::tooLarge},
        {"key refused", EK::Server, 401, "", "Invalid API key",
         R"({"message":"Invalid API key","hint":"Double check your Supabase `anon` or `service_role` API key."})",
         Kind::Request, t::badKey},
        {"no key", EK::Server, 401, "", "No API key found in request", {}, Kind::Request, t::badKey},
        {"auth validation",
         EK::Server,
         422,
         "validation_failed",
         "Unsupported grant type",
         {},
         Kind::Request,
         t::badRequest},
        {"unknown 4xx", EK::Server, 400, "", "Bad Request", {}, Kind::Request, t::badRequest},
        // The session.
        {"ended", EK::Session, 401, "session_gone", "session ended", {}, Kind::SessionEnded, t::sessionEnded},
        {"ended on the server",
         EK::Server,
         401,
         "PT401",
         QStringLiteral("انتهت الجلسة — سجّل الدخول من جديد"),
         {},
         Kind::SessionEnded,
         t::sessionEnded},
        {"token unreadable",
         EK::Server,
         401,
         "PGRST301",
         "No suitable key or wrong key type",
         {},
         Kind::SessionEnded,
         t::sessionEnded},
        {"expired token",
         EK::Server,
         403,
         "bad_jwt",
         "invalid JWT: unable to parse or verify signature, token has "
         "invalid claims: token is expired",
         {},
         Kind::SessionEnded,
         t::sessionEnded},
        {"unknown session",
         EK::Server,
         403,
         "session_not_found",
         "Session from session_id claim in JWT does not exist",
         {},
         Kind::SessionEnded,
         t::sessionEnded},
        {"plain 401", EK::Server, 401, "", "Unauthorized", {}, Kind::SessionEnded, t::sessionEnded},
        // No server, or none that can answer now.
        {"throttled",
         EK::Server,
         429,
         "over_request_rate_limit",
         "Request rate limit reached",
         {},
         Kind::NoServer,
         t::throttled},
        {"sign-ins throttled",
         EK::Server,
         429,
         "over_request_rate_limit",
         "Too many failed sign-ins. Try again in 30 seconds",
         {},
         Kind::NoServer,
         t::throttled},
        {"mails throttled",
         EK::Server,
         400,
         "over_email_send_rate_limit",
         "Email rate limit exceeded",
         {},
         Kind::NoServer,
         t::throttled},
        {"request time-out", EK::Server, 408, "", "Request Timeout", {}, Kind::NoServer, t::timedOut},
        {"internal", EK::Server, 500, "XX000", "internal error", {}, Kind::NoServer, t::serverFault},
        {"statement time-out",
         EK::Server,
         500,
         "57014",
         "canceling statement due to statement timeout",
         {},
         Kind::NoServer,
         t::serverFault},
        {"no database",
         EK::Server,
         503,
         "PGRST001",
         "Database client error. Retrying the connection.",
         {},
         Kind::NoServer,
         t::serverFault},
        {"gateway", EK::Server, 502, "", "<html><body>Bad Gateway</body></html>", {}, Kind::NoServer, t::serverFault},
        {"serialisation",
         EK::Server,
         400,
         "40001",
         "could not serialize access due to concurrent update",
         {},
         Kind::NoServer,
         t::serverFault},
        {"an upload under way", EK::Server, 409, "PT409", busy, {}, Kind::NoServer, busy},
        {"cut connection", EK::Network, 0, "", "Connection closed", {}, Kind::NoServer, t::noServer},
        {"time-out", EK::Timeout, 0, "", "timed out", {}, Kind::NoServer, t::timedOut},
    };
    for (const Case &c : cases) {
        // Puts the case's name into each failure message, as all cases share the same checks.
        SCOPED_TRACE(c.what);
        const BackendError e(c.errorKind, c.status, c.code, c.message, c.body);
        const AnswerVerdict v = judgeAnswer(e);
        // Compared as numbers so that a failure prints them.
        EXPECT_EQ(int(v.kind), int(c.kind));
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.rights, c.rights);
        // The backend's own English, with its table and column names, must never show through.
        // This also guards the rows where the message itself is passed on.
        EXPECT_FALSE(hasLatin(v.text)) << v.text.toStdString();
        // The error's own text for the screens is the verdict's.
        EXPECT_EQ(e.text(), v.text);
    }
}

// textOr gives way to the caller's offline text only when no answer arrived at all. The kind is
// not enough to decide this: a 503 and a 429 are NoServer just like a cut connection, but a server
// did answer, and telling the user to check the internet would mislead.
TEST(AnswerVerdict, ACallsOwnOfflineTextStandsOnlyWhenNoAnswerCame)
{
    const QString offline = QStringLiteral("تعذّر الرفع — تأكّد من الإنترنت");
    const QString busy = QStringLiteral("يجري الآن رفع آخر لبيانات هذا الفرع — أعد المحاولة بعد انتهائه");
    struct TextCase
    {
        BackendError error;
        QString shown;
    };
    // The first two rows have status 0 and take the offline text. The other five carry an answer
    // and keep the text of their verdict, including the backend's own Arabic for an upload under
    // way.
    const QList<TextCase> cases = {
        {BackendError(EK::Network, 0, {}, QStringLiteral("Host not found")), offline},
        {BackendError(EK::Timeout, 0, {}, QStringLiteral("timed out")), offline},
        {BackendError(EK::Server, 503, {}, QStringLiteral("Service Unavailable")), answer_texts::serverFault},
        {BackendError(EK::Server, 429, QStringLiteral("over_request_rate_limit"),
                      QStringLiteral("Request rate limit reached")),
         answer_texts::throttled},
        {BackendError(EK::Server, 409, QStringLiteral("PT409"), busy), busy},
        {BackendError(EK::Server, 400, QStringLiteral("PGRST204"), QStringLiteral("Could not find the 'x' column")),
         answer_texts::schema},
        {BackendError(EK::Session, 401, {}, QStringLiteral("gone")), answer_texts::sessionEnded},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.error.what());
        // The same offline text is offered in every row, so the difference comes from the error
        // alone.
        EXPECT_EQ(judgeAnswer(c.error).textOr(offline), c.shown);
    }
}

} // namespace

namespace {

// Which answers ask the server whether the session stands before they are
// taken as they are, and which stop a pass for every row after them.
TEST(AnswerVerdict, WhatAsksTheSessionAndWhatStopsAPass)
{
    struct FlagCase
    {
        BackendError error;
        // True where the answer leaves open whether the session still stands: a refusal for lack
        // of rights and a 401 without a code. An error of kind Session is already certain, so
        // there is nothing left to ask.
        bool asksSession;
        // True where each further row would get the same answer, so a pass over many rows has no
        // use in going on.
        bool meetsEveryRow;
    };
    // Being about the request is not enough to stop a pass. An unknown column or an unreadable
    // filter meets every row, but a 413 is about the size of this one request, and a smaller row
    // may still go through. A duplicate key belongs to its row. A cut connection does not set the
    // flag either, so a caller has to handle it by its kind.
    const QList<FlagCase> cases = {
        {BackendError(EK::Server, 403, QStringLiteral("42501"), QStringLiteral("permission denied")), true, false},
        {BackendError(EK::Server, 401, {}, QStringLiteral("JWT expired")), true, false},
        {BackendError(EK::Session, 401, {}, QStringLiteral("gone")), false, false},
        {BackendError(EK::Server, 413, {}, QStringLiteral("Payload Too Large")), false, false},
        {BackendError(EK::Server, 400, QStringLiteral("PGRST204"), QStringLiteral("Could not find the 'x' column")),
         false, true},
        {BackendError(EK::Server, 400, QStringLiteral("PGRST100"), QStringLiteral("failed to parse")), false, true},
        {BackendError(EK::Server, 409, QStringLiteral("23505"), QStringLiteral("duplicate key")), false, false},
        {BackendError(EK::Network, 0, {}, QStringLiteral("Host not found")), false, false},
    };
    for (const FlagCase &c : cases) {
        SCOPED_TRACE(c.error.what());
        const AnswerVerdict v = judgeAnswer(c.error);
        // A plain field of the verdict, while the next check calls a method; both are read from
        // the one verdict judged above.
        EXPECT_EQ(v.asksSession, c.asksSession);
        EXPECT_EQ(v.meetsEveryRow(), c.meetsEveryRow);
    }
}

} // namespace
