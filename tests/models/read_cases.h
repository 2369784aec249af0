#pragma once

#include "data/records/models.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <cstddef>
#include <functional>

// A table of record reads that must succeed or fail with ReadError.
struct ReadCase
{
    const char *name;
    std::function<void()> read;
    bool ok;
};

template<std::size_t N>
void expectReads(const ReadCase (&cases)[N])
{
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ok)
            EXPECT_NO_THROW(c.read());
        else
            EXPECT_THROW(c.read(), models::ReadError);
    }
}

// A row with one value set or replaced.
inline QVariantMap with(QVariantMap row, const char *key, const QVariant &value)
{
    row.insert(QString::fromLatin1(key), value);
    return row;
}

// A row with one column left out.
inline QVariantMap without(QVariantMap row, const char *key)
{
    row.remove(QString::fromLatin1(key));
    return row;
}
