/*
 * Pins down how slot settings pass between JSON text and memory: what a decode fills in, clamps,
 * cuts or refuses, and the exact text an encode writes. Literals are compared with whole encoded
 * texts, so a change of member order alone fails a test. The arithmetic on a single rule is
 * checked apart from any text. The last test sends encoded settings through the repo and is the
 * one that needs an open store.
 */
#include "data/records/book_rules.h"
#include "data/store/repo.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace reservation_book;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// The full text of untouched settings. Extras are in the order of the property kinds, not of the
// alphabet, and empty members are written out, not dropped.
const char *defaultText = "{\"all\":{\"size\":20,\"step\":4},\"registers\":{},"
                          "\"extras\":{\"home\":4,\"shop\":9,\"gov\":4,\"farm\":4,\"industry\":9},"
                          "\"blocks\":[],\"spares\":{}}";

TEST(BookRules, DefaultsForNoTextEmptyTextAndEmptyObject)
{
    // No text, empty text, an empty object and a null member all end in the same settings. An
    // empty extras object still yields the five default kinds.
    for (const std::optional<QString> &text : {std::optional<QString>(), std::optional<QString>(""),
                                               std::optional<QString>("{}"),
                                               std::optional<QString>("{\"all\":null,\"extras\":{}}")}) {
        const SlotSettings s = SlotSettings::decode(text);
        EXPECT_EQ(s.all, (SlotRule{20, 4}));
        EXPECT_TRUE(s.registers.isEmpty());
        EXPECT_EQ(s.extras.keys(), (QStringList{"home", "shop", "gov", "farm", "industry"}));
        EXPECT_EQ(s.extras.value("shop"), 9);
        EXPECT_EQ(s.extras.value("industry"), 9);
        EXPECT_EQ(s.extras.value("home"), 4);
        EXPECT_TRUE(s.blocks.isEmpty());
        EXPECT_TRUE(s.spares.isEmpty());
        EXPECT_EQ(s.encode(), QString::fromLatin1(defaultText));
    }
    EXPECT_EQ(SlotSettings().encode(), QString::fromLatin1(defaultText));
}

TEST(BookRules, EncodesMembersInTheirFixedOrder)
{
    SlotSettings s;
    s.all = {30, 5};
    s.registers.insert("595556", {10, 2});
    // Inserted after 595556 and expected after it in the text: registers are encoded in order of
    // insertion, not of prefix.
    s.registers.insert("595555", {40, 8});
    s.extras.insert("shop", 12);
    s.extras.insert("kiosk", 2);
    BookBlock block;
    block.prefix = "595555";
    block.name = u("حي \"السلام\"\\ب");
    block.from = 100;
    block.to = 499;
    // Only homeStep is set here, so the text has no home_spares. The bare block below is the
    // reverse: a set 0 is written and is not the same as unset.
    block.homeStep = 2;
    block.parts.append(BlockPart{100, 139, u("سوق"), false, 3, 2});
    s.blocks.append(block);
    BookBlock bare;
    bare.prefix = "595556";
    bare.from = 1;
    bare.to = 9;
    bare.homeSpares = 0;
    s.blocks.append(bare);
    s.spares.insert("595555000016", 6);

    const QString expected = u("{\"all\":{\"size\":30,\"step\":5},"
                               "\"registers\":{\"595556\":{\"size\":10,\"step\":2},\"595555\":{\"size\":40,\"step\":8}},"
                               "\"extras\":{\"home\":4,\"shop\":12,\"gov\":4,\"farm\":4,\"industry\":9,\"kiosk\":2},"
                               "\"blocks\":[{\"prefix\":\"595555\",\"name\":\"حي \\\"السلام\\\"\\\\ب\",\"from\":100,"
                               "\"to\":499,\"home_step\":2,\"shops\":[{\"from\":100,\"to\":139,\"name\":\"سوق\","
                               "\"shop\":false,\"spares\":3,\"step\":2}]},"
                               "{\"prefix\":\"595556\",\"name\":\"\",\"from\":1,\"to\":9,\"home_spares\":0,\"shops\":[]}],"
                               "\"spares\":{\"595555000016\":6}}");
    EXPECT_EQ(s.encode(), expected);

    // encode -> decode -> encode gives the same text, and the same rules.
    const SlotSettings back = SlotSettings::decode(s.encode());
    // Compares the first decoded value with the second, so the text has to stay put from the first
    // decode on. The text of s itself is compared with the literal above.
    EXPECT_EQ(SlotSettings::decode(back.encode()).encode(), back.encode());
    EXPECT_EQ(back.blocks, s.blocks);
    EXPECT_EQ(back.all, s.all);
    // 595555 has an entry of its own and gets 40 and 8; 595557 has none and falls back to the rule
    // for all.
    EXPECT_EQ(back.ruleFor("595555"), (SlotRule{40, 8}));
    EXPECT_EQ(back.ruleFor("595557"), (SlotRule{30, 5}));
    EXPECT_EQ(back.extras.value("kiosk"), 2);
    EXPECT_EQ(back.spares.value("595555000016"), 6);
    EXPECT_EQ(back.toJson().value("all").toObject().value("size").toInt(), 30);
    EXPECT_EQ(SlotSettings::fromJson(s.toJson()).encode(), back.encode()); // the backend's object form
}

TEST(BookRules, DecodesPartialMembersWithDefaults)
{
    const SlotSettings s = SlotSettings::decode(QStringLiteral(
        "{\"extras\":{\"shop\":12},"
        "\"blocks\":[{\"prefix\":595555,\"from\":1,\"to\":200,\"shops\":[{\"from\":1,\"to\":40}]},"
        "{\"prefix\":\"595556\",\"name\":null,\"from\":5.9,\"to\":9}]}"));
    EXPECT_EQ(s.extras.value("shop"), 12);
    EXPECT_EQ(s.extras.value("home"), 4);
    EXPECT_EQ(s.extrasFor("kiosk"), 4);
    EXPECT_TRUE(s.encode().contains("\"extras\":{\"home\":4,\"shop\":12,\"gov\":4,\"farm\":4,\"industry\":9}"));

    ASSERT_EQ(s.blocks.size(), 2);
    EXPECT_EQ(s.blocks[0].prefix, "595555"); // a number kept as text
    ASSERT_EQ(s.blocks[0].parts.size(), 1);
    // The part gives only its range; name, shop flag, 9 spares and step 4 are filled in.
    EXPECT_EQ(s.blocks[0].parts[0], (BlockPart{1, 40, u("تجاري"), true, 9, 4}));
    EXPECT_EQ(s.blocks[0].homeSpares, std::nullopt);
    EXPECT_EQ(s.blocks[1].name, "");
    EXPECT_EQ(s.blocks[1].from, 5); // fractions cut toward zero
    EXPECT_TRUE(s.blocks[1].parts.isEmpty());
    EXPECT_TRUE(s.encode().contains("\"to\":9,\"shops\":[]}"));
    EXPECT_EQ(s.blocksFor("595556").size(), 1);
    EXPECT_TRUE(s.blocksFor("595557").isEmpty());
}

TEST(BookRules, ClampsRulesThatWouldDivideByZeroOrLoop)
{
    // Each row pairs a text with what is left after clamping. In the first, sizes and steps of 0
    // or less become 1 and negative spares become 0. In the second, 20.9 is cut to 20 and a step
    // of -0.5 ends as 1. Its register gives only size 8 and gets step 4, the fixed default, not
    // the 1 of the rule for all.
    const struct
    {
        const char *text;
        SlotRule all;
        int homeExtras;
        int override;
        int partSpares;
        int partStep;
        std::optional<int> homeSpares;
        std::optional<int> homeStep;
        SlotRule registerRule;
    } cases[] = {
        {"{\"all\":{\"size\":0,\"step\":0},\"extras\":{\"home\":-2},\"spares\":{\"595555000016\":-1},"
         "\"blocks\":[{\"prefix\":\"595555\",\"from\":1,\"to\":9,\"home_spares\":-3,\"home_step\":0,"
         "\"shops\":[{\"from\":1,\"to\":4,\"spares\":-5,\"step\":0}]}],\"registers\":{\"595555\":{\"size\":-4,\"step\":-1}}}",
         {1, 1}, 0, 0, 0, 1, 0, 1, {1, 1}},
        {"{\"all\":{\"size\":20.9,\"step\":-0.5},\"extras\":{\"home\":3.7},\"spares\":{\"595555000016\":2},"
         "\"blocks\":[{\"prefix\":\"595555\",\"from\":1,\"to\":9,\"home_step\":3,"
         "\"shops\":[{\"from\":1,\"to\":4,\"spares\":1,\"step\":6}]}],\"registers\":{\"595555\":{\"size\":8}}}",
         {20, 1}, 3, 2, 1, 6, std::nullopt, 3, {8, 4}},
    };
    for (const auto &c : cases) {
        const SlotSettings s = SlotSettings::decode(QString::fromLatin1(c.text));
        EXPECT_EQ(s.all, c.all) << c.text;
        EXPECT_EQ(s.extras.value("home"), c.homeExtras) << c.text;
        EXPECT_EQ(s.spares.value("595555000016"), c.override) << c.text;
        ASSERT_EQ(s.blocks.size(), 1);
        EXPECT_EQ(s.blocks[0].parts.at(0).spares, c.partSpares) << c.text;
        EXPECT_EQ(s.blocks[0].parts.at(0).step, c.partStep) << c.text;
        EXPECT_EQ(s.blocks[0].homeSpares, c.homeSpares) << c.text;
        EXPECT_EQ(s.blocks[0].homeStep, c.homeStep) << c.text;
        EXPECT_EQ(s.ruleFor("595555"), c.registerRule) << c.text;
        // Everything that follows from a rule is defined.
        EXPECT_GE(s.all.placesPerSlot(), 1);
        EXPECT_GE(s.ruleFor("595555").sparesPerAccount(), 0);
    }
}

TEST(BookRules, SlotArithmeticAndSpareRule)
{
    // Places are size divided by step, rounded down, and spares are one less but not below 0: 20 /
    // 4 gives 5 and 4, while 3 / 4 gives 0 and 0, not -1.
    const struct
    {
        SlotRule rule;
        int places;
        int spares;
    } rules[] = {
        {{20, 4}, 5, 4}, {{40, 4}, 10, 9}, {{4, 4}, 1, 0}, {{3, 4}, 0, 0}, {{8, 4}, 2, 1}, {{1, 1}, 1, 0},
    };
    for (const auto &r : rules) {
        EXPECT_EQ(r.rule.placesPerSlot(), r.places) << r.rule.size << "/" << r.rule.step;
        EXPECT_EQ(r.rule.sparesPerAccount(), r.spares) << r.rule.size << "/" << r.rule.step;
    }
    // spareRule goes the other way, to a size of (spares + 1) * step: 9 spares at step 4 make size
    // 40. Spares of -1 count as 0 and a step of 0 as 1.
    EXPECT_EQ(spareRule(9, 4), (SlotRule{40, 4}));  // a shop part: 10 places
    EXPECT_EQ(spareRule(0, 4), (SlotRule{4, 4}));   // home areas with spares 0: one place
    EXPECT_EQ(spareRule(4, 4), (SlotRule{20, 4}));
    EXPECT_EQ(spareRule(-1, 0), (SlotRule{1, 1}));  // never a zero step
    for (int spares = 0; spares < 12; ++spares)
        EXPECT_EQ(spareRule(spares, 3).placesPerSlot(), spares + 1);
}

TEST(BookRules, RefusesTextsThatAreNoRules)
{
    // Unlike empty text, these throw: a top level that is no object, broken JSON, a block without
    // from or prefix, and a part without to. Those members have no default.
    for (const char *text : {"[]", "not json", "\"text\"", "{\"blocks\":[{\"prefix\":\"595555\",\"to\":9}]}",
                             "{\"blocks\":[{\"from\":1,\"to\":9}]}",
                             "{\"blocks\":[{\"prefix\":\"1\",\"from\":1,\"to\":9,\"shops\":[{\"from\":1}]}]}"}) {
        EXPECT_THROW(SlotSettings::decode(QString::fromLatin1(text)), RepoError) << text;
    }
}

TEST(BookRules, PropertyKindsAndCopyWith)
{
    // The spares are the same numbers as the default extras at the top, and the kinds come in the
    // order in which extras are encoded.
    const QList<PropertyKind> &kinds = propertyKinds();
    ASSERT_EQ(kinds.size(), 5);
    const struct
    {
        const char *key, *label;
        int spares;
    } expected[] = {{"home", "سكني", 4}, {"shop", "تجاري", 9}, {"gov", "حكومي", 4}, {"farm", "زراعي", 4},
                    {"industry", "صناعي", 9}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(kinds[i].key, expected[i].key);
        EXPECT_EQ(kinds[i].label, u(expected[i].label));
        EXPECT_EQ(kinds[i].spares, expected[i].spares);
    }
    EXPECT_TRUE(isShopKind("shop"));
    EXPECT_TRUE(isShopKind("industry"));
    EXPECT_FALSE(isShopKind("gov"));

    SlotSettings s;
    s.all = {12, 3};
    const SlotSettings copy = s.copyWith({{"595555000016", 2}});
    EXPECT_EQ(copy.all, s.all);
    EXPECT_EQ(copy.spares.value("595555000016"), 2);
    EXPECT_TRUE(s.spares.isEmpty());
}

// Adds nothing to its base; it gives the test that needs a store its own suite name.
class StoredBookRules : public testing_support::TempSupport
{
};

TEST_F(StoredBookRules, RepoReadsTheSetting)
{
    // Comes before the first use of the repo's instance. The test has saved nothing yet, so the
    // defaults are read.
    openRepo();
    Repo &repo = Repo::instance();
    EXPECT_EQ(repo.slotSettings().encode(), QString::fromLatin1(defaultText));

    SlotSettings rules;
    rules.all = {24, 6};
    rules.spares.insert("595555000016", 3);
    repo.saveSettings({{QStringLiteral("slot_rules"), rules.encode()}});
    EXPECT_EQ(repo.slotSettings(), SlotSettings::decode(rules.encode()));
    EXPECT_EQ(repo.slotSettings().all, (SlotRule{24, 6}));
}

} // namespace
