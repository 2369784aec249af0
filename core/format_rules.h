#pragma once

#include "core/format.h"

// The format layer's rules for what people type and read: the one amount
// rule of every amount field, money that is never cut, and outside texts
// inside Arabic sentences.
namespace format {

// The largest amount maxAmountDigits digits make.
constexpr qint64 maxAmount = 9'999'999'999'999;
// The refusal of a figure longer than maxAmountDigits.
QString tooLongAmount();

// The one rule of every amount field: whole dinars, at most maxAmountDigits
// digits. The text is read after latinDigits, trimmed, without the suffix
// "د.ع"; commas (or the Arabic "٬") count only where they group thousands.
// A fraction separator (".", "٫", a comma out of place), an exponent, any
// other character or a longer figure is refused with a text that says why;
// nothing is cut or read another way.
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
// The amount field (ui::AmountField) after an edit of the text `before`: Latin digits; while
// the field holds a grouped amount and the edit put in digits only (or took
// characters out), or when the new text reads as an amount (readAmount), it
// shows the digits grouped as money(), however many (a figure too long is
// refused by readAmount, never cut), with the caret at the end and nothing
// selected; no digit gives the empty field. Anything else the user typed
// (".", "٫", a comma, "e") stays as typed, caret kept, for readAmount to
// refuse with its reason.
FieldEdit amountFieldEdit(const FieldEdit &edit, const QString &before = {});

} // namespace format
