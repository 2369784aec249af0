// Every kind of answer the server gives a push, over the store and the small
// fake backend: which rows stay waiting, which are refused, and the Arabic
// the user reads. Only an answer about the row itself refuses it.
#include "engine_fixture.h"

#include "data/cloud/answer_verdict.h"

#include <QJsonDocument>

namespace {

// Both tests match this path together with the method, so requests such as the sign-in fall
// through to the backend's usual handling.
const QString kReaders = QStringLiteral("/rest/v1/readers");

// A reader signed in on the fake backend, with an engine over the same store. The engine's session
// check is the fixture's own confirm(), which a test steers through sessionEnded.
class Answers : public EngineTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it opens the store and creates the backend that the next lines use.
        EngineTest::SetUp();
        // The account must be listed before signIn(), which signs in with this username in lower
        // case and this code.
        backend->accounts = {{QStringLiteral("u-rd1"), QStringLiteral("RD000001"), QStringLiteral("44444444"),
                              QStringLiteral("reader"), QStringLiteral("b1"), QStringLiteral("بغداد"),
                              QStringLiteral("r1")}};
        signIn(QStringLiteral("RD000001"), QStringLiteral("44444444"));
        // Shorter than the 4000 of the late reply in the table below, so that reply ends as a
        // timeout. It is set after signIn() because that creates the client.
        client->timeouts.responseMs = 1500;
        Repo::instance().saveSettings({{QStringLiteral("branch_id"), QStringLiteral("b1")},
                                       {QStringLiteral("account_role"), QStringLiteral("reader")}});
        // The engine works on *client and its hooks capture this, so it must go before both;
        // EngineTest::TearDown() resets the engine first, then the client.
        engine = std::make_unique<SyncEngine>(
            *client, SyncEngine::Hooks{[this] { return confirm(); }, [this] { return notices(); }});
    }

    // The engine awaits this before it settles a refusal in a forgiving push. Throwing here means
    // the refusal came from an ended session, so the push stops and the row is left waiting;
    // returning lets the row be refused.
    QCoro::Task<> confirm()
    {
        if (sessionEnded)
            throw BackendError(BackendError::Kind::Session, 401, QStringLiteral("session_gone"),
                               QStringLiteral("gone"));
        co_return;
    }
    QCoro::Task<> notices() { co_return; }
    // False means only that the row is no longer unsynced. A refused row is marked as sent too, so
    // tests also look at refusedRows() to tell a refusal from a delivery.
    bool waiting(const QString &id)
    {
        for (const Row &r : Repo::instance().unsynced(QStringLiteral("readers")))
            if (r.value(QStringLiteral("id")).toString() == id)
                return true;
        return false;
    }

    // Read each time confirm() runs, so a test can end or revive the session between two pushes
    // without building a new engine.
    bool sessionEnded = false;
};

// How a push ends for one row.
enum class Ends { Refused, Waits, Stops };

// One reply and what it should lead to. The two flags refusesRow and answered count only for a
// forgiving push; one that isn't forgiving stops at each reply in the table.
struct Answer
{
    const char *what;
    fake::Response reply;
    bool endedSession; // the check after a refusal finds the session gone
    bool refusesRow;   // a forgiving push refuses the row for it
    bool answered;     // the server answered (a forgiving push goes on)
    QString text;      // what the user reads
};

// Each of the 16 answers is met by each of the 3 kinds of push, 48 rounds over one store. A round
// makes a row wait, pushes it against the reply, compares the ending, then delivers the row
// normally so that the next round starts with nothing else waiting.
TEST_F(Answers, OnlyARefusalOfTheRowRefusesItInEveryKindOfPush)
{
    namespace t = answer_texts;
    // Expected word for word for codes 23514 and P0001, whose messages are written for the user.
    // The English messages of 22P02 and 42501 are replaced by rowRefused instead.
    const QString own = QStringLiteral("رقم الحساب غير صحيح — تأكّد من أرقامه");
    auto json = [](int status, const char *body) { return fake::Response::json(status, QByteArray(body)); };
    // Code 42501 with status 403 appears twice: with a live session it refuses the row, with an
    // ended one confirm() throws and the row is kept. The last entry is a 200 that comes too late,
    // so it counts as no answer.
    const QList<Answer> answers = {
        {"a check, in the backend's words",
         json(400, R"({"code":"23514","message":"رقم الحساب غير صحيح — تأكّد من أرقامه"})"), false, true, true, own},
        {"a bad value", json(400, R"({"code":"22P02","message":"invalid input syntax for type integer: \"x\""})"),
         false, true, true, t::rowRefused},
        {"a raised refusal", json(400, R"({"code":"P0001","message":"رقم الحساب غير صحيح — تأكّد من أرقامه"})"), false,
         true, true, own},
        {"a rule of the rows, session live",
         json(403, R"({"code":"42501","message":"new row violates row-level security policy"})"), false, true, true,
         t::rowRefused},
        {"an unknown column",
         json(400, R"({"code":"PGRST204","message":"Could not find the 'x' column of 'readers' in the schema cache"})"),
         false, false, true, t::schema},
        {"an unreadable request", json(400, R"({"code":"PGRST100","message":"\"failed to parse filter\""})"), false,
         false, true, t::badRequest},
        {"no such table",
         json(404, R"({"code":"PGRST205","message":"Could not find the table 'public.readers' in the schema cache"})"),
         false, false, true, t::schema},
        {"no service there", json(404, R"({"message":"Not Found"})"), false, false, true, t::noServer},
        {"too large", json(413, R"({"message":"Payload Too Large"})"), false, false, true, t::tooLarge},
        {"the key refused",
         json(401,
              R"({"message":"Invalid API key","hint":"Double check your Supabase `anon` or `service_role` API key."})"),
         false, false, true, t::badKey},
        {"an ended session's 401", json(401, R"({"code":"PT401","message":"انتهت الجلسة — سجّل الدخول من جديد"})"),
         false, false, true, t::sessionEnded},
        {"an ended session's 403", json(403, R"({"code":"42501","message":"permission denied for table readers"})"),
         true, false, false, t::sessionEnded},
        {"throttled", json(429, R"({"code":"over_request_rate_limit","message":"Request rate limit reached"})"), false,
         false, true, t::throttled},
        {"a server fault", json(500, R"({"code":"XX000","message":"internal error"})"), false, false, true,
         t::serverFault},
        {"a gateway", json(502, "<html>Bad Gateway</html>"), false, false, true, t::serverFault},
        {"no answer in time", fake::Response{200, "[]", 4000, {}}, false, false, false, t::timedOut},
    };
    struct Kind
    {
        const char *what;
        bool forgiving;
        bool updateOnly;
    };
    const QList<Kind> kinds = {
        {"upload", true, false}, {"update only", true, true}, {"the branch's upload", false, false}};

    // Runs across all the rounds, giving each reader a name of its own in the shared store.
    int n = 0;
    for (const Kind &kind : kinds) {
        for (const Answer &a : answers) {
            SCOPED_TRACE(std::string(kind.what) + ": " + a.what);
            // The preparation below needs an unhindered backend and a live session, since an
            // update-only round really pushes its row first.
            backend->intercept = nullptr;
            sessionEnded = false;
            const QString id = Repo::instance().upsert(QStringLiteral("readers"), {},
                                                       {{QStringLiteral("name"), QStringLiteral("قارئ %1").arg(++n)},
                                                        {QStringLiteral("seal_no"), QStringLiteral("7")}});
            if (kind.updateOnly) {
                // On the server already, edited here since.
                testing_support::waitFor(engine->push({QStringLiteral("readers")}, true));
                ASSERT_FALSE(waiting(id));
                // The push above cleared the row's waiting state; changing the seal from 7 to 8
                // makes it wait again, now as an edit of a row the server holds.
                Repo::instance().upsert(QStringLiteral("readers"), id,
                                        {{QStringLiteral("seal_no"), QStringLiteral("8")}});
            }
            ASSERT_TRUE(waiting(id));
            // The log of refusals keeps growing over the rounds, so only the difference made by
            // this push is compared.
            const qsizetype refusedBefore = Repo::instance().refusedRows().size();
            // Covers POST and PATCH because an update-only push may write differently from an
            // upsert. The captured answer lives in the list, which outlasts the round.
            backend->intercept = [&a](const fake::Request &r) -> std::optional<fake::Response> {
                if (r.path == kReaders && (r.method == "POST" || r.method == "PATCH"))
                    return a.reply;
                return std::nullopt;
            };
            // Set only now, after the preparing push, so that it bears on the push under test
            // alone.
            sessionEnded = a.endedSession;
            engine->beginRun();

            // The default stands for a push that returns normally with the row still unsynced; the
            // other two endings are set below.
            Ends ends = Ends::Waits;
            QString shown;
            bool rights = false;
            try {
                QSet<QString> updateOnly;
                if (kind.updateOnly)
                    updateOnly.insert(QStringLiteral("readers"));
                testing_support::waitFor(engine->push({QStringLiteral("readers")}, kind.forgiving, updateOnly));
                // No reply in the table stores the row, so a row that stopped waiting after a
                // normal return can only have been refused.
                if (!waiting(id))
                    ends = Ends::Refused;
                shown = engine->keptWhy();
            } catch (const BackendError &e) {
                // A stopped push gives its text through the exception, while one that went on
                // gives it through keptWhy().
                ends = Ends::Stops;
                shown = e.text();
                rights = judgeAnswer(e).rights;
            }
            // The order of the tests matters. "too large" in a forgiving push is answered but does
            // not refuse the row, so it gives Waits; "no answer in time" gives Stops even there;
            // "a bad value" gives Refused, but Stops in the branch's upload.
            const Ends expected = !kind.forgiving || !a.answered ? Ends::Stops
                                  : a.refusesRow                 ? Ends::Refused
                                                                 : Ends::Waits;
            EXPECT_EQ(int(ends), int(expected));
            // A stop must leave the row waiting just as Waits does; only a refusal takes it out.
            EXPECT_EQ(waiting(id), expected != Ends::Refused);
            EXPECT_EQ(Repo::instance().refusedRows().size() - refusedBefore, expected == Ends::Refused ? 1 : 0);
            // Without forgiveness confirm() isn't asked, so the 403 arrives as a matter of rights
            // and not with the sessionEnded text.
            if (!kind.forgiving && a.endedSession)
                EXPECT_TRUE(rights) << "the branch's push stops at the refusal; its run asks about the session";
            else if (expected != Ends::Refused)
                EXPECT_EQ(shown, a.text);
            else
                EXPECT_EQ(Repo::instance().refusedRows().first().message, a.text);
            // The row waiting is sent once the server takes it again.
            backend->intercept = nullptr;
            sessionEnded = false;
            // For a refused row this changes nothing, as it no longer waits. For the others it
            // shows that the failed push left the row fit to send, and it empties the queue for
            // the next round.
            testing_support::waitFor(engine->push({QStringLiteral("readers")}, true));
            EXPECT_FALSE(waiting(id));
        }
    }
}

// An answer about the schema meets every row alike: the rows after it wait
// unsent instead of each being sent to meet it.
TEST_F(Answers, AnAnswerAboutTheSchemaStopsThePassWithEveryRowWaiting)
{
    QStringList ids;
    for (int i = 0; i < 5; ++i)
        ids.append(Repo::instance().upsert(QStringLiteral("readers"), {},
                                           {{QStringLiteral("name"), QStringLiteral("قارئ %1").arg(i)},
                                            {QStringLiteral("seal_no"), QStringLiteral("7")}}));
    // Counts requests, not rows: the whole pass is one POST. Trying each of the five rows alone
    // after it would make 6; stopping at the first makes 2.
    int writes = 0;
    backend->intercept = [&writes](const fake::Request &r) -> std::optional<fake::Response> {
        if (r.path == kReaders && r.method == "POST") {
            ++writes;
            return fake::Response::json(
                400,
                R"({"code":"PGRST204","message":"Could not find the 'x' column of 'readers' in the schema cache"})");
        }
        return std::nullopt;
    };
    testing_support::waitFor(engine->push({QStringLiteral("readers")}, true));
    for (const QString &id : ids)
        EXPECT_TRUE(waiting(id));
    // Waiting rows alone would not prove this, since the log is separate from the synced mark.
    EXPECT_TRUE(Repo::instance().refusedRows().isEmpty());
    // The pass, then its first row alone.
    EXPECT_EQ(writes, 2);
    // The push is forgiving and returned without throwing, so the reason has to be read from the
    // engine.
    EXPECT_EQ(engine->keptWhy(), answer_texts::schema);
}

} // namespace
