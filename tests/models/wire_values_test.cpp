// The one reader of wire values, over values parsed from the bytes of a body
// as the server writes them: integers exact across the whole of qint64 (past
// 2^53, where a double rounds), reals rounded half away from zero, texts of
// digits read only where the reader says so.

#include "data/records/server_records.h"
#include "data/records/wire_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// The value of `literal` as a body carries it.
QJsonValue parsed(const QByteArray &literal)
{
    const QJsonDocument doc = QJsonDocument::fromJson("[" + literal + "]");
    EXPECT_TRUE(doc.isArray()) << literal.constData();
    return doc.array().at(0);
}

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

struct Case
{
    const char *literal;
    std::optional<qint64> whole;       // wire::whole
    std::optional<qint64> numericText; // wire::wholeOrNumericText
    const char *text;                  // wire::text
};

const Case cases[] = {
    {"9007199254740993", 9007199254740993LL, 9007199254740993LL, "9007199254740993"},
    {"10009999999999999", 10009999999999999LL, 10009999999999999LL, "10009999999999999"},
    {"-9007199254740993", -9007199254740993LL, -9007199254740993LL, "-9007199254740993"},
    {"9223372036854775807", kMax, kMax, "9223372036854775807"},
    {"-9223372036854775808", kMin, kMin, "-9223372036854775808"},
    {"0", 0, 0, "0"},
    {"-0", 0, 0, "0"},
    // Reals: rounded half away from zero, as the records' numbers are.
    {"2.5", 3, 3, "2.5"},
    {"-2.5", -3, -3, "-2.5"},
    {"1234.4", 1234, 1234, "1234.4"},
    {"12.0", 12, 12, "12"},
    {"1e3", 1000, 1000, "1000"},
    // Past qint64: no whole number rather than a wrong one.
    {"9223372036854775808", std::nullopt, std::nullopt, "9223372036854776000"},
    {"1e300", std::nullopt, std::nullopt, "1e+300"},
    // Texts of digits: a number only to the reader that takes them.
    {R"("10009999999999999")", std::nullopt, 10009999999999999LL, "10009999999999999"},
    {R"(" -42 ")", std::nullopt, -42, " -42 "},
    {R"("9223372036854775807")", std::nullopt, kMax, "9223372036854775807"},
    {R"("-9223372036854775808")", std::nullopt, kMin, "-9223372036854775808"},
    {R"("10009999999999999.5")", std::nullopt, 10010000000000000LL, "10009999999999999.5"},
    {R"("-7.5")", std::nullopt, -8, "-7.5"},
    {R"("9223372036854775807.5")", std::nullopt, std::nullopt, "9223372036854775807.5"},
    {R"("99999999999999999999")", std::nullopt, std::nullopt, "99999999999999999999"},
    {R"("12a")", std::nullopt, std::nullopt, "12a"},
    {R"("")", std::nullopt, std::nullopt, ""},
    {"true", std::nullopt, std::nullopt, "true"},
    {"null", std::nullopt, std::nullopt, ""},
    {R"({"a":1})", std::nullopt, std::nullopt, ""},
    {"[1]", std::nullopt, std::nullopt, ""},
};

} // namespace

TEST(WireValues, IntegersAreReadAsWrittenAndRealsRounded)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.literal);
        const QJsonValue v = parsed(c.literal);
        EXPECT_EQ(wire::whole(v), c.whole);
        EXPECT_EQ(wire::wholeOrNumericText(v), c.numericText);
        EXPECT_EQ(wire::text(v), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(wire::whole(QJsonValue(QJsonValue::Undefined)), std::nullopt);
    EXPECT_EQ(wire::text(QJsonValue(QJsonValue::Undefined)), QString());
    EXPECT_EQ(wire::anyText(parsed(R"({"a":9007199254740993})")), QStringLiteral(R"({"a":9007199254740993})"));
}

TEST(WireValues, FlagsAreTheNumberOneOnly)
{
    const struct
    {
        const char *literal;
        bool one;
    } flags[] = {{"1", true},    {"1.0", true},   {"0", false},      {"2", false},
                 {"1.5", false}, {"true", false}, {R"("1")", false}, {"null", false}};
    for (const auto &f : flags)
        EXPECT_EQ(wire::isOne(parsed(f.literal)), f.one) << f.literal;
}

TEST(WireValues, AServerRowKeepsItsIntegersForTheStoreAndGoesBackTheSame)
{
    const QByteArray body = R"({"id":"c1","amount":9007199254740993,"least":-9223372036854775808,"pct":62.5,)"
                            R"("note":null,"flag":true,"meta":{"k":10009999999999999},"list":[1,2]})";
    const QVariantMap row = wire::storeRow(QJsonDocument::fromJson(body).object());
    EXPECT_EQ(row.value("amount").typeId(), QMetaType::LongLong);
    EXPECT_EQ(row.value("amount").toLongLong(), 9007199254740993LL);
    EXPECT_EQ(row.value("least").toLongLong(), kMin);
    EXPECT_EQ(row.value("pct").typeId(), QMetaType::Double);
    EXPECT_EQ(row.value("pct").toDouble(), 62.5);
    EXPECT_TRUE(row.contains("note"));
    EXPECT_TRUE(row.value("note").isNull());
    EXPECT_EQ(row.value("flag"), QVariant(true));
    EXPECT_EQ(row.value("meta").toString(), QStringLiteral(R"({"k":10009999999999999})"));
    EXPECT_EQ(row.value("list").toString(), QStringLiteral("[1,2]"));

    // Back on the wire, the integers are written as they were read.
    QJsonObject up;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        up.insert(it.key(), wire::fromStore(it.value()));
    const QByteArray written = QJsonDocument(up).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(written.contains(R"("amount":9007199254740993)")) << written.constData();
    EXPECT_TRUE(written.contains(R"("least":-9223372036854775808)")) << written.constData();
    EXPECT_TRUE(written.contains(R"("note":null)")) << written.constData();
    EXPECT_TRUE(wire::fromStore(QVariant()).isNull());
}

TEST(WireValues, RecordFiguresPast2To53AreExact)
{
    // The records read their numbers through the same reader: a monthly
    // cycle or a late day's amount past 2^53 keeps its last digit.
    const QJsonObject branch =
        QJsonDocument::fromJson(R"({"id":"b1","name":"n","monthly_cycle":9007199254740993})").object();
    EXPECT_EQ(models::BranchInfo::fromMap(branch).monthlyCycle, 9007199254740993LL);
    const QJsonObject day = QJsonDocument::fromJson(R"({"branch_id":"b1","sheet_id":"s","channel":"cash",)"
                                                    R"("day":"2026-03-01","status":"open",)"
                                                    R"("amount":10009999999999999,"work_age":null})")
                                .object();
    EXPECT_EQ(models::PendingDay::fromMap(day).amount, 10009999999999999LL);
    const QJsonObject month = QJsonDocument::fromJson(R"({"branch_id":"b1","month":"2026-03","scope":"overruns",)"
                                                      R"("collected":-9007199254740993,"costs":9223372036854775807,)"
                                                      R"("cost_count":2.5,"transfers":0})")
                                  .object();
    const models::OverrunMonth m = models::OverrunMonth::fromMap(month);
    EXPECT_EQ(m.collected, -9007199254740993LL);
    EXPECT_EQ(m.costs, kMax);
    EXPECT_EQ(m.costCount, 3);
    // A text where a number belongs is refused, as any wrong kind is.
    const QJsonObject texted = QJsonDocument::fromJson(R"({"id":"b1","name":"n","monthly_cycle":"5"})").object();
    EXPECT_THROW(models::BranchInfo::fromMap(texted), models::ReadError);
}
