#pragma once

#include "data/store/repo.h"

#include <QString>

#include <functional>

namespace costs_support {

inline QString str(const char *s)
{
    return QString::fromUtf8(s);
}

// A valid account of the register `prefix`.
inline QString acc(const char *prefix, int serial)
{
    return reservation_book::accountOf(QString::fromLatin1(prefix), serial);
}

// The Arabic message `f` fails with, or "" when it succeeds.
inline QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const RepoError &e) {
        return e.message();
    }
    return {};
}

} // namespace costs_support
