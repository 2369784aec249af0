// The home mode: how the setting reads and what each change writes.
#include "frame_fixture.h"

#include "ui/frame/branch_modes.h"

#include <QSignalSpy>

using models::HomeMode;
namespace hp = ui::home_page;

namespace {

class Modes : public FrameTest
{
protected:
    // Reads the settings table directly instead of asking branchMode(), so a test sees the text
    // that was written. A missing row gives a null string, which compares equal to an empty one.
    QString stored()
    {
        return Repo::instance()
            .queryOne(QStringLiteral("SELECT value FROM settings WHERE key = 'branch_mode'"))
            .value(QStringLiteral("value"))
            .toString();
    }
};

} // namespace

TEST_F(Modes, StoredTextReadsAsItsMode)
{
    // The match is exact: a different capital or a shortened name reads as ordinary, just like
    // empty text.
    const struct
    {
        const char *text;
        HomeMode mode;
    } cases[] = {
        {"", HomeMode::ordinary},           {"ordinary", HomeMode::ordinary}, {"overruns", HomeMode::overruns},
        {"electronic", HomeMode::electronic}, {"Overruns", HomeMode::ordinary}, {"e", HomeMode::ordinary},
    };
    for (const auto &c : cases) {
        set(QStringLiteral("branch_mode"), QString::fromUtf8(c.text));
        EXPECT_EQ(hp::branchMode(), c.mode) << c.text;
        EXPECT_EQ(hp::branchOverrun(), c.mode == HomeMode::overruns) << c.text;
        EXPECT_EQ(hp::branchElectronic(), c.mode == HomeMode::electronic) << c.text;
    }
}

TEST_F(Modes, WritesStoreTheNameAndOrdinaryAsEmptyText)
{
    QSignalSpy changed(&Repo::instance(), &Repo::changed);
    hp::setBranchMode(HomeMode::electronic);
    EXPECT_EQ(stored(), QStringLiteral("electronic"));
    // The violations mode replaces the electronic one.
    hp::setBranchOverrun(true);
    EXPECT_EQ(stored(), QStringLiteral("overruns"));
    EXPECT_FALSE(hp::branchElectronic());
    // Switching the violations off goes to ordinary; the electronic mode that was set before them
    // does not come back.
    hp::setBranchOverrun(false);
    EXPECT_EQ(stored(), QString());
    EXPECT_EQ(hp::branchMode(), HomeMode::ordinary);
    hp::setBranchMode(HomeMode::overruns);
    hp::setBranchMode(HomeMode::ordinary);
    EXPECT_EQ(stored(), QString());
    // One signal for each of the five writes above, the two through setBranchOverrun() included.
    EXPECT_EQ(changed.count(), 5);
}

TEST_F(Modes, FailingSaveLeavesTheModeAndThrowsNothing)
{
    // Saved before the trigger exists, because the trigger fires on updates only and needs a row
    // to refuse. It also gives the later check a mode other than ordinary.
    hp::setBranchMode(HomeMode::electronic);
    // ABORT makes the saving statement fail and undoes its change, so both setters below meet a
    // real database error.
    Repo::instance().exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.settings "
                                         "WHEN NEW.key = 'branch_mode' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_NO_THROW(hp::setBranchMode(HomeMode::overruns));
    EXPECT_NO_THROW(hp::setBranchOverrun(false));
    EXPECT_EQ(hp::branchMode(), HomeMode::electronic);
    Repo::instance().exec(QStringLiteral("DROP TRIGGER temp.refuse"));
}
