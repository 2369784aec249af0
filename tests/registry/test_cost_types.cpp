/*
 * Checks the fixed list of cost types entry by entry, then the lookup by code, the folding of
 * Arabic spelling and the search over the list. The two table tests split the 22 entries by
 * position: 0 to 15 are the meters, 16 to 21 the services. Position is the display order and
 * differs from the code, and search results are expected in that same order.
 */
#include "data/records/cost_types.h"

#include <gtest/gtest.h>

using models::CostGroup;
using models::CostPart;
using models::CostType;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Cuts a result down to its codes and keeps their order, so a comparison also fails on a wrong
// order.
QList<int> codesOf(const QList<CostType> &list)
{
    QList<int> out;
    for (const CostType &t : list)
        out.append(t.type);
    return out;
}

TEST(CostTypes, MeterEntriesInDisplayOrder)
{
    const char *single = "أحادي الطور";
    const char *three = "ثلاثي الأطوار";
    const struct
    {
        int type;
        CostGroup group;
        const char *kind;
        const char *phase;
        const char *size;
        qint64 meter, inspection, labor, total;
    } rows[] = {
        {1, CostGroup::meter, "منزلي", single, "20-80", 34250, 15000, 15000, 64250},
        {2, CostGroup::meter, "منزلي", three, "30-90", 112000, 15000, 15000, 142000},
        {3, CostGroup::meter, "تجاري", single, "20-80", 34250, 100000, 25000, 159250},
        {4, CostGroup::meter, "تجاري", three, "30-90", 112000, 100000, 25000, 237000},
        {11, CostGroup::meter, "زراعي", single, "20-80", 34250, 50000, 50000, 134250},
        {12, CostGroup::meter, "زراعي", three, "30-90", 112000, 50000, 50000, 212000},
        {13, CostGroup::meter, "صناعي/حكومي", single, "20-80", 34250, 150000, 50000, 234250},
        {14, CostGroup::meter, "صناعي/حكومي", three, "30-90", 112000, 150000, 50000, 312000},
        {15, CostGroup::smart, "منزلي", single, "20-80", 181500, 15000, 15000, 211500},
        {16, CostGroup::smart, "منزلي", three, "30-90", 259000, 15000, 15000, 289000},
        {17, CostGroup::smart, "تجاري", single, "20-80", 181500, 100000, 25000, 306500},
        {18, CostGroup::smart, "تجاري", three, "30-90", 259000, 100000, 25000, 384000},
        {19, CostGroup::smart, "زراعي", single, "20-80", 181500, 50000, 50000, 281500},
        {20, CostGroup::smart, "زراعي", three, "30-90", 259000, 50000, 50000, 359000},
        {21, CostGroup::smart, "صناعي/حكومي", single, "20-80", 181500, 150000, 50000, 381500},
        {22, CostGroup::smart, "صناعي/حكومي", three, "30-90", 259000, 150000, 50000, 459000},
    };
    const QList<CostType> &all = models::costTypes();
    ASSERT_EQ(all.size(), 22);
    // i is the place in the list, not the code: place 4 holds code 11.
    for (int i = 0; i < 16; ++i) {
        const auto &r = rows[i];
        const CostType &t = all.at(i);
        QString label = u(r.kind) + " " + u(r.phase);
        if (r.group == CostGroup::smart)
            label += u(" — سمارت ميتر");
        EXPECT_EQ(t.type, r.type) << i;
        EXPECT_EQ(t.label, label) << r.type;
        EXPECT_EQ(t.group, r.group) << r.type;
        EXPECT_EQ(t.meterSize, QString::fromLatin1(r.size)) << r.type;
        // Comparing the whole key list also rules out a fourth part. The total is the sum of the
        // three, for code 1 34250 + 15000 + 15000 = 64250.
        EXPECT_EQ(t.parts.keys(), (QList<CostPart>{CostPart::meter, CostPart::inspection, CostPart::labor})) << r.type;
        EXPECT_EQ(t.parts.value(CostPart::meter), r.meter) << r.type;
        EXPECT_EQ(t.parts.value(CostPart::inspection), r.inspection) << r.type;
        EXPECT_EQ(t.parts.value(CostPart::labor), r.labor) << r.type;
        EXPECT_EQ(t.total(), r.total) << r.type;
        EXPECT_EQ(t.countLabel(), t.label) << r.type;
    }
}

TEST(CostTypes, ServiceEntriesAndFallback)
{
    const struct
    {
        int type;
        const char *label;
        // Unset for code 10, the entry with no part at all, whose total is therefore 0.
        std::optional<CostPart> part;
        qint64 total;
        // The four closing entries, 6 to 9, share one short count label; 5 and 10 count under
        // their own label.
        const char *countLabel;
    } rows[] = {
        {5, "إبدال اسم", CostPart::rename, 25000, "إبدال اسم"},
        {6, "إغلاق حساب منزلي للهدم أو البناء", CostPart::closeHome, 50000, "غلق"},
        {7, "إغلاق حساب منزلي لانتفاء الحاجة", CostPart::closeHome, 50000, "غلق"},
        {8, "إغلاق حساب تجاري للهدم أو البناء", CostPart::closeCommercial, 50000, "غلق"},
        {9, "إغلاق حساب تجاري لانتفاء الحاجة", CostPart::closeCommercial, 50000, "غلق"},
        {10, "إنشاء فرق كلفة", std::nullopt, 0, "إنشاء فرق كلفة"},
    };
    const QList<CostType> &all = models::costTypes();
    for (int i = 0; i < 6; ++i) {
        const auto &r = rows[i];
        const CostType &t = all.at(16 + i);
        EXPECT_EQ(t.type, r.type);
        EXPECT_EQ(t.label, u(r.label)) << r.type;
        EXPECT_EQ(t.group, CostGroup::service) << r.type;
        EXPECT_TRUE(t.meterSize.isEmpty()) << r.type;
        EXPECT_EQ(t.parts.keys(), r.part ? QList<CostPart>{*r.part} : QList<CostPart>{}) << r.type;
        EXPECT_EQ(t.total(), r.total) << r.type;
        EXPECT_EQ(t.countLabel(), u(r.countLabel)) << r.type;
    }

    // Addresses are compared, since the lookup returns a reference into the shared list and not a
    // copy. Code 13 stands at place 6.
    EXPECT_EQ(&CostType::of(13), &all.at(6));
    // Codes outside the list fall back to code 10 instead of failing.
    for (int code : {99, 0, -1, 23})
        EXPECT_EQ(CostType::of(code).type, 10) << code;
    for (const CostType &t : all)
        EXPECT_EQ(&CostType::of(t.type), &t) << t.type; // every code is its own entry
}

TEST(CostTypes, ArabicFolding)
{
    // Marks and tatweel are removed, so the result can be shorter than the input: eight marks with
    // seven spaces between them leave just the seven spaces. Letters are mapped one to one, and
    // Latin ones go to lower case.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"إِغْلَاق", "اغلاق"},    // short vowels and sukun go
        {"مـــنزلي", "منزلي"},   // tatweel goes
        {"أإآٱ", "اااا"},
        {"ة ى ؤ ئ", "ه ي و ي"},
        {"Smart ABC", "smart abc"},
        {"ً ٌ ٍ َ ُ ِ ّ ْ", "       "}, // every mark from U+064B to U+0652
        {"ٓ", "ٓ"},                // U+0653 is outside the range
    };
    for (const auto &c : cases)
        EXPECT_EQ(models::foldArabic(u(c.in)), u(c.out)) << c.in;
}

TEST(CostTypes, SearchMatchesEveryWordOfLabelAndGroup)
{
    // Part of a word is enough for a match: the query word for industrial finds the label that
    // joins it to governmental with a slash. Codes follow the display order, which is why the
    // household query gives 15 and 16 before 6 and 7.
    const struct
    {
        const char *query;
        QList<int> codes;
    } cases[] = {
        {"سمارت تجاري", {17, 18}},
        {"  سمارت \t  تجاري  ", {17, 18}},
        {"اغلاق", {6, 7, 8, 9}}, // plain alef finds "إغلاق"
        {"إغلاق تجاري", {8, 9}},
        {"معاملات", {5, 6, 7, 8, 9, 10}}, // through the group label
        {"مقياس عادي منزلي", {1, 2}},
        {"مَنْزِلِي", {1, 2, 15, 16, 6, 7}},
        {"ثلاثي صناعي", {14, 22}},
        {"فرق كلفه", {10}}, // teh marbuta folded on both sides
        {"لا شيء كهذا", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codesOf(models::searchCostTypes(u(c.query))), c.codes) << c.query;
    EXPECT_EQ(models::searchCostTypes("").size(), 22);
    // White space alone holds no word to match, so it gives the full list, like an empty query.
    EXPECT_EQ(models::searchCostTypes(" \t ").size(), 22);
}

} // namespace
