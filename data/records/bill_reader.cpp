/*
 * Turns the recognised words of one frame into an account number with its amounts, settles a run
 * of such readings by vote, and spells an amount in Arabic words. readBill runs readUntyped, which
 * picks the account word, looks for an amount beside it and otherwise for a row of amounts below,
 * and then adds the type from billTypeOf. Distances are measured in d, the height of the account
 * word, so the limits follow the size of the print in the picture. BillReadSteady is the one part
 * that keeps state between calls: it holds the latest readings and answers once enough of them
 * agree.
 */
#include "data/records/bill_reader.h"

#include "core/format.h"
#include "data/records/registry.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace models {

BillRead BillRead::withType(std::optional<AccountType> t) const
{
    // No type means "nothing to add": a type the reading already has stays and is not cleared.
    if (!t)
        return *this;
    BillRead copy = *this;
    copy.type = t;
    return copy;
}

QString BillRead::toString() const
{
    const auto text = [](const std::optional<qint64> &v) {
        return v ? QString::number(*v) : QStringLiteral("null");
    };
    return QStringLiteral("BillRead(") + account + QStringLiteral(", total: ") + text(total) +
           QStringLiteral(", current: ") + text(current) + QStringLiteral(")");
}

size_t qHash(const BillRead &r, size_t seed)
{
    // Hashes just what operator== compares, since equal readings must hash alike; current, struck
    // and single may differ between equal readings. The has_value flag tells a missing total from
    // a stored -1.
    return ::qHashMulti(seed, r.account, r.total ? *r.total : -1, r.total.has_value(),
                        r.type ? int(*r.type) : -1);
}

} // namespace models

namespace bill_reader {

using models::AccountType;

namespace {

double centreY(const TextBit &w) { return (w.top + w.bottom) / 2; }
double centreX(const TextBit &w) { return (w.left + w.right) / 2; }

bool hasDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// One word of the cleaned list with its place in it, so "the words other
// than A" means other positions, not other texts.
struct Placed
{
    TextBit w;
    int index;
};

} // namespace

QString normalizeDigits(const QString &text)
{
    QString out = format::latinDigits(text).trimmed();
    // Leaves before the share below would divide by a length of zero.
    if (out.isEmpty())
        return out;
    const auto digits = std::count_if(out.begin(), out.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // The share keeps letters of ordinary words from turning into digits. "12O4" has 3 digits in 4
    // characters, 0.75, and becomes "1204"; "21O" has 2 in 3, about 0.67, and stays as it is.
    if (double(digits) / double(out.size()) < 0.7)
        return out;
    for (QChar &c : out) {
        switch (c.unicode()) {
        case u'O':
        case u'o':
            c = u'0';
            break;
        case u'I':
        case u'l':
        case u'|':
            c = u'1';
            break;
        case u'S':
            c = u'5';
            break;
        case u'B':
            c = u'8';
            break;
        default:
            break;
        }
    }
    return out;
}

std::optional<AccountType> billTypeOf(const QList<TextBit> &words)
{
    bool high = false, industrial = false;
    for (const TextBit &w : words) {
        // readBill passes the raw words, so the digits are normalised here as well. The whole word
        // must match: "210" inside a longer number names no type.
        const QString t = normalizeDigits(w.text);
        high = high || t == QLatin1String("210");
        industrial = industrial || t == QLatin1String("211");
    }
    if (high == industrial)
        return std::nullopt;
    return high ? AccountType::commercialHigh : AccountType::industrial;
}

bool onlyDigits(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]+$"));
    return re.match(text).hasMatch();
}

// Digits with at most one stroke character between them: "25/000" matches, while "25/" and "/25"
// do not, because digits must stand on both sides of the stroke.
bool amountish(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]+([/|\\\\Il!][0-9]+)?$"));
    return re.match(text).hasMatch();
}

bool strokeChar(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[/|Il!]$"));
    return re.match(text).hasMatch();
}

bool strokeEnd(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("[/|Il!]$"));
    return re.match(text).hasMatch();
}

// Not anchored, so a date is also found inside a longer word such as one with a label stuck to it.
bool hasDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("[0-9]{1,2}/[0-9]{1,2}/[0-9]{2,4}"));
    return re.match(text).hasMatch();
}

bool struck(int first, const QList<TextBit> &words, double d)
{
    const TextBit &w = words.at(first);
    // An unknown confidence counts as full, so such a word can be judged struck by the overlap
    // test alone.
    if (w.confidence.value_or(1.0) < 0.35)
        return true;
    for (int i = 0; i < words.size(); ++i) {
        if (i == first)
            continue;
        const TextBit &o = words.at(i);
        // Plain numbers and words with a slash are neighbouring amounts or dates, so their boxes
        // touching this one is no sign of a stroke.
        if (onlyDigits(o.text) || o.text.contains(QLatin1Char('/')))
            continue;
        // The boxes must overlap in width, while in height a margin of 0.3 d is allowed on both
        // sides: with d = 20, a mark ending less than 6 pixels above the word still counts.
        if (o.right > w.left && o.left < w.right && o.bottom > w.top - 0.3 * d && o.top < w.bottom + 0.3 * d)
            return true;
    }
    return false;
}

namespace {

// Needs a non-empty `values`, and a non-empty `row` when there are several. With 9000, 2000, 4000
// from left to right, an intact first amount is the total (9000) and the last is current (4000).
// If the first is struck it is ignored and the total is rebuilt from the rest: 2000 + 4000 + 3000
// = 9000. A lone 5000 gives total 8000 and current 5000, and is not tested for a stroke.
BillRead amountsOf(const QString &account, const QList<Placed> &row, const QList<qint64> &values,
                   const QList<TextBit> &words, double d)
{
    BillRead r;
    r.account = account;
    const qsizetype n = values.size();
    const qint64 last = values.last();
    qint64 middle = 0;
    // Sums what lies between the first and last amounts; with one or two amounts there is nothing
    // between them and middle stays 0.
    for (qsizetype i = 1; i + 1 < n; ++i)
        middle += values.at(i);
    if (n == 1) {
        r.total = values.first() + fixedCharge;
        r.current = values.first();
        r.single = true;
    } else if (struck(row.first().index, words, d)) {
        r.total = middle + last + fixedCharge;
        r.current = last;
        r.struck = true;
    } else {
        r.total = values.first();
        // When the last amount equals the first, current stays empty.
        if (last != values.first())
            r.current = last;
    }
    return r;
}

} // namespace

BillRead amounts(const QString &account, const QList<TextBit> &row, const QList<qint64> &values,
                 const QList<TextBit> &words, double d)
{
    // The row's first word is found among the words by its place, else added.
    QList<TextBit> all = words;
    int first = -1;
    for (int i = 0; i < all.size() && !row.isEmpty(); ++i) {
        const TextBit &w = all.at(i);
        if (w.text == row.first().text && w.left == row.first().left && w.top == row.first().top &&
            w.right == row.first().right && w.bottom == row.first().bottom) {
            first = i;
            break;
        }
    }
    // struck() looks the word up by index, so a first word that is not in the list is appended to
    // the local copy; the caller's list is unchanged.
    if (first < 0 && !row.isEmpty()) {
        all.append(row.first());
        first = int(all.size()) - 1;
    }
    // amountsOf reads the index of the row's first word alone, so all entries can carry that same
    // index.
    QList<Placed> placed;
    for (const TextBit &w : row)
        placed.append({w, first});
    return amountsOf(account, placed, values, all, d);
}

std::optional<BillRead> readUntyped(const QList<TextBit> &input, const QStringList &prefixes)
{
    QList<TextBit> words;
    words.reserve(input.size());
    for (TextBit w : input) {
        // The words are cleaned one for one, so positions in this list match those in the input.
        // Latin and Arabic commas go, which makes "25,000" pass onlyDigits as "25000".
        w.text = normalizeDigits(w.text);
        w.text.remove(QLatin1Char(','));
        w.text.remove(QChar(0x060C));
        words.append(w);
    }

    // best starts below the lowest rank, so even a candidate of rank 0 is taken; on equal ranks
    // the earlier word stays.
    int a = -1, best = -1;
    for (int i = 0; i < words.size(); ++i) {
        const QString &t = words.at(i).text;
        if (!onlyDigits(t) || t.size() < 11 || t.size() > 13)
            continue;
        const bool p = std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &x) { return t.startsWith(x); });
        // A known prefix outweighs a valid check digit. Twelve digits score 9 with both, 6 with
        // the prefix alone, 5 with the check digit alone and 2 with neither; 11 or 13 digits score
        // 4 with the prefix and 0 without.
        int rank;
        if (t.size() == 12)
            rank = (p ? 6 : 2) + (registry::luhnValid(t) ? 3 : 0);
        else
            rank = p ? 4 : 0;
        if (rank > best) {
            best = rank;
            a = i;
        }
    }
    if (a < 0)
        return std::nullopt;
    const TextBit &A = words.at(a);
    double d = A.bottom - A.top;
    // A box without a positive height would make all the limits below collapse, so a fixed height
    // stands in.
    if (!(d > 0))
        d = 10;

    BillRead plain;
    plain.account = A.text;

    // Words on the account's own print line: their centres lie within 0.6 d of its centre, less
    // than 12 pixels for d = 20.
    QList<Placed> line;
    for (int i = 0; i < words.size(); ++i)
        if (i != a && std::abs(centreY(words.at(i)) - centreY(A)) < 0.6 * d)
            line.append({words.at(i), i});
    std::stable_sort(line.begin(), line.end(),
                     [](const Placed &x, const Placed &y) { return centreX(x.w) < centreX(y.w); });

    // With a date on the account's line, the number beside the account is not taken as the amount
    // and the search goes straight to the row below.
    const bool dated = std::any_of(line.begin(), line.end(), [](const Placed &x) { return hasDate(x.w.text); });
    if (!dated) {
        QList<TextBit> joined;
        for (const Placed &x : line) {
            // Puts an amount split by recognition back together: "25", "/" and "000" become
            // "25/000" if each gap is below 0.45 d. prev.right moves along with each part, so the
            // next gap is measured from the new edge; this relies on the left-to-right sort above.
            if (!joined.isEmpty() && (strokeChar(x.w.text) || strokeEnd(joined.last().text)) &&
                x.w.left - joined.last().right < 0.45 * d) {
                TextBit &prev = joined.last();
                prev.text += x.w.text;
                prev.right = x.w.right;
                prev.bottom = x.w.bottom;
            } else {
                joined.append(x.w);
            }
        }
        QList<std::pair<double, TextBit>> near;
        for (const TextBit &e : joined) {
            if (!hasDigit(e.text) && !strokeChar(e.text))
                continue;
            // The free space between the word and the account number; a word overlapping the
            // account gets 0, not a negative distance.
            double gap;
            if (e.right < A.left)
                gap = A.left - e.right;
            else
                gap = std::max(e.left - A.right, 0.0);
            near.append({gap, e});
        }
        std::stable_sort(near.begin(), near.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
        // A word further off than the account number is wide is not taken as its amount, and the
        // search goes on below.
        if (!near.isEmpty() && near.first().first < A.right - A.left) {
            const QString &t = near.first().second.text;
            BillRead r = plain;
            // A word like "25/000" leaves total empty and sets struck, so the reading still comes
            // back with its account number.
            if (onlyDigits(t) && t.size() >= 3 && t.size() <= 9)
                r.total = t.toLongLong();
            else
                r.struck = amountish(t) || strokeChar(t);
            return r;
        }
    }

    QList<Placed> below;
    for (int i = 0; i < words.size(); ++i) {
        const TextBit &w = words.at(i);
        const double y = centreY(w);
        // The band is tied to the account's bottom edge: for a bottom of 100 and d = 20, centres
        // between 110 and 280 qualify. At most nine digits keeps the conversion to qint64 from
        // overflowing.
        if (i != a && onlyDigits(w.text) && w.text.size() >= 3 && w.text.size() <= 9 && y > A.bottom + 0.5 * d &&
            y < A.bottom + 9 * d)
            below.append({w, i});
    }
    if (below.isEmpty())
        return plain;
    double top = centreY(below.first().w);
    for (const Placed &x : below)
        top = std::min(top, centreY(x.w));
    QList<Placed> row;
    // Keeps the topmost row alone; numbers whose centre lies 1.2 d or more below the highest one
    // belong to later rows.
    for (const Placed &x : below)
        if (centreY(x.w) - top < 1.2 * d)
            row.append(x);
    // amountsOf gives meaning to the first and last places, so the row must run from left to right
    // before the values are taken from it.
    std::stable_sort(row.begin(), row.end(),
                     [](const Placed &x, const Placed &y) { return centreX(x.w) < centreX(y.w); });
    QList<qint64> values;
    for (const Placed &x : row)
        values.append(x.w.text.toLongLong());
    return amountsOf(A.text, row, values, words, d);
}

std::optional<BillRead> readBill(const QList<TextBit> &words, const QStringList &prefixes)
{
    const std::optional<BillRead> r = readUntyped(words, prefixes);
    if (!r)
        return std::nullopt;
    return r->withType(billTypeOf(words));
}

// ---- the vote ---------------------------------------------------------------------

namespace {

// The most frequent of `values` (in arrival order); ties go to the first seen.
template<class T>
std::pair<T, int> mostFrequent(const QList<T> &values)
{
    QList<T> order;
    QList<int> counts;
    for (const T &v : values) {
        const qsizetype i = order.indexOf(v);
        if (i < 0) {
            order.append(v);
            counts.append(1);
        } else {
            ++counts[i];
        }
    }
    // `values` must not be empty, as order.at(best) is read regardless. The strict comparison
    // below is what lets the first seen win a tie.
    int best = 0;
    for (int i = 1; i < order.size(); ++i)
        if (counts.at(i) > counts.at(best))
            best = i;
    return {order.at(best), counts.at(best)};
}

} // namespace

std::optional<BillRead> BillReadSteady::add(const std::optional<BillRead> &reading)
{
    // A frame without a reading gives no answer but leaves the readings held so far in place.
    if (!reading)
        return std::nullopt;
    m_reads.append(*reading);
    while (m_reads.size() > held)
        m_reads.removeFirst();

    // The digits are voted place by place, which works just among numbers of equal length, so the
    // length is voted first.
    QList<qsizetype> lengths;
    for (const BillRead &r : m_reads)
        lengths.append(r.account.size());
    const auto [length, lengthCount] = mostFrequent(lengths);

    QString voted;
    // Each place takes its most frequent digit, so single misreadings cancel out. Shortened to
    // four digits: 1234, 1934 and 1235 give 1234.
    for (qsizetype pos = 0; pos < length; ++pos) {
        QList<QChar> chars;
        for (const BillRead &r : m_reads)
            if (r.account.size() == length)
                chars.append(r.account.at(pos));
        voted.append(mostFrequent(chars).first);
    }
    const auto exact = std::count_if(m_reads.begin(), m_reads.end(), [&](const BillRead &r) { return r.account == voted; });
    // The voted number may match no single reading, so it passes if two readings equal it exactly
    // or at least three share its length.
    if (exact < 2 && lengthCount < 3)
        return std::nullopt;

    QList<qint64> totals;
    for (const BillRead &r : m_reads)
        if (r.total)
            totals.append(*r.total);
    std::optional<qint64> total;
    if (!totals.isEmpty()) {
        const auto [winner, seen] = mostFrequent(totals);
        // A total seen once is held back until six readings are kept, counting those without a
        // total. If no reading has a total, the account is returned without one.
        if (seen < 2 && m_reads.size() < 6)
            return std::nullopt;
        total = winner;
    }

    // The readings that carry the winning total, or all of them when none has a total.
    QList<BillRead> backing;
    for (const BillRead &r : m_reads)
        if (r.total == total)
            backing.append(r);

    BillRead steady;
    steady.account = voted;
    steady.total = total;
    // Taken from the newest reading behind the voted total, so that current and total come from
    // the same bill row.
    if (!backing.isEmpty())
        steady.current = backing.last().current;
    const auto struckCount = std::count_if(m_reads.begin(), m_reads.end(), [](const BillRead &r) { return r.struck; });
    // More than half of the readings held must be struck: 5 of 8 suffice, 4 do not.
    steady.struck = struckCount * 2 > m_reads.size();
    steady.single = !backing.isEmpty() &&
                    std::all_of(backing.begin(), backing.end(), [](const BillRead &r) { return r.single; });
    // Readings that name no type do not vote, so one frame that showed the type is enough to set
    // it.
    QList<int> types;
    for (const BillRead &r : m_reads)
        if (r.type)
            types.append(int(*r.type));
    if (!types.isEmpty())
        steady.type = AccountType(mostFrequent(types).first);
    return steady;
}

// ---- words ------------------------------------------------------------------------

namespace {

const char *const hundredsWords[] = {"",         "مائة",     "مائتان",  "ثلاثمائة", "أربعمائة",
                                     "خمسمائة", "ستمائة", "سبعمائة", "ثمانمائة", "تسعمائة"};
const char *const unitWords[] = {"",         "واحد",     "اثنان",     "ثلاثة",     "أربعة",
                                 "خمسة",     "ستة",      "سبعة",      "ثمانية",    "تسعة",
                                 "عشرة",     "أحد عشر",  "اثنا عشر",  "ثلاثة عشر", "أربعة عشر",
                                 "خمسة عشر", "ستة عشر",  "سبعة عشر",  "ثمانية عشر", "تسعة عشر"};
// The first two places are empty because under1000 takes 1 to 19 whole from unitWords and comes
// here from 20 on.
const char *const tensWords[] = {"", "", "عشرون", "ثلاثون", "أربعون", "خمسون", "ستون", "سبعون", "ثمانون", "تسعون"};

const QString joiner = QStringLiteral(" و");

// 1 to 999.
QString under1000(int k)
{
    // The unit goes before the ten, and the joiner links all parts: 125 gives "مائة وخمسة وعشرون".
    // An exact hundred adds nothing after it, and 0 would give an empty text.
    QStringList parts;
    if (k >= 100)
        parts << QString::fromUtf8(hundredsWords[k / 100]);
    const int r = k % 100;
    if (r >= 1 && r <= 19)
        parts << QString::fromUtf8(unitWords[r]);
    else if (r >= 20)
        parts << (r % 10 ? QString::fromUtf8(unitWords[r % 10]) + joiner : QString()) + QString::fromUtf8(tensWords[r / 10]);
    return parts.join(joiner);
}

struct ScaleWords
{
    // The forms by count: singular for 1, dual for 2, plural for 3 to 10 and after11 from 11 on.
    // The first two stand alone, without a number word before them.
    const char *singular, *dual, *plural, *after11;
};

// `count` from 1 to 999.
QString scale(int count, const ScaleWords &w)
{
    if (count == 1)
        return QString::fromUtf8(w.singular);
    if (count == 2)
        return QString::fromUtf8(w.dual);
    return under1000(count) + QLatin1Char(' ') + QString::fromUtf8(count <= 10 ? w.plural : w.after11);
}

} // namespace

QString amountInWords(qint64 n)
{
    // billions stay below 1000 only under 10^12.
    if (n < 0 || n >= 1000000000000LL)
        return {};
    if (n == 0)
        return u"صفر دينار"_s;
    static const ScaleWords billions{"مليار", "ملياران", "مليارات", "مليار"};
    static const ScaleWords millions{"مليون", "مليونان", "ملايين", "مليون"};
    static const ScaleWords thousands{"ألف", "ألفان", "آلاف", "ألف"};
    // Splits the amount into groups of three digits, each below 1000 as scale requires. 2001500
    // gives 0 billions, 2 millions and 1 thousand with 500 left over: "مليونان وألف وخمسمائة
    // دينار".
    const int counts[] = {int(n / 1000000000), int((n / 1000000) % 1000), int((n / 1000) % 1000)};
    const ScaleWords *sets[] = {&billions, &millions, &thousands};
    QStringList groups;
    // Empty groups are left out, otherwise the joiner would appear with nothing between.
    for (int i = 0; i < 3; ++i)
        if (counts[i] > 0)
            groups << scale(counts[i], *sets[i]);
    if (n % 1000 > 0)
        groups << under1000(int(n % 1000));
    return groups.join(joiner) + u" دينار"_s;
}

} // namespace bill_reader
