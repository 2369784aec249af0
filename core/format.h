#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <utility>

// Money, digits and date keys as every screen, report and query shows or
// stores them. Pure functions; digits are always Latin, whatever the locale.
namespace format {

// ---- money and digits ---------------------------------------------------
// "#,##0": comma between groups of three, no fraction, leading "-".
QString money(qint64 amount);
// money() followed by " د.ع".
QString moneyIqd(qint64 amount);
// moneyIqd() for a figure inside a sentence that may wrap: a no-break space
// before "د.ع", so no line parts the figure from it.
QString moneyInText(qint64 amount);
// Every decimal digit of another script becomes the ASCII digit of the same
// value: Arabic-Indic (U+0660..U+0669), Extended Arabic-Indic (Persian,
// U+06F0..U+06F9), full-width (U+FF10..U+FF19) and the rest of Unicode's
// decimal digits. Everything else stays as it is, in place; only a digit
// written as two UTF-16 units (outside the basic plane) shortens the text.
// The one function that makes digits Latin at an input boundary: every line
// edit runs it on each edit (ui::latinDigits), searches fold through it.
QString latinDigits(const QString &text);
// Latin digits, then every non-digit dropped, then a decimal integer; 0 when
// no digit is left or the value does not fit 64 bits. Not for typed
// amounts: "0,500" or "-5" would read as another figure (readAmount).
qint64 parseAmount(const QString &text);
// Latin digits, then every character other than 0-9 dropped: the form in
// which account numbers are checked and stored.
QString digitsOnly(const QString &text);
// A one-line text as stored (names, account, receipt and seal numbers,
// phones): line breaks and tabs become one space, other control characters
// are dropped, and the ends are trimmed.
QString oneLine(const QString &text);
// Decimal text left-filled with "0" to at least two characters.
QString two(int n);

// ---- dates ------------------------------------------------------------------
// Year (not filled), separator, two-digit month, separator, two-digit day.
QString ymd(const QDate &date, const QString &separator);
QString ymd(const QDateTime &time, const QString &separator);
// 2026-03-05
QString dayKey(const QDate &date);
QString dayKey(const QDateTime &time);
// The program clock's current moment (platform::clock(), which tests fix),
// in local time.
QDateTime localNow();
// Day key of the current local date of the program clock.
QString todayKey();
// 2026-03
QString monthKey(const QDate &date);
QString monthKey(const QDateTime &time);
// First and last day key of a month key.
std::pair<QString, QString> monthRange(const QString &monthKey);
// Month name, a space, the year.
QString monthLabel(const QString &monthKey);
// 2026/03/05
QString dayShort(const QString &dayKey);
// Weekday name, a space, the display date.
QString dayLabel(const QString &dayKey);
// "يوم " weekday " الموافق " display date.
QString dayFormal(const QString &dayKey);
// "من " first " إلى " second.
QString rangeLabel(const QString &fromDayKey, const QString &toDayKey);
// Display date, two spaces, hh:mm (24 hours).
QString timeStamp(const QDateTime &time);
// Local time: day label, " — ", h:mm on a 12-hour clock, " ص"/" م".
QString momentLabel(const QDateTime &time);

// Parses a day key ("2026-03-05", any year width); invalid QDate when it is
// not one. Callers pass keys made by dayKey().
QDate parseDay(const QString &dayKey);
// The day key `days` calendar days after (or before) `dayKey`. Calendar
// days, not 24-hour steps, so a daylight-saving change moves nothing.
QString addDays(const QString &dayKey, int days);

// Index 1..12 and weekday 1 (Monday)..7 (Sunday); empty outside.
QString monthName(int month);
QString weekdayName(int weekday);
const QStringList &monthNames();
const QStringList &weekdayNames();

// ---- input-field rules -------------------------------------------------------
// The state of a line edit after the user's edit: its text, the caret and
// the selection (start -1 for none). The field hooks apply these rules on
// every edit; they know no widget, so they are tested on their own.
struct FieldEdit
{
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;

    bool operator==(const FieldEdit &other) const = default;
};

// Every line edit: the text through latinDigits(); the caret and the
// selection stay on the same characters.
FieldEdit latinDigitsEdit(const FieldEdit &edit);

// Most digits the amount field keeps.
constexpr int maxAmountDigits = 13;

// The rules for what people type and read: the one amount rule of every
// amount field, money that is never cut, and outside texts inside Arabic
// sentences.

// The largest amount maxAmountDigits digits make.
constexpr qint64 maxAmount = 9'999'999'999'999;
// The refusal of a figure longer than maxAmountDigits.
QString tooLongAmount();

// The one rule of every amount field: whole dinars, at most maxAmountDigits
// digits. The text is read after latinDigits, trimmed, without the suffix
// "د.ع" and the invisible direction marks; commas (the Arabic "٬" and "،"
// too) or else spaces count only where they group thousands after a first
// digit other than 0 ("0,500" is half a dinar, never 500). A fraction (".",
// "٫", "½", a comma out of place), an exponent, a sign, a figure of another
// kind ("²", "Ⅻ"), spaces out of place, any other character or a longer
// figure is refused with a text that says why; nothing is cut or read
// another way.
struct AmountRead
{
    qint64 value = 0; // the amount; 0 when refused or empty
    QString error;    // why the text is no amount; empty when it is one
    bool empty = true; // no character typed (no error then)
    bool ok() const { return error.isEmpty() && !empty; }
};
AmountRead readAmount(const QString &text);
// The text shows a money figure: digits grouped as money() groups them
// ("1,250"), or digits followed by " د.ع". Such a text is never elided.
bool holdsMoney(const QString &text);
// An outside text (a file, user, branch or person name, an account number)
// placed inside an Arabic sentence: between the first-strong isolate U+2068
// and U+2069, so its own direction neither takes nor scrambles the words
// around it. Every sentence that holds such a text builds it through this.
QString isolate(const QString &outside);
// The amount field (ui::AmountField) after an edit of the text `before`: Latin digits; when
// what the person typed (below) reads as an amount (readAmount), it shows the
// digits grouped as money(), however many (a figure too long is refused by
// readAmount, never cut), with the caret at the end and nothing selected; no
// digit gives the empty field. Anything else (".", "٫", a comma, "e", "-", a
// space after the digits) stays as it stands, caret kept, for readAmount to
// take or refuse with its reason.
//
// What the person typed is kept beside what the field shows (`typing`, the
// same length, the field's own commas marked): a comma the field put in is
// none the person typed, and spaces the person typed between groups still
// count after the field grouped them, so "1 500 000" typed key by key reads
// as it does pasted. typedOf gives the text typed, which readAmount judges.
struct AmountTyping
{
    FieldEdit shown;
    QString typing;
};
AmountTyping amountTyping(const FieldEdit &edit, const QString &before, const QString &typingBefore);
QString typedOf(const QString &typing);
// The field set to `text` by the program (a stored figure): shown as pasted,
// the commas of a grouped figure the field's own.
AmountTyping amountSetTo(const QString &text);
// amountTyping with every comma of a grouped `before` taken as the field's.
FieldEdit amountFieldEdit(const FieldEdit &edit, const QString &before = {});

} // namespace format
