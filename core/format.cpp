#include "core/format.h"

#include "core/platform/platform.h"

#include <QRegularExpression>

#include <limits>

namespace format {

namespace {

const QChar arabicIndicZero(0x0660);
const QChar extendedIndicZero(0x06F0);

// Digit value 0..9 of a Latin, Arabic-Indic or Extended Arabic-Indic digit,
// else -1.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= arabicIndicZero.unicode() && u <= arabicIndicZero.unicode() + 9)
        return u - arabicIndicZero.unicode();
    if (u >= extendedIndicZero.unicode() && u <= extendedIndicZero.unicode() + 9)
        return u - extendedIndicZero.unicode();
    return -1;
}

// Embeddings, overrides and isolates turn the text after them around on
// every screen that shows it; the marks (LRM, RLM, ALM) only steer and stay.
bool bidiControl(char16_t u)
{
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QString digitsOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const int v = digitValue(c);
        if (v >= 0)
            out.append(QChar(u'0' + v));
    }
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
    QString out = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u >= arabicIndicZero.unicode() && u <= arabicIndicZero.unicode() + 9)
            out[i] = QChar(u'0' + (u - arabicIndicZero.unicode()));
        else if (u >= extendedIndicZero.unicode() && u <= extendedIndicZero.unicode() + 9)
            out[i] = QChar(u'0' + (u - extendedIndicZero.unicode()));
    }
    return out;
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
// out, the Arabic thousands separator as a comma, trimmed, no dinar suffix.
QString amountCore(const QString &text)
{
    QString t = latinDigits(text);
    t.remove(QChar(0x200E));
    t.remove(QChar(0x200F));
    t.remove(QChar(0x061C));
    t.replace(QChar(0x066C), u',');
    t = t.trimmed();
    static const QString suffix = QStringLiteral("د.ع");
    if (t.endsWith(suffix))
        t = t.chopped(suffix.size()).trimmed();
    return t;
}

// Digits with commas exactly between groups of three, or no comma at all.
bool groupedOrPlain(const QString &t)
{
    if (t.isEmpty() || !t.at(0).isDigit() || !t.back().isDigit())
        return false;
    if (!t.contains(u','))
        return allDigits(t);
    const QStringList parts = t.split(u',');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        if (!allDigits(p) || p.isEmpty() || p.size() > 3 || (i > 0 && p.size() != 3))
            return false;
    }
    return true;
}

} // namespace

AmountRead readAmount(const QString &text)
{
    AmountRead out;
    const QString t = amountCore(text);
    if (t.isEmpty())
        return out;
    out.empty = false;
    if (groupedOrPlain(t)) {
        QString digits = t;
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
    static const QRegularExpression exponent(QStringLiteral("[0-9][.,٫]?[0-9]*[eE][-+]?[0-9]"));
    if (exponent.match(t).hasMatch())
        out.error = QStringLiteral("اكتب المبلغ بأرقامه كلها، لا بصيغة الأس");
    else if (t.contains(u'.') || t.contains(u',') || t.contains(QChar(0x066B)))
        out.error = QStringLiteral("المبلغ بالدينار كاملاً: لا فاصلة فيه ولا كسور");
    else
        out.error = QStringLiteral("اكتب المبلغ بالأرقام وحدها");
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

FieldEdit amountFieldEdit(const FieldEdit &edit, const QString &before)
{
    const QString now = latinDigits(edit.text);
    const QString was = latinDigits(before);
    // What the edit put in: what lies between the start and the end both
    // texts share.
    qsizetype head = 0;
    while (head < now.size() && head < was.size() && now.at(head) == was.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < now.size() - head && tail < was.size() - head
           && now.at(now.size() - 1 - tail) == was.at(was.size() - 1 - tail))
        ++tail;
    const QString put = now.mid(head, now.size() - head - tail);
    QString digits = now;
    digits.remove(u',');
    const bool wasShown = was.isEmpty() || (groupedOrPlain(was) && grouped(QString(was).remove(u',')) == was);
    const auto shown = [](const QString &d) {
        FieldEdit out;
        if (d.isEmpty())
            return out;
        out.text = grouped(d);
        out.cursor = int(out.text.size());
        return out;
    };
    if (wasShown && allDigits(put) && allDigits(digits))
        return shown(digits);
    const QString core = amountCore(now);
    if (readAmount(now).empty)
        return {};
    if (groupedOrPlain(core))
        return shown(QString(core).remove(u','));
    FieldEdit out = edit;
    out.text = now;
    return out;
}

FieldEdit latinDigitsEdit(const FieldEdit &edit)
{
    FieldEdit out = edit;
    out.text = latinDigits(edit.text);
    return out;
}

} // namespace format
