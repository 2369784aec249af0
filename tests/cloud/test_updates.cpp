// The forced-update check: which manifest answers count.
#include "cloud_fixture.h"
#include "wait_for.h"

#include "data/cloud/updates.h"

using namespace cloudtest;

namespace {

// Feeds canned server answers to the update check and compares the build number it reports, where
// an empty optional means the answer was ignored. ask() installs the answer and runs the check,
// and the last test then inspects the request that the fake backend recorded.
class UpdatesTest : public CloudTest
{
protected:
    std::optional<int> ask(const fake::Response &answer, Timeouts limits = Timeouts{500, 500, 500})
    {
        // Capturing by value keeps the answer valid after ask() returns, as the handler stays
        // installed on the backend.
        backend->intercept = [answer](const fake::Request &) { return std::optional(answer); };
        return resultOf(updates::latestBuild(backend->url(), limits));
    }
};

TEST_F(UpdatesTest, OnlyANumericBuildOfAnObjectCounts)
{
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
        std::optional<int> want;
    };
    // The fraction row tells truncation from rounding, which would give 28. The 404 and 500 rows
    // carry a valid body, so the status alone must rule them out.
    const QList<Case> cases = {
        {"number", 200, R"({"build":27})", 27},
        {"fraction truncated", 200, R"({"build":27.9})", 27},
        {"lower", 200, R"({"build":26,"notes":"x"})", 26},
        {"text build", 200, R"({"build":"27"})", std::nullopt},
        {"missing key", 200, R"({"version":"1.0.1"})", std::nullopt},
        {"array", 200, R"([{"build":27}])", std::nullopt},
        {"bare text", 200, R"(27)", std::nullopt},
        {"not json", 200, "<html>", std::nullopt},
        {"bad utf-8", 200, QByteArray("{\"build\":27,\"n\":\"\xff\"}"), std::nullopt},
        {"404", 404, R"({"build":27})", std::nullopt},
        {"500", 500, R"({"build":27})", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ask(fake::Response::json(c.status, c.body)), c.want) << c.name;
}

TEST_F(UpdatesTest, ASlowAnswerIsIgnored)
{
    fake::Response slow = fake::Response::json(200, R"({"build":27})");
    // Three times the 500 that ask() sets for each limit.
    slow.delayMs = 1500;
    EXPECT_EQ(ask(slow), std::nullopt);
}

TEST_F(UpdatesTest, TheRequestAsksForTheManifestWithoutCache)
{
    ask(fake::Response::json(200, R"({"build":26})"));
    // Must stop the test here, because first() on an empty list is undefined.
    ASSERT_EQ(backend->http.requests.size(), 1);
    const fake::Request r = backend->http.requests.first();
    EXPECT_EQ(r.method, QByteArray("GET"));
    EXPECT_EQ(r.path, QStringLiteral("/downloads/version.json"));
    // Exact equality holds only while the fixture's clock stays within the same millisecond.
    EXPECT_EQ(r.param(QStringLiteral("t")), QString::number(clock->nowMicros() / 1000));
    EXPECT_EQ(r.headers.value("cache-control"), QByteArray("no-cache"));
    EXPECT_EQ(updates::hostUrl(QStringLiteral("dl.example.test")).toString(), QStringLiteral("https://dl.example.test"));
    EXPECT_EQ(updates::downloadPage(QStringLiteral("dl.example.test")).toString(), QStringLiteral("https://dl.example.test/#get"));
}

} // namespace
