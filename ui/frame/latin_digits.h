#pragma once



class QLineEdit;
class QPlainTextEdit;

namespace ui {

// Makes the digits of another script (Arabic-Indic, Persian, full-width…)
// typed or pasted into `edit` Latin, the cursor kept
// (format::latinDigitsEdit), before a validator already set, which still
// applies after the change. Every application holding the screens does this
// for each line edit and plain text box by itself, when it is first polished
// or focused; a screen need not call it.
void latinDigits(QLineEdit *edit);
// The same for a plain text box, made Latin once each edit has run.
void latinDigits(QPlainTextEdit *box);

} // namespace ui
