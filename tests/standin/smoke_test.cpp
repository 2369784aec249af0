/*
 * Checks that the shared backend runs by creating a table through SQL, then writing and reading
 * one row over HTTP without a user token.
 */
#include "backend_fixture.h"

using namespace testing_support;

class Smoke : public BackendTest
{
};

TEST_F(Smoke, Starts)
{
    // The grant lets calls without a token in.
    ASSERT_TRUE(backend().sql("CREATE TABLE IF NOT EXISTS smoke (id int primary key, name text); GRANT ALL ON smoke TO anon;"));
    HttpReply r = httpCall("POST", "/rest/v1/smoke", {{"Prefer", "return=representation"}}, R"([{"id":1,"name":"a"}])");
    EXPECT_EQ(r.status, 201) << r.body.constData();
    r = httpCall("GET", "/rest/v1/smoke?select=id,name&id=eq.1");
    EXPECT_EQ(r.status, 200) << r.body.constData();
    std::printf("%s %s\n", r.body.constData(), r.header("Content-Range").constData());
}
