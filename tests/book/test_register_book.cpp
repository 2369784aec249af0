/*
 * Checks how a register of numbered serials is cut into segments, slots and plots, first on small
 * books with literal expectations, then on generated ones. A book comes from the RegisterBook
 * constructor or from bookFromRows, which takes stored rows and decoded SlotSettings. Segments
 * follow the blocks of the rules, slots divide a segment by its size, and a plot is one or more
 * slots held together under one parent serial. The last tests change a book through replaceRows
 * and compare it with one built anew from the resulting rows.
 */
#include "data/records/reservation_book.h"

#include "data/records/book_rules.h"
#include "data/records/registry.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <random>

using namespace reservation_book;

namespace {

// size counts serials and step is the distance between usable places, so a 20/4 slot has 20 / 4 =
// 5 places: one for the parent account and four spares.
SlotRule rule(int size, int step)
{
    return SlotRule{size, step};
}

// The guide's sample book.
RegisterBook sample()
{
    // The arguments run prefix, first serial, last serial, rule, reserved serials, pending
    // serials. 40 stands in both sets because a pending serial is also a reserved one.
    return RegisterBook(QStringLiteral("594060"), 0, 59, rule(20, 4), {0, 4, 40}, {40});
}

// Both ends are inclusive, and the upper one is reached when it lies on the step: range(0, 36, 4)
// gives ten serials, the last being 36.
QList<int> range(int from, int to, int step)
{
    QList<int> out;
    for (int s = from; s <= to; s += step)
        out.append(s);
    return out;
}

// Builds a stored row in the shape bookFromRows reads. cost_id stays in the map even when it holds
// an invalid QVariant, while plot_slots is left out unless a value is given, so the tests meet
// both a null value and an absent key.
QVariantMap row(const QString &account, const QString &source = QStringLiteral("cost"), const QVariant &costId = {},
                const QVariant &plotSlots = {})
{
    QVariantMap m{{QStringLiteral("account_no"), account},
                  {QStringLiteral("source"), source},
                  {QStringLiteral("cost_id"), costId}};
    if (plotSlots.isValid())
        m.insert(QStringLiteral("plot_slots"), plotSlots);
    return m;
}

// The result has twelve digits: the prefix, the serial padded to five digits, and a Luhn check
// digit. Rows and spares overrides are keyed by this text, so tests think in serials and convert
// here.
QString acc(int serial)
{
    return reservation_book::accountOf(QStringLiteral("594060"), serial);
}

// A register 0..99 with rule 20/4 and a block 40-79 holding one shop part 50-59.
const char *blockRules = R"({"all":{"size":20,"step":4},"blocks":[{"prefix":"594060","name":"B1","from":40,"to":79,
    "shops":[{"from":50,"to":59,"name":"سوق","spares":9,"step":4}]}]})";

} // namespace

TEST(RegisterBook, GuideSample)
{
    const RegisterBook b = sample();
    ASSERT_EQ(b.slotCount(), 3);
    EXPECT_EQ(b.slotStart(0), 0);
    EXPECT_EQ(b.slotEnd(0), 19);
    EXPECT_EQ(b.slotStart(1), 20);
    EXPECT_EQ(b.slotEnd(1), 39);
    EXPECT_EQ(b.slotStart(2), 40);
    EXPECT_EQ(b.slotEnd(2), 59);

    // All four kinds in one book: 0, 4 and 40 are reserved. 8 and 44 lie on the step in slots that
    // hold a reservation, so they are kept. 20 lies on the step of an empty slot, so it is free. 1
    // and 23 are off the step and count as between, whether their slot is taken (1) or empty (23).
    const struct
    {
        int serial;
        PlaceKind kind;
    } kinds[] = {{0, PlaceKind::reserved}, {4, PlaceKind::reserved},  {8, PlaceKind::kept},  {20, PlaceKind::free},
                 {1, PlaceKind::between},  {40, PlaceKind::reserved}, {44, PlaceKind::kept}, {23, PlaceKind::between}};
    for (const auto &k : kinds)
        EXPECT_EQ(b.kindOf(k.serial), k.kind) << "serial " << k.serial;

    EXPECT_TRUE(b.isPending(40));
    EXPECT_FALSE(b.isPending(0));
    EXPECT_EQ(b.originalOf(0), 0);
    EXPECT_EQ(b.originalOf(2), 40);
    EXPECT_EQ(b.originalOf(1), std::nullopt);
    EXPECT_EQ(b.ownPlaces(0), (QList<int>{0, 4, 8, 12, 16}));
    EXPECT_EQ(b.freeOwn(0), (QList<int>{8, 12, 16}));
    // Spares count the places beyond the parent, whether taken or not: slot 0 has five places and
    // so four spares, although freeOwn lists just three because serial 4 is reserved too.
    EXPECT_EQ(b.sparesOf(0), 4);
    EXPECT_EQ(b.freeSlots(), 1);
    EXPECT_EQ(b.reservedCount(), 3);
}

TEST(RegisterBook, SlotsOfPlainRegisters)
{
    // The three books cover an even division, a last slot of ten serials instead of twenty, and a
    // register of one serial, which still has one slot.
    const struct
    {
        int to;
        QList<int> starts;
        QList<int> ends;
    } cases[] = {
        {99, {0, 20, 40, 60, 80}, {19, 39, 59, 79, 99}},
        {109, {0, 20, 40, 60, 80, 100}, {19, 39, 59, 79, 99, 109}},
        {0, {0}, {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        const RegisterBook b(QStringLiteral("594060"), 0, c.to, rule(20, 4), {}, {});
        QList<int> starts, ends;
        for (int s = 0; s < b.slotCount(); ++s) {
            starts << b.slotStart(s);
            ends << b.slotEnd(s);
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(b.freeSlots(), b.slotCount());
    }
    // The short last slot keeps the step grid of its own start.
    const RegisterBook b(QStringLiteral("594060"), 0, 109, rule(20, 4), {}, {});
    QList<int> onStep;
    for (int s = 100; s <= 109; ++s)
        if (b.onStep(s))
            onStep << s;
    EXPECT_EQ(onStep, (QList<int>{100, 104, 108}));
    // A serial below the first slot maps to slot 0.
    const RegisterBook high(QStringLiteral("594060"), 500, 599, rule(20, 4), {}, {});
    EXPECT_EQ(high.slotOf(3), 0);
    EXPECT_EQ(high.slotOf(519), 0);
    EXPECT_EQ(high.slotOf(520), 1);
    // Serials past the end map to the last slot, just as those before the start map to the first.
    // slotOf alone therefore does not tell whether a serial belongs to the book.
    EXPECT_EQ(high.slotOf(10000), 4);
}

TEST(RegisterBook, BlocksCutSegments)
{
    struct Seg
    {
        int from, to, size, step;
        const char *block; // nullptr: outside every block
        const char *label;
        bool shop;
    };
    // Rules given as spares and step become a size of (spares + 1) * step. The shop part with 9
    // and 4 gets 40, home_spares 0 with step 4 gets 4, and home_step 2 with the register's four
    // spares gets 10. Blocks are clipped to the book, so Y, written as 90 to 500, ends at 99. A
    // shop part without numbers of its own, such as P, is expected to get 40/4.
    const struct
    {
        const char *name;
        const char *rules;
        QList<Seg> expect;
    } cases[] = {
        {"one block with one shop part",
         blockRules,
         {{0, 39, 20, 4, nullptr, "منزلي", false},
          {40, 49, 20, 4, "B1", "منزلي", false},
          {50, 59, 40, 4, "B1", "سوق", true},
          {60, 79, 20, 4, "B1", "منزلي", false},
          {80, 99, 20, 4, nullptr, "منزلي", false}}},
        {"a block inside an earlier block and a part inside an earlier part are ignored",
         R"({"blocks":[{"prefix":"594060","name":"A","from":10,"to":60,"shops":[{"from":20,"to":40,"name":"P"},
            {"from":25,"to":30,"name":"Q"}]},{"prefix":"594060","name":"C","from":30,"to":50}]})",
         {{0, 9, 20, 4, nullptr, "منزلي", false},
          {10, 19, 20, 4, "A", "منزلي", false},
          {20, 40, 40, 4, "A", "P", true},
          {41, 60, 20, 4, "A", "منزلي", false},
          {61, 99, 20, 4, nullptr, "منزلي", false}}},
        {"a block of another register and one beyond the book are left out",
         R"({"blocks":[{"prefix":"594061","name":"X","from":0,"to":50},{"prefix":"594060","name":"Y","from":90,"to":500}]})",
         {{0, 89, 20, 4, nullptr, "منزلي", false}, {90, 99, 20, 4, "Y", "منزلي", false}}},
        {"home spares 0 without a home step gives one-place slots of 4",
         R"({"blocks":[{"prefix":"594060","name":"H","from":0,"to":99,"home_spares":0}]})",
         {{0, 99, 4, 4, "H", "منزلي", false}}},
        {"home step without home spares takes the register's spares",
         R"({"all":{"size":20,"step":4},"blocks":[{"prefix":"594060","name":"H","from":0,"to":99,"home_step":2}]})",
         {{0, 99, 10, 2, "H", "منزلي", false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RegisterBook b = reservation_book::bookFromRows(0, QStringLiteral("594060"), {},
                                                              SlotSettings::decode(QString::fromUtf8(c.rules)), 99);
        // Fatal, because the loop below reads both lists with the same index.
        ASSERT_EQ(b.segments().size(), c.expect.size());
        for (int i = 0; i < c.expect.size(); ++i) {
            const BookSegment &got = b.segments().at(i);
            const Seg &want = c.expect.at(i);
            SCOPED_TRACE(i);
            EXPECT_EQ(got.from, want.from);
            EXPECT_EQ(got.to, want.to);
            EXPECT_EQ(got.rule.size, want.size);
            EXPECT_EQ(got.rule.step, want.step);
            EXPECT_EQ(got.block.has_value(), want.block != nullptr);
            // The texts are compared only when both sides have a block, so a mismatch is reported
            // above without dereferencing an empty optional or a null pointer.
            if (want.block && got.block) {
                EXPECT_EQ(*got.block, QString::fromUtf8(want.block));
            }
            EXPECT_EQ(got.label, QString::fromUtf8(want.label));
            EXPECT_EQ(got.shop, want.shop);
        }
    }
    // The shop part's slot of 40/4 is cut short by the part's end.
    const RegisterBook b = reservation_book::bookFromRows(0, QStringLiteral("594060"), {row(acc(50))},
                                                          SlotSettings::decode(QString::fromUtf8(blockRules)), 99);
    // Slots are numbered across segments: 0-39 gives slots 0 and 1, 40-49 gives slot 2, so serial
    // 50 opens slot 3. Its rule allows ten places, but the segment ends at 59 and leaves three.
    const int s = b.slotOf(50);
    EXPECT_EQ(b.slotStart(s), 50);
    EXPECT_EQ(b.slotEnd(s), 59);
    EXPECT_EQ(b.ownPlaces(s), (QList<int>{50, 54, 58}));
    // 48 is on the grid of the slot 40-49 (40 + 2 * 4), and that slot holds no reservation. The
    // plot at 50 does not reach back over the segment boundary.
    EXPECT_EQ(b.kindOf(48), PlaceKind::free);
}

// plot_slots in a row is a wish. The width reached stops before the first later slot that holds a
// reservation or lies in another segment, so a wish for three slots at serial 0 gives one slot
// when 20 is reserved and three when nothing follows.
TEST(RegisterBook, PlotWidths)
{
    const QString p = QStringLiteral("594060");
    const struct
    {
        const char *name;
        const char *rules; // nullptr: the default rules
        QList<QVariantMap> rows;
        int slot;          // first slot of the plot asked about
        int width;         // expected width
        QList<int> places; // expected own places
    } cases[] = {
        {"three slots asked, next slot reserved",
         nullptr,
         {row(acc(0), "book", {}, 3), row(acc(20))},
         0,
         1,
         range(0, 16, 4)},
        {"three slots asked, two free slots follow", nullptr, {row(acc(0), "book", {}, 3)}, 0, 3, range(0, 56, 4)},
        // Block 40-79 starts a new segment, so a plot beginning at 20 cannot grow past 39.
        {"width stops at the segment boundary", blockRules, {row(acc(20), "book", {}, 3)}, 1, 1, range(20, 36, 4)},
        {"a later row for the same serial replaces the width",
         nullptr,
         {row(acc(0), "book", {}, 3), row(acc(0), "cost", QStringLiteral("c1"), 2)},
         0,
         2,
         range(0, 36, 4)},
        {"plot_slots 1 keeps a single slot",
         nullptr,
         {row(acc(0), "book", {}, 1), row(acc(60))},
         0,
         1,
         range(0, 16, 4)},
        {"plot_slots given as a real number", nullptr, {row(acc(0), "book", {}, 2.0)}, 0, 2, range(0, 36, 4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SlotSettings rules = SlotSettings::decode(c.rules ? QString::fromUtf8(c.rules) : QString());
        const RegisterBook b = reservation_book::bookFromRows(0, p, c.rows, rules, 99);
        EXPECT_EQ(b.widthOf(c.slot), c.width);
        EXPECT_EQ(b.ownPlaces(c.slot), c.places);
        for (int s = c.slot; s < c.slot + c.width; ++s)
            EXPECT_EQ(b.plotOf(s), c.slot) << "slot " << s;
        // Asked only if a slot follows the plot, since the slot after the last one does not exist.
        if (c.slot + c.width < b.slotCount()) {
            EXPECT_NE(b.plotOf(c.slot + c.width), c.slot);
        }
    }
}

TEST(RegisterBook, OwnAccountInSecondSlotSplitsThePlot)
{
    // A property booked with two slots whose second slot later receives one
    // of its own meters: the plot shrinks to one slot and the second slot
    // becomes a plot whose parent is its first reserved serial.
    const QString p = QStringLiteral("594060");
    const RegisterBook b = reservation_book::bookFromRows(0, p, {row(acc(0), "book", {}, 2), row(acc(24), "book")},
                                                          SlotSettings::decode({}), 99);
    // 24 lies in slot 1 (20-39), so the wish for two slots ends before it. Slots 0 and 1 are now
    // separate plots, which leaves three of the five slots free. 20 is a kept place of the second
    // plot even though it comes before that plot's parent.
    EXPECT_EQ(b.widthOf(0), 1);
    EXPECT_EQ(b.plotOf(1), 1);
    EXPECT_EQ(b.originalOf(1), 24);
    EXPECT_EQ(b.kindOf(20), PlaceKind::kept);
    EXPECT_EQ(b.freeSlots(), 3);
}

TEST(RegisterBook, SparesOverrides)
{
    const QString p = QStringLiteral("594060");
    // Makes rules that hold one override, keyed by the full account number. The account goes in
    // first and consists of digits, so the second arg call finds just %2 left to replace.
    auto settings = [&](int serial, int spares) {
        return SlotSettings::decode(QStringLiteral("{\"spares\":{\"%1\":%2}}").arg(acc(serial)).arg(spares));
    };
    {
        SCOPED_TRACE("override 9 in 20/4: two slots, ten places");
        const RegisterBook b = reservation_book::bookFromRows(0, p, {row(acc(0))}, settings(0, 9), 99);
        // Nine spares and the parent need ten places. A 20/4 slot has five, so the plot takes
        // slots 0 and 1 without any plot_slots in the row.
        EXPECT_EQ(b.widthOf(0), 2);
        EXPECT_EQ(b.ownPlaces(0), range(0, 36, 4));
        EXPECT_EQ(b.sparesOf(0), 9);
        EXPECT_EQ(b.plotOf(1), 0);
        EXPECT_EQ(b.freeSlots(), 3);
    }
    {
        SCOPED_TRACE("override 2: the first three places of one slot");
        const RegisterBook b = reservation_book::bookFromRows(0, p, {row(acc(0))}, settings(0, 2), 99);
        EXPECT_EQ(b.widthOf(0), 1);
        EXPECT_EQ(b.ownPlaces(0), (QList<int>{0, 4, 8}));
        // The plot owns three of the five places in its slot. 12 and 16 are therefore of kind free
        // although plotOf names a plot for the slot, so a free place does not imply a free slot.
        EXPECT_EQ(b.kindOf(8), PlaceKind::kept);
        EXPECT_EQ(b.kindOf(12), PlaceKind::free);
        EXPECT_EQ(b.kindOf(16), PlaceKind::free);
    }
    {
        SCOPED_TRACE("override on an unreserved account still forms a plot");
        const RegisterBook b = reservation_book::bookFromRows(0, p, {}, settings(40, 4), 99);
        EXPECT_EQ(b.plotOf(2), 2);
        // The parent reported here is not reserved, since the override alone made the plot. Code
        // that reads originalOf must not take its result for a reserved serial.
        EXPECT_EQ(b.originalOf(2), 40);
        EXPECT_EQ(b.freeSlots(), 4);
    }
    {
        SCOPED_TRACE("override replaces the width a row asked for");
        const RegisterBook b = reservation_book::bookFromRows(0, p, {row(acc(0), "book", {}, 4)}, settings(0, 4), 99);
        // Four spares and the parent fill exactly one slot, and that result of 1 takes the place
        // of the four slots in the row.
        EXPECT_EQ(b.widthOf(0), 1);
    }
}

TEST(RegisterBook, WidthsKeepInsertionOrder)
{
    // Two overlapping plots made by overrides of unreserved accounts: the
    // one stored first owns the shared slot.
    const SerialMap spares{{40, 9}, {0, 14}};
    const RegisterBook b(QStringLiteral("594060"), 0, 99, rule(20, 4), {}, {}, {}, {}, spares);
    ASSERT_EQ(b.widths().size(), 2);
    EXPECT_EQ(b.widths().at(0).first, 2);
    EXPECT_EQ(b.widths().at(1).first, 0);
    EXPECT_EQ(b.plotOf(2), 2);
    EXPECT_EQ(b.plotOf(1), 0);
    EXPECT_EQ(b.plotOf(3), 2);

    const SerialMap reversed{{0, 14}, {40, 9}};
    const RegisterBook r(QStringLiteral("594060"), 0, 99, rule(20, 4), {}, {}, {}, {}, reversed);
    EXPECT_EQ(r.plotOf(2), 0);
}

TEST(RegisterBook, RowsAreFilteredAndOutsideSerialsOnlyCount)
{
    const QString p = QStringLiteral("594060");
    const QList<QVariantMap> rows = {
        row(acc(4)),
        row(acc(8), "book"),                        // pending
        row(acc(12), "book", QStringLiteral("c9")), // used booking
        row(acc(16), "book", QStringLiteral("")),   // empty cost id: pending
        row(QStringLiteral("59406000001")),         // eleven characters
        row(QStringLiteral("594061000045")),        // another register
        row(acc(700)),                              // outside the book
        QVariantMap{{QStringLiteral("holder"), QStringLiteral("x")}},
    };
    const RegisterBook b = reservation_book::bookFromRows(0, p, rows, SlotSettings::decode({}), 99);
    // Counted are 4, 8, 12, 16 and 700. The short number, the account of the other register and
    // the row without account_no are dropped.
    EXPECT_EQ(b.reservedCount(), 5);
    // A row is pending when its source is book and its cost id is null or empty. 12 has a cost id
    // and 4 comes from cost, so neither is listed.
    EXPECT_EQ(b.pending(), (QSet<int>{8, 16}));
    EXPECT_TRUE(b.isReserved(700));
    // 700 must stay out of plot building. slotOf maps a serial past the end to the last slot, so
    // treating it like the others would mark slot 4 as taken and leave three free slots instead of
    // four.
    EXPECT_EQ(b.freeSlots(), 4);
    EXPECT_EQ(b.slotCount(), 5);
}

TEST(RegisterBook, AccountNumbers)
{
    // The check digit is 1 because doubling alternate digits of 59406000004 from the right, and
    // adding the digits of each result, sums to 29, one short of a multiple of ten.
    EXPECT_EQ(reservation_book::accountOf(QStringLiteral("594060"), 4), QStringLiteral("594060000041"));
    // 0 needs full padding and 99999 is the largest serial five digits can hold. mid(6, 5) cuts
    // the serial out from between the prefix and the check digit.
    for (int serial : {0, 1, 99, 12345, 99999}) {
        const QString a = reservation_book::accountOf(QStringLiteral("595555"), serial);
        EXPECT_EQ(a.size(), 12);
        EXPECT_TRUE(registry::luhnValid(a)) << a.toStdString();
        EXPECT_EQ(a.mid(6, 5).toInt(), serial);
    }
}

// Invariants over generated books: whatever the rules and reservations, the
// cut covers the book without gaps and every plot stays inside its segment.
TEST(RegisterBook, GeneratedBooksKeepTheirInvariants)
{
    // With a fixed seed, one build generates the same 300 books on each run, so the round in a
    // failure trace leads back to the same book. Adding or removing a call to pick shifts the
    // draws that come after it.
    std::mt19937 gen(20260315u);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    const QString p = QStringLiteral("594060");

    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int from = pick(0, 50);
        const int to = from + pick(0, 400);
        QJsonObject all{{QStringLiteral("size"), pick(1, 30)}, {QStringLiteral("step"), pick(1, 6)}};
        QJsonArray blocks;
        for (int i = pick(0, 3); i > 0; --i) {
            // A block may start up to 20 serials past the book or end beyond it, and a part may
            // start ten serials before its block or run past its end. These ranges are wide on
            // purpose: the cut has to clip or drop such pieces.
            const int bf = pick(0, to + 20);
            const int bt = bf + pick(0, 150);
            QJsonArray shops;
            for (int j = pick(0, 3); j > 0; --j) {
                const int sf = pick(bf - 10, bt);
                shops.append(QJsonObject{{QStringLiteral("from"), sf},
                                         {QStringLiteral("to"), sf + pick(0, 60)},
                                         {QStringLiteral("spares"), pick(0, 9)},
                                         {QStringLiteral("step"), pick(1, 5)}});
            }
            QJsonObject block{{QStringLiteral("prefix"), p},
                              {QStringLiteral("name"), QStringLiteral("b%1").arg(i)},
                              {QStringLiteral("from"), bf},
                              {QStringLiteral("to"), bt},
                              {QStringLiteral("shops"), shops}};
            if (pick(0, 1))
                block.insert(QStringLiteral("home_spares"), pick(0, 6));
            if (pick(0, 1))
                block.insert(QStringLiteral("home_step"), pick(1, 5));
            blocks.append(block);
        }
        QJsonObject spares;
        // The same serial can be drawn twice, and then insert replaces the earlier value. 0 is a
        // legal override and asks for a plot with the parent place alone.
        for (int i = pick(0, 3); i > 0; --i)
            spares.insert(acc(pick(from, to)), pick(0, 15));
        const QJsonObject rulesJson{
            {QStringLiteral("all"), all}, {QStringLiteral("blocks"), blocks}, {QStringLiteral("spares"), spares}};
        const SlotSettings settings =
            SlotSettings::decode(QString::fromUtf8(QJsonDocument(rulesJson).toJson(QJsonDocument::Compact)));

        QList<QVariantMap> rows;
        // Serials reach five past either end of the book, with 0 as the floor, so some rows fall
        // outside it. Two rows may also draw the same serial, which tests how repeated accounts
        // are merged.
        for (int i = pick(0, 25); i > 0; --i)
            rows.append(row(acc(pick(from > 5 ? from - 5 : 0, to + 5)), pick(0, 1) ? "book" : "cost",
                            pick(0, 1) ? QVariant() : QVariant(QStringLiteral("c")), pick(1, 4)));

        const RegisterBook b = reservation_book::bookFromRows(from, p, rows, settings, to);

        // Segments: consecutive, from..to, no gaps.
        ASSERT_FALSE(b.segments().isEmpty());
        EXPECT_EQ(b.segments().first().from, from);
        EXPECT_EQ(b.segments().last().to, to);
        for (int i = 0; i < b.segments().size(); ++i) {
            EXPECT_LE(b.segments().at(i).from, b.segments().at(i).to);
            if (i > 0) {
                EXPECT_EQ(b.segments().at(i).from, b.segments().at(i - 1).to + 1);
            }
        }
        // Slots: consecutive, inside their segment, never longer than its size.
        ASSERT_GE(b.slotCount(), 1);
        EXPECT_EQ(b.slotStart(0), from);
        EXPECT_EQ(b.slotEnd(b.slotCount() - 1), to);
        for (int s = 0; s < b.slotCount(); ++s) {
            // slotSegments holds, for each slot, an index into segments(). The length is checked
            // against an upper limit because the last slot of a segment may be shorter: 20 serials
            // per slot over 0-109 leaves ten for the last.
            const BookSegment &seg = b.segments().at(b.slotSegments()[size_t(s)]);
            EXPECT_GE(b.slotStart(s), seg.from);
            EXPECT_LE(b.slotEnd(s), seg.to);
            EXPECT_LE(b.slotEnd(s) - b.slotStart(s) + 1, seg.rule.size);
            if (s > 0) {
                EXPECT_EQ(b.slotStart(s), b.slotEnd(s - 1) + 1);
            }
        }
        for (int serial = from; serial <= to; ++serial) {
            const int s = b.slotOf(serial);
            ASSERT_GE(serial, b.slotStart(s));
            ASSERT_LE(serial, b.slotEnd(s));
        }
        // Stored widths: at least one slot, inside one segment, later slots free.
        for (const auto &[k, w] : b.widths()) {
            EXPECT_GE(w, 1);
            for (int t = k + 1; t < k + w; ++t) {
                // Fatal, because the next line indexes slotSegments with t. The search for
                // reservations starts at k + 1, as the first slot is where the plot's own parent
                // lies.
                ASSERT_LT(t, b.slotCount());
                EXPECT_EQ(b.slotSegments()[size_t(t)], b.slotSegments()[size_t(k)]);
                for (int serial = b.slotStart(t); serial <= b.slotEnd(t); ++serial)
                    EXPECT_FALSE(b.isReserved(serial));
            }
        }
        // Plots, places and kinds agree.
        int free = 0;
        for (int s = 0; s < b.slotCount(); ++s) {
            const std::optional<int> plot = b.plotOf(s);
            bool hasReserved = false;
            for (int serial = b.slotStart(s); serial <= b.slotEnd(s); ++serial)
                hasReserved = hasReserved || b.isReserved(serial);
            // The rule runs one way: a reservation forces a plot, but a plot may exist without any
            // reservation when a spares override made it.
            if (hasReserved) {
                EXPECT_TRUE(plot.has_value()) << "slot " << s;
            }
            if (!plot) {
                ++free;
                EXPECT_EQ(b.originalOf(s), std::nullopt);
                continue;
            }
            EXPECT_LE(*plot, s);
            const std::optional<int> parent = b.originalOf(s);
            ASSERT_TRUE(parent.has_value());
            // The parent lies in the plot's first slot, even when s is a later one. A reservation
            // in a later slot would have cut the width before that slot.
            EXPECT_GE(*parent, b.slotStart(*plot));
            EXPECT_LE(*parent, b.slotEnd(*plot));
            const QList<int> own = b.ownPlaces(*plot);
            EXPECT_FALSE(own.isEmpty());
            EXPECT_EQ(b.sparesOf(*plot), own.size() - 1);
            for (int i = 0; i < own.size(); ++i) {
                if (i > 0) {
                    EXPECT_LT(own.at(i - 1), own.at(i));
                }
                EXPECT_TRUE(b.onStep(own.at(i)));
                EXPECT_EQ(b.slotSegments()[size_t(b.slotOf(own.at(i)))], b.slotSegments()[size_t(*plot)]);
                // A place counts as kept where its slot answers to this plot;
                // an earlier stored plot may claim the slot first.
                if (b.plotOf(b.slotOf(own.at(i))) == *plot) {
                    EXPECT_EQ(b.kindOf(own.at(i)), b.isReserved(own.at(i)) ? PlaceKind::reserved : PlaceKind::kept);
                }
            }
            for (int f : b.freeOwn(*plot))
                EXPECT_FALSE(b.isReserved(f));
        }
        EXPECT_EQ(b.freeSlots(), free);
        for (int serial : b.pending())
            EXPECT_TRUE(b.isReserved(serial));
        // An unreserved serial on the step in a slot with a plot is not checked here, because it
        // may be kept or free. With an override of two spares in a 20/4 slot, 8 is kept and 12 is
        // free.
        for (int serial = from; serial <= to; ++serial) {
            const PlaceKind k = b.kindOf(serial);
            if (b.isReserved(serial)) {
                EXPECT_EQ(k, PlaceKind::reserved);
            } else if (!b.onStep(serial)) {
                EXPECT_EQ(k, PlaceKind::between);
            } else if (!b.plotOf(b.slotOf(serial))) {
                EXPECT_EQ(k, PlaceKind::free);
            }
        }
    }
}

namespace {

// Everything a reader of the book can see, slot by slot and serial by serial.
void expectSameBook(const RegisterBook &got, const RegisterBook &want)
{
    // Compares the stored sets and lists first, then the answers given per slot and per serial. A
    // cached plot or an index entry left over from before a write would show up in the second
    // group.
    EXPECT_TRUE(got.sameLayout(want));
    EXPECT_EQ(got.reserved(), want.reserved());
    EXPECT_EQ(got.pending(), want.pending());
    EXPECT_EQ(got.widths(), want.widths());
    EXPECT_EQ(got.placeCaps(), want.placeCaps());
    EXPECT_EQ(got.freeSlots(), want.freeSlots());
    EXPECT_EQ(got.reservedCount(), want.reservedCount());
    for (int s = 0; s < want.slotCount(); ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(got.plotOf(s), want.plotOf(s));
        EXPECT_EQ(got.widthOf(s), want.widthOf(s));
        EXPECT_EQ(got.originalOf(s), want.originalOf(s));
        EXPECT_EQ(got.ownPlaces(s), want.ownPlaces(s));
        EXPECT_EQ(got.freeOwn(s), want.freeOwn(s));
    }
    // A fatal check returns from this helper alone: the first wrong kind skips the suggestions
    // below, but the calling test goes on.
    for (int x = want.from(); x <= want.to(); ++x)
        ASSERT_EQ(got.kindOf(x), want.kindOf(x)) << x;
    // An empty parent asks for a new property, while 0 and 120 ask for further meters of an
    // existing one. Neither serial has to be reserved in the book, since both books merely have to
    // agree.
    for (std::optional<int> parent : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{120}})
        EXPECT_EQ(got.suggest(3, 2, QStringLiteral("home"), parent), want.suggest(3, 2, QStringLiteral("home"), parent));
}

} // namespace

// A write taken in place gives the book a fresh build over the changed rows
// gives: bookings, withdrawals and pulls alike.
TEST(RegisterBook, ReplacedRowsMatchAFreshBuild)
{
    // The override key is an account number, so the JSON is closed around acc(160). Seven spares
    // and the parent need eight places, which gives that plot slots 8 and 9 and ends it at 199,
    // right before the block.
    const SlotSettings settings = SlotSettings::decode(QString::fromUtf8(
        R"({"all":{"size":20,"step":4},"blocks":[{"prefix":"594060","name":"B1","from":200,"to":299,
        "shops":[{"from":240,"to":259,"name":"سوق","spares":9,"step":4}]}],"spares":{")") +
        acc(160) + QStringLiteral(R"(":7}})"));
    // A home plot of two slots at 0, a plot of three at 100 (cut to two by 140),
    // a single at 140, a spares override at 160, one in the block's shop.
    const QList<QVariantMap> base{row(acc(0), QStringLiteral("cost"), QStringLiteral("c1"), 2),
                                  row(acc(4), QStringLiteral("cost"), QStringLiteral("c1")),
                                  row(acc(100), QStringLiteral("book"), {}, 3),
                                  row(acc(140)),
                                  row(acc(160)),
                                  row(acc(240), QStringLiteral("book"), {}, 1)};
    // serials and rows are the arguments of replaceRows, and fresh is the full row list after the
    // same write. Writing the result out separately keeps the expected book independent of
    // replaceRows.
    struct Case
    {
        const char *name;
        QList<int> serials;       // serials whose rows are replaced
        QList<QVariantMap> rows;  // their rows now
        QList<QVariantMap> fresh; // every row after the write, in store order
    };
    // With the row of 0 gone, the wish for two slots goes too, and 4 is the one reserved serial
    // left in slot 0.
    QList<QVariantMap> withoutFirst = base;
    withoutFirst.removeAt(0);
    // Once 140 is gone, slot 7 is empty and the plot at 100 grows from two slots back to three.
    // That works only if the wish for three is still known after the plot was cut.
    QList<QVariantMap> without140 = base;
    without140.removeAt(3);
    QList<QVariantMap> pulled = base;
    // Overwritten at its old index, so the store order stays as it was. The cost id takes 100 out
    // of the pending set, and plot_slots 1 ends the wish for three slots.
    pulled[2] = row(acc(100), QStringLiteral("book"), QStringLiteral("c9"), 1);
    const QList<Case> cases{
        {"a booking in a free slot", {}, {row(acc(60), QStringLiteral("book"), {}, 2)},
         base + QList<QVariantMap>{row(acc(60), QStringLiteral("book"), {}, 2)}},
        {"a new plot of three cut short by a reservation in its way", {}, {row(acc(20), QStringLiteral("book"), {}, 3)},
         base + QList<QVariantMap>{row(acc(20), QStringLiteral("book"), {}, 3)}},
        {"a later meter in a plot's own slot", {}, {row(acc(8), QStringLiteral("book"))},
         base + QList<QVariantMap>{row(acc(8), QStringLiteral("book"))}},
        {"a later meter in the plot's second slot", {}, {row(acc(24), QStringLiteral("book"))},
         base + QList<QVariantMap>{row(acc(24), QStringLiteral("book"))}},
        {"a neighbour's spare place taken", {}, {row(acc(104), QStringLiteral("book")), row(acc(108), QStringLiteral("book"))},
         base + QList<QVariantMap>{row(acc(104), QStringLiteral("book")), row(acc(108), QStringLiteral("book"))}},
        {"a booking inside another's stored width shrinks it", {}, {row(acc(120), QStringLiteral("book"))},
         base + QList<QVariantMap>{row(acc(120), QStringLiteral("book"))}},
        {"a booking in a block's shop", {}, {row(acc(244), QStringLiteral("book"), {}, 2)},
         base + QList<QVariantMap>{row(acc(244), QStringLiteral("book"), {}, 2)}},
        {"a withdrawn plot's parent", {0}, {}, withoutFirst},
        {"a deleted reservation that cut a plot short", {140}, {}, without140},
        {"a pull from another device: booked costed, its width dropped", {100},
         {row(acc(100), QStringLiteral("book"), QStringLiteral("c9"), 1)}, pulled},
        {"a pull from another device of a serial it had too", {}, {row(acc(140), QStringLiteral("cost"), QStringLiteral("c3"))},
         base + QList<QVariantMap>{row(acc(140), QStringLiteral("cost"), QStringLiteral("c3"))}},
        {"a serial outside the register and a row of another", {},
         {row(acc(999)), row(reservation_book::accountOf(QStringLiteral("594061"), 30))},
         base + QList<QVariantMap>{row(acc(999)), row(reservation_book::accountOf(QStringLiteral("594061"), 30))}},
        {"nothing changed", {140}, {row(acc(140))}, base},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RegisterBook book = bookFromRows(0, QStringLiteral("594060"), base, settings, 299);
        (void)book.ownPlaces(0); // a cached plot must not outlive the write
        (void)book.ownPlaces(5);
        book.replaceRows(c.serials, c.rows);
        expectSameBook(book, bookFromRows(0, QStringLiteral("594060"), c.fresh, settings, 299));
    }
}

// Many writes in a row, against a fresh build after each.
TEST(RegisterBook, ReplacedRowsMatchAFreshBuildOverManyWrites)
{
    const SlotSettings settings = SlotSettings::decode(QStringLiteral(R"({"all":{"size":20,"step":4}})"));
    std::mt19937 gen(11u);
    std::uniform_int_distribution<int> serial(0, 499), width(1, 3), what(0, 3);
    QList<QVariantMap> rows;
    RegisterBook book = bookFromRows(0, QStringLiteral("594060"), rows, settings, 499);
    for (int i = 0; i < 200; ++i) {
        const int x = serial(gen);
        const int held = int(std::count_if(rows.begin(), rows.end(), [&](const QVariantMap &r) {
            return r.value(QStringLiteral("account_no")).toString() == acc(x);
        }));
        // what is drawn only for a held serial, because the condition stops early otherwise. One
        // in four such draws withdraws the serial, and the rest skip the round without a write.
        if (held && what(gen) == 0) {
            rows.removeIf([&](const QVariantMap &r) { return r.value(QStringLiteral("account_no")).toString() == acc(x); });
            book.replaceRows({x}, {});
        } else if (!held) {
            // Only serials not yet held are added, so an account occurs at most once in rows.
            // Appending keeps the list in the order of the writes, which matters because
            // expectSameBook compares widths in their stored order.
            const QVariantMap r = row(acc(x), QStringLiteral("book"), {}, width(gen));
            rows.append(r);
            book.replaceRows({}, {r});
        } else {
            continue;
        }
        SCOPED_TRACE(i);
        expectSameBook(book, bookFromRows(0, QStringLiteral("594060"), rows, settings, 499));
        // The helper cannot end this test itself. Stopping at the first failing round keeps one
        // wrong write from being reported again in the rounds built on top of it.
        if (HasFailure())
            return;
    }
}
