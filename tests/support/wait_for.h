#pragma once

// Waiting for a task outside a coroutine, in tests and benchmarks.
//
// QCoro 0.8's QCoro::waitFor never returns when the task throws: the
// exception stays in its helper coroutine, which never quits the nested
// event loop, so a call the server refused waited for ever with both
// sockets idle. testing_support::waitFor gives the task's value or throws
// what it threw, and throws on its own once `bound` has passed, so a call
// that does not end fails its test instead of holding the run.
#include <QCoroFuture>
#include <QCoroTask>
#include <QEventLoop>
#include <QFuture>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace testing_support {

inline constexpr std::chrono::milliseconds kWaitBound{120000};

namespace detail {

template <typename T> struct Waiting
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
};

// Shared with the runner: a task still going past the bound writes here
// when it ends, after the caller has gone.
template <typename T> QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<Waiting<T>> waiting)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            waiting->value.emplace(true);
        } else {
            waiting->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        waiting->failure = std::current_exception();
    }
    waiting->done = true;
    waiting->loop.quit();
}

} // namespace detail

template <typename T> T waitFor(QCoro::Task<T> &&task, std::chrono::milliseconds bound = kWaitBound)
{
    auto waiting = std::make_shared<detail::Waiting<T>>();
    detail::run<T>(std::move(task), waiting);
    if (!waiting->done) {
        QTimer::singleShot(bound, &waiting->loop, &QEventLoop::quit);
        waiting->loop.exec();
    }
    if (!waiting->done)
        throw std::runtime_error("the task did not end within " + std::to_string(bound.count()) + " ms");
    if (waiting->failure)
        std::rethrow_exception(waiting->failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*waiting->value);
}

template <typename T> T waitFor(QCoro::Task<T> &task, std::chrono::milliseconds bound = kWaitBound)
{
    return waitFor(std::move(task), bound);
}

template <typename T> T waitFor(QFuture<T> future, std::chrono::milliseconds bound = kWaitBound)
{
    return waitFor([](QFuture<T> f) -> QCoro::Task<T> { co_return co_await f; }(std::move(future)), bound);
}

} // namespace testing_support
