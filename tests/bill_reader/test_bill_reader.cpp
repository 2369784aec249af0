/*
 * Checks how words with positions on a page become a bill reading, and how several readings settle
 * into one. Text is first normalised and matched against small patterns; readUntyped then picks
 * the account word and looks for amounts on its line or in the row beneath, within limits scaled
 * by the size of that word. readBill adds the type found among the same words, and BillReadSteady
 * votes over successive readings. Many cases come in pairs just inside and just outside a limit,
 * so a changed factor in the reader shows up as one failing half of a pair.
 */
#include "data/records/bill_reader.h"

#include <gtest/gtest.h>

#include <limits>

using namespace bill_reader;
using models::AccountType;
using models::BillRead;
using models::TextBit;

namespace {

// Builds one word from its box, with y growing downwards. The text is decoded as UTF-8 because
// some cases use Arabic digits, which Latin-1 would garble. Without a confidence the word carries
// nullopt, and the row tests expect such an amount to count as not struck.
TextBit w(const char *text, double left, double top, double right, double bottom,
          std::optional<double> confidence = std::nullopt)
{
    return TextBit{QString::fromUtf8(text), left, top, right, bottom, confidence};
}

// The account word every fixture shares: 12 digits with the prefix and a
// valid check digit, 240 wide, text height d = 20, centre y = 110.
TextBit account() { return w("591234000170", 100, 100, 340, 120); }
// The one account prefix handed to the reader. A word without it can still win: 123456789015 is
// chosen over an 11-digit word that has it.
const QStringList prefixes{QStringLiteral("59")};

// Text for failure messages. It appends struck and single itself because toString prints only the
// account, total and current, and a mismatch in the flags would otherwise be invisible.
std::string show(const std::optional<BillRead> &r)
{
    if (!r)
        return "none";
    return (r->toString() + (r->struck ? QStringLiteral(" struck") : QString()) +
            (r->single ? QStringLiteral(" single") : QString()))
        .toStdString();
}

// Builds an expected or input reading. The type keeps its default, so a test that needs one
// assigns it or goes through withType. An omitted total or current is nullopt, which is not the
// same as 0.
BillRead read(const char *acc, std::optional<qint64> total, std::optional<qint64> current = std::nullopt,
              bool struckOut = false, bool single = false)
{
    BillRead r;
    r.account = QString::fromLatin1(acc);
    r.total = total;
    r.current = current;
    r.struck = struckOut;
    r.single = single;
    return r;
}

} // namespace

TEST(AmountInWords, SpellsEveryScale)
{
    // The number is spelled in groups of three digits, and the scale word changes with the count:
    // 1000 is the bare word, 2000 the dual, 3000 to 10000 the plural, and from 11000 the singular
    // again. So 2500000 is the dual of million joined to five hundred thousand. The largest number
    // with words is 999999999999; from there on, and below zero, the result is an empty string.
    const std::pair<qint64, const char *> cases[] = {
        {0, "صفر دينار"},
        {1, "واحد دينار"},
        {11, "أحد عشر دينار"},
        {19, "تسعة عشر دينار"},
        {21, "واحد وعشرون دينار"},
        {101, "مائة وواحد دينار"},
        {111, "مائة وأحد عشر دينار"},
        {121, "مائة وواحد وعشرون دينار"},
        {200, "مائتان دينار"},
        {1500, "ألف وخمسمائة دينار"},
        {2000, "ألفان دينار"},
        {3000, "ثلاثة آلاف دينار"},
        {10000, "عشرة آلاف دينار"},
        {11000, "أحد عشر ألف دينار"},
        {25000, "خمسة وعشرون ألف دينار"},
        {100000, "مائة ألف دينار"},
        {2500000, "مليونان وخمسمائة ألف دينار"},
        {3000000, "ثلاثة ملايين دينار"},
        {1000000000, "مليار دينار"},
        {2000000000, "ملياران دينار"},
        {999999999999LL, "تسعمائة وتسعة وتسعون مليار وتسعمائة وتسعة وتسعون مليون وتسعمائة وتسعة وتسعون ألف "
                         "وتسعمائة وتسعة وتسعون دينار"},
        // Past the tables: no words rather than a wrong or failing text.
        {1000000000000LL, ""},
        {std::numeric_limits<qint64>::max(), ""},
        {-5, ""},
    };
    for (const auto &[n, text] : cases)
        EXPECT_EQ(amountInWords(n), QString::fromUtf8(text)) << n;
}

TEST(BillReader, NormalisesDigitsAndLookAlikes)
{
    const std::pair<const char *, const char *> cases[] = {
        {"٥٩١٢", "5912"},           // Arabic-Indic
        {"۵۹۱۲", "5912"},           // Extended Arabic-Indic
        {"５９1٢", "5912"},           // full-width and mixed
        {"  123  ", "123"},         // trimmed
        {"750O", "7500"},           // 75 % digits: the O is a zero
        {"75O", "75O"},             // 67 %: kept
        {"1234567OOO", "1234567000"}, // exactly 70 %
        {"12345S6B7I", "1234556871"},
        {"12l|o", "12l|o"},          // 40 %
        {"91l|", "91l|"},            // 50 %
        {"", ""},
        {"   ", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(normalizeDigits(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(BillReader, PatternsMatchWholeTexts)
{
    EXPECT_TRUE(onlyDigits(QStringLiteral("0123")));
    EXPECT_FALSE(onlyDigits(QStringLiteral("12a")));
    EXPECT_FALSE(onlyDigits(QString()));
    for (const char *t : {"25000", "25000/3", "25000|3", "25000\\3", "25000I3", "25000l3", "25000!3"})
        EXPECT_TRUE(amountish(QString::fromLatin1(t))) << t;
    for (const char *t : {"25000/", "/3", "25/3/4", "2a"})
        EXPECT_FALSE(amountish(QString::fromLatin1(t))) << t;
    for (const char *t : {"/", "|", "I", "l", "!"})
        EXPECT_TRUE(strokeChar(QString::fromLatin1(t))) << t;
    // The backslash separates the parts of an amount above, yet it is no stroke when it stands
    // alone.
    EXPECT_FALSE(strokeChar(QStringLiteral("\\")));
    EXPECT_FALSE(strokeChar(QStringLiteral("//")));
    EXPECT_TRUE(strokeEnd(QStringLiteral("25000/")));
    EXPECT_FALSE(strokeEnd(QStringLiteral("/25")));
    // Unlike the patterns above, the date is searched for inside the text, so leading words do no
    // harm. Its year needs at least two digits, which is why the last case fails.
    EXPECT_TRUE(hasDate(QStringLiteral("12/05/2024")));
    EXPECT_TRUE(hasDate(QStringLiteral("on 1/5/24")));
    EXPECT_FALSE(hasDate(QStringLiteral("12/05/2")));
}

TEST(BillReader, NamesTheHighLoadTypes)
{
    struct Case
    {
        QList<const char *> texts;
        std::optional<AccountType> type;
    };
    // Only whole words count, after their digits are normalised: 2100 and 21 do not match.
    // Repeating one code is fine, but finding both codes gives no type, as nothing tells which one
    // is right.
    const Case cases[] = {
        {{"210"}, AccountType::commercialHigh},
        {{"211", "x", "211"}, AccountType::industrial},
        {{"٢١٠"}, AccountType::commercialHigh},
        {{"210", "211"}, std::nullopt},
        {{"2100", "21"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case &c : cases) {
        QList<TextBit> words;
        // All words share one box because the type depends on the texts and not on where they
        // stand.
        for (const char *t : c.texts)
            words << w(t, 0, 0, 10, 10);
        EXPECT_EQ(billTypeOf(words), c.type) << c.texts.size();
    }
}

TEST(BillReader, RanksTheAccountWord)
{
    struct Case
    {
        QList<const char *> texts;
        const char *winner; // "" for none
    };
    // The ranks quoted below fit a sum: 4 for the prefix, 2 for having 12 digits and 3 for a valid
    // check digit. A valid 12-digit word with the prefix therefore gets 9, and one without the
    // prefix 5, which still beats the 4 of an 11-digit word that has it.
    const Case cases[] = {
        // 11 digits with the prefix rank 4, 12 with it 6, or 9 with a valid check digit.
        {{"59123400017", "591234000172"}, "591234000172"},
        {{"591234000172", "591234000170"}, "591234000170"},
        // Without the prefix a valid 12 digits rank 5, above 11 with it.
        {{"59123400017", "123456789015"}, "123456789015"},
        // Without prefix or check digit, 12 digits rank 2.
        {{"123456789012", "59123400017"}, "59123400017"},
        // Equal ranks: the earlier word.
        {{"5912340001734", "59123400017"}, "5912340001734"},
        {{"12345678901", "98765432109"}, "12345678901"},
        // Lengths outside 11 to 13, or other characters: no account.
        {{"5912340001", "59123400017345"}, ""},
        {{"5912340-0017"}, ""},
        // Look-alikes and separators are cleaned first.
        {{"59123400O17"}, "59123400017"},
        {{"591,234,000,170"}, "591234000170"},
    };
    for (const Case &c : cases) {
        QList<TextBit> words;
        double y = 0;
        for (const char *t : c.texts) {
            // Each word is 20 high, so the row below it ends at 9 x 20 = 180 under its bottom
            // edge, at y + 200. The next word is centred at y + 410 and cannot be taken for its
            // amount.
            words << w(t, 0, y, 200, y + 20);
            y += 400; // far apart: no amounts
        }
        const auto r = readUntyped(words, prefixes);
        // An empty winner means that no word qualifies, and then the whole reading is missing, not
        // just its account.
        if (!*c.winner)
            EXPECT_FALSE(r.has_value()) << show(r);
        else
            EXPECT_EQ(r ? r->account : QString(), QString::fromLatin1(c.winner)) << c.texts.first();
    }
}

TEST(BillReader, ReadsTheAmountOnTheAccountsLine)
{
    // A: left 100, right 340, top 100, bottom 120, d = 20 (width 240).
    struct Case
    {
        const char *name;
        QList<TextBit> others;
        std::optional<qint64> total;
        bool struckOut;
    };
    // Gaps are horizontal, from the edge of A to the nearer edge of the word. A word at 579 is 579
    // - 340 = 239 away and counts, while one at 580 is exactly A's width away and does not. The
    // nearest word with a digit or a stroke decides: a lone stroke 5 away leaves the total empty
    // even though 25000 stands further along the line.
    const Case cases[] = {
        {"plain amount", {w("25,000", 360, 100, 420, 120)}, 25000, false},
        {"left of the account", {w("25000", 20, 100, 80, 120)}, 25000, false},
        // Same line: centre less than 0.6 d = 12 from A's.
        {"centre 11.9 below", {w("25000", 360, 111.9, 420, 131.9)}, 25000, false},
        {"centre 12 below: not on the line", {w("25000", 360, 112, 420, 132)}, std::nullopt, false},
        // The nearest gap must be below A's width.
        {"gap 239", {w("25000", 579, 100, 640, 120)}, 25000, false},
        {"gap 240: too far", {w("25000", 580, 100, 640, 120)}, std::nullopt, false},
        {"overlapping A: gap 0", {w("25000", 330, 100, 400, 120)}, 25000, false},
        {"nearest first", {w("9000", 500, 100, 560, 120), w("25000", 350, 100, 400, 120)}, 25000, false},
        // 3 to 9 digits make a total; other amounts mark the reading struck.
        {"3 digits", {w("500", 360, 100, 400, 120)}, 500, false},
        {"9 digits", {w("123456789", 360, 100, 460, 120)}, 123456789, false},
        {"2 digits", {w("50", 360, 100, 400, 120)}, std::nullopt, true},
        {"10 digits", {w("1234567890", 360, 100, 460, 120)}, std::nullopt, true},
        {"a word without digits is skipped", {w("IQD", 350, 100, 355, 120), w("7500", 400, 100, 450, 120)}, 7500,
         false},
        // Strokes join with a gap below 0.45 d = 9.
        {"stroke joined", {w("25000", 360, 100, 420, 120), w("/", 428.9, 100, 432, 120), w("3", 440.9, 100, 450, 120)},
         std::nullopt, true},
        {"stroke apart", {w("25000", 360, 100, 420, 120), w("/", 429, 100, 432, 120)}, 25000, false},
        {"lone stroke nearest", {w("/", 345, 100, 350, 120), w("25000", 420, 100, 480, 120)}, std::nullopt, true},
        {"word with a letter", {w("25000x", 360, 100, 420, 120)}, std::nullopt, false},
    };
    for (const Case &c : cases) {
        QList<TextBit> words{account()};
        words += c.others;
        const auto r = readUntyped(words, prefixes);
        // Without an account there is nothing to dereference, so this stops the whole test at the
        // first such case. The checks after it only record a failure and let the remaining cases
        // run.
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(r->account, QStringLiteral("591234000170")) << c.name;
        EXPECT_EQ(r->total, c.total) << c.name << " " << show(r);
        EXPECT_EQ(r->struck, c.struckOut) << c.name;
        // An amount on the account's line gives a total only; current and single are filled from
        // the row below.
        EXPECT_FALSE(r->current.has_value()) << c.name;
        EXPECT_FALSE(r->single) << c.name;
    }
}

TEST(BillReader, ReadsTheRowBelow)
{
    // Below: centre strictly between A.bottom + 0.5 d = 130 and A.bottom + 9 d = 300.
    struct Case
    {
        const char *name;
        QList<TextBit> others;
        BillRead expected;
        bool struckOut = false;
        bool single = false;
    };
    const char *acc = "591234000170";
    // Amounts are taken from left to right whatever their order in the list: the leftmost is the
    // total and the rightmost the current amount. If the leftmost is struck, the total is the sum
    // of the others plus 3000, as in 20000 + 12000 + 3000 = 35000. A lone amount is treated as the
    // current one, so 12000 gives 15000 and sets single. When two amounts are equal the current
    // stays empty.
    const Case cases[] = {
        {"one amount", {w("12000", 120, 150, 180, 170)}, read(acc, 15000, 12000), false, true},
        {"three amounts", {w("12000", 300, 150, 360, 170), w("50000", 100, 150, 160, 170), w("20000", 200, 150, 260, 170)},
         read(acc, 50000, 12000)},
        {"first struck by confidence 0.34",
         {w("50000", 100, 150, 160, 170, 0.34), w("20000", 200, 150, 260, 170), w("12000", 300, 150, 360, 170)},
         read(acc, 35000, 12000), true},
        {"confidence 0.35 is not struck",
         {w("50000", 100, 150, 160, 170, 0.35), w("20000", 200, 150, 260, 170), w("12000", 300, 150, 360, 170)},
         read(acc, 50000, 12000)},
        {"two amounts, the first struck", {w("50000", 100, 150, 160, 170, 0.1), w("12000", 300, 150, 360, 170)},
         read(acc, 15000, 12000), true},
        {"two equal amounts: no current", {w("9000", 100, 150, 160, 170), w("9000", 300, 150, 360, 170)},
         read(acc, 9000)},
        // A scribble over the first amount, within 0.3 d = 6 above or below.
        {"scribble touching from above",
         {w("50000", 100, 150, 160, 170), w("~~", 110, 120, 150, 144.1), w("12000", 300, 150, 360, 170)},
         read(acc, 15000, 12000), true},
        {"scribble 6 above: apart",
         {w("50000", 100, 150, 160, 170), w("~~", 110, 120, 150, 144), w("12000", 300, 150, 360, 170)},
         read(acc, 50000, 12000)},
        {"scribble beside: apart",
         {w("50000", 100, 150, 160, 170), w("~~", 160, 150, 190, 170), w("12000", 300, 150, 360, 170)},
         read(acc, 50000, 12000)},
        {"a date over it is no scribble",
         {w("50000", 100, 150, 160, 170), w("1/2/24", 110, 150, 150, 170), w("12000", 300, 150, 360, 170)},
         read(acc, 50000, 12000)},
        // The window below.
        {"centre at 130: out", {w("12000", 120, 120, 180, 140)}, read(acc, std::nullopt)},
        {"centre at 130.1: in", {w("12000", 120, 120.1, 180, 140.1)}, read(acc, 15000, 12000), false, true},
        {"centre at 299.9: in", {w("12000", 120, 289.9, 180, 309.9)}, read(acc, 15000, 12000), false, true},
        {"centre at 300: out", {w("12000", 120, 290, 180, 310)}, read(acc, std::nullopt)},
        {"2 digits below are no amount", {w("12", 120, 150, 180, 170)}, read(acc, std::nullopt)},
        {"10 digits below are no amount", {w("1234567890", 120, 150, 180, 170)}, read(acc, std::nullopt)},
        // The first row: centres less than 1.2 d = 24 below the highest.
        {"row bound 23.9", {w("50000", 100, 150, 160, 170), w("12000", 300, 173.9, 360, 193.9)},
         read(acc, 50000, 12000)},
        {"row bound 24", {w("50000", 100, 150, 160, 170), w("12000", 300, 174, 360, 194)},
         read(acc, 53000, 50000), false, true},
        // A date on the account's line sends the reading below.
        {"date on the line", {w("12/05/2024", 360, 100, 460, 120), w("12000", 120, 150, 180, 170)},
         read(acc, 15000, 12000), false, true},
    };
    for (const Case &c : cases) {
        QList<TextBit> words{account()};
        words += c.others;
        const auto r = readUntyped(words, prefixes);
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(*r, c.expected) << c.name << " " << show(r);
        // Equality of readings ignores current, struck and single, so these need checks of their
        // own; with the comparison above alone, a wrong current would pass.
        EXPECT_EQ(r->current, c.expected.current) << c.name << " " << show(r);
        EXPECT_EQ(r->struck, c.struckOut) << c.name;
        EXPECT_EQ(r->single, c.single) << c.name;
    }
}

TEST(BillReader, FlatTextHeightCountsAsTen)
{
    // d = 10: the line reaches less than 6 from the centre, the rows below
    // from 115 to 200.
    QList<TextBit> words{w("591234000170", 100, 110, 340, 110), w("7000", 360, 115.9, 400, 115.9)};
    // A height of zero would shrink every limit to nothing, so d falls back to 10. The centre is
    // 5.9 from the account's, under 0.6 x 10 = 6, and 7000 is read as the total itself.
    EXPECT_EQ(readUntyped(words, prefixes)->total, 7000);
    words[1] = w("7000", 360, 116, 400, 116);
    // At 116 the word has left the line but is already past 115, where the row below begins. It
    // now counts as a lone amount, and 3000 is added.
    EXPECT_EQ(readUntyped(words, prefixes)->total, 10000); // below, one amount
    words[1] = w("7000", 120, 199.9, 180, 199.9);
    EXPECT_EQ(readUntyped(words, prefixes)->total, 10000);
    words[1] = w("7000", 120, 200, 180, 200);
    EXPECT_EQ(readUntyped(words, prefixes)->total, std::nullopt);
}

TEST(BillReader, ReadBillAddsTheType)
{
    // The 211 is centred at y = 30, well above the account's line at 110, so it sets the type
    // without being read as an amount.
    QList<TextBit> words{account(), w("12000", 120, 150, 180, 170), w("211", 500, 20, 530, 40)};
    const auto r = readBill(words, prefixes);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->type, AccountType::industrial);
    EXPECT_EQ(r->total, 15000);
    // A type word alone is not enough: without an account word there is no reading to attach it
    // to.
    EXPECT_FALSE(readBill({w("12000", 0, 0, 10, 10), w("210", 0, 0, 10, 10)}, prefixes).has_value());
    EXPECT_EQ(read("1", 2).withType(std::nullopt).type, std::nullopt);
    EXPECT_EQ(read("1", 2).withType(AccountType::government).type, AccountType::government);
}

TEST(BillReader, ReadingsEqualOnAccountTotalAndType)
{
    // The two readings differ in current, struck and single, yet must be equal and hash alike. A
    // hash that took in one of those fields would break lookups in hashed containers.
    BillRead a = read("591234000170", 5000, 100, true, true);
    BillRead b = read("591234000170", 5000, 200);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, read("591234000170", 5001));
    EXPECT_NE(a, b.withType(AccountType::commercial));
    // A total that was not read differs from a total of 0.
    EXPECT_NE(read("591234000170", std::nullopt), read("591234000170", 0));
    EXPECT_EQ(a.toString(), QStringLiteral("BillRead(591234000170, total: 5000, current: 100)"));
    EXPECT_EQ(read("1", std::nullopt).toString(), QStringLiteral("BillRead(1, total: null, current: null)"));
}

TEST(BillReadSteady, VotesOverTheLastEight)
{
    struct Step
    {
        std::optional<BillRead> in;
        std::optional<BillRead> out; // compared by ==, current, struck and single
    };
    struct Case
    {
        const char *name;
        QList<Step> steps;
    };
    // Wraps read in an optional so that readings and none can stand side by side in a step. An
    // argument of {} is an empty total, not zero.
    const auto r = [](const char *acc, std::optional<qint64> total, std::optional<qint64> current = std::nullopt) {
        return std::optional<BillRead>(read(acc, total, current));
    };
    const std::optional<BillRead> none;
    // The account needs either two identical readings or three of the winning length. With endings
    // 17, 18 and 27 the first two disagree and give nothing; the third settles each position by
    // majority, 1 from 1, 1, 2 and 7 from 7, 8, 7, so the result ends in 17. The total is voted
    // separately and can hold back a settled account, as with 5000 against 6000. If no reading
    // held has a total, the account is returned without one.
    const Case cases[] = {
        {"a missing reading changes nothing", {{none, none}, {r("59123400017", 5000), none}, {none, none}}},
        {"one frame never", {{r("59123400017", 5000), none}}},
        {"two exact frames", {{r("59123400017", 5000, 1), none}, {r("59123400017", 5000, 2), r("59123400017", 5000, 2)}}},
        {"no totals at all", {{r("59123400017", {}), none}, {r("59123400017", {}), r("59123400017", {})}}},
        // Three of one length vote per character, ties to the first seen.
        {"characters voted",
         {{r("59123400017", {}), none}, {r("59123400018", {}), none}, {r("59123400027", {}), r("59123400017", {})}}},
        {"character tie to the first",
         {{r("59123400011", {}), none}, {r("59123400022", {}), none}, {r("59123400033", {}), r("59123400011", {})}}},
        // Lengths: the most frequent wins, ties to the first seen.
        {"length tie to the first",
         {{r("591234000170", {}), none},
          {r("59123400017", {}), none},
          {r("59123400017", {}), r("59123400017", {})},
          {r("591234000170", {}), r("591234000170", {})}}},
        // A total seen once is not enough while fewer than six are held.
        {"totals disagree",
         {{r("59123400017", 5000), none}, {r("59123400017", 6000), none}, {r("59123400017", 5000), r("59123400017", 5000)}}},
        {"a total seen once with six held",
         {{r("59123400017", {}), none},
          {r("59123400017", {}), r("59123400017", {})},
          {r("59123400017", {}), r("59123400017", {})},
          {r("59123400017", {}), r("59123400017", {})},
          {r("59123400017", {}), r("59123400017", {})},
          {r("59123400017", 7000, 9), r("59123400017", 7000, 9)}}},
        {"a total seen once with five held",
         {{r("59123400017", {}), none},
          {r("59123400017", {}), r("59123400017", {})},
          {r("59123400017", {}), r("59123400017", {})},
          {r("59123400017", {}), r("59123400017", {})},
          {r("59123400017", 7000), none}}},
    };
    for (const Case &c : cases) {
        // A fresh object for each case, since readings held over from the case before would take
        // part in its votes.
        BillReadSteady steady;
        int i = 0;
        for (const Step &s : c.steps) {
            const auto got = steady.add(s.in);
            EXPECT_EQ(got.has_value(), s.out.has_value()) << c.name << " step " << i << " " << show(got);
            // Whether a result is present was checked above; this keeps a mismatch there from
            // dereferencing an empty optional.
            if (got && s.out) {
                EXPECT_EQ(*got, *s.out) << c.name << " step " << i << " " << show(got);
                EXPECT_EQ(got->current, s.out->current) << c.name << " step " << i;
            }
            ++i;
        }
    }
}

TEST(BillReadSteady, KeepsEightAndVotesFlagsAndType)
{
    BillReadSteady steady;
    // Eight readings of another account push the first two out.
    steady.add(read("59123400017", 5000));
    steady.add(read("59123400017", 5000));
    // These readings have 13 digits and no total, so they outvote the 11-digit account by length
    // while adding no vote for a total.
    for (int i = 0; i < 8; ++i)
        steady.add(read("5912340001799", std::nullopt));
    EXPECT_EQ(steady.reads().size(), 8);
    // Now seven 13-digit readings and this one are held. The length vote keeps the other account
    // while the total comes from this reading, which shows that account and total are voted
    // independently and may stem from different readings.
    const auto afterWindow = steady.add(read("59123400017", 5000));
    ASSERT_TRUE(afterWindow.has_value());
    EXPECT_EQ(afterWindow->account, QStringLiteral("5912340001799"));
    EXPECT_EQ(afterWindow->total, 5000); // the only total, with more than six held

    BillReadSteady flags;
    // The flags are spread so that their votes differ: struck is set in a and c, single in a and
    // b. The account and total agree throughout, so only flags, type and current are in question.
    BillRead a = read("59123400017", 5000, 1, true, true);
    a.type = AccountType::industrial;
    BillRead b = read("59123400017", 5000, 2, false, true);
    b.type = AccountType::commercialHigh;
    BillRead c = read("59123400017", 5000, 3, true, false);
    c.type = AccountType::commercialHigh;
    EXPECT_FALSE(flags.add(a).has_value());
    auto two = flags.add(b);
    ASSERT_TRUE(two.has_value());
    EXPECT_FALSE(two->struck); // one of two is not more than half
    EXPECT_TRUE(two->single);
    EXPECT_EQ(two->type, AccountType::industrial); // tie to the first seen
    auto three = flags.add(c);
    ASSERT_TRUE(three.has_value());
    EXPECT_TRUE(three->struck);
    // The flag single does not follow the majority rule of struck: a and b both have it, two of
    // three, yet it is dropped once c arrives without it.
    EXPECT_FALSE(three->single);
    EXPECT_EQ(three->type, AccountType::commercialHigh);
    // The current comes from the newest reading, not from a vote; the three values 1, 2 and 3 all
    // differ.
    EXPECT_EQ(three->current, 3);
}
