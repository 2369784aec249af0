// Awaiting a signal whose sender may be gone by the wake: a dialog deleted
// on close, a keychain job that deletes itself.
#include "core/await_signal.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

// The result of a task already over (waitFor then returns at once).
template<class T>
T resultOf(QCoro::Task<T> &task)
{
    return testing_support::waitFor(std::move(task));
}

class Sender : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void done(int value);
    void pinged();
};

bool spin(const std::function<bool()> &until, int ms = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!until() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return until();
}

// Without a bound the value itself (0 when the sender went without it), with
// one an optional.
QCoro::Task<std::optional<int>> awaitDone(Sender *s, std::chrono::milliseconds bound = std::chrono::milliseconds(-1))
{
    if (bound.count() < 0)
        co_return co_await async::awaitSignal(s, &Sender::done);
    co_return co_await async::awaitSignal(s, &Sender::done, bound);
}

} // namespace

// What happens to the sender between its emission and the wake, and what the
// awaiting call gets.
TEST(AwaitSignal, WakesWhateverBecomesOfTheSender)
{
    using namespace std::chrono_literals;
    const struct Case
    {
        const char *what;
        std::function<void(Sender *&)> act; // runs once the call is suspended
        std::chrono::milliseconds bound;
        std::optional<int> expected;
    } cases[] = {
        {"emits and stays", [](Sender *&s) { Q_EMIT s->done(7); }, -1ms, 7},
        // A dialog with WA_DeleteOnClose, a job with autoDelete.
        {"emits, then deleteLater runs first",
         [](Sender *&s) {
             Q_EMIT s->done(8);
             s->deleteLater();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             s = nullptr;
         },
         -1ms, 8},
        {"emits, then is deleted at once",
         [](Sender *&s) {
             Q_EMIT s->done(9);
             delete s;
             s = nullptr;
         },
         -1ms, 9},
        {"deleted without emitting",
         [](Sender *&s) {
             delete s;
             s = nullptr;
         },
         -1ms, 0},
        {"deleted without emitting, bounded",
         [](Sender *&s) {
             delete s;
             s = nullptr;
         },
         5000ms, std::nullopt},
        {"emits within the bound", [](Sender *&s) { Q_EMIT s->done(10); }, 5000ms, 10},
        {"never emits, bounded", [](Sender *&) {}, 50ms, std::nullopt},
    };
    for (const Case &c : cases) {
        auto *s = new Sender;
        auto call = awaitDone(s, c.bound);
        ASSERT_FALSE(call.isReady()) << c.what;
        c.act(s);
        EXPECT_FALSE(call.isReady()) << c.what << ": woken inside the emission, not from the event loop";
        ASSERT_TRUE(spin([&] { return call.isReady(); })) << c.what << ": never woken";
        EXPECT_EQ(resultOf(call), c.expected) << c.what;
        delete s;
    }
}

// Armed before the call that may emit: an emission before the co_await is
// kept, and a signal without arguments gives an empty tuple.
TEST(AwaitSignal, AnEmissionBeforeTheAwaitIsKept)
{
    Sender s;
    auto call = [](Sender *s) -> QCoro::Task<bool> {
        auto pinged = async::awaitSignal(s, &Sender::pinged);
        Q_EMIT s->pinged();
        co_await std::move(pinged);
        co_return true;
    }(&s);
    ASSERT_TRUE(spin([&] { return call.isReady(); }));
    EXPECT_TRUE(resultOf(call));
    // A null sender is over at once.
    auto none = awaitDone(nullptr, std::chrono::milliseconds(5000));
    ASSERT_TRUE(spin([&] { return none.isReady(); }));
    EXPECT_EQ(resultOf(none), std::nullopt);
}

#include "test_await_signal.moc"
