// The field readers read a store row and a server object alike: a missing key
// and a null are absent, a value of another kind fails. They part only where
// the sources do: the store keeps whole numbers as integers, the server's JSON
// as numbers, rounded here.

#include "data/records/field_kinds.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

using namespace models;
namespace kinds = models::field_kinds;

namespace {

const QString kKey = QStringLiteral("v");

struct Value
{
    const char *name;
    bool present;      // the key is there
    QVariant stored;   // as a store row holds it (a NULL is an invalid value)
    QJsonValue served; // as the server sends it
    std::optional<QString> text;
    bool textFails;
    std::optional<qint64> whole;
    bool wholeFails;
};

const Value values[] = {
    {"missing", false, QVariant(), QJsonValue(), std::nullopt, false, std::nullopt, false},
    {"null", true, QVariant(), QJsonValue(QJsonValue::Null), std::nullopt, false, std::nullopt, false},
    {"text", true, QVariant(QStringLiteral("abc")), QJsonValue(QStringLiteral("abc")), QStringLiteral("abc"), false,
     std::nullopt, true},
    {"empty text", true, QVariant(QString(QLatin1String(""))), QJsonValue(QString(QLatin1String(""))), QString(), false,
     std::nullopt, true},
    {"whole number", true, QVariant(qint64(4200000000)), QJsonValue(4200000000.0), std::nullopt, true, 4200000000, false},
    {"true", true, QVariant(true), QJsonValue(true), std::nullopt, true, std::nullopt, true},
};

QVariantMap rowOf(const QVariant &v, bool present = true)
{
    QVariantMap row;
    if (present)
        row.insert(kKey, v);
    return row;
}

QJsonObject objectOf(const QJsonValue &v, bool present = true)
{
    QJsonObject o;
    if (present)
        o.insert(kKey, v);
    return o;
}

template<typename Object> void expectKinds(const Object &o, const Value &c)
{
    const bool absent = !c.text && !c.textFails;
    EXPECT_EQ(kinds::absent(o, kKey), absent);
    if (c.textFails) {
        EXPECT_THROW(kinds::text(o, kKey), ReadError);
        EXPECT_THROW(kinds::textOrAbsent(o, kKey), ReadError);
        EXPECT_THROW(kinds::textOr(o, kKey, QStringLiteral("x")), ReadError);
    } else {
        EXPECT_EQ(kinds::textOrAbsent(o, kKey), c.text);
        EXPECT_EQ(kinds::textOr(o, kKey, QStringLiteral("x")), c.text.value_or(QStringLiteral("x")));
        if (absent) {
            EXPECT_THROW(kinds::text(o, kKey), ReadError);
        }
    }
    if (c.wholeFails) {
        EXPECT_THROW(kinds::wholeOrAbsent(o, kKey), ReadError);
        EXPECT_THROW(kinds::wholeOr(o, kKey, 7), ReadError);
    } else {
        EXPECT_EQ(kinds::wholeOrAbsent(o, kKey), c.whole);
        EXPECT_EQ(kinds::wholeOr(o, kKey, 7), c.whole.value_or(7));
    }
}

} // namespace

TEST(FieldReadersTest, OneKindReadsAlikeFromStoreRowsAndServerObjects)
{
    for (const Value &c : values) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("store row");
            expectKinds(rowOf(c.stored, c.present), c);
        }
        {
            SCOPED_TRACE("server object");
            expectKinds(objectOf(c.served, c.present), c);
        }
    }
}

TEST(FieldReadersTest, WholeNumbersAndStampsAsEachSourceWritesThem)
{
    // The server's JSON has only numbers: rounded half away from zero; a
    // store column holding a real is not a whole number.
    EXPECT_EQ(kinds::whole(objectOf(QJsonValue(2.5)), kKey), 3);
    EXPECT_EQ(kinds::whole(objectOf(QJsonValue(-2.5)), kKey), -3);
    EXPECT_THROW(kinds::whole(rowOf(QVariant(2.5)), kKey), ReadError);
    EXPECT_THROW(kinds::whole(objectOf(QJsonValue(QStringLiteral("3"))), kKey), ReadError);
    EXPECT_THROW(kinds::whole(rowOf(QVariant(QStringLiteral("3"))), kKey), ReadError);

    // A stamp reads into local time from either; text that is no stamp fails.
    const QDateTime at(QDate(2026, 3, 5), QTime(21, 30), QTimeZone::utc());
    const QString stamp = QStringLiteral("2026-03-05T21:30:00.000Z");
    EXPECT_EQ(kinds::localTime(rowOf(stamp), kKey), at.toLocalTime());
    EXPECT_EQ(kinds::localTime(objectOf(stamp), kKey), at.toLocalTime());
    EXPECT_EQ(kinds::localTime(objectOf(stamp), kKey).timeSpec(), Qt::LocalTime);
    EXPECT_THROW(kinds::localTime(rowOf(QStringLiteral("yesterday")), kKey), ReadError);
    EXPECT_THROW(kinds::localTime(objectOf(QJsonValue(QJsonValue::Null)), kKey), ReadError);
}
