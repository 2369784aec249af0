// Awaiting one emission of a signal, safe when the sender is gone before the
// wake runs. The program's one way to await a signal: never
// `qCoro(object, &Signal)`.
//
// QCoro 0.8 connects its wake queued with the sender as the context, so a
// sender deleted between the emission and the next turn of the event loop
// (a dialog with Qt::WA_DeleteOnClose, a QtKeychain job with autoDelete, any
// `emit done(); deleteLater();`) takes the wake with it and the awaiting
// coroutine never returns. Here the emission is caught directly, its
// arguments copied, and the wake is posted to the application instead;
// a sender destroyed without emitting, or the bound running out, wakes it
// with no value.
//
// As with QCoro the coroutine resumes from the event loop, one turn after the
// emission. Arguments are copied: a pointer argument may dangle by the wake.
// The result is QCoro's: the one argument (a tuple of them for several, an
// empty tuple for none), default-made when the sender went without emitting;
// with a bound, an optional of it, empty when no emission came.
//
// A pause, co_await async::sleepFor(ms), is the program's one way to wait a
// while in a coroutine (0 ms: until the event loop's next turn), never
// QCoro::sleepFor: that one lives in QCoro's library, which every start would
// otherwise load and relocate for it alone.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace async {

namespace detail {

template <class> struct SignalArgs;
template <class R, class C, class... A> struct SignalArgs<R (C::*)(A...)>
{
    using type = std::tuple<std::remove_cvref_t<A>...>;
};
template <class R, class C, class A> struct SignalArgs<R (C::*)(A)>
{
    using type = std::remove_cvref_t<A>;
};

template <class Value> struct WakeState
{
    std::coroutine_handle<> handle;
    std::optional<Value> value;
    bool woken = false;
    bool waiting = true; // false once the awaiting coroutine is gone
    QMetaObject::Connection fired;
    QMetaObject::Connection gone;
    std::unique_ptr<QTimer> bound;
};

template <class Value> void wakeLater(const std::shared_ptr<WakeState<Value>> &state)
{
    if (state->woken)
        return;
    state->woken = true;
    QObject::disconnect(state->fired);
    QObject::disconnect(state->gone);
    if (state->bound)
        state->bound->stop();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state] {
            if (state->waiting && state->handle)
                state->handle.resume();
        },
        Qt::QueuedConnection);
}

} // namespace detail

template <class T, class Signal, bool Bounded> class SignalWake
{
public:
    using Value = typename detail::SignalArgs<Signal>::type;
    using State = detail::WakeState<Value>;

    // Armed here, not at the co_await: an emission in between is kept.
    SignalWake(T *sender, Signal signal, std::chrono::milliseconds bound)
        : m_state(std::make_shared<State>())
    {
        if (!sender) {
            m_state->woken = true;
            return;
        }
        std::weak_ptr<State> weak = m_state;
        // Direct, with no receiver: nothing the sender's end can take away.
        m_state->fired = QObject::connect(sender, signal, [weak](const auto &...args) {
            if (auto state = weak.lock(); state && !state->woken) {
                state->value.emplace(args...);
                detail::wakeLater(state);
            }
        });
        m_state->gone = QObject::connect(sender, &QObject::destroyed, [weak] {
            if (auto state = weak.lock())
                detail::wakeLater(state);
        });
        if (bound.count() >= 0) {
            m_state->bound = std::make_unique<QTimer>();
            m_state->bound->setSingleShot(true);
            QObject::connect(m_state->bound.get(), &QTimer::timeout, [weak] {
                if (auto state = weak.lock())
                    detail::wakeLater(state);
            });
            m_state->bound->start(bound);
        }
    }
    SignalWake(SignalWake &&) noexcept = default;
    SignalWake &operator=(SignalWake &&) noexcept = default;
    SignalWake(const SignalWake &) = delete;
    SignalWake &operator=(const SignalWake &) = delete;
    ~SignalWake()
    {
        if (!m_state)
            return;
        m_state->waiting = false;
        QObject::disconnect(m_state->fired);
        QObject::disconnect(m_state->gone);
        if (m_state->bound)
            m_state->bound->stop();
    }

    // Already over (emitted, sender gone, bound run out): no suspension.
    bool await_ready() const noexcept { return m_state->woken; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { m_state->handle = handle; }

    auto await_resume()
    {
        if constexpr (Bounded)
            return std::move(m_state->value);
        else
            return m_state->value ? std::move(*m_state->value) : Value{};
    }

private:
    std::shared_ptr<State> m_state;
};

// co_await async::awaitSignal(sender, &Sender::signal) or, bounded,
// co_await async::awaitSignal(sender, &Sender::signal, 5s). To catch an
// emission the next call may make, arm first:
//   auto done = async::awaitSignal(job, &Job::finished); job->start(); co_await std::move(done);
template <class T, class Signal> SignalWake<T, Signal, false> awaitSignal(T *sender, Signal signal)
{
    return SignalWake<T, Signal, false>(sender, signal, std::chrono::milliseconds(-1));
}

template <class T, class Signal>
SignalWake<T, Signal, true> awaitSignal(T *sender, Signal signal, std::chrono::milliseconds bound)
{
    return SignalWake<T, Signal, true>(sender, signal, bound);
}

class Pause
{
public:
    explicit Pause(std::chrono::milliseconds ms)
        : m_ms(ms)
        , m_state(std::make_shared<State>())
    {
    }
    Pause(Pause &&) noexcept = default;
    Pause &operator=(Pause &&) noexcept = default;
    Pause(const Pause &) = delete;
    Pause &operator=(const Pause &) = delete;
    // A coroutine destroyed during the pause is not resumed.
    ~Pause()
    {
        if (m_state)
            m_state->waiting = false;
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        QTimer::singleShot(m_ms, QCoreApplication::instance(), [state = m_state] {
            if (state->waiting)
                state->handle.resume();
        });
    }
    void await_resume() const noexcept {}

private:
    struct State
    {
        std::coroutine_handle<> handle;
        bool waiting = true;
    };
    std::chrono::milliseconds m_ms;
    std::shared_ptr<State> m_state;
};

inline Pause sleepFor(std::chrono::milliseconds ms) { return Pause(ms); }

} // namespace async
