#pragma once

#include <QString>

class BackendError;

// What an answer of the backend says, judged in one place for every caller:
// whether it refused what was sent, ended the session, said nothing (no
// server, or one that cannot answer now), or was about the request itself.
// Only a refusal of the row refuses a row: every other answer keeps it
// waiting, since sending it again later can succeed.
struct AnswerVerdict
{
    enum class Kind {
        // About what was sent: a constraint, a check or a rule it breaks
        // (SQLSTATE classes 22 and 23, raised exceptions, the backend's own
        // refusals in its own words). The same row sent again fares the same.
        RowRefused,
        // The session the call was made with no longer stands (a token the
        // services no longer take, a session they no longer know).
        SessionEnded,
        // No answer, or one of a server that cannot answer now (a time-out,
        // throttling, a busy or failing server, an upload of the branch
        // under way): the same request later may go through.
        NoServer,
        // About the request, not its rows: the schema (a column, table or
        // function the server does not know), a request it cannot read, a
        // body too large, the program's key refused by the gateway. Every
        // row would meet it alike.
        Request,
    };

    Kind kind = Kind::NoServer;
    // A refusal of the caller's rights (403, 42501): an ended or stopped
    // session's as much as the row's; a refusal of the row only once the
    // session is confirmed to stand.
    bool rights = false;
    // What a screen says about it, in Arabic: the backend's own Arabic
    // words when it sent some, otherwise the class's text. The server's
    // English never is.
    QString text;
    // The text is the backend's own words (its refusals are written in
    // Arabic for the screens), not the class's.
    bool ownWords = false;
    // The server answered (as opposed to no answer, or none in time).
    bool answered = false;
    // Whether the server is to be asked if the session still stands before
    // the answer is taken as it is: the caller's rights refused, or a 401 the
    // client's renewal did not mend.
    bool asksSession = false;
    // A body too large (413): this request's size, not something the rows
    // after it would meet.
    bool bodySize = false;

    bool rowRefused() const { return kind == Kind::RowRefused; }
    bool sessionEnded() const { return kind == Kind::SessionEnded; }
    bool noServer() const { return kind == Kind::NoServer; }
    bool aboutRequest() const { return kind == Kind::Request; }
    // About the request in a way every row sent after it meets alike: a
    // pass stops there and the rest wait unsent.
    bool meetsEveryRow() const { return aboutRequest() && !bodySize; }
    // What a call with its own words for a server not reached shows: those
    // when no answer came; the verdict's text otherwise (a server's fault,
    // throttling, its own words).
    QString textOr(const QString &noServerText) const { return noServer() && !answered ? noServerText : text; }
};

// The one judgement of a failed call.
AnswerVerdict judgeAnswer(const BackendError &e);

namespace answer_texts {
// The classes' texts, for callers that compare or compose with them.
extern const QString sessionEnded;
extern const QString noServer;
extern const QString serverFault;
extern const QString throttled;
extern const QString timedOut;
extern const QString schema;
extern const QString badRequest;
extern const QString tooLarge;
extern const QString badKey;
extern const QString rowRefused;
} // namespace answer_texts
