#include "amount_cases.h"
#include "core/format.h"
#include "core/names.h"
#include "core/platform/platform.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRandomGenerator>
#include <QTimeZone>

#include <ctime>
#include <limits>

using format::FieldEdit;

// Readable failures: gtest finds this next to QString.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

TEST(Money, GroupsInThreesWithLatinDigits)
{
    const struct
    {
        qint64 amount;
        const char *text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {100000, "100,000"},
        {1250000, "1,250,000"},
        {-1500, "-1,500"},
        {-999, "-999"},
        {-100000, "-100,000"},
        {std::numeric_limits<qint64>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format::money(c.amount), QString::fromLatin1(c.text)) << c.amount;
    EXPECT_EQ(format::moneyIqd(500), u("500 د.ع"));
    EXPECT_EQ(format::moneyIqd(-1250000), u("-1,250,000 د.ع"));
}

TEST(Money, AgreesWithTheEnglishNumberFormat)
{
    // The "#,##0" pattern of en_US, for amounts of every size.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    QRandomGenerator rng(7);
    for (int i = 0; i < 2000; ++i) {
        const int digits = 1 + i % 18;
        qint64 v = qint64(rng.bounded(1, 10));
        for (int d = 1; d < digits; ++d)
            v = v * 10 + rng.bounded(10);
        if (i % 3 == 0)
            v = -v;
        ASSERT_EQ(format::money(v), en.toString(v)) << v;
    }
}

TEST(Digits, EveryArabicDigitSetBecomesLatin)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"٠١٢٣٤٥٦٧٨٩", "0123456789"},           // Arabic-Indic
        {"۰۱۲۳۴۵۶۷۸۹", "0123456789"},           // Extended (Persian)
        {"０１２３４５６７８９", "0123456789"}, // full-width
        {"ر١۲3م٤۵", "ر123م45"},                 // mixed in one text, letters kept in place
        {"QX١٢３۴٥٦", "QX123456"},              // a user name typed on three keyboards
        {"०१२ ১২", "012 12"},                   // every other script's decimal digits too
        {"𝟏𝟐 ٣", "12 3"},                       // digits outside the basic plane: two units become one
        {"حساب 595555000016", "حساب 595555000016"},
        {"٫٬²½①", "٫٬²½①"}, // separators, superscripts, fractions and circled figures are no digits
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format::latinDigits(u(c.in)), u(c.out)) << c.in;
}

TEST(Digits, DigitsOnlyKeepsEveryDigitSetInOrder)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"٥٩٥٥٥٥-٠٠٠٠١٦", "595555000016"}, // a typed account with a hyphen
        {"۵۹۵ 555 ٠٠٠ 016", "595555000016"},  // both Arabic sets and Latin, spaces between
        {"١٬٢٥٠ د.ع", "1250"},
        {"-12.5", "125"},
        {"رقم", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format::digitsOnly(u(c.in)), u(c.out)) << c.in;
}

TEST(Digits, ParseAmountKeepsOnlyDigitsAndRefusesOverflow)
{
    const struct
    {
        const char *in;
        qint64 value;
    } cases[] = {
        {"١٬٢٥٠٬٠٠٠ د.ع", 1250000}, // Arabic thousands separator and dinar suffix
        {"۱۲۳,۴۵۶", 123456},
        {"1,250,000", 1250000},
        {"-1,500", 1500}, // the sign is no digit
        {"", 0},
        {"د.ع", 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", 0},
        {"12345678901234567890", 0}, // 20 digits do not fit
        {"٠٠٠٠٠٠٠٠٠٠٠٠٠٠٠٠٠٠٠٠٠12", 12}, // leading zeros are no overflow
    };
    for (const auto &c : cases)
        EXPECT_EQ(format::parseAmount(u(c.in)), c.value) << c.in;
}

TEST(Dates, KeysAndLabels)
{
    EXPECT_EQ(format::two(0), "00");
    EXPECT_EQ(format::two(5), "05");
    EXPECT_EQ(format::two(12), "12");
    EXPECT_EQ(format::two(123), "123");

    EXPECT_EQ(format::dayKey(QDate(2026, 3, 5)), "2026-03-05");
    EXPECT_EQ(format::dayKey(QDate(987, 1, 2)), "987-01-02"); // the year is not filled
    EXPECT_EQ(format::monthKey(QDateTime(QDate(2026, 3, 5), QTime(23, 59))), "2026-03");
    EXPECT_EQ(format::ymd(QDate(2026, 11, 30), "."), "2026.11.30");
    EXPECT_EQ(format::todayKey(), format::dayKey(QDate::currentDate()));

    const struct
    {
        const char *key;
        const char *label;
        const char *formal;
    } days[] = {
        {"2026-03-02", "الاثنين 2026/03/02", "يوم الاثنين الموافق 2026/03/02"},
        {"2026-03-06", "الجمعة 2026/03/06", "يوم الجمعة الموافق 2026/03/06"},
        {"2026-03-07", "السبت 2026/03/07", "يوم السبت الموافق 2026/03/07"},
        {"2026-03-08", "الأحد 2026/03/08", "يوم الأحد الموافق 2026/03/08"},
    };
    for (const auto &d : days) {
        EXPECT_EQ(format::dayLabel(d.key), u(d.label));
        EXPECT_EQ(format::dayFormal(d.key), u(d.formal));
    }
    EXPECT_EQ(format::dayShort("2026-03-05"), "2026/03/05");
    EXPECT_EQ(format::rangeLabel("2026-03-01", "2026-03-15"), u("من 2026/03/01 إلى 2026/03/15"));
    EXPECT_EQ(format::timeStamp(QDateTime(QDate(2026, 3, 5), QTime(7, 4, 59))), "2026/03/05  07:04");
}

// Today is the program clock's day, not the machine's: the store stamps its
// rows by that clock, and a screen must agree with it on what today is.
TEST(Dates, TodayFollowsTheProgramClock)
{
    using testing_support::FixedClock;
    using testing_support::localMicros;
    const struct
    {
        qint64 micros;
        const char *today;
    } cases[] = {
        {localMicros(2019, 12, 31, 23, 59, 59, 999999), "2019-12-31"},
        {localMicros(2020, 1, 1, 0, 0, 0), "2020-01-01"},
        {localMicros(2026, 3, 5, 9, 0, 0), "2026-03-05"},
    };
    for (const auto &c : cases) {
        platform::setClock(std::make_unique<FixedClock>(c.micros));
        EXPECT_EQ(format::todayKey(), c.today);
        EXPECT_EQ(format::dayKey(format::localNow()), c.today);
    }
    platform::setClock(nullptr);
}

TEST(Dates, MonthRangesAndLabels)
{
    const struct
    {
        const char *month;
        const char *first;
        const char *last;
        const char *label;
    } cases[] = {
        {"2024-02", "2024-02-01", "2024-02-29", "شباط 2024"},
        {"2025-02", "2025-02-01", "2025-02-28", "شباط 2025"},
        {"2100-02", "2100-02-01", "2100-02-28", "شباط 2100"},
        {"2000-02", "2000-02-01", "2000-02-29", "شباط 2000"},
        {"2026-04", "2026-04-01", "2026-04-30", "نيسان 2026"},
        {"2026-01", "2026-01-01", "2026-01-31", "كانون الثاني 2026"},
        {"2026-12", "2026-12-01", "2026-12-31", "كانون الأول 2026"},
    };
    for (const auto &c : cases) {
        const auto [first, last] = format::monthRange(c.month);
        EXPECT_EQ(first, c.first) << c.month;
        EXPECT_EQ(last, c.last) << c.month;
        EXPECT_EQ(format::monthLabel(c.month), u(c.label));
    }
    ASSERT_EQ(format::monthNames().size(), 12);
    ASSERT_EQ(format::weekdayNames().size(), 7);
    EXPECT_EQ(format::monthName(8), u("آب"));
    EXPECT_EQ(format::monthName(13), QString());
}

TEST(Dates, MomentLabelUsesLocalTwelveHourClock)
{
    // The tests run in Baghdad time (UTC+3, no daylight saving).
    const QTimeZone utc = QTimeZone::utc();
    const struct
    {
        QDateTime time;
        const char *label;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 5), QTime(21, 5), utc), "الجمعة 2026/03/06 — 12:05 ص"},
        {QDateTime(QDate(2026, 3, 6), QTime(9, 30), utc), "الجمعة 2026/03/06 — 12:30 م"},
        {QDateTime(QDate(2026, 3, 6), QTime(20, 59), utc), "الجمعة 2026/03/06 — 11:59 م"},
        {QDateTime(QDate(2026, 3, 6), QTime(8, 59), utc), "الجمعة 2026/03/06 — 11:59 ص"},
        {QDateTime(QDate(2026, 3, 6), QTime(13, 0)), "الجمعة 2026/03/06 — 1:00 م"}, // already local
    };
    for (const auto &c : cases)
        EXPECT_EQ(format::momentLabel(c.time), u(c.label)) << c.time.toString(Qt::ISODate).toStdString();
}

// Switches the process to a zone with daylight saving for one test.
class ZoneWithDaylightSaving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_old = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", m_old);
        tzset();
    }
    QByteArray m_old;
};

TEST_F(ZoneWithDaylightSaving, DaysStepByTheCalendar)
{
    // Proof that the zone is in force: 24 hours after the midnight that
    // starts the 25-hour day do not reach the next day.
    const QDateTime midnight(QDate(2026, 10, 25), QTime(0, 0));
    ASSERT_EQ(midnight.addSecs(24 * 3600).date(), QDate(2026, 10, 25));

    const struct
    {
        const char *from;
        int days;
        const char *to;
    } cases[] = {
        {"2026-10-25", 1, "2026-10-26"},  // clocks go back
        {"2026-03-30", -1, "2026-03-29"}, // back over the 23-hour day
        {"2026-03-28", 2, "2026-03-30"},
        {"2026-12-31", 1, "2027-01-01"},
        {"2024-02-28", 1, "2024-02-29"},
        {"2026-03-01", -1, "2026-02-28"},
        {"2026-03-05", 0, "2026-03-05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format::addDays(c.from, c.days), c.to) << c.from << " + " << c.days;
}

TEST(Fields, AmountFieldGroupsWhatTheRuleTakesWithCaretAtEnd)
{
    const struct
    {
        const char *before;
        const char *typed;
        const char *shown;
    } cases[] = {
        {"1,234", "١٢٣٤٥", "12,345"},
        {"1,250,000", "1,250,0009", "12,500,009"},                  // a digit typed after a grouped amount
        {"1,250,000", "1,250,00", "125,000"},                       // a digit deleted
        {"1,250,000", "1,250000", "1,250,000"},                     // a comma deleted
        {"5", "", ""},                                              // every digit deleted
        {"", "12345678901234567890", "12,345,678,901,234,567,890"}, // a paste too long: shown whole, refused
        {"", "1,250,000", "1,250,000"},                             // a grouped paste
        {"", "١٬٢٥٠ د.ع", "1,250"},
        {"", "۰۰۰۵", "5"},
        {"", "0", "0"},
        {"1 50", "1 500", "1,500"}, // a space between groups of three groups them
        {"", "1 250 000", "1,250,000"},
    };
    for (const auto &c : cases) {
        const FieldEdit out = format::amountFieldEdit(FieldEdit{u(c.typed), 2, 1, 3}, u(c.before));
        EXPECT_EQ(out.text, u(c.shown)) << c.typed;
        EXPECT_EQ(out.cursor, out.text.size()) << c.typed;
        EXPECT_EQ(out.selectionStart, -1) << c.typed;
        EXPECT_EQ(out.selectionLength, 0) << c.typed;
    }
}

TEST(Fields, AmountFieldKeepsWhatTheRuleRefusesAsTyped)
{
    // A separator, an exponent or a letter is never dropped: the digits
    // around it would read as another amount.
    const struct
    {
        const char *before;
        const char *typed;
        const char *shown;
    } cases[] = {
        {"1,500", "1,500.", "1,500."},
        {"1,500.", "1,500.5", "1,500.5"}, // and stays so after more digits
        {"1,500", "1,500,", "1,500,"},
        {"1,500,", "1,500,50", "1,500,50"},
        {"5", "5.", "5."},
        {"5.", "5.7", "5.7"},
        {"5.7", "5.7e", "5.7e"},
        {"5.7e", "5.7e3", "5.7e3"},
        {"1,500", "1,500٫", "1,500٫"},
        {"12", "12a", "12a"},
        {"", "١٥٠٠.٥٠", "1500.50"}, // a paste: digits made Latin, nothing else changed
        {"0,50", "0,500", "0,500"}, // half a dinar typed with a decimal comma stays so
        {"0,00", "0,000", "0,000"},
        {"00,50", "00,500", "00,500"},
        {"", "0,500", "0,500"},
        {"", "٠٬٥٠٠", "0٬500"},
        {"-", "-5", "-5"},
        {"1", "1 5", "1 5"},
        {"12 3", "12 34", "12 34"},
    };
    for (const auto &c : cases) {
        const FieldEdit in{u(c.typed), int(u(c.typed).size()), -1, 0};
        const FieldEdit out = format::amountFieldEdit(in, u(c.before));
        EXPECT_EQ(out.text, u(c.shown)) << c.typed;
        EXPECT_EQ(out.cursor, in.cursor) << c.typed;
        EXPECT_FALSE(format::readAmount(out.text).error.isEmpty()) << c.typed;
    }
}

// What the field makes of a text typed one key at a time is what the rule
// makes of it pasted: the amount, or the refusal of the text typed (never of
// a comma the field put in); and a change of the figure in the middle keeps
// the person's own separators.
TEST(Fields, AmountTypedKeyByKeyReadsAsPasted)
{
    for (const testing_support::AmountCase &c : testing_support::amountCases) {
        const QString typed = u(c.typed);
        format::FieldEdit shown;
        QString typing;
        for (const QChar ch : typed) {
            const format::FieldEdit in{shown.text + ch, int(shown.text.size()) + 1, -1, 0};
            const format::AmountTyping out = format::amountTyping(in, shown.text, typing);
            shown = out.shown;
            typing = out.typing;
            ASSERT_EQ(typing.size(), shown.text.size()) << c.typed;
        }
        const format::AmountRead pasted = format::readAmount(typed);
        const format::AmountRead keyed = format::readAmount(format::typedOf(typing));
        EXPECT_EQ(keyed.value, pasted.value) << c.typed;
        EXPECT_EQ(keyed.error, pasted.error) << c.typed;
        EXPECT_EQ(format::readAmount(format::typedOf(typing)).value, c.amount) << c.typed;
    }
    // "1 500" is shown "1,500"; a space and "000" after it read 1,500,000,
    // a "0" deleted from the grouped figure leaves the person's spaces.
    const struct
    {
        const char *before;
        const char *typing;
        const char *now;
        const char *shown;
        const char *typed;
    } edits[] = {
        {"1,500", "1 500", "1,500 ", "1,500 ", "1 500 "},
        {"1,500 00", "1 500 00", "1,500 000", "1,500,000", "1 500 000"},
        {"1,500", "1 500", "1,50", "1,50", "1 50"},
        {"1,500", "1,500", "1,500 000", "1,500 000", "1,500 000"}, // a comma the person typed stays theirs
    };
    for (const auto &e : edits) {
        const format::FieldEdit in{u(e.now), int(u(e.now).size()), -1, 0};
        const format::AmountTyping out = format::amountTyping(in, u(e.before), u(e.typing));
        EXPECT_EQ(out.shown.text, u(e.shown)) << e.now;
        EXPECT_EQ(format::typedOf(out.typing), u(e.typed)) << e.now;
    }
}

// A figure the program sets (a stored amount) is in the field's grouping: a
// digit typed after it makes it longer, as after one typed.
TEST(Fields, AFigureSetThenTypedAfterReadsAsOne)
{
    for (const char *set : {"1,000,000", "1000000"}) {
        const format::AmountTyping was = format::amountSetTo(u(set));
        EXPECT_EQ(was.shown.text, u("1,000,000")) << set;
        const format::FieldEdit in{was.shown.text + u'5', int(was.shown.text.size()) + 1, -1, 0};
        const format::AmountTyping out = format::amountTyping(in, was.shown.text, was.typing);
        EXPECT_EQ(out.shown.text, u("10,000,005")) << set;
        EXPECT_EQ(format::readAmount(format::typedOf(out.typing)).value, 10000005) << set;
    }
}

TEST(Amounts, OneRuleForEveryAmountText)
{
    const QString fraction = u("المبلغ بالدينار كاملاً: لا فاصلة فيه ولا كسور");
    const QString exponent = u("اكتب المبلغ بأرقامه كلها، لا بصيغة الأس");
    const QString letters = u("اكتب المبلغ بالأرقام وحدها");
    const QString minus = u("المبلغ لا يكون بالسالب — اكتبه بلا إشارة");
    const QString plus = u("اكتب المبلغ بلا إشارة «+»");
    const QString spaces = u("اكتب المبلغ متصلاً، بلا مسافات بين أرقامه");
    const QString squared =
        u("«") + format::isolate(u("²")) + u("» رقم من نوع لا يُقبل في المبلغ — اكتبه بالأرقام العادية");
    const QString roman =
        u("«") + format::isolate(u("Ⅻ")) + u("» رقم من نوع لا يُقبل في المبلغ — اكتبه بالأرقام العادية");
    const QString tooLong = format::tooLongAmount();
    const struct
    {
        const char *in;
        qint64 value;
        const QString *error;
        bool empty;
    } cases[] = {
        {"", 0, nullptr, true},
        {"   ", 0, nullptr, true},
        {"0", 0, nullptr, false},
        {"1500", 1500, nullptr, false},
        {"1,500", 1500, nullptr, false},
        {"1,250,000", 1250000, nullptr, false},
        {"١٬٢٥٠٬٠٠٠ د.ع", 1250000, nullptr, false},
        {"‏5,000 د.ع", 5000, nullptr, false},
        {"۱۲۳۴", 1234, nullptr, false},
        {"9,999,999,999,999", 9999999999999, nullptr, false},
        {"0009999999999999", 9999999999999, nullptr, false}, // leading zeros are no digits of the figure
        {"10,000,000,000,000", 0, &tooLong, false},
        {"12345678901234567890", 0, &tooLong, false},
        {"9999999999999999", 0, &tooLong, false},
        {"1500.50", 0, &fraction, false},
        {"1500.", 0, &fraction, false},
        {"1500,50", 0, &fraction, false},
        {"1,5000", 0, &fraction, false},
        {",500", 0, &fraction, false},
        {"١٥٠٠٫٥", 0, &fraction, false},
        {"5.7e3", 0, &exponent, false},
        {"5e3", 0, &exponent, false},
        {"1E+6", 0, &exponent, false},
        // A lone leading zero is no thousands group: half a dinar written
        // with a decimal comma, never five hundred.
        {"0,500", 0, &fraction, false},
        {"00,500", 0, &fraction, false},
        {"0,000,001", 0, &fraction, false},
        {"٠٬٥٠٠", 0, &fraction, false},
        {"0,000", 0, &fraction, false},
        {"10,500", 10500, nullptr, false},
        {"1،500", 1500, nullptr, false}, // the Arabic comma groups as a comma does
        {"1،50", 0, &fraction, false},
        {"١٢٣", 123, nullptr, false},
        {"１２３", 123, nullptr, false},      // full-width digits
        {"１，５００", 1500, nullptr, false}, // and the full-width comma
        {"1．5", 0, &fraction, false},
        {"⁨1,500⁩ د.ع", 1500, nullptr, false}, // a figure copied from a sentence, isolates and all
        {"½", 0, &fraction, false},
        {"12½", 0, &fraction, false},
        {"-1500", 0, &minus, false},
        {"-5", 0, &minus, false},
        {"5-", 0, &minus, false}, // the sign typed after the figure, as a right-to-left line shows it
        {"−5", 0, &minus, false}, // the minus sign
        {"- 5", 0, &minus, false},
        {"+5", 0, &plus, false},
        {"1 500", 1500, nullptr, false},                  // spaces between groups of three group as commas do
        {"1\u00a0250\u202f000", 1250000, nullptr, false}, // the no-break and the narrow no-break space
        {"١ ٥٠٠", 1500, nullptr, false},
        {"12 34", 0, &spaces, false},
        {"0 500", 0, &spaces, false},
        {"1  500", 0, &spaces, false},
        {"1,500 000", 0, &spaces, false},
        {"5²", 0, &squared, false},
        {"Ⅻ", 0, &roman, false},
        {"12a", 0, &letters, false},
        {"12-34", 0, &letters, false},
        {"د.ع", 0, nullptr, true},
    };
    for (const auto &c : cases) {
        const format::AmountRead r = format::readAmount(u(c.in));
        EXPECT_EQ(r.value, c.value) << c.in;
        EXPECT_EQ(r.error, c.error ? *c.error : QString()) << c.in;
        EXPECT_EQ(r.empty, c.empty) << c.in;
        EXPECT_EQ(r.ok(), !c.error && !c.empty) << c.in;
    }
}

TEST(Texts, AnOutsideTextIsIsolated)
{
    EXPECT_EQ(format::isolate(u("سجل أ.12.xlsx")), QChar(0x2068) + u("سجل أ.12.xlsx") + QChar(0x2069));
    EXPECT_EQ(format::isolate(QString()), QString(QChar(0x2068)) + QChar(0x2069));
}

TEST(Texts, ABranchIsNamedOnceWithItsWord)
{
    const std::pair<const char *, const char *> cases[] = {
        {"الميمونة", "فرع الميمونة"},
        {"فرع مبيعات الميمونة", "فرع مبيعات الميمونة"},
        {"  فرع الكرادة ", "فرع الكرادة"},
        {"مبيعات الكرادة", "فرع مبيعات الكرادة"},
        {"فرعون", "فرع فرعون"}, // the word, not the letters
        {"فرع", "فرع"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(names::branch(u(in)), u(out)) << in;
}

TEST(Fields, DigitFieldConvertsInPlaceAndKeepsTheSelection)
{
    const FieldEdit in{u("٥٩٥ab۱2"), 3, 1, 4};
    const FieldEdit out = format::latinDigitsEdit(in);
    EXPECT_EQ(out.text, "595ab12");
    EXPECT_EQ(out.cursor, 3);
    EXPECT_EQ(out.selectionStart, 1);
    EXPECT_EQ(out.selectionLength, 4);
    EXPECT_EQ(out.text.size(), in.text.size());
}

TEST(Fields, ADigitOfTwoUnitsMovesTheCaretAndSelectionWithIt)
{
    // "a𝟏b𝟐c": the caret after "b", "b𝟐" selected; each digit was two units.
    const QString text = u("a𝟏b𝟐c");
    ASSERT_EQ(text.size(), 7);
    const FieldEdit out = format::latinDigitsEdit(FieldEdit{text, 4, 3, 3});
    EXPECT_EQ(out.text, "a1b2c");
    EXPECT_EQ(out.cursor, 3);
    EXPECT_EQ(out.selectionStart, 2);
    EXPECT_EQ(out.selectionLength, 2);
    EXPECT_EQ(format::latinDigitsEdit(FieldEdit{text, 7}).cursor, 5) << "the caret at the end stays at the end";
}

} // namespace
