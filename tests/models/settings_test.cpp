/*
 * Tests the settings that the shared Repo keeps as text under a key: saving them in batches,
 * reading them back through typed getters, and the rules built on them for pinned pay, hidden cost
 * types and unseen refusals. Writes go through Repo and are then checked from two sides, by its
 * own getters and by direct queries on the settings table, so that the cached and the stored value
 * can be told apart. Signal spies count the change notifications, which listeners rely on to read
 * new values. The fixture opens the store before each test, and a test that resets it opens it
 * again before going on.
 */
#include "testsupport.h"

#include "build_config.h"
#include "data/records/cost_types.h"
#include "data/records/models.h"
#include "data/store/repo.h"

#include <QSignalSpy>

#include <functional>

using namespace testing_support;

namespace {

class Settings : public TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
    }
    Repo &repo() { return Repo::instance(); }
    // Reads the table itself instead of going through setting(). An empty text is a legal stored
    // value, so where the presence of the row matters the tests ask isStored() as well.
    QString stored(const QString &key)
    {
        return repo().queryOne(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key}).value("value").toString();
    }
    // COUNT(*) gives a number even when no row matches, so an absent key yields 0 and false, while
    // a row with an empty value counts as stored.
    bool isStored(const QString &key)
    {
        return repo().sum(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = ?"), {key}) == 1;
    }
};

// Returns the codes in catalogue order. The tests pick entries by position, which is not the same
// as the code: the hidden list expected further down has 21 entries but reaches 22.
QList<int> catalogue()
{
    QList<int> codes;
    for (const models::CostType &t : models::costTypes())
        codes << t.type;
    return codes;
}

} // namespace

TEST_F(Settings, SaveTrimsCommitsThenCachesAndNotifiesOnce)
{
    QSignalSpy spy(&repo(), &Repo::changed);
    // Listeners see the new values when they are told.
    QStringList seen;
    // Reads the getter and the table at the moment of the signal, so a notification sent before
    // the commit or before the cache update would show up in the list.
    const auto connection = QObject::connect(&repo(), &Repo::changed, [&] {
        seen << repo().setting(QStringLiteral("theme")) << stored(QStringLiteral("theme"));
    });
    // Two keys in one batch lead to a single notification, and "  dark \n" is stored without its
    // outer spaces and line break.
    repo().saveSettings({{QStringLiteral("theme"), QStringLiteral("  dark \n")}, {QStringLiteral("font"), QStringLiteral("cairo")}});
    // The lambda refers to a local list, while the repo lives on after this test, so the
    // connection must not outlast it.
    QObject::disconnect(connection);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(seen, (QStringList{"dark", "dark"}));
    EXPECT_EQ(repo().setting(QStringLiteral("font")), QStringLiteral("cairo"));

    // Nothing changes, still one notification; an empty value is stored, not deleted.
    repo().saveSettings({{QStringLiteral("theme"), QStringLiteral("dark")}});
    repo().saveSettings({{QStringLiteral("font"), QStringLiteral("   ")}});
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(isStored(QStringLiteral("font")));
    EXPECT_EQ(stored(QStringLiteral("font")), QString());

    // A reopened store reads what was committed.
    repo().resetForTests();
    openRepo();
    EXPECT_EQ(repo().setting(QStringLiteral("theme")), QStringLiteral("dark"));
    // A key that was never written reads as an empty string, not as an error.
    EXPECT_EQ(repo().setting(QStringLiteral("never_written")), QString());
}

TEST_F(Settings, FailingBatchLeavesStoreCacheAndListenersAlone)
{
    repo().saveSettings({{QStringLiteral("theme"), QStringLiteral("light")}});
    // The trigger refuses only the key zz. In SQLite, RAISE(ABORT) undoes the failing statement
    // alone and leaves the transaction open, so the earlier write of the same batch goes away only
    // if saveSettings rolls it back. As a TEMP trigger it belongs to this connection and is not
    // kept in the database file.
    repo().exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.settings WHEN NEW.key = 'zz' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QSignalSpy spy(&repo(), &Repo::changed);
    // "theme" is written first and must be rolled back with the batch.
    EXPECT_ANY_THROW(repo().saveSettings({{QStringLiteral("theme"), QStringLiteral("dark")}, {QStringLiteral("zz"), QStringLiteral("x")}}));
    EXPECT_EQ(spy.count(), 0);
    // Getter and table are both checked, because a cache updated before the commit would already
    // say dark here.
    EXPECT_EQ(repo().setting(QStringLiteral("theme")), QStringLiteral("light"));
    EXPECT_EQ(stored(QStringLiteral("theme")), QStringLiteral("light"));
    // The store still takes the next write.
    repo().saveSettings({{QStringLiteral("theme"), QStringLiteral("dark")}});
    EXPECT_EQ(stored(QStringLiteral("theme")), QStringLiteral("dark"));
}

TEST_F(Settings, TypedReadersOverAbsentAndOddValues)
{
    // The read function turns its result into text, so numbers, flags, enums and strings fit one
    // table.
    struct Case
    {
        const char *key;
        const char *value; // nullptr: never written
        std::function<QString(Repo &)> read;
        QString expect;
    };
    // The returned lambda outlives the parameter f, so it has to capture it by copy.
    const auto num = [](auto f) { return [f](Repo &r) { return QString::number(f(r)); }; };
    const auto yes = [](auto f) { return [f](Repo &r) { return QString::fromLatin1(f(r) ? "yes" : "no"); }; };
    const auto pctGood = num([](Repo &r) { return r.pctGood(); });
    const auto pctMin = num([](Repo &r) { return r.pctMin(); });
    const auto cycle = num([](Repo &r) { return r.monthlyCycle(); });
    const auto warn = num([](Repo &r) { return r.warnDays(); });
    const auto theme = num([](Repo &r) { return int(r.themeMode()); });
    // Joins the stored choice and the font family derived from it. The system choice has an empty
    // family, hence the bare bar at the end of its expected text.
    const auto choice = [](Repo &r) { return r.fontChoice() + QLatin1Char('|') + r.fontFamily(); };
    const auto hidden = [](Repo &r) {
        // The two iterators come from separate calls, so this is valid only while
        // hiddenCostTypes() returns a reference to one lasting container and not a fresh copy. The
        // codes are sorted to make the text independent of the container's order.
        QList<int> codes(r.hiddenCostTypes().cbegin(), r.hiddenCostTypes().cend());
        std::sort(codes.begin(), codes.end());
        QStringList s;
        for (int c : codes)
            s << QString::number(c);
        return s.join(QLatin1Char(' '));
    };
    const auto mode = num([](Repo &r) { return int(r.branchMode()); });
    const QString system = QString::number(int(Repo::ThemeMode::system));
    const QString dark = QString::number(int(Repo::ThemeMode::dark));
    const QString light = QString::number(int(Repo::ThemeMode::light));
    // A value that cannot be read acts like an absent one: "abc" for pct_good gives 80. Names are
    // matched with their case, so "Dark" falls back to system, and a flag is on only for "1", not
    // for "true". The monthly cycle of 25000000000 does not fit in 32 bits. A list of codes drops
    // what is not a number, empty parts and repeats: "3, x,12,3" gives 3 and 12.
    const Case cases[] = {
        {"pct_good", nullptr, pctGood, "80"},
        {"pct_good", "abc", pctGood, "80"},
        {"pct_good", "79.5", pctGood, "80"},
        {"pct_good", " 85 ", pctGood, "85"},
        {"pct_min", nullptr, pctMin, "60"},
        {"pct_min", "", pctMin, "60"},
        {"pct_min", "55", pctMin, "55"},
        {"monthly_cycle", nullptr, cycle, "0"},
        {"monthly_cycle", "x1", cycle, "0"},
        {"monthly_cycle", "25000000000", cycle, "25000000000"},
        {"warn_days", nullptr, warn, "3"},
        {"warn_days", "5", warn, "5"},
        {"warn_days", "five", warn, "3"},
        {"theme", nullptr, theme, system},
        {"theme", "system", theme, system},
        {"theme", "Dark", theme, system},
        {"theme", "dark", theme, dark},
        {"theme", "light", theme, light},
        {"font", nullptr, choice, "tajawal|Tajawal"},
        {"font", "Cairo", choice, "tajawal|Tajawal"},
        {"font", "cairo", choice, "cairo|Cairo"},
        {"font", "system", choice, "system|"},
        {"look", "formal", yes([](Repo &r) { return r.formalLook(); }), "yes"},
        {"look", "Formal", yes([](Repo &r) { return r.formalLook(); }), "no"},
        {"keep_place", "1", yes([](Repo &r) { return r.keepPlace(); }), "yes"},
        {"keep_place", "true", yes([](Repo &r) { return r.keepPlace(); }), "no"},
        {"tablet_mode", nullptr, yes([](Repo &r) { return r.tabletMode(); }), "no"},
        {"booking_required", "1", yes([](Repo &r) { return r.bookingRequired(); }), "yes"},
        {"booking_required", "0", yes([](Repo &r) { return r.bookingRequired(); }), "no"},
        {"account_role", nullptr, yes([](Repo &r) { return r.needsSetup(); }), "yes"},
        {"account_role", "reader", yes([](Repo &r) { return r.needsSetup(); }), "no"},
        {"hidden_costs", nullptr, hidden, ""},
        {"hidden_costs", "3, x,12,3", hidden, "3 12"},
        {"hidden_costs", ",, 5 ,", hidden, "5"},
        {"branch_mode", nullptr, mode, "0"},
        {"branch_mode", "overruns", mode, "1"},
        {"branch_mode", "electronic", mode, "2"},
        {"branch_mode", "ordinary", mode, "0"},
        {"pay_pin", nullptr, yes([](Repo &r) { return r.payPinned(); }), "no"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.value ? c.value : "<absent>"));
        repo().resetForTests();
        // Each row gets a database file of its own, named after its index in the table, so a value
        // saved for one row cannot reach the next.
        openRepo(path(QStringLiteral("case-%1.db").arg(&c - cases)));
        if (c.value)
            repo().saveSettings({{QString::fromLatin1(c.key), QString::fromUtf8(c.value)}});
        EXPECT_EQ(c.read(repo()), c.expect);
    }
}

TEST_F(Settings, PinnedPayAndOrgLine)
{
    QSignalSpy spy(&repo(), &Repo::changed);
    repo().pinPay(models::PayKind::electronic);
    EXPECT_EQ(stored(QStringLiteral("pay_pin")), QStringLiteral("electronic"));
    EXPECT_TRUE(repo().payPinned());
    EXPECT_EQ(repo().pinnedPay(), models::PayKind::electronic);
    // Unpinning stores an empty value and keeps the row. pinnedPay() then answers cash, which is
    // also a kind that can be pinned, so only payPinned() tells whether there is a pin.
    repo().pinPay(std::nullopt);
    EXPECT_TRUE(isStored(QStringLiteral("pay_pin")));
    EXPECT_EQ(stored(QStringLiteral("pay_pin")), QString());
    EXPECT_FALSE(repo().payPinned());
    EXPECT_EQ(repo().pinnedPay(), models::PayKind::cash);
    EXPECT_EQ(spy.count(), 2);

    repo().saveSettings({{QStringLiteral("governorate"), QStringLiteral("بابل")}});
    // The expected line is built from the same build constant, so the test holds for a build with
    // a firm's name and for one without.
    const QString firm = QString::fromUtf8(build_config::orgName).trimmed();
    // The firm's name, " / " and the governorate; a build without a firm's
    // name shows the governorate alone.
    EXPECT_EQ(repo().orgName(), firm.isEmpty() ? QStringLiteral("بابل") : firm + QStringLiteral(" / بابل"));
    // A branch made by an administrator without a governorate: no dangling slash.
    repo().saveSettings({{QStringLiteral("governorate"), QString()}});
    // This relies on the firm's own name containing no slash.
    EXPECT_FALSE(repo().orgName().contains(QLatin1Char('/'))) << repo().orgName().toStdString();
    EXPECT_EQ(repo().orgName(), firm);
}

TEST_F(Settings, HidingCostTypesKeepsOneShown)
{
    const QList<int> codes = catalogue();
    // Stops the test here if the catalogue changes size, since the counts and the list below are
    // worked out for 22 types.
    ASSERT_EQ(codes.size(), 22);
    QSignalSpy spy(&repo(), &Repo::changed);
    // The bound i + 1 leaves out the last type, so 21 of the 22 are hidden.
    for (int i = 0; i + 1 < codes.size(); ++i)
        repo().setCostTypeShown(codes[i], false);
    // Each call updates the list and sets the dirty mark, yet notifies once.
    EXPECT_EQ(spy.count(), 21);
    EXPECT_EQ(stored(QStringLiteral("hidden_costs")), QStringLiteral("1,2,3,4,5,6,7,8,9,11,12,13,14,15,16,17,18,19,20,21,22"));
    EXPECT_EQ(stored(QStringLiteral("hidden_costs_dirty")), QStringLiteral("1"));

    // Written as try and catch because the message is compared too, which EXPECT_THROW does not
    // do.
    try {
        repo().setCostTypeShown(codes.last(), false);
        ADD_FAILURE() << "hid the last shown type";
    } catch (const RepoError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("أبقِ نوع كلفة واحداً على الأقل"));
    }
    // The refused call sent no notification and left the hidden set as it was.
    EXPECT_EQ(spy.count(), 21);
    EXPECT_EQ(repo().hiddenCostTypes().size(), 21);

    repo().setCostTypeShown(3, true);
    EXPECT_FALSE(repo().hiddenCostTypes().contains(3));

    // The mark is cleared by hand first, so the "1" found below can only come from
    // showAllCostTypes().
    repo().saveSettings({{QStringLiteral("hidden_costs_dirty"), QStringLiteral("0")}});
    repo().showAllCostTypes();
    EXPECT_TRUE(isStored(QStringLiteral("hidden_costs")));
    EXPECT_EQ(stored(QStringLiteral("hidden_costs")), QString());
    EXPECT_EQ(stored(QStringLiteral("hidden_costs_dirty")), QStringLiteral("1"));
    EXPECT_TRUE(repo().hiddenCostTypes().isEmpty());
}

// Codes the catalogue does not know (an older catalogue, the server) must not
// count towards "every type hidden".
TEST_F(Settings, StaleHiddenCodesDoNotCount)
{
    const QList<int> codes = catalogue();
    repo().saveSettings({{QStringLiteral("hidden_costs"), QStringLiteral("98,99")}});
    // Two real types still shown: hiding one more must be allowed.
    for (int i = 0; i < 20; ++i)
        repo().setCostTypeShown(codes[i], false);
    EXPECT_NO_THROW(repo().setCostTypeShown(codes[20], false));
    // 2 stale codes and 21 real ones: the unknown codes are kept, not cleared out.
    EXPECT_EQ(repo().hiddenCostTypes().size(), 23);
    // And the last real one stays, however many stale codes there are.
    EXPECT_THROW(repo().setCostTypeShown(codes[21], false), RepoError);
    EXPECT_FALSE(repo().hiddenCostTypes().contains(codes[21]));
}

TEST_F(Settings, UnseenRefusals)
{
    const QString log = QStringLiteral(R"([{"a":"1","m":1,"r":"x","t":"2026-03-05T10:00:00.000"},)"
                                       R"({"a":"2","m":1,"r":"x","t":"2026-03-05T08:00:00.000"},)"
                                       R"({"a":"3","m":1,"r":"x","t":"2026-03-04T08:00:00.000"}])");
    repo().saveSettings({{QStringLiteral("refused_log"), log}});
    // With no refused_seen yet, all three entries count as unseen.
    EXPECT_EQ(repo().refusedUnseen(), 3);
    // Entries later than the mark are unseen: those of 08:00 and 10:00 on 5 March count, the one
    // of 4 March does not.
    repo().saveSettings({{QStringLiteral("refused_seen"), QStringLiteral("2026-03-05T07:59:59.999")}});
    EXPECT_EQ(repo().refusedUnseen(), 2);
    // A mark that cannot be read as a time acts like none at all, so everything is unseen again.
    repo().saveSettings({{QStringLiteral("refused_seen"), QStringLiteral("not a time")}});
    EXPECT_EQ(repo().refusedUnseen(), 3);

    // One hour after the newest entry, plus 250 microseconds to show that the mark is stored with
    // all six decimals.
    clock->set(localMicros(2026, 3, 5, 11, 0, 0, 250));
    QSignalSpy spy(&repo(), &Repo::changed);
    repo().markRefusedSeen();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(stored(QStringLiteral("refused_seen")), QStringLiteral("2026-03-05T11:00:00.000250"));
    EXPECT_EQ(repo().refusedUnseen(), 0);
}
