#pragma once

#include "wait_for.h"

#include "data/store/repo_error.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

namespace testing_support {

// Runs a task to its end; the text of what it threw (a RepoError's message,
// any other exception's what()), or none when it succeeded.
template<typename T>
std::optional<QString> failureOf(QCoro::Task<T> task)
{
    return testing_support::waitFor([](QCoro::Task<T> t) -> QCoro::Task<std::optional<QString>> {
        try {
            co_await std::move(t);
        } catch (const RepoError &e) {
            co_return e.message();
        } catch (const std::exception &e) {
            co_return QString::fromUtf8(e.what());
        }
        co_return std::nullopt;
    }(std::move(task)));
}

} // namespace testing_support
