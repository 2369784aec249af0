#pragma once

#include "data/store/repo_error.h"

#include <QFuture>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <exception>
#include <utility>

// Work of the printing layer that needs no database (painting pages,
// building a ZIP) runs on a QtConcurrent worker and comes back as a value.
namespace worker {

// A worker hands back a value, never an exception: QtConcurrent would
// rethrow a foreign one as an unrelated type and lose its text.
template <typename T>
struct Outcome
{
    T value;
    QString error; // empty: the work succeeded
};

// Starts `work` and hands back its future; a RepoError keeps its text, any
// other failure gives `failure` (and a line on stderr). Await the future as a
// named value. Not a coroutine on purpose: GCC 12 destroys a lambda passed by
// value into a coroutine once too often (a shared image lost its last
// reference that way).
template <typename T, typename F>
QFuture<Outcome<T>> start(F work, QString failure)
{
    return QtConcurrent::run([work = std::move(work), failure = std::move(failure)]() {
        Outcome<T> result;
        try {
            result.value = work();
        } catch (const RepoError &e) {
            result.error = e.message();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "varnod: %s\n", e.what());
            result.error = failure;
        }
        return result;
    });
}

// The value, or the failure's RepoError.
template <typename T>
T valueOf(Outcome<T> &out)
{
    if (!out.error.isEmpty())
        throw RepoError(out.error);
    return std::move(out.value);
}

} // namespace worker
