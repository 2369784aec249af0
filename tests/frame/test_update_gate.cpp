// The gate that covers the program while a newer build is published.
#include "cloud_fixture.h"
#include "wait_for.h"

#include "ui/frame/update_gate.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace cloudtest;
using testing_support::waitUntil;

namespace {

// A program stand-in under the gate: one field, one button.
struct Program
{
    QWidget *root = new QWidget;
    QLineEdit *field = new QLineEdit(root);
    QPushButton *button = new QPushButton(QStringLiteral("go"), root);
    int clicks = 0;
    Program()
    {
        auto *l = new QVBoxLayout(root);
        l->addWidget(field);
        l->addWidget(button);
        // The lambda keeps this, so a Program must stay where it was built; a copy's clicks would
        // be counted in the first object.
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
};

// Holds what the gate's two callbacks use. They read it through this when called, so a test can
// change answer after making the gate and the next ask returns the new value. An empty answer
// plays the part of no network.
class GateTest : public CloudTest
{
protected:
    std::optional<int> answer;
    int updates = 0;
    std::unique_ptr<ui::UpdateGate> makeGate(Program &p)
    {
        auto gate = std::make_unique<ui::UpdateGate>(
            p.root, [this]() -> QCoro::Task<std::optional<int>> { co_return answer; }, [this] { ++updates; });
        gate->resize(800, 600);
        gate->show();
        // Lets the gate's first ask finish, since tests read the stored number right after this
        // returns.
        QCoreApplication::processEvents();
        return gate;
    }
};

TEST_F(GateTest, BlocksAt27AcrossARestartOfflineAndLiftsAt26)
{
    {
        // The inner scope destroys gate and program before the repository is reset, as a real exit
        // would.
        Program p;
        answer = 27;
        auto gate = makeGate(p);
        EXPECT_TRUE(ui::UpdateGate::blocked());
        EXPECT_EQ(Repo::instance().setting(QStringLiteral("latest_build")), QStringLiteral("27"));
        EXPECT_TRUE(gate->screen()->isVisible());

        // Keys and clicks meant for the program reach nothing.
        QTest::mouseClick(p.button, Qt::LeftButton);
        p.field->setFocus();
        QTest::keyClicks(p.field, QStringLiteral("abc"));
        EXPECT_EQ(p.clicks, 0);
        EXPECT_TRUE(p.field->text().isEmpty());

        auto *now = gate->screen()->findChild<QPushButton *>(QStringLiteral("updateNow"));
        ASSERT_NE(now, nullptr);
        now->click();
        EXPECT_EQ(updates, 1);
        EXPECT_TRUE(gate->screen()->isVisible()) << "the screen stays after the update action";
    }
    // Next start, no network: the stored number still blocks.
    Repo::instance().resetForTests();
    openRepo();
    {
        Program p;
        // With no answer to go by, only the 27 saved in the first half can bring the screen up.
        answer.reset();
        auto gate = makeGate(p);
        EXPECT_TRUE(gate->screen()->isVisible());
        answer = 26;
        testing_support::waitFor(gate->ask());
        EXPECT_FALSE(gate->screen()->isVisible());
        EXPECT_FALSE(ui::UpdateGate::blocked());
        // The same click that was swallowed above now counts, so input is released along with the
        // screen.
        QTest::mouseClick(p.button, Qt::LeftButton);
        EXPECT_EQ(p.clicks, 1);
    }
}

TEST_F(GateTest, AnEqualAnswerWritesNothingAndJunkReadsAsZero)
{
    // Saved before any gate exists: seen() is static and reads the setting, where text that is no
    // number counts as 0.
    save({{QStringLiteral("latest_build"), QStringLiteral("x7")}});
    EXPECT_EQ(ui::UpdateGate::seen(), 0);
    Program p;
    answer = 26;
    auto gate = makeGate(p);
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("latest_build")), QStringLiteral("26"))
        << "an answer is stored even at 26 over an unreadable value";
    // Watches only from here, after 26 has been stored, so any signal would come from the repeated
    // equal answer.
    QSignalSpy notes(&Repo::instance(), &Repo::changed);
    testing_support::waitFor(gate->ask());
    EXPECT_EQ(notes.count(), 0);
    EXPECT_FALSE(gate->screen()->isVisible());
}

TEST_F(GateTest, AsksAgainWhenTheProgramComesBack)
{
    Program p;
    answer = 20;
    auto gate = makeGate(p);
    QSignalSpy asked(gate.get(), &ui::UpdateGate::asked);
    answer = 30;
    // Emitted by hand to imitate a return to the program. The spy was made after the gate's first
    // showing, and the answer raised to 30, so the screen proves a fresh ask.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return asked.count() > 0; }));
    EXPECT_TRUE(gate->screen()->isVisible());
    // The interval is in milliseconds: 1800 seconds, or half an hour.
    EXPECT_EQ(gate->timer()->interval(), 1800 * 1000);
}

} // namespace
