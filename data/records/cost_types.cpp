/*
 * Holds the fixed catalogue of cost types with their default amounts, finds an entry by its code
 * and searches the entries by words. The list is built once, on the first call of costTypes(), and
 * lookup, search and the code list in models.cpp all read that one copy. Its order carries
 * meaning: it is the order of search results, and the last entry is the answer for an unknown
 * code. Searching folds the query and the labels with the same function, so spelling variants of
 * Arabic letters meet in one form.
 */
#include "data/records/cost_types.h"

#include "core/format.h"

#include <optional>
#include <utility>

namespace models {

namespace {

enum class Phase { single, three };

QString phaseText(Phase p)
{
    return p == Phase::single ? QStringLiteral("أحادي الطور") : QStringLiteral("ثلاثي الأطوار");
}

// Meter part and size follow the group and the phase, inspection and labour
// the account kind.
CostType meterEntry(int code, CostGroup group, Phase phase, const QString &kind)
{
    CostType t;
    t.type = code;
    t.group = group;
    t.label = kind + QLatin1Char(' ') + phaseText(phase);
    if (group == CostGroup::smart)
        t.label += QStringLiteral(" — سمارت ميتر");
    const bool single = phase == Phase::single;
    t.meterSize = single ? QStringLiteral("20-80") : QStringLiteral("30-90");
    const qint64 meter = group == CostGroup::smart ? (single ? 181'500 : 259'000) : (single ? 34'250 : 112'000);
    // These starting fees stay in force for a kind that no branch below names, which is how the
    // industrial and government entries get theirs: code 22 comes to 259,000 + 150,000 + 50,000 =
    // 459,000.
    qint64 inspection = 150'000;
    qint64 labor = 50'000;
    if (kind == QStringLiteral("منزلي")) {
        inspection = 15'000;
        labor = 15'000;
    } else if (kind == QStringLiteral("تجاري")) {
        inspection = 100'000;
        labor = 25'000;
    } else if (kind == QStringLiteral("زراعي")) {
        inspection = 50'000;
        labor = 50'000;
    }
    t.parts.insert(CostPart::meter, meter);
    t.parts.insert(CostPart::inspection, inspection);
    t.parts.insert(CostPart::labor, labor);
    return t;
}

// Without a part the entry has no amounts and its total is 0, as for the cost difference.
// Otherwise it has a single part: 25,000 for a rename, 50,000 for a closing.
CostType serviceEntry(int code, const QString &label, std::optional<CostPart> part)
{
    CostType t;
    t.type = code;
    t.label = label;
    t.group = CostGroup::service;
    if (part)
        t.parts.insert(*part, *part == CostPart::rename ? 25'000 : 50'000);
    return t;
}

// Entries are listed in display order, not by code: the meters 1 to 4 and 11 to 22 come first,
// then the services 5 to 10. Code 10 has to stay last, because CostType::of and catalogueCode fall
// back to the final entry.
QList<CostType> buildCatalogue()
{
    const QString home = QStringLiteral("منزلي");
    const QString commercial = QStringLiteral("تجاري");
    const QString farm = QStringLiteral("زراعي");
    const QString industry = QStringLiteral("صناعي/حكومي");
    QList<CostType> list;
    struct Meter
    {
        // The kind is a reference to one of the strings above, so this table must not outlive the
        // function; meterEntry builds its label from the text before that.
        int code;
        CostGroup group;
        const QString &kind;
        Phase phase;
    };
    const Meter meters[] = {
        {1, CostGroup::meter, home, Phase::single},        {2, CostGroup::meter, home, Phase::three},
        {3, CostGroup::meter, commercial, Phase::single},  {4, CostGroup::meter, commercial, Phase::three},
        {11, CostGroup::meter, farm, Phase::single},       {12, CostGroup::meter, farm, Phase::three},
        {13, CostGroup::meter, industry, Phase::single},   {14, CostGroup::meter, industry, Phase::three},
        {15, CostGroup::smart, home, Phase::single},       {16, CostGroup::smart, home, Phase::three},
        {17, CostGroup::smart, commercial, Phase::single}, {18, CostGroup::smart, commercial, Phase::three},
        {19, CostGroup::smart, farm, Phase::single},       {20, CostGroup::smart, farm, Phase::three},
        {21, CostGroup::smart, industry, Phase::single},   {22, CostGroup::smart, industry, Phase::three},
    };
    for (const Meter &m : meters)
        list.append(meterEntry(m.code, m.group, m.phase, m.kind));
    list.append(serviceEntry(5, QStringLiteral("إبدال اسم"), CostPart::rename));
    list.append(serviceEntry(6, QStringLiteral("إغلاق حساب منزلي للهدم أو البناء"), CostPart::closeHome));
    list.append(serviceEntry(7, QStringLiteral("إغلاق حساب منزلي لانتفاء الحاجة"), CostPart::closeHome));
    list.append(serviceEntry(8, QStringLiteral("إغلاق حساب تجاري للهدم أو البناء"), CostPart::closeCommercial));
    list.append(serviceEntry(9, QStringLiteral("إغلاق حساب تجاري لانتفاء الحاجة"), CostPart::closeCommercial));
    list.append(serviceEntry(10, QStringLiteral("إنشاء فرق كلفة"), std::nullopt));
    return list;
}

} // namespace

qint64 CostType::total() const
{
    qint64 sum = 0;
    for (qint64 amount : parts)
        sum += amount;
    return sum;
}

// Relies on the closings holding the unbroken code range 6 to 9; a closing added under another
// code would be counted under its own label.
QString CostType::countLabel() const { return type >= 6 && type <= 9 ? QStringLiteral("غلق") : label; }

// The reference points into the shared catalogue and stays valid for the rest of the run, so
// callers need no copy.
const CostType &CostType::of(int code)
{
    const QList<CostType> &all = costTypes();
    for (const CostType &t : all) {
        if (t.type == code)
            return t;
    }
    return all.last();
}

// Initialisation of a local static runs once, even when several threads make the first call
// together.
const QList<CostType> &costTypes()
{
    static const QList<CostType> catalogue = buildCatalogue();
    return catalogue;
}

QString foldArabic(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Searches fold through here: their digits are made Latin too.
    for (QChar c : format::latinDigits(text)) {
        const char16_t u = c.unicode();
        // Vowel marks and the stretching character carry no meaning for a search and are dropped,
        // so a vocalised word matches the plain one.
        if ((u >= 0x064B && u <= 0x0652) || u == 0x0640)
            continue;
        // Variants collapse to one base letter: إبدال becomes ابدال, and a final ة becomes ه.
        // Because the catalogue text goes through the same steps, the query matches whichever form
        // was typed.
        switch (u) {
        case 0x0623: // أ
        case 0x0625: // إ
        case 0x0622: // آ
        case 0x0671: // ٱ
            out.append(QChar(0x0627));
            break;
        case 0x0629: // ة
            out.append(QChar(0x0647));
            break;
        case 0x0649: // ى
        case 0x0626: // ئ
            out.append(QChar(0x064A));
            break;
        case 0x0624: // ؤ
            out.append(QChar(0x0648));
            break;
        default:
            out.append(c);
        }
    }
    return out.toLower();
}

// Words may stand in any order and match inside longer words. The query "سمارت زراعي" finds the
// codes 19 and 20, the two entries that contain both.
QList<CostType> searchCostTypes(const QString &query)
{
    QStringList words;
    QString word;
    for (QChar c : foldArabic(query)) {
        if (c.isSpace()) {
            // Moves the finished word into the list and leaves an empty one behind, so runs of
            // spaces produce no empty words.
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word.append(c);
        }
    }
    // A query that does not end in a space still has its last word pending here.
    if (!word.isEmpty())
        words.append(word);
    if (words.isEmpty())
        return costTypes();
    QList<CostType> out;
    for (const CostType &t : costTypes()) {
        // The group label is searched too, so "معاملات" finds the six services although none of
        // their own labels contains it.
        const QString haystack = foldArabic(t.label + QLatin1Char(' ') + label(t.group));
        bool all = true;
        for (const QString &w : words) {
            if (!haystack.contains(w)) {
                all = false;
                break;
            }
        }
        if (all)
            out.append(t);
    }
    return out;
}

} // namespace models
