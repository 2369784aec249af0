// The accounts function: every action's refusals, and what the successful
// ones leave in the auth users, the accounts and the kept codes.

#include "sql_world.h"

#include <gtest/gtest.h>

#include <regex>

using namespace sqlworld;

namespace {

// One answer of the accounts function, pulled apart so the tests can compare its pieces. When the
// SQL statement itself fails, status stays 0 and error starts with "sql: ", so a database failure
// can't pass for a refusal, which carries a status such as 403 and its own text.
struct Reply
{
    long long status = 0;
    std::string error;
    std::string username, code;
    // Printed from jsonb, which puts one space after a colon, so expected texts are written like
    // {"renewed": 1}.
    std::string body; // the whole body as JSON text
};

// Sends body as the caller and splits the JSON reply with a second query. The work stays in tx, so
// a later call in the same test sees what an earlier one changed. After a reply has been read the
// transaction is left as superuser: a test that wants to see tables with a caller's eyes must call
// become() again first. Passing withKey as false makes the call without the key that keeping codes
// needs.
Reply entry(Tx &tx, const Who &caller, const std::string &body, bool withKey = true)
{
    Outcome out = tx.entry(caller.id, body, withKey);
    Reply r;
    // A failed statement has no JSON to take apart, so return before the parsing query; username,
    // code and body stay empty.
    if (!out.ok) {
        r.error = "sql: " + out.message;
        return r;
    }
    tx.becomeSuperuser();
    // A key that is missing from the body comes out as SQL null, not as an error, so the same
    // query serves refusals, which have no username or code, and successes, which have no error.
    // The tests expect an absent error to read as an empty string.
    Outcome parts = tx.run("select (r->>'status')::int, r->'body'->>'error', "
                           "r->'body'->>'username', r->'body'->>'code', "
                           "(r->'body')::text from (select $1::jsonb r) x",
                           out.text());
    r.status = parts.number(0, 0);
    r.error = parts.text(0, 1);
    r.username = parts.text(0, 2);
    r.code = parts.text(0, 3);
    r.body = parts.text(0, 4);
    return r;
}

std::string accountBody(const std::string &action, const Who &target, const std::string &more = "")
{
    // The extra text is pasted in unchanged after the account id, so it must begin with a comma
    // and be valid JSON members. With more = ,"disabled":true the result is
    // {"action":"set_disabled","account_id":"<id>","disabled":true}. No value is escaped, so a
    // quote inside one would break the body.
    return R"({"action":")" + action + R"(","account_id":")" + target.id + "\"" + more + "}";
}

// Does the code sign the user in, as the auth service checks it?
bool passwordIs(Tx &tx, const std::string &username, const std::string &code)
{
    tx.becomeSuperuser();
    // crypt() takes its salt and settings from the stored hash, so hashing the offered code with
    // that hash gives the same hash back only when the code is right. The user is found by the
    // email built from the username: AD123456 is looked up as ad123456@ followed by the sign-in
    // domain.
    return tx.run("select encrypted_password = extensions.crypt($2, "
                  "encrypted_password) from auth.users "
                  "where email = lower($1) || '@' || $3",
                  username, code, domain())
               .text() == "t";
}

} // namespace

// Runs a table of refused requests, checking status and exact text for each, and that none of them
// leaves a new auth user behind. The texts are compared in full, so rewording a message in the
// function means changing it here too.
TEST(Accounts, RefusalsCarryTheirArabicText)
{
    const World &w = world();
    // A well-formed uuid that belongs to no account. As the caller it is refused with 403, as the
    // target with 404, while a target id that is not a uuid at all ("nope") gets 400.
    const Who stranger{"stranger", "6f1c2a9e-0000-4000-8000-000000000001"};
    struct Case
    {
        Who caller;
        std::string body;
        long long status;
        std::string error;
    };
    // Some rows pin down which rule answers. Without a signed-in caller, bootstrap gets 409 but
    // create_branch gets 401. A name of blanks counts as empty, and a taken name with blanks
    // around it still collides. A branch asking for another branch's reader gets the same 404 as
    // for a reader that does not exist. The value "yes" is no substitute for a JSON true in
    // disabled.
    const std::vector<Case> cases = {
        {w.anon, R"({"action":"create_branch","name":"x"})", 401, "سجّل الدخول أولاً"},
        {w.anon, R"({"action":"bootstrap"})", 409, "النظام مهيّأ مسبقاً — يوجد حساب أدمن"},
        {w.adminM, R"({"action":"bootstrap"})", 409, "النظام مهيّأ مسبقاً — يوجد حساب أدمن"},
        {stranger, R"({"action":"create_auditor"})", 403, "الحساب غير موجود"},
        {w.disabledA1, R"({"action":"create_auditor"})", 403, "هذا الحساب موقوف — راجع الدائرة"},
        {w.branchA1, R"({"action":"fly"})", 400, "إجراء غير معروف"},
        {w.branchA1, R"([1])", 400, "طلب غير صالح"},
        {w.branchA1, R"({"name":"x"})", 400, "طلب غير صالح"},
        {w.branchA1, R"({"action":"create_branch","name":"x"})", 403, "لا تملك صلاحية هذا الإجراء"},
        {w.adminM, R"({"action":"create_branch","name":"   "})", 400, "اكتب اسم الفرع"},
        {w.adminM, R"({"action":"create_branch","name":" فرع الكحلاء "})", 409, "يوجد فرع بهذا الاسم"},
        {w.adminM, R"({"action":"create_department","governorate":"ذي قار"})", 403, "لا تملك صلاحية هذا الإجراء"},
        {w.director, R"({"action":"create_department","governorate":" "})", 400, "اختر المحافظة"},
        {w.director, std::string(R"({"action":"create_department","governorate":")") + kGovB + "\"}", 409,
         "لهذه المحافظة حساب قسم مبيعات مسبقاً"},
        {w.director, R"({"action":"make_sysadmin"})", 409, "يوجد حساب لمدير النظام مسبقاً"},
        {w.adminB, R"({"action":"make_sysadmin"})", 403, "لا تملك صلاحية هذا الإجراء"},
        {w.adminM, R"({"action":"make_director"})", 409, "يوجد حساب لمدير مبيعات الطاقة مسبقاً"},
        {w.branchA1, R"({"action":"make_director"})", 403, "لا تملك صلاحية هذا الإجراء"},
        {w.adminM, accountBody("rename_branch", w.branchB1, R"(,"name":"x")"), 403, "لا تملك صلاحية على هذا الحساب"},
        {w.adminM, accountBody("rename_branch", w.readerA1, R"(,"name":"x")"), 400, "هذا الحساب ليس حساب فرع"},
        {w.adminM, accountBody("rename_branch", w.branchA1, R"(,"name":"")"), 400, "اكتب اسم الفرع"},
        {w.adminM, R"({"action":"rename_branch","account_id":"nope","name":"x"})", 400, "الحساب غير موجود"},
        {w.branchA1, accountBody("rename_branch", w.branchA1, R"(,"name":"x")"), 403, "لا تملك صلاحية على هذا الحساب"},
        {w.adminM, accountBody("reset_code", w.branchB1), 403, "لا تملك صلاحية على هذا الحساب"},
        {w.adminM, accountBody("reset_code", stranger), 404, "الحساب غير موجود"},
        {w.branchA1, accountBody("reset_code", w.branchA2), 403, "لا تملك صلاحية على هذا الحساب"},
        {w.branchB1, accountBody("set_disabled", w.readerA1, R"(,"disabled":true)"), 403,
         "لا تملك صلاحية على هذا الحساب"},
        {w.director, accountBody("reset_code", w.branchA1), 403, "لا تملك صلاحية على هذا الحساب"},
        {w.sysadmin, accountBody("reset_code", w.director), 403, "لا تملك صلاحية على هذا الحساب"},
        {w.readerA1, accountBody("reset_code", w.reader2A1), 403, "لا تملك صلاحية على هذا الحساب"},
        {w.adminM, accountBody("set_disabled", w.adminM, R"(,"disabled":true)"), 400, "لا يمكنك تغيير حسابك من هنا"},
        {w.sysadmin, accountBody("set_disabled", w.readerA1, R"(,"disabled":"yes")"), 400, "طلب غير صالح"},
        {w.branchA1, R"({"action":"create_reader","reader_id":"no-such"})", 404,
         "قارئ المقياس غير موجود على الخادم بعد — انتظر المزامنة ثم أعد "
         "المحاولة"},
        {w.branchB1, R"({"action":"create_reader","reader_id":"reader-a1-2"})", 404,
         "قارئ المقياس غير موجود على الخادم بعد — انتظر المزامنة ثم أعد "
         "المحاولة"},
        {w.branchA1, R"({"action":"create_reader","reader_id":"reader-a1-1"})", 409, "لقارئ المقياس حساب مسبقاً"},
        {w.branchA1, R"({"action":"create_booker"})", 409, "لشعبة الحجز حساب مسبقاً"},
        {w.readerA1, R"({"action":"create_auditor"})", 403, "لا تملك صلاحية هذا الإجراء"},
        {w.adminM, R"({"action":"create_booker"})", 403, "لا تملك صلاحية هذا الإجراء"},
        {w.adminM, R"({"action":"renew_codes","management":true,"only_missing":true})", 403,
         "لا تملك صلاحية هذا الإجراء"},
        {w.sysadmin, R"({"action":"renew_codes","only_missing":true})", 400, "طلب غير صالح"},
    };
    for (const Case &c : cases) {
        Tx tx;
        tx.becomeSuperuser();
        // Counted in the same transaction just before the call, so the comparison below does not
        // depend on how many users the world holds.
        const long long before = tx.run("select count(*) from auth.users").number();
        Reply r = entry(tx, c.caller, c.body);
        // The error is printed beside the body because the body is empty when the statement
        // failed, and then the SQL message is all there is to go by.
        EXPECT_EQ(r.status, c.status) << c.caller.name << " " << c.body << " -> " << r.body << r.error;
        EXPECT_EQ(r.error, c.error) << c.caller.name << " " << c.body;
        // This reads auth.users without switching roles first, relying on entry() having left the
        // transaction as superuser.
        EXPECT_EQ(tx.run("select count(*) from auth.users").number(), before) << c.caller.name << " " << c.body;
    }
    // the same name in another governorate is another branch
    Tx tx;
    // The refusal table shows this name taken for adminM's governorate; adminB, who works in
    // another, may use it. Names are unique within a governorate, not across all of them.
    EXPECT_EQ(entry(tx, w.adminB, R"({"action":"create_branch","name":"فرع الكحلاء"})").status, 200);
}

// Goes through three empty systems in one transaction: a plain bootstrap and its refused repeat, a
// bootstrap with a configured governorate, and one without a sign-in domain. Accounts and users
// are cleared before each, since bootstrap answers 409 once an admin exists.
TEST(Accounts, BootstrapMakesTheFirstAdminOnceAndItCanSignIn)
{
    Tx tx;
    tx.becomeSuperuser();
    // The world already has an admin, so it has to go before bootstrap can succeed. cascade also
    // empties tables that refer to these by foreign key; without it the truncate fails if such a
    // table is missing from the list.
    tx.run("truncate public.accounts, public.branches, private.account_codes, "
           "public.sign_ins, public.notices, "
           "public.notice_reads, public.account_uploads cascade");
    tx.run("delete from auth.users");
    // has_admin() is asked as the anonymous role, so this also checks that someone who has not
    // signed in may call it.
    tx.become(Who{"anon", ""});
    EXPECT_EQ(tx.run("select public.has_admin()").text(), "f");

    Reply first = entry(tx, Who{"anon", ""}, R"({"action":"bootstrap"})");
    ASSERT_EQ(first.status, 200) << first.body << first.error;
    // regex_match has to match the whole string: AD and exactly six digits here, exactly eight
    // digits for the code below.
    EXPECT_TRUE(std::regex_match(first.username, std::regex("AD[0-9]{6}"))) << first.username;
    EXPECT_TRUE(std::regex_match(first.code, std::regex("[0-9]{8}"))) << first.code;
    EXPECT_TRUE(passwordIs(tx, first.username, first.code));
    // A wrong code has to fail too, otherwise a check that accepted everything would go unnoticed.
    EXPECT_FALSE(passwordIs(tx, first.username, "00000000"));

    tx.becomeSuperuser();
    // The account is found by username and the auth user by email, independently of each other.
    // Comparing the ids in the select list, not in the join, makes a mismatch show up as "f"
    // instead of as a missing row.
    Outcome user = tx.run("select u.id = a.id, u.aud, u.role, u.email_confirmed_at is not "
                          "null, a.role, a.disabled "
                          "from auth.users u join public.accounts a on a.username = $1 "
                          "where u.email = lower($1) || '@' || $2",
                          first.username, domain());
    // Stops the test here if the row is missing or doubled, because the checks below read row 0.
    ASSERT_EQ(user.rows.size(), 1u);
    EXPECT_EQ(user.text(0, 0), "t");
    EXPECT_EQ(user.text(0, 1), "authenticated");
    EXPECT_EQ(user.text(0, 2), "authenticated");
    EXPECT_EQ(user.text(0, 3), "t");
    EXPECT_EQ(user.text(0, 4), "admin");
    EXPECT_EQ(user.text(0, 5), "f");
    // Counts the email identities of all users, which is exact because the bootstrap user is the
    // only one left in this transaction.
    EXPECT_EQ(tx.run("select count(*) from auth.identities i join auth.users u "
                     "on u.id = i.user_id where i.provider = 'email'")
                  .number(),
              1);

    tx.become(Who{"anon", ""});
    EXPECT_EQ(tx.run("select public.has_admin()").text(), "t");
    Reply second = entry(tx, Who{"anon", ""}, R"({"action":"bootstrap"})");
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.error, "النظام مهيّأ مسبقاً — يوجد حساب أدمن");
    tx.becomeSuperuser();
    // The refused repeat must not have added a second account.
    EXPECT_EQ(tx.run("select count(*) from public.accounts").number(), 1);

    // the server may name the first department's governorate
    tx.run("truncate public.accounts cascade");
    tx.run("delete from auth.users");
    // With this row present, the first admin is made with the configured governorate, read back
    // from its account below.
    tx.run("insert into private.config (key, value) values "
           "('bootstrap_governorate', $1)",
           std::string(kGovB));
    Reply configured = entry(tx, Who{"anon", ""}, R"({"action":"bootstrap"})");
    ASSERT_EQ(configured.status, 200) << configured.error;
    tx.becomeSuperuser();
    EXPECT_EQ(tx.run("select governorate from public.accounts where username = $1", configured.username).text(), kGovB);

    // without a sign-in domain nothing is created, and the reply says why
    tx.run("truncate public.accounts cascade");
    tx.run("delete from auth.users");
    // Calls the private function directly under the service role instead of through entry(), with
    // the domain blanked beforehand. The null first argument stands for a caller who is not signed
    // in. Both the role and the setting are local to the transaction.
    tx.run("set local role service_role");
    tx.run("select set_config('app.signin_domain', '', true)");
    Outcome bare = tx.run("select private.accounts_entry(null, "
                          "'{\"action\":\"bootstrap\"}')::text");
    // The missing setting has to come back as an ordinary reply with status 500, so the statement
    // itself must succeed.
    ASSERT_TRUE(bare.ok) << bare.message;
    tx.becomeSuperuser();
    // Passing the text through jsonb gives it one fixed form. Shorter keys come first, so "body"
    // stands before "status", and the comparison does not depend on the order in which the
    // function built the object.
    EXPECT_EQ(tx.run("select $1::jsonb::text", bare.text()).text(),
              R"({"body": {"error": "نطاق الدخول غير مضبوط في إعداد الخادم"}, "status": 500})");
    // The refusal has to come without leaving a user or an account half made.
    EXPECT_EQ(tx.run("select count(*) from auth.users").number(), 0);
    EXPECT_EQ(tx.run("select count(*) from public.accounts").number(), 0);
}

// Resets one reader's code twice, first by its branch and then by the system administrator. The
// password hash and the kept copy must both follow the new code.
TEST(Accounts, ANewCodeReplacesTheOldOneEverywhere)
{
    const World &w = world();
    Tx tx;
    Reply r = entry(tx, w.branchA1, accountBody("reset_code", w.readerA1));
    ASSERT_EQ(r.status, 200) << r.body << r.error;
    // A reset changes the code but not the username, which is why r.username can still be used
    // after the second reset.
    EXPECT_EQ(r.username, w.usernames.at(w.readerA1.id));
    EXPECT_TRUE(passwordIs(tx, r.username, r.code));
    tx.become(w.sysadmin);
    // The kept code, read as the system administrator, must be the one just handed out; if the two
    // drifted apart, the administrator would pass on a code that no longer signs in.
    EXPECT_EQ(tx.run("select code from public.account_codes where account_id = $1::uuid", w.readerA1.id).text(),
              r.code);

    Reply again = entry(tx, w.sysadmin, accountBody("reset_code", w.readerA1));
    ASSERT_EQ(again.status, 200);
    // The first code must stop working as soon as the second is issued.
    EXPECT_FALSE(passwordIs(tx, r.username, r.code));
    EXPECT_TRUE(passwordIs(tx, r.username, again.code));
}

// Disables a branch account, checks that its sessions and its view of the data are gone, then
// enables it again and checks that the view returns.
TEST(Accounts, ADisabledAccountKeepsOnlyItsOwnRow)
{
    const World &w = world();
    Tx tx;
    // a device of the branch holds a session
    tx.becomeSuperuser();
    // One statement creates the session and uses its returned id for the refresh token. Both must
    // really exist beforehand, or the zero counts after disabling would prove nothing.
    ASSERT_TRUE(tx.run("with s as (insert into auth.sessions (user_id) values "
                       "($1::uuid) returning id, user_id) "
                       "insert into auth.refresh_tokens (token_hash, user_id, "
                       "session_id) select 'h-a2', user_id, id from s",
                       w.branchA2.id)
                    .ok);
    ASSERT_EQ(entry(tx, w.adminM, accountBody("set_disabled", w.branchA2, R"(,"disabled":true)")).status, 200);
    tx.becomeSuperuser();
    EXPECT_EQ(tx.run("select count(*) from auth.sessions where user_id = $1::uuid", w.branchA2.id).number(), 0);
    EXPECT_EQ(tx.run("select count(*) from auth.refresh_tokens where token_hash "
                     "= 'h-a2'")
                  .number(),
              0);
    // From here the queries run as the disabled account, so the counts show what it may see, not
    // what the tables hold.
    tx.become(w.branchA2);
    EXPECT_EQ(tx.run("select count(*) from public.accounts").number(), 1);
    // No where clause is needed: the count above showed that a single account row is visible.
    EXPECT_EQ(tx.run("select disabled from public.accounts").text(), "t");
    EXPECT_EQ(tx.run("select count(*) from public.branches").number(), 0);
    EXPECT_EQ(tx.run("select count(*) from public.app_settings").number(), 0);
    // 42501 is PostgreSQL's code for insufficient privilege, also raised when a row-level policy
    // rejects a new row. Comparing the code shows that the insert failed for lack of rights and
    // not because of a constraint.
    EXPECT_EQ(tx.run("insert into public.sheets (id, channel, date, created_at, "
                     "updated_at) values ('x', 'cash', 'd', 'c', 'u')")
                  .state,
              "42501");
    // The accounts function refuses the disabled caller as well, with the message about the
    // account being stopped and not the one about lacking rights.
    Reply refused = entry(tx, w.branchA2, R"({"action":"create_auditor"})");
    EXPECT_EQ(refused.error, "هذا الحساب موقوف — راجع الدائرة");

    ASSERT_EQ(entry(tx, w.adminM, accountBody("set_disabled", w.branchA2, R"(,"disabled":false)")).status, 200);
    tx.become(w.branchA2);
    // Enabling the account gives back the sight of one branch, where the count was 0 while it was
    // disabled.
    EXPECT_EQ(tx.run("select count(*) from public.branches").number(), 1);
}

// Follows new accounts to the branch or governorate they land in. The requests for branch, reader
// and auditor accounts do not say where the account belongs; it follows from the caller.
TEST(Accounts, BranchAccountsAreMadeForTheCallersBranch)
{
    const World &w = world();
    Tx tx;
    // The blanks around the name must be gone from the stored branch, as the comparison below
    // shows.
    Reply branch = entry(tx, w.adminB, R"({"action":"create_branch","name":" فرع أم قصر "})");
    ASSERT_EQ(branch.status, 200) << branch.error;
    EXPECT_TRUE(std::regex_match(branch.username, std::regex("BR[0-9]{6}")));
    tx.becomeSuperuser();
    // Joining the values with || checks three columns in one comparison. If any of them were null
    // the whole text would be null, so a missing value fails as well.
    EXPECT_EQ(tx.run("select b.name || '|' || b.governorate || '|' || a.role "
                     "from public.accounts a "
                     "join public.branches b on b.id = a.branch_id where "
                     "a.username = $1",
                     branch.username)
                  .text(),
              std::string("فرع أم قصر|") + kGovB + "|branch");

    ASSERT_EQ(entry(tx, w.adminM, accountBody("rename_branch", w.branchA1, R"(,"name":" فرع الكحلاء الجديد ")")).status,
              200);
    tx.become(w.branchA1);
    // Read without a filter, because a branch sees just its own row in branches; the new name is
    // stored without the surrounding blanks.
    EXPECT_EQ(tx.run("select name from public.branches").text(), "فرع الكحلاء الجديد");

    // a new reader of the branch gets the account of its own row
    tx.become(w.branchA1);
    // The reader row must exist before the account is asked for, otherwise create_reader answers
    // 404. The insert is made as the branch itself and names no branch, yet the account checked
    // below must belong to branchIdA1.
    ASSERT_TRUE(tx.run("insert into public.readers (id, name, seal_no, created_at, "
                       "updated_at) values ('reader-new', 'ن', '9', 'c', 'u')")
                    .ok);
    Reply reader = entry(tx, w.branchA1, R"({"action":"create_reader","reader_id":"reader-new"})");
    ASSERT_EQ(reader.status, 200) << reader.error;
    EXPECT_TRUE(std::regex_match(reader.username, std::regex("RD[0-9]{6}")));
    tx.becomeSuperuser();
    EXPECT_EQ(tx.run("select role || '|' || reader_id || '|' || branch_id from "
                     "public.accounts where username = $1",
                     reader.username)
                  .text(),
              "reader|reader-new|" + w.branchIdA1);
    Reply auditor = entry(tx, w.branchA1, R"({"action":"create_auditor"})");
    EXPECT_TRUE(std::regex_match(auditor.username, std::regex("AU[0-9]{6}")));
    EXPECT_TRUE(passwordIs(tx, auditor.username, auditor.code));
}

// Makes an account whose code is not kept, then renews the branch with only_missing set. Just that
// account may change, and a second run must find nothing left to do.
TEST(Accounts, RenewingFillsTheCodesTheServerDoesNotKeep)
{
    const World &w = world();
    Tx tx;
    // an account made while no key was configured has no kept code
    Reply made = entry(tx, w.branchA1, R"({"action":"create_auditor"})", false);
    // A missing key does not stop the account from being made; it only means that no code is kept,
    // which the count of 0 below confirms.
    ASSERT_EQ(made.status, 200) << made.error;
    tx.becomeSuperuser();
    const std::string id = tx.run("select id::text from public.accounts where username = $1", made.username).text();
    EXPECT_EQ(tx.run("select count(*) from private.account_codes where "
                     "account_id = $1::uuid",
                     id)
                  .number(),
              0);
    // and renewing needs the key
    Reply noKey = entry(tx, w.sysadmin,
                        R"({"action":"renew_codes","branch_id":")" + w.branchIdA1 + R"(","only_missing":true})", false);
    // Renewing is stricter than creating: without the key it is refused with 500.
    EXPECT_EQ(noKey.status, 500);
    EXPECT_EQ(noKey.error, "مفتاح حفظ الرموز غير مضبوط في إعداد الخادم");

    Reply renewed =
        entry(tx, w.sysadmin, R"({"action":"renew_codes","branch_id":")" + w.branchIdA1 + R"(","only_missing":true})");
    ASSERT_EQ(renewed.status, 200) << renewed.error;
    // The new auditor is the only account of the branch without a kept code, so exactly one is
    // renewed. A larger number would mean that codes already in use had been replaced.
    EXPECT_EQ(renewed.body, R"({"renewed": 1})");
    tx.become(w.sysadmin);
    const std::string code = tx.run("select code from public.account_codes where account_id = $1::uuid", id).text();
    EXPECT_EQ(code.size(), 8u);
    EXPECT_TRUE(passwordIs(tx, made.username, code));
    // The database holds just a hash of the old password, so the lost code cannot be recovered.
    // Renewing issues a new one, and the code first handed out stops working.
    EXPECT_FALSE(passwordIs(tx, made.username, made.code));

    // Repeating the request changes nothing, because the previous run filled the gap.
    EXPECT_EQ(
        entry(tx, w.sysadmin, R"({"action":"renew_codes","branch_id":")" + w.branchIdA1 + R"(","only_missing":true})")
            .body,
        R"({"renewed": 0})");
    EXPECT_EQ(entry(tx, w.sysadmin, R"({"action":"renew_codes","management":true,"only_missing":true})").body,
              R"({"renewed": 0})");
    // every management account but the caller and the director, when all are
    // renewed
    EXPECT_EQ(entry(tx, w.sysadmin, R"({"action":"renew_codes","management":true,"only_missing":false})").body,
              R"({"renewed": 2})");
}

// Covers which governorates may get a sales department, and the rule that a governorate has at
// most one active department account.
TEST(Accounts, DepartmentsOnlyForListedGovernoratesAndADisabledOneFreesItsOwn)
{
    const World &w = world();
    const std::string unknown = "محافظة غير معروفة: اختر واحدة من البصرة، ميسان، ذي قار، المثنى";
    struct Case
    {
        std::string governorate;
        long long status;
        std::string error;
    };
    // A name outside the list is refused whether it is invented or a real place, and the message
    // names the four accepted ones. The last row is a listed governorate that is still free.
    const std::vector<Case> cases = {
        {"Atlantis", 400, unknown},
        {"بغداد", 400, unknown},
        {"ميسان ", 409, "لهذه المحافظة حساب قسم مبيعات مسبقاً"}, // trimmed, then held
        {"ذي قار", 200, ""},
    };
    for (const Case &c : cases) {
        Tx tx;
        const Reply r =
            entry(tx, w.director, R"({"action":"create_department","governorate":")" + c.governorate + "\"}");
        EXPECT_EQ(r.status, c.status) << c.governorate << " -> " << r.body;
        EXPECT_EQ(r.error, c.error) << c.governorate;
    }

    Tx tx;
    tx.becomeSuperuser();
    // Disabled directly in the table. While this account is active, the same create_department
    // request gets 409, as the refusal table shows.
    tx.run("update public.accounts set disabled = true where id = $1::uuid", w.adminB.id);
    const Reply made =
        entry(tx, w.director, std::string(R"({"action":"create_department","governorate":")") + kGovB + "\"}");
    EXPECT_EQ(made.status, 200) << made.body;
    // ... and the old department cannot come back beside the new one.
    const Reply back = entry(tx, w.director, accountBody("set_disabled", w.adminB, R"(,"disabled":false)"));
    // Enabling the old account would give the governorate two active departments, so set_disabled
    // has to make the same check as create_department.
    EXPECT_EQ(back.status, 409) << back.body;
    EXPECT_EQ(back.error, "لهذه المحافظة حساب قسم مبيعات مسبقاً");
    tx.becomeSuperuser();
    // The refused request must also have left the row untouched.
    EXPECT_EQ(tx.run("select disabled from public.accounts where id = $1::uuid", w.adminB.id).text(), "t");
}

// The first administrator is made without a governorate: it oversees every
// branch, and the branches it creates take the governorate it names.
TEST(Accounts, AnAdministratorWithoutGovernorateOverseesEveryBranch)
{
    const World &w = world();
    Tx tx;
    tx.becomeSuperuser();
    // Turns the department admin into one without a governorate, inside this transaction only.
    tx.run("update public.accounts set governorate = '' where id = $1::uuid", w.adminM.id);
    // The full number of branches, taken as superuser. It has to be read before become(), after
    // which the count covers only what the admin may see.
    const long long branches = tx.run("select count(*) from public.branches").number();
    tx.become(w.adminM);
    EXPECT_EQ(tx.run("select count(*) from public.branches").number(), branches);
    // The function that lists visible branches must agree with what the table itself showed in the
    // query above.
    EXPECT_EQ(tx.run("select cardinality(private.visible_branches())").number(), branches);
    EXPECT_EQ(tx.run("select private.manages_branch($1)", w.branchIdB1).text(), "t");
    EXPECT_EQ(tx.run("select count(*) from public.accounts where branch_id = $1", w.branchIdB1).number() > 0, true);

    // It manages the accounts of every governorate's branches.
    const Reply reset = entry(tx, w.adminM, accountBody("reset_code", w.branchB1));
    // With its governorate still set, the same admin is refused this very request with 403.
    EXPECT_EQ(reset.status, 200) << reset.body;

    struct Case
    {
        std::string body;
        long long status;
        // Compared for rows with status 200 only; a refused request makes no branch to look up.
        std::string governorate; // of the new branch
    };
    // Without a named governorate the new branch gets an empty one, a listed governorate is taken
    // as given, and an unlisted one is refused with 400.
    const std::vector<Case> cases = {
        {R"({"action":"create_branch","name":"فرع القرنة"})", 200, ""},
        {R"({"action":"create_branch","name":"فرع الرفاعي","governorate":"ذي قار"})", 200, "ذي قار"},
        {R"({"action":"create_branch","name":"فرع أطلانتس","governorate":"Atlantis"})", 400, ""},
    };
    // These rows share one transaction, unlike the other tables, because the emptied governorate
    // of adminM exists only here. Branches made by earlier rows are therefore still present, so
    // names must not repeat within a governorate.
    for (const Case &c : cases) {
        const Reply r = entry(tx, w.adminM, c.body);
        EXPECT_EQ(r.status, c.status) << c.body << " -> " << r.body;
        if (c.status != 200)
            continue;
        tx.becomeSuperuser();
        EXPECT_EQ(tx.run("select b.governorate from public.accounts a join public.branches b on b.id = a.branch_id "
                         "where a.username = $1",
                         r.username)
                      .text(),
                  c.governorate)
            << c.body;
    }

    // A department's admin still sees its own governorate only, and its
    // branches take its governorate whatever the request names.
    tx.become(w.adminB);
    // Branch A1 lies outside adminB's governorate, so an admin who has one does not manage it.
    EXPECT_EQ(tx.run("select private.manages_branch($1)", w.branchIdA1).text(), "f");
    const Reply own = entry(tx, w.adminB, R"({"action":"create_branch","name":"فرع الفاو","governorate":"ذي قار"})");
    ASSERT_EQ(own.status, 200) << own.body;
    tx.becomeSuperuser();
    // The request named another governorate, but the stored branch must carry kGovB, that of its
    // creator.
    EXPECT_EQ(tx.run("select b.governorate from public.accounts a join public.branches b on b.id = a.branch_id "
                     "where a.username = $1",
                     own.username)
                  .text(),
              kGovB);
}
