#include "core/format.h"

#include "core/platform/platform.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace format {

namespace {

// Embeddings, overrides and isolates turn the text after them around on
// every screen that shows it; the marks (LRM, RLM, ALM) only steer and stay.
bool bidiControl(char16_t u)
{
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The text with every decimal digit of any script made ASCII. `dropped`,
// when given, gets the index of each unit taken out: a digit written as two
// units (outside the basic plane) becomes one.
QString latinized(const QString &text, QList<qsizetype> *dropped)
{
    const qsizetype n = text.size();
    const QChar *s = text.constData();
    QString out;
    bool copied = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x80) { // ASCII: its digits are Latin already
            if (copied)
                out.append(s[i]);
            continue;
        }
        int value = -1;
        qsizetype width = 1;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            const char32_t c = QChar::surrogateToUcs4(u, s[i + 1].unicode());
            if (QChar::category(c) == QChar::Number_DecimalDigit)
                value = QChar::digitValue(c);
            width = 2;
        } else if (QChar::category(u) == QChar::Number_DecimalDigit) {
            value = QChar::digitValue(u);
        }
        if (value >= 0 && !copied) {
            out.reserve(n);
            out.append(s, i);
            copied = true;
        }
        if (copied) {
            if (value >= 0)
                out.append(QChar(u'0' + value));
            else
                out.append(s + i, width);
        }
        if (value >= 0 && width == 2 && dropped)
            dropped->append(i + 1);
        i += width - 1;
    }
    return copied ? out : text;
}

bool latinDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

QString digitsOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : latinDigits(text))
        if (latinDigit(c))
            out.append(c);
    return out;
}

QString oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue; // one break, written in two characters
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x2028
            || u == 0x2029)
            out.append(u' ');
        else if (c.category() != QChar::Other_Control && !bidiControl(u))
            out.append(c);
    }
    return out.trimmed();
}

QString money(qint64 amount)
{
    // Grouping by hand keeps the output independent of the installed locale
    // data; the magnitude is unsigned so the lowest qint64 has one too.
    const bool negative = amount < 0;
    quint64 magnitude = negative ? quint64(0) - quint64(amount) : quint64(amount);
    char buffer[32];
    int pos = sizeof buffer;
    int inGroup = 0;
    do {
        if (inGroup == 3) {
            buffer[--pos] = ',';
            inGroup = 0;
        }
        buffer[--pos] = char('0' + magnitude % 10);
        magnitude /= 10;
        ++inGroup;
    } while (magnitude != 0);
    if (negative)
        buffer[--pos] = '-';
    return QString::fromLatin1(buffer + pos, int(sizeof buffer) - pos);
}

QString moneyIqd(qint64 amount) { return money(amount) + QStringLiteral(" د.ع"); }

QString moneyInText(qint64 amount) { return money(amount) + QChar(0x00A0) + QStringLiteral("د.ع"); }

QString latinDigits(const QString &text)
{
    // The one place digits are made Latin, for every field, search and
    // workbook cell; a text without such digits is shared, not copied.
    return latinized(text, nullptr);
}

qint64 parseAmount(const QString &text)
{
    const QString digits = digitsOnly(text);
    if (digits.isEmpty())
        return 0;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (QChar c : digits) {
        const int d = c.unicode() - u'0';
        if (value > (max - d) / 10)
            return 0;
        value = value * 10 + d;
    }
    return value;
}

namespace {

bool allDigits(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

// Digits 0-9 grouped by three from the right, leading zeros dropped ("0"
// stays); any length.
QString grouped(const QString &digits)
{
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits.at(first) == u'0')
        ++first;
    const QString d = digits.mid(first);
    QString out;
    out.reserve(d.size() + d.size() / 3);
    for (qsizetype i = 0; i < d.size(); ++i) {
        if (i > 0 && (d.size() - i) % 3 == 0)
            out.append(u',');
        out.append(d.at(i));
    }
    return out;
}

// The amount text as readAmount reads it: Latin digits, bidirectional marks
// and isolates out (a figure copied from a screen carries them), the Arabic
// thousands separator, the Arabic and the full-width comma as a comma,
// trimmed, no dinar suffix.
QString amountCore(const QString &text)
{
    QString t = latinDigits(text);
    t.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || u == 0x061C || bidiControl(u);
    });
    for (QChar &c : t)
        if (c.unicode() == 0x066C || c.unicode() == 0x060C || c.unicode() == 0xFF0C)
            c = u',';
    t = t.trimmed();
    static const QString suffix = QStringLiteral("د.ع");
    if (t.endsWith(suffix))
        t = t.chopped(suffix.size()).trimmed();
    return t;
}

// Digits with commas exactly between groups of three, or no comma at all.
// A grouped figure starts with a digit other than 0: "0,500" and "00,500"
// are half a dinar written with a decimal comma, not five hundred.
bool groupedOrPlain(const QString &t)
{
    if (t.isEmpty() || !latinDigit(t.front()) || !latinDigit(t.back()))
        return false;
    if (!t.contains(u','))
        return allDigits(t);
    if (t.front() == u'0')
        return false;
    const QStringList parts = t.split(u',');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        if (!allDigits(p) || p.isEmpty() || p.size() > 3 || (i > 0 && p.size() != 3))
            return false;
    }
    return true;
}

// A space people put between groups of three: the plain, the no-break, the
// narrow no-break and the thin one.
bool groupSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == 0x00A0 || u == 0x202F || u == 0x2009;
}

QString spacesAsCommas(const QString &t)
{
    QString g = t;
    for (QChar &c : g)
        if (groupSpace(c))
            c = u',';
    return g;
}

// The text groupedOrPlain judges: spaces between digit groups count as
// commas ("1 250 000" is grouped as "1,250,000" is), unless the text holds a
// comma too.
QString figureOf(const QString &t)
{
    return t.contains(u',') ? t : spacesAsCommas(t);
}

bool minusSign(QChar c)
{
    switch (c.unicode()) {
    case u'-':
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case 0x2012: // figure dash
    case 0x2013: // en dash
    case 0x2212: // minus sign
    case 0xFE63: // small hyphen-minus
    case 0xFF0D: // full-width hyphen-minus
        return true;
    default:
        return false;
    }
}

bool plusSign(QChar c)
{
    return c == u'+' || c.unicode() == 0xFE62 || c.unicode() == 0xFF0B;
}

// A character written as one fraction ("½", "⅓", "⅞").
bool vulgarFraction(char32_t c)
{
    return (c >= 0xBC && c <= 0xBE) || (c >= 0x2150 && c <= 0x215F) || c == 0x2189;
}

// The first character of `t` that reads as a number without being a
// decimal digit (a superscript, a circled or a Roman figure, a fraction);
// empty when there is none.
QString otherNumber(const QString &t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        char32_t c = t.at(i).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(t.at(i).unicode(), t.at(i + 1).unicode());
            width = 2;
        }
        const QChar::Category kind = QChar::category(c);
        const bool number =
            kind == QChar::Number_Letter || kind == QChar::Number_Other || kind == QChar::Number_DecimalDigit;
        if (number && !(c >= u'0' && c <= u'9'))
            return t.mid(i, width);
        i += width - 1;
    }
    return {};
}

// Why `t` (an amountCore text that is no figure) is no amount.
QString whyNoAmount(const QString &t)
{
    static const QRegularExpression exponent(QStringLiteral("[0-9][.,٫]?[0-9]*[eE][-+]?[0-9]"));
    if (exponent.match(t).hasMatch())
        return QStringLiteral("اكتب المبلغ بأرقامه كلها، لا بصيغة الأس");
    if (minusSign(t.front()) || minusSign(t.back()))
        return QStringLiteral("المبلغ لا يكون بالسالب — اكتبه بلا إشارة");
    if (plusSign(t.front()) || plusSign(t.back()))
        return QStringLiteral("اكتب المبلغ بلا إشارة «+»");
    // Commas and spaces both between groups ("1,500 000").
    if (const QString commas = spacesAsCommas(t); commas != t && groupedOrPlain(commas))
        return QStringLiteral("اكتب المبلغ متصلاً، بلا مسافات بين أرقامه");
    const QString other = otherNumber(t);
    const bool fraction = t.contains(u'.') || t.contains(u',') || t.contains(QChar(0x066B)) ||
                          t.contains(QChar(0xFF0E)) || (!other.isEmpty() && vulgarFraction(other.toUcs4().value(0)));
    if (fraction)
        return QStringLiteral("المبلغ بالدينار كاملاً: لا فاصلة فيه ولا كسور");
    if (!other.isEmpty())
        return QStringLiteral("«%1» رقم من نوع لا يُقبل في المبلغ — اكتبه بالأرقام العادية").arg(isolate(other));
    const bool onlyDigitsAndSpaces =
        std::all_of(t.begin(), t.end(), [](QChar c) { return latinDigit(c) || c.isSpace(); });
    if (onlyDigitsAndSpaces)
        return QStringLiteral("اكتب المبلغ متصلاً، بلا مسافات بين أرقامه");
    return QStringLiteral("اكتب المبلغ بالأرقام وحدها");
}

} // namespace

AmountRead readAmount(const QString &text)
{
    AmountRead out;
    const QString t = amountCore(text);
    if (t.isEmpty())
        return out;
    out.empty = false;
    if (const QString figure = figureOf(t); groupedOrPlain(figure)) {
        QString digits = figure;
        digits.remove(u',');
        while (digits.size() > 1 && digits.at(0) == u'0')
            digits.remove(0, 1);
        if (digits.size() > maxAmountDigits) {
            out.error = tooLongAmount();
            return out;
        }
        out.value = digits.toLongLong();
        return out;
    }
    out.error = whyNoAmount(t);
    return out;
}

QString tooLongAmount() { return QStringLiteral("المبلغ أطول من %1 رقماً — لا مبلغ بهذا الطول").arg(maxAmountDigits); }

bool holdsMoney(const QString &text)
{
    static const QRegularExpression figure(QStringLiteral("[0-9],[0-9]{3}|[0-9] د\\.ع"));
    return figure.match(text).hasMatch();
}

QString isolate(const QString &outside) { return QChar(0x2068) + outside + QChar(0x2069); }

QString two(int n)
{
    const QString s = QString::number(n);
    return s.size() >= 2 ? s : QStringLiteral("0") + s;
}

QString ymd(const QDate &date, const QString &separator)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    if (y < 1000 || y > 9999 || separator.size() != 1)
        return QString::number(y) + separator + two(m) + separator + two(d);
    // Day keys are built on every reload: one conversion of the date, one
    // string, no number formatting.
    QString out(10, Qt::Uninitialized);
    QChar *c = out.data();
    const auto digit = [](int n) { return QChar(u'0' + n); };
    c[0] = digit(y / 1000);
    c[1] = digit(y / 100 % 10);
    c[2] = digit(y / 10 % 10);
    c[3] = digit(y % 10);
    c[4] = c[7] = separator.at(0);
    c[5] = digit(m / 10);
    c[6] = digit(m % 10);
    c[8] = digit(d / 10);
    c[9] = digit(d % 10);
    return out;
}

QString ymd(const QDateTime &time, const QString &separator) { return ymd(time.date(), separator); }

QString dayKey(const QDate &date) { return ymd(date, QStringLiteral("-")); }

QString dayKey(const QDateTime &time) { return dayKey(time.date()); }

QDateTime localNow()
{
    // Whole milliseconds, rounded down also before 1970.
    const qint64 us = platform::clock().nowMicros();
    return QDateTime::fromMSecsSinceEpoch(us / 1000 - (us % 1000 < 0 ? 1 : 0)).toLocalTime();
}

QString todayKey() { return dayKey(localNow().date()); }

QString monthKey(const QDate &date) { return dayKey(date).left(7); }

QString monthKey(const QDateTime &time) { return monthKey(time.date()); }

QDate parseDay(const QString &dayKey)
{
    const QStringList parts = dayKey.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return {};
    bool okY = false, okM = false, okD = false;
    const int y = parts[0].toInt(&okY);
    const int m = parts[1].toInt(&okM);
    const int d = parts[2].toInt(&okD);
    if (!okY || !okM || !okD)
        return {};
    return QDate(y, m, d);
}

QString addDays(const QString &dayKey, int days)
{
    const QDate d = parseDay(dayKey);
    return d.isValid() ? format::dayKey(d.addDays(days)) : QString();
}

std::pair<QString, QString> monthRange(const QString &monthKey)
{
    const QDate first = parseDay(monthKey + QStringLiteral("-01"));
    if (!first.isValid())
        return {};
    return {dayKey(first), dayKey(first.addMonths(1).addDays(-1))};
}

QString monthLabel(const QString &monthKey)
{
    const QDate first = parseDay(monthKey + QStringLiteral("-01"));
    if (!first.isValid())
        return {};
    return monthName(first.month()) + QLatin1Char(' ') + QString::number(first.year());
}

QString dayShort(const QString &dayKey)
{
    const QDate d = parseDay(dayKey);
    return d.isValid() ? ymd(d, QStringLiteral("/")) : QString();
}

QString dayLabel(const QString &dayKey)
{
    const QDate d = parseDay(dayKey);
    if (!d.isValid())
        return {};
    return weekdayName(d.dayOfWeek()) + QLatin1Char(' ') + ymd(d, QStringLiteral("/"));
}

QString dayFormal(const QString &dayKey)
{
    const QDate d = parseDay(dayKey);
    if (!d.isValid())
        return {};
    return QStringLiteral("يوم ") + weekdayName(d.dayOfWeek()) + QStringLiteral(" الموافق ")
         + ymd(d, QStringLiteral("/"));
}

QString rangeLabel(const QString &fromDayKey, const QString &toDayKey)
{
    return QStringLiteral("من ") + dayShort(fromDayKey) + QStringLiteral(" إلى ") + dayShort(toDayKey);
}

QString timeStamp(const QDateTime &time)
{
    const QTime t = time.time();
    return ymd(time.date(), QStringLiteral("/")) + QStringLiteral("  ") + two(t.hour()) + QLatin1Char(':')
         + two(t.minute());
}

QString momentLabel(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const int hour = local.time().hour();
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return dayLabel(dayKey(local.date())) + QStringLiteral(" — ") + QString::number(h12) + QLatin1Char(':')
         + two(local.time().minute()) + QLatin1Char(' ') + (hour >= 12 ? QStringLiteral("م") : QStringLiteral("ص"));
}

const QStringList &monthNames()
{
    static const QStringList names{
        QStringLiteral("كانون الثاني"), QStringLiteral("شباط"),        QStringLiteral("آذار"),
        QStringLiteral("نيسان"),        QStringLiteral("أيار"),        QStringLiteral("حزيران"),
        QStringLiteral("تموز"),         QStringLiteral("آب"),          QStringLiteral("أيلول"),
        QStringLiteral("تشرين الأول"),  QStringLiteral("تشرين الثاني"), QStringLiteral("كانون الأول"),
    };
    return names;
}

const QStringList &weekdayNames()
{
    static const QStringList names{
        QStringLiteral("الاثنين"), QStringLiteral("الثلاثاء"), QStringLiteral("الأربعاء"), QStringLiteral("الخميس"),
        QStringLiteral("الجمعة"),  QStringLiteral("السبت"),    QStringLiteral("الأحد"),
    };
    return names;
}

QString monthName(int month) { return month >= 1 && month <= 12 ? monthNames().at(month - 1) : QString(); }

QString weekdayName(int weekday)
{
    return weekday >= 1 && weekday <= 7 ? weekdayNames().at(weekday - 1) : QString();
}

namespace {

// A comma the amount field put in to group the digits, in what it keeps of
// what was typed: no character a person types.
constexpr char16_t fieldComma = 0xE000;

// What was typed behind `shown` when nothing else is known: the commas of a
// grouped figure are the field's, anything else was typed as it stands.
QString typingBehind(const QString &shown)
{
    QString t = shown;
    if (groupedOrPlain(shown) && grouped(QString(shown).remove(u',')) == shown)
        t.replace(u',', QChar(fieldComma));
    return t;
}

} // namespace

QString typedOf(const QString &typing)
{
    QString t = typing;
    t.remove(QChar(fieldComma));
    return t;
}

AmountTyping amountTyping(const FieldEdit &edit, const QString &before, const QString &typingBefore)
{
    const QString now = latinDigits(edit.text);
    const QString was = latinDigits(before);
    QString typing = latinDigits(typingBefore);
    if (typing.size() != was.size())
        typing = typingBehind(was);
    // What the edit put in: what lies between the start and the end both
    // texts share; the same span of what was typed is replaced by it.
    qsizetype head = 0;
    while (head < now.size() && head < was.size() && now.at(head) == was.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < now.size() - head && tail < was.size() - head
           && now.at(now.size() - 1 - tail) == was.at(was.size() - 1 - tail))
        ++tail;
    const QString put = now.mid(head, now.size() - head - tail);
    const QString typingNow = typing.left(head) + put + typing.right(tail);
    const QString typed = typedOf(typingNow);
    const AmountRead read = readAmount(typed);
    if (read.empty)
        return {};
    // A space typed after the digits stays: what follows it decides
    // whether it groups thousands ("1 500") or parts two figures ("12 34").
    const bool spaced = !put.isEmpty() && std::all_of(put.begin(), put.end(), groupSpace);
    // A figure of the rule's shape is grouped, even one too long for it
    // (shown whole, refused).
    if (const QString figure = figureOf(amountCore(typed)); groupedOrPlain(figure) && !spaced) {
        AmountTyping out;
        const QString digits = QString(figure).remove(u',');
        out.shown.text = grouped(digits);
        out.shown.cursor = int(out.shown.text.size());
        // The person's own separator stands where the field groups: a space
        // typed between groups stays one, so do commas; plain digits get the
        // field's commas.
        QChar mark(fieldComma);
        for (const QChar c : typed)
            if (groupSpace(c) || c == u',') {
                mark = c;
                break;
            }
        out.typing = out.shown.text;
        out.typing.replace(u',', mark);
        return out;
    }
    AmountTyping out;
    out.shown = edit;
    out.shown.text = now;
    out.typing = typingNow;
    return out;
}

AmountTyping amountSetTo(const QString &text)
{
    AmountTyping out = amountTyping({text, int(text.size())}, {}, {});
    // A figure the program sets is in the field's own grouping: its commas
    // are the field's, so a digit typed after it makes it longer.
    if (const QString behind = typingBehind(out.shown.text); behind != out.shown.text)
        out.typing = behind;
    return out;
}

FieldEdit amountFieldEdit(const FieldEdit &edit, const QString &before)
{
    return amountTyping(edit, before, typingBehind(latinDigits(before))).shown;
}

FieldEdit latinDigitsEdit(const FieldEdit &edit)
{
    QList<qsizetype> dropped;
    FieldEdit out = edit;
    out.text = latinized(edit.text, &dropped);
    if (dropped.isEmpty())
        return out;
    // A digit of two units became one: every place after it moves back.
    const auto moved = [&dropped](int at) {
        return at - int(std::count_if(dropped.begin(), dropped.end(), [at](qsizetype d) { return d < at; }));
    };
    out.cursor = moved(edit.cursor);
    if (edit.selectionStart >= 0) {
        out.selectionStart = moved(edit.selectionStart);
        out.selectionLength = moved(edit.selectionStart + edit.selectionLength) - out.selectionStart;
    }
    return out;
}

} // namespace format
