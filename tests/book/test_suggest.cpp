/*
 * Checks which serials a book proposes for a new property or for a further meter of an existing
 * one. Without a parent, suggest looks for a run of slots that have no plot. With a parent it
 * offers places of the parent's own plot, then places lent by neighbouring plots, then free ones.
 * Small books compare against literal picks, and generated books against two slow searches,
 * scanPlotOf and bruteNewPlot, that use just the basic accessors of the book. pickOf, which
 * classifies one tapped serial, has to agree with suggest.
 */
#include "data/records/reservation_book.h"

#include "data/records/book_rules.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <random>

using namespace reservation_book;

namespace {

const QString reg = QStringLiteral("594060");

// Drops source and owner, for checks where the chosen serials and their order are enough.
QList<int> serials(const QList<Pick> &picks)
{
    QList<int> out;
    for (const Pick &p : picks)
        out.append(p.serial);
    return out;
}

QList<int> range(int from, int to, int step)
{
    QList<int> out;
    for (int s = from; s <= to; s += step)
        out.append(s);
    return out;
}

// A book without blocks that starts at 0, so slot n begins at serial 20 * n and has five places.
// plotSlots maps a serial to the slots wished for it: {40, 2} asks for 40-79.
RegisterBook plain(int to, const QSet<int> &reserved = {}, const SerialMap &plotSlots = {})
{
    return RegisterBook(reg, 0, to, SlotRule{20, 4}, reserved, {}, {}, plotSlots);
}

// The plot of a slot as the book defined it before it kept an index: the
// stored widths in insertion order, then a slot holding a reserved serial.
std::optional<int> scanPlotOf(const RegisterBook &b, int slot)
{
    // The first stored width that covers the slot wins. With widths (2, 2) and (0, 3) stored in
    // that order, slot 2 belongs to plot 2 and slot 1 to plot 0.
    for (const auto &[k, w] : b.widths())
        if (k <= slot && slot < k + w && b.slotSegments()[size_t(slot)] == b.slotSegments()[size_t(k)])
            return k;
    for (int s = b.slotStart(slot); s <= b.slotEnd(slot); ++s)
        if (b.isReserved(s))
            return slot;
    return std::nullopt;
}

// The first places of the first run of plot-less slots a new property of
// `kind` finds, searched slot by slot without the book's own helpers.
QList<int> bruteNewPlot(const RegisterBook &b, int count, int spares, const QString &kind)
{
    const bool shopLike = kind == QLatin1String("shop") || kind == QLatin1String("industry");
    bool hasShop = false;
    for (const BookSegment &g : b.segments())
        hasShop = hasShop || g.shop;
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < b.slotCount(); ++j) {
            const BookSegment &seg = b.segments().at(b.slotSegments()[size_t(j)]);
            // Inside a block, the part must match the kind: shop parts for shop and industry,
            // other parts for the rest. Outside blocks, only shop-like kinds are turned away, and
            // only if the book has a shop part somewhere. The second pass ignores this preference,
            // so a property still finds a place when the preferred areas are full.
            const bool skip = seg.block ? seg.shop != shopLike : (shopLike && hasShop);
            if (pass == 0 && skip)
                continue;
            // At least one place per slot, since a step larger than the size would give 0 and the
            // next line divides by it.
            const int p = std::max(1, seg.rule.size / seg.rule.step);
            // Rounds (spares + 1) / p up. With five places per slot, nine spares give 14 / 5 = 2
            // slots and four spares give 9 / 5 = 1.
            const int n = (spares + p) / p;
            // Checked before the loop, which indexes slotSegments up to j + n - 1. The negation in
            // the loop tests whether a plot exists, not its number, so plot 0 counts as a plot.
            bool ok = j + n <= b.slotCount();
            for (int t = j; ok && t < j + n; ++t)
                ok = b.slotSegments()[size_t(t)] == b.slotSegments()[size_t(j)] && !scanPlotOf(b, t);
            if (!ok)
                continue;
            // Places come from the n slots of the run alone, so a request for more gets fewer: six
            // homes with four spares get the five places of one slot.
            QList<int> out;
            for (int t = j; t < j + n; ++t)
                for (int s = b.slotStart(t); s <= b.slotEnd(t); s += seg.rule.step)
                    if (out.size() < count)
                        out.append(s);
            return out;
        }
    }
    return {};
}

} // namespace

TEST(Suggest, NewProperties)
{
    // Shop part 50-59 (10 places of step 4 would need 40 serials: slots of
    // 40 with 10 places) inside block 40-79 of register 0-199.
    const QList<BookBlock> blocks{
        BookBlock{reg, QStringLiteral("B"), 40, 79, std::nullopt, std::nullopt,
                  {BlockPart{50, 59, QStringLiteral("سوق"), true, 9, 4}}}};
    const RegisterBook withShop(reg, 0, 199, SlotRule{20, 4}, {}, {}, blocks);
    // 45 is off the step but still takes slot 2, so the first free slots are 3 and 4. A shop with
    // nine spares needs both and starts at 60.
    const RegisterBook taken = plain(99, {0, 20, 45});

    const struct
    {
        const char *name;
        // The reference binds to the temporaries made in the braces below. Brace initialisation of
        // an aggregate extends their lifetime to that of the array, so they are still alive in the
        // loop.
        const RegisterBook &book;
        int count;
        int spares;
        const char *kind;
        QList<int> expected;
    } cases[] = {
        {"one home account: the first place", plain(99), 1, 4, "home", {0}},
        {"five homes: slot 0", plain(99), 5, 4, "home", range(0, 16, 4)},
        {"six homes: still five", plain(99), 6, 4, "home", range(0, 16, 4)},
        {"shop: two free slots in a row", taken, 3, 9, "shop", {60, 64, 68}},
        {"home: first free slot", taken, 2, 4, "home", {60, 64}},
        {"shop goes to the shop part first", withShop, 2, 9, "shop", {50, 54}},
        {"industry is shop-like", withShop, 1, 9, "industry", {50}},
        {"home skips the shop part", withShop, 1, 4, "home", {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Pick> picks = c.book.suggest(c.count, c.spares, QString::fromLatin1(c.kind), std::nullopt);
        EXPECT_EQ(serials(picks), c.expected);
        for (const Pick &p : picks) {
            EXPECT_EQ(p.source, PickFrom::free);
            EXPECT_EQ(p.owner, std::nullopt);
        }
    }
}

TEST(Suggest, RunsDoNotCrossSegments)
{
    // Segments 0-29 (outside) and 30-69 (block home area): a shop in a book
    // without shop parts needs two slots; 20-29 and 30-49 lie in two
    // segments, so the run starts at 30.
    const QList<BookBlock> blocks{BookBlock{reg, QStringLiteral("B"), 30, 69, std::nullopt, std::nullopt, {}}};
    const RegisterBook b(reg, 0, 69, SlotRule{20, 4}, {0}, {}, blocks);
    // Pass one keeps shops out of home areas; the outside stretch 20-29 is a
    // single short slot. Pass two takes 30-49 + 50-69.
    EXPECT_EQ(serials(b.suggest(2, 9, QStringLiteral("shop"), std::nullopt)), QList<int>({30, 34}));
}

TEST(Suggest, LaterMeters)
{
    // The five places of a 20/4 slot. In a book that ends at 19 this leaves nothing to offer, and
    // the last case expects an empty list, not an error.
    const QSet<int> full{0, 4, 8, 12, 16};
    // In the second case slots 1, 3 and 4 lend in turn, one place per round: 64, then 36, then 84,
    // and 68 opens the second round. 36 comes before 24 because it is nearer to the parent at 40.
    // Slots 0 and 5 are free but not used, since neighbours go first.
    const struct
    {
        const char *name;
        RegisterBook book;
        int parent;
        int count;
        QList<Pick> expected;
    } cases[] = {
        {"own places first, in order",
         plain(99, {0, 8}),
         0,
         2,
         {{4, PickFrom::own, {}}, {12, PickFrom::own, {}}}},
        {"full plot: neighbours alternate, later side first, nearest places first",
         plain(119, {40, 44, 48, 52, 56, 60, 20, 80}),
         40,
         4,
         {{64, PickFrom::neighbour, 60}, {36, PickFrom::neighbour, 20}, {84, PickFrom::neighbour, 80},
          {68, PickFrom::neighbour, 60}}},
        {"a neighbour's parent account is never offered",
         plain(59, {0, 4, 8, 12, 16, 20, 44}),
         20,
         6,
         {{24, PickFrom::own, {}}, {28, PickFrom::own, {}}, {32, PickFrom::own, {}}, {36, PickFrom::own, {}},
          {40, PickFrom::neighbour, 44}, {48, PickFrom::neighbour, 44}}},
        {"no place at all: nothing", plain(19, full), 0, 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.book.suggest(c.count, 4, QStringLiteral("home"), c.parent), c.expected);
    }
}

TEST(Suggest, LaterMeterNeighbourOrderAndFreeSlots)
{
    // Parent plot 5 (serials 100-119) full. Plots 6 and 4 lie at distance 1
    // on both sides; 7 further after.
    QSet<int> r;
    for (int s = 100; s <= 116; s += 4)
        r.insert(s);
    r += {120, 80, 140};
    const RegisterBook b = plain(199, r);
    const QList<Pick> picks = b.suggest(6, 4, QStringLiteral("home"), 100);
    // Nearest to serial 100 first in each plot: 124 (plot 6), 96 (plot 4),
    // 144 (plot 7), then the second of each.
    ASSERT_GE(picks.size(), 6);
    EXPECT_EQ(picks.at(0), (Pick{124, PickFrom::neighbour, 120}));
    EXPECT_EQ(picks.at(1), (Pick{96, PickFrom::neighbour, 80}));
    EXPECT_EQ(picks.at(2), (Pick{144, PickFrom::neighbour, 140}));
    EXPECT_EQ(picks.at(3), (Pick{128, PickFrom::neighbour, 120}));
    EXPECT_EQ(picks.at(4), (Pick{92, PickFrom::neighbour, 80}));
    EXPECT_EQ(picks.at(5), (Pick{148, PickFrom::neighbour, 140}));

    // A plot 70 slots away is never borrowed from; free slots at any distance are.
    QSet<int> far{0, 4, 8, 12, 16, 1400};
    for (int s = 20; s < 1400; s += 4)
        far.insert(s); // every slot between is full
    const RegisterBook wide = plain(1499, far);
    const QList<Pick> got = wide.suggest(2, 4, QStringLiteral("home"), 0);
    EXPECT_EQ(got, (QList<Pick>{{1420, PickFrom::free, {}}, {1424, PickFrom::free, {}}}));
}

TEST(Suggest, CutPlotLendsItsSecondSlot)
{
    // A shop booked at 0 with width 2; its own later meter landed at 20, in
    // the second slot: the rebuilt book cuts the plot, and slot 1 is a plot
    // of its own whose parent is 20.
    const RegisterBook b = plain(99, {0, 4, 8, 12, 16, 20}, {{0, 2}});
    EXPECT_EQ(b.widthOf(0), 1);
    const QList<Pick> picks = b.suggest(2, 9, QStringLiteral("shop"), 0);
    EXPECT_EQ(picks, (QList<Pick>{{24, PickFrom::neighbour, 20}, {28, PickFrom::neighbour, 20}}));
}

TEST(Suggest, TappedPlaces)
{
    // The plot at 40 covers slots 2 and 3, so 64 belongs to parent 40 although it lies in another
    // slot.
    const RegisterBook b = plain(99, {0, 40}, {{40, 2}});
    // The same serial reads differently for different parents: 8 is an own place for parent 0 and
    // a neighbour's place, owned by 0, when no parent is given.
    const struct
    {
        int serial;
        std::optional<int> parent;
        Pick expected;
    } cases[] = {
        {24, 0, {24, PickFrom::free, {}}},
        {8, 0, {8, PickFrom::own, {}}},
        {64, 0, {64, PickFrom::neighbour, 40}},
        {8, std::nullopt, {8, PickFrom::neighbour, 0}},
        {44, 60, {44, PickFrom::own, {}}}, // 60 lies in the second slot of plot 2
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(b.pickOf(c.serial, c.parent), c.expected);
    }
    EXPECT_EQ(b.slotsNeeded(0, 9), 2);
    EXPECT_EQ(b.slotsNeeded(0, 4), 1);
}

TEST(Suggest, GeneratedBooksAndRequests)
{
    const unsigned seed = qEnvironmentVariableIsSet("SUGGEST_SEED") ? qEnvironmentVariableIntValue("SUGGEST_SEED") : std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 gen(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    const QStringList kinds{QStringLiteral("home"), QStringLiteral("shop"), QStringLiteral("gov"),
                            QStringLiteral("farm"), QStringLiteral("industry")};

    int cleanRequests = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const int to = pick(20, 600);
        QJsonArray blocks;
        for (int i = pick(0, 3); i > 0; --i) {
            const int bf = pick(0, to);
            const int bt = bf + pick(10, 200);
            QJsonArray shops;
            for (int j = pick(0, 2); j > 0; --j) {
                const int sf = pick(bf, bt);
                shops.append(QJsonObject{{QStringLiteral("from"), sf},
                                         {QStringLiteral("to"), sf + pick(0, 80)},
                                         {QStringLiteral("shop"), pick(0, 3) > 0},
                                         {QStringLiteral("spares"), pick(0, 12)},
                                         {QStringLiteral("step"), pick(1, 5)}});
            }
            QJsonObject block{{QStringLiteral("prefix"), reg}, {QStringLiteral("name"), QStringLiteral("b%1").arg(i)},
                              {QStringLiteral("from"), bf},    {QStringLiteral("to"), bt},
                              {QStringLiteral("shops"), shops}};
            if (pick(0, 1))
                block.insert(QStringLiteral("home_spares"), pick(0, 6));
            blocks.append(block);
        }
        QJsonObject spares;
        for (int i = pick(0, 3); i > 0; --i)
            spares.insert(accountOf(reg, pick(0, to)), pick(0, 15));
        const QJsonObject json{{QStringLiteral("all"), QJsonObject{{QStringLiteral("size"), pick(4, 30)},
                                                                  {QStringLiteral("step"), pick(1, 5)}}},
                               {QStringLiteral("blocks"), blocks},
                               {QStringLiteral("spares"), spares}};
        const SlotSettings settings =
            SlotSettings::decode(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
        QList<QVariantMap> rows;
        // Up to one row for every eight serials, so some books are nearly full. Those make suggest
        // run short, which the last block of checks needs.
        for (int i = pick(0, to / 8); i > 0; --i)
            rows.append({{QStringLiteral("account_no"), accountOf(reg, pick(0, to))},
                         {QStringLiteral("source"), QStringLiteral("book")},
                         {QStringLiteral("cost_id"), QVariant()},
                         {QStringLiteral("plot_slots"), pick(1, 3)}});
        const RegisterBook b = bookFromRows(0, reg, rows, settings, to);

        // The index answers as the scan did.
        int free = 0;
        for (int s = 0; s < b.slotCount(); ++s) {
            ASSERT_EQ(b.plotOf(s), scanPlotOf(b, s)) << "slot " << s;
            free += !scanPlotOf(b, s);
        }
        ASSERT_EQ(b.freeSlots(), free);

        for (int request = 0; request < 6; ++request) {
            const int count = pick(1, 30);
            const QString kind = kinds.at(pick(0, 4));
            const int kindSpares = settings.extrasFor(kind);
            std::optional<int> parent;
            if (pick(0, 1) && !b.reserved().isEmpty()) {
                QList<int> all(b.reserved().begin(), b.reserved().end());
                // The iteration order of a QSet can differ between runs. Sorting first makes the
                // drawn parent depend on the generator alone.
                std::sort(all.begin(), all.end());
                parent = all.at(pick(0, int(all.size()) - 1));
            }
            SCOPED_TRACE(::testing::Message() << "count " << count << " kind " << kind.toStdString() << " parent "
                                              << (parent ? *parent : -1));
            const QList<Pick> picks = b.suggest(count, kindSpares, kind, parent);
            ASSERT_LE(picks.size(), count);
            QSet<int> seen;
            for (const Pick &p : picks) {
                EXPECT_FALSE(seen.contains(p.serial)) << "twice " << p.serial;
                seen.insert(p.serial);
                EXPECT_GE(p.serial, b.from());
                EXPECT_LE(p.serial, b.to());
                EXPECT_TRUE(b.onStep(p.serial)) << p.serial;
                EXPECT_FALSE(b.isReserved(p.serial)) << p.serial;
            }
            if (!parent) {
                EXPECT_EQ(serials(picks), bruteNewPlot(b, count, kindSpares, kind));
                continue;
            }

            // The parent comes from reserved(), and a slot holding a reserved serial has a plot,
            // so the fallback merely satisfies the type. last is the final slot of that plot,
            // because distances on the later side count from there.
            const int own = b.plotOf(b.slotOf(*parent)).value_or(b.slotOf(*parent));
            const int last = own + b.widthOf(own) - 1;
            // A plot lends if one of its slots lies within 60 slots of either end of the parent's
            // plot. The loop also asks plotOf about slots below 0 and past the last one, so it
            // relies on those giving no match.
            auto lends = [&](int q) {
                for (int i = 1; i <= 60; ++i)
                    if (b.plotOf(last + i) == q || b.plotOf(own - i) == q)
                        return true;
                return false;
            };
            QSet<int> plots;
            for (int t = 0; t < b.slotCount(); ++t)
                if (const std::optional<int> q = b.plotOf(t))
                    plots.insert(*q);
            // False when some slot within a stored width answers to another plot. Two overrides on
            // unreserved serials can overlap like that, as the slots between them hold no
            // reservation to cut either one.
            bool clean = true;
            for (const auto &[k, w] : b.widths())
                for (int t = k; t < k + w && t < b.slotCount(); ++t)
                    clean = clean && b.plotOf(t) == k;
            // Counts requests that have a parent, since those without one left the loop body
            // earlier. The final check on this number makes sure the comparison with pickOf did
            // run often enough.
            cleanRequests += clean;
            int stage = 0;
            for (const Pick &p : picks) {
                // Relies on PickFrom declaring own, neighbour and free in that order. A rank that
                // falls back means a later kind was offered before an earlier one ran out.
                const int rank = int(p.source);
                EXPECT_GE(rank, stage) << "out of order at " << p.serial;
                stage = rank;
                const std::optional<int> slotPlot = b.plotOf(b.slotOf(p.serial));
                switch (p.source) {
                case PickFrom::own:
                    EXPECT_TRUE(b.freeOwn(own).contains(p.serial));
                    EXPECT_EQ(p.owner, std::nullopt);
                    break;
                case PickFrom::neighbour: {
                    ASSERT_TRUE(p.owner.has_value());
                    // Some plot within reach, not the parent's, lends it
                    // under its own parent account.
                    bool lent = false;
                    // Tries all plots instead of the one plotOf names, because where plots overlap
                    // the lender may be another plot that also covers the slot. The owner itself
                    // must not be the serial on offer: an override can make a plot whose parent is
                    // unreserved.
                    for (int q : plots)
                        lent = lent || (q != own && lends(q) && b.originalOf(q) == p.owner &&
                                        *p.owner != p.serial && b.freeOwn(q).contains(p.serial));
                    EXPECT_TRUE(lent) << p.serial << " from " << *p.owner;
                    break;
                }
                case PickFrom::free:
                    EXPECT_EQ(slotPlot, std::nullopt);
                    break;
                }
                // A tapped place reads the same, unless spares overrides on
                // free slots made plots overlap (then a slot answers to the
                // first of them only).
                if (clean) {
                    const Pick tapped = b.pickOf(p.serial, parent);
                    EXPECT_EQ(tapped.source, p.source) << p.serial;
                    EXPECT_EQ(tapped.owner, p.owner) << p.serial;
                }
            }
            // A short answer is allowed only when nothing is left, so each remaining place of the
            // parent's plot, of free slots and of plots within reach must already be among the
            // picks.
            if (picks.size() < count) {
                // Nothing of the three kinds is left.
                for (int s : b.freeOwn(own))
                    EXPECT_TRUE(seen.contains(s)) << "own place left " << s;
                for (int t = 0; t < b.slotCount(); ++t) {
                    const std::optional<int> q = b.plotOf(t);
                    if (!q && t != own) {
                        for (int s = b.slotStart(t); s <= b.slotEnd(t); ++s)
                            if (b.onStep(s)) {
                                EXPECT_TRUE(seen.contains(s)) << "free place left " << s;
                            }
                    } else if (q && *q != own && lends(*q)) {
                        // The neighbour's parent serial is excepted, since it is held back even
                        // when an override left it unreserved.
                        for (int s : b.freeOwn(*q))
                            if (s != b.originalOf(*q)) {
                                EXPECT_TRUE(seen.contains(s)) << "neighbour place left " << s;
                            }
                    }
                }
            }
        }
    }
    // Most books have no overlapping plots, so the agreement is checked.
    EXPECT_GT(cleanRequests, 100);
}
