// The bill confirmation sheet: its starting states, the automatic full/part,
// the order of its checks, the printed total, the pay pin, the type picker
// and the amount's words line.
#include "amount_cases.h"
#include "core/format.h"
#include "frame_fixture.h"
#include "ui/frame/amount_field.h"
#include "ui/frame/amounts.h"

#include "ui/frame/dialogs.h"
#include "ui/frame/more_arrow.h"
#include "ui/frame/segments.h"
#include "ui/readers/confirm_sheet.h"
#include "ui/readers/full_or_part.h"
#include "ui/readers/load_type_picker.h"
#include "ui/readers/pay_capsule.h"
#include "ui/readers/pulse.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

using models::AccountType;
using models::BillRead;
using models::PayKind;
using ui::ConfirmSheet;
using ui::LoadTypePicker;
using ui::bill_scanner::ConfirmOptions;

namespace {

// Builds a reading with a fixed valid account. An empty `total` stands for a bill whose amount
// could not be read, and an empty `type` leaves the choice to the remembered type or, without one,
// to home.
BillRead reading(std::optional<qint64> total, bool struck = false, std::optional<AccountType> type = std::nullopt)
{
    BillRead r;
    r.account = QStringLiteral("591234000170");
    r.total = total;
    r.struck = struck;
    r.type = type;
    return r;
}

// These tests put the sheet straight into a window and call save() themselves, so its state can be
// examined without a dialog or a coroutine. The last test goes through confirmBill(), because
// there the surrounding dialog and its scrolling are what is examined.
class BillSheet : public FrameTest
{
protected:
    // The window is the sheet's parent and owns it. The sheet is shown and the events are run
    // before it is returned, because the tests ask whether its labels are visible, which is false
    // for any child of a hidden widget.
    ConfirmSheet *open(std::optional<BillRead> r, ConfirmOptions o = {})
    {
        QWidget *w = window(420, 900);
        auto *sheet = new ConfirmSheet(std::move(r), std::move(o), w);
        sheet->resize(420, 900);
        sheet->show();
        QCoreApplication::processEvents();
        return sheet;
    }
    // Replaces the field's text through key events. QLineEdit reports those as edits by the user,
    // which it does not do for setText(), and the tests of the automatic full/part rule depend on
    // a real edit. Selecting all first makes the Backspace remove any prefilled amount.
    static void type(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        // Typed key by key, Arabic-Indic digits too (keyClicks knows ASCII only).
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
};

} // namespace

TEST_F(BillSheet, StartsFromTheReadingAndTheOptions)
{
    struct Case
    {
        const char *name;
        // Empty for a bill entered by hand, which also changes the heading.
        std::optional<BillRead> reading;
        ConfirmOptions options;
        QString account, amount;
        // `missing` is about a reading without a total. A manual entry starts with an empty amount
        // too, but nothing was expected there, so it is not missing and gets neither note nor
        // pulse.
        bool missing, struck, partial;
        PayKind pay;
        AccountType type;
        // The cursor starts in the amount just where that is the one thing left to fill in, which
        // in these cases goes together with `missing`.
        bool focusOnAmount;
        const char *note; // "" for none
        QString heading;
    };
    ConfirmOptions pinned;
    pinned.pay = PayKind::electronic;
    pinned.payPinned = true;
    // The remembered type is a fallback. The two cases using it differ in whether the bill names a
    // type of its own: without one the sheet opens on commercial, with one on industrial.
    ConfirmOptions remembered;
    remembered.rememberedType = AccountType::commercial;
    // An amount already paid takes the place of the printed total. 7,000 against a reading of
    // 15,000 opens as a part payment, and the given title replaces the usual heading.
    ConfirmOptions paid;
    paid.paid = 7000;
    paid.title = u"تصحيح القائمة"_s;
    const Case cases[] = {
        {"manual",
         std::nullopt,
         {},
         "",
         "",
         false,
         false,
         false,
         PayKind::cash,
         AccountType::home,
         false,
         "",
         u"إدخال قائمة"_s},
        {"pinned electronic", std::nullopt, pinned, "", "", false, false, false, PayKind::electronic, AccountType::home,
         false, "", u"إدخال قائمة"_s},
        {"a total and a remembered type", reading(15000), remembered, "591234000170", "15,000", false, false, false,
         PayKind::cash, AccountType::commercial, false, "", u"تأكيد القائمة"_s},
        {"the bill's type beats the remembered one", reading(15000, false, AccountType::industrial), remembered,
         "591234000170", "15,000", false, false, false, PayKind::cash, AccountType::industrial, false, "",
         u"تأكيد القائمة"_s},
        {"no total",
         reading(std::nullopt),
         {},
         "591234000170",
         "",
         true,
         false,
         false,
         PayKind::cash,
         AccountType::home,
         true,
         "المبلغ غير واضح في القسيمة — اكتب المبلغ المستلم بيدك",
         u"تأكيد القائمة"_s},
        {"struck, no total",
         reading(std::nullopt, true),
         {},
         "591234000170",
         "",
         true,
         true,
         true,
         PayKind::cash,
         AccountType::home,
         true,
         "المبلغ مشطوب في القسيمة — قسط: اكتب المبلغ الواصل فعلاً",
         u"تأكيد القائمة"_s},
        {"struck with a total",
         reading(20000, true),
         {},
         "591234000170",
         "20,000",
         false,
         true,
         true,
         PayKind::cash,
         AccountType::home,
         false,
         "",
         u"تأكيد القائمة"_s},
        {"a part payment corrected", reading(15000), paid, "591234000170", "7,000", false, false, true, PayKind::cash,
         AccountType::home, false, "", u"تصحيح القائمة"_s},
    };
    for (const Case &c : cases) {
        ConfirmSheet *sheet = open(c.reading, c.options);
        EXPECT_EQ(sheet->account(), c.account) << c.name;
        EXPECT_EQ(sheet->amountText(), c.amount) << c.name;
        EXPECT_EQ(sheet->amountMissing(), c.missing) << c.name;
        EXPECT_EQ(sheet->struck(), c.struck) << c.name;
        EXPECT_EQ(sheet->partial(), c.partial) << c.name;
        // The sheet's flag and its switch are checked separately, as one could change without the
        // other. The type and its picker get the same treatment below.
        EXPECT_EQ(sheet->fullOrPart()->partial(), c.partial) << c.name;
        EXPECT_EQ(sheet->pay(), c.pay) << c.name;
        EXPECT_EQ(sheet->type(), c.type) << c.name;
        EXPECT_EQ(sheet->picker()->type(), c.type) << c.name;
        EXPECT_EQ(sheet->firstFocus() == sheet->amountField()->edit(), c.focusOnAmount) << c.name;
        // The first character of an empty C string is zero, so `*c.note != 0` means that a note is
        // expected.
        EXPECT_EQ(sheet->noteLabel()->isVisible(), *c.note != 0) << c.name;
        if (*c.note) {
            EXPECT_EQ(sheet->noteLabel()->text(), QString::fromUtf8(c.note)) << c.name;
        }
        EXPECT_EQ(sheet->pulse()->active(), c.missing) << c.name;
        EXPECT_EQ(sheet->heading(), c.heading) << c.name;
        EXPECT_FALSE(sheet->error().has_value()) << c.name;
        // The pay switch only with a pay kind; the pin only with onPin.
        EXPECT_EQ(sheet->payCapsule() != nullptr, c.options.pay.has_value()) << c.name;
        if (sheet->payCapsule()) {
            EXPECT_EQ(sheet->payCapsule()->pinButton(), nullptr) << c.name;
        }
        // None of these cases sets `overrun`, so there is no badge.
        EXPECT_EQ(sheet->badge(), nullptr) << c.name;
    }
}

TEST_F(BillSheet, FullOrPartFollowsTypedAmountsUntilTheSwitchIsTapped)
{
    struct Case
    {
        const char *name;
        BillRead reading;
        // Taps the "full" half before typing, to show that a choice made by hand is not overruled
        // by the amount.
        bool tapFull;
        const char *typed;
        // Without a tap or a strike this is simply whether the typed amount is below the total:
        // 10,000 of 15,000 is a part, 15,000 and 20,000 are not.
        bool partial;
        // The printed total is saved as long as the typed amount does not exceed it. 10,000 or
        // 15,000 against 15,000 keeps it. 20,000 against 15,000 and 25,000 against 20,000 leave it
        // empty, as does a reading that had no total.
        std::optional<qint64> printedTotal;
    };
    const Case cases[] = {
        {"below the total", reading(15000), false, "10000", true, 15000},
        {"equal to the total", reading(15000), false, "15000", false, 15000},
        {"above the total", reading(15000), false, "20000", false, std::nullopt},
        {"after the switch was tapped", reading(15000), true, "10000", false, 15000},
        {"struck: never by itself", reading(20000, true), false, "25000", true, std::nullopt},
        {"no total: nothing to follow", reading(std::nullopt), false, "5000", false, std::nullopt},
        {"Arabic-Indic digits", reading(15000), false, "١٠٠٠٠", true, 15000},
    };
    for (const Case &c : cases) {
        ConfirmSheet *sheet = open(c.reading);
        if (c.tapFull) {
            // The right half is "كامل" in right to left.
            ui::FullOrPart *fp = sheet->fullOrPart();
            QTest::mouseClick(fp, Qt::LeftButton, {}, QPoint(fp->width() - 20, fp->height() / 2));
            // partialChosen() says that the user has decided, not what was decided: it is true
            // here although the choice was "full". From then on 10,000 of 15,000 stays a full
            // payment.
            EXPECT_TRUE(sheet->partialChosen()) << c.name;
        }
        type(sheet->amountField()->edit(), QString::fromUtf8(c.typed));
        EXPECT_EQ(sheet->partial(), c.partial) << c.name;
        const auto entry = sheet->save();
        ASSERT_TRUE(entry.has_value()) << c.name;
        EXPECT_EQ(entry->partial, c.partial) << c.name;
        EXPECT_EQ(entry->printedTotal, c.printedTotal) << c.name;
        // The typed text goes through the sheet's own parser, which also covers the Arabic-Indic
        // row. Text it cannot read becomes -1, so the comparison fails instead of reading an empty
        // optional.
        EXPECT_EQ(entry->amount, ui::ConfirmSheet::intOf(QString::fromUtf8(c.typed)).value_or(-1)) << c.name;
    }
}

// The bill's amount field follows the one amount rule of every amount
// field: taken whole within 13 digits, else refused with its reason.
TEST_F(BillSheet, TheAmountFollowsTheAmountRule)
{
    // The table is shared test data, so a case added to it is tried on this sheet as well. An
    // empty `why` marks an amount that has to be accepted.
    for (const testing_support::AmountCase &c : testing_support::amountCases) {
        ConfirmSheet *sheet = open(reading(15000));
        type(sheet->amountField()->edit(), QString::fromUtf8(c.typed));
        // An amount field like every other: the refusal under it is the one
        // of the text typed, and a figure it takes is shown grouped.
        EXPECT_EQ(ui::amountRefusal(*sheet->amountField()), QString::fromUtf8(c.why)) << c.typed;
        if (!*c.why) {
            EXPECT_EQ(sheet->amountField()->edit()->text(), format::money(c.amount)) << c.typed;
        }
        // Typing already shows the refusal under the field. Saving has to come to the same
        // verdict: no entry and the same reason in the sheet's error, while an accepted amount is
        // stored with its exact value.
        const auto entry = sheet->save();
        if (*c.why) {
            EXPECT_FALSE(entry.has_value()) << c.typed;
            EXPECT_EQ(sheet->error().value_or(QString()), QString::fromUtf8(c.why)) << c.typed;
            // The parser itself gives nothing for a refused text, so no caller of intOf() can
            // receive a shortened or wrapped figure.
            EXPECT_EQ(ConfirmSheet::intOf(QString::fromUtf8(c.typed)), std::nullopt) << c.typed;
        } else {
            ASSERT_TRUE(entry.has_value()) << c.typed;
            EXPECT_EQ(entry->amount, c.amount) << c.typed;
        }
        // Removed at the end of each round, so that sheets do not pile up while the table is
        // walked.
        delete sheet;
    }
}

TEST_F(BillSheet, ThePrefillIsNoEdit)
{
    // A full bill whose printed total is above its amount: opened on what
    // is stored, so that saving it untouched changes nothing.
    ConfirmOptions o;
    // The stored amount and the stored full/part flag go in together. 12,000 is below the printed
    // 15,000, so working the flag out again on opening would turn this full bill into a part
    // payment.
    o.stored = ConfirmOptions::Stored{12000, false};
    ConfirmSheet *sheet = open(reading(15000), o);
    EXPECT_EQ(sheet->amountText(), QStringLiteral("12,000"));
    EXPECT_FALSE(sheet->partial());
    // Saved before anything is typed. The entry has to equal the stored bill, or merely opening
    // and saving it would count as a change.
    const auto entry = sheet->save();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->amount, 12000);
    EXPECT_FALSE(entry->partial);
    // The reading still drives the automatic rule once the user types.
    type(sheet->amountField()->edit(), QStringLiteral("11000"));
    // 11,000 is below the printed 15,000 and was typed by the user, so the flag may now change.
    EXPECT_TRUE(sheet->partial());
}

TEST_F(BillSheet, SavingChecksTheAccountFirst)
{
    struct Case
    {
        const char *account;
        const char *amount;
        const char *error; // "" when saved
        const char *savedAs;
    };
    // The rows fix the order and the limits. The first has both a short account and no amount, and
    // the account is what gets reported. Accounts of 10 and 14 digits are refused, those of 11 and
    // 12 are saved, and the 13-digit one gets past the account check because its error is about
    // the amount.
    const Case cases[] = {
        {"5912340001", "", "رقم الحساب غير صحيح", ""},
        {"59123400017001", "5000", "رقم الحساب غير صحيح", ""},
        {"591234000170", "", "اكتب المبلغ المستلم", ""},
        {"591234000170", "0", "اكتب المبلغ المستلم", ""},
        {"591234000170", "abc", "اكتب المبلغ بالأرقام وحدها", ""}, // the reason, not "write what you wrote"
        {"٥٩١-٢٣٤ ٠٠٠١٧٠", "5,000", "", "591234000170"},
        {"59123400017", "1", "", "59123400017"},
        {"5912340001701", "99999999999999999999", "المبلغ أطول من 13 رقماً — لا مبلغ بهذا الطول", ""},
    };
    for (const Case &c : cases) {
        ConfirmSheet *sheet = open(std::nullopt);
        // Set directly and not typed: this test is about what save() makes of the contents, not
        // about how the fields react to keys.
        sheet->accountField()->setText(QString::fromUtf8(c.account));
        sheet->amountField()->setText(QString::fromUtf8(c.amount));
        const auto entry = sheet->save();
        if (*c.error) {
            EXPECT_FALSE(entry.has_value()) << c.account;
            EXPECT_EQ(sheet->error(), QString::fromUtf8(c.error)) << c.account;
            EXPECT_TRUE(sheet->errorLabel()->isVisible());
            // Every field keeps what was typed.
            EXPECT_EQ(sheet->account(), QString::fromUtf8(c.account));
        } else {
            ASSERT_TRUE(entry.has_value()) << c.account;
            // The saved number is in plain digits. The row with Arabic-Indic digits, a dash and a
            // space is stored as 591234000170.
            EXPECT_EQ(entry->accountNo, QString::fromUtf8(c.savedAs));
            EXPECT_FALSE(entry->printedTotal.has_value()); // no reading, no printed total
            EXPECT_FALSE(sheet->error().has_value());
        }
    }
}

TEST_F(BillSheet, TappingTheOtherKindDropsThePinAndThePinPinsTheShownKind)
{
    // Keeps each value the sheet passes to onPin, in order. An empty entry means that the pin was
    // removed.
    QList<std::optional<PayKind>> calls;
    ConfirmOptions o;
    o.pay = PayKind::cash;
    o.payPinned = true;
    o.onPin = [&](std::optional<PayKind> k) { calls << k; };
    o.overrun = true;
    ConfirmSheet *sheet = open(std::nullopt, o);
    ASSERT_NE(sheet->badge(), nullptr);
    EXPECT_EQ(sheet->badge()->text(), u"المتجاوزين"_s);
    ui::PayCapsule *cap = sheet->payCapsule();
    ASSERT_NE(cap->pinButton(), nullptr);
    // While a kind is pinned, the tooltip names that kind and offers to unpin it. Once the pin is
    // gone it names the kind shown, which is the one a press would pin.
    EXPECT_EQ(cap->pinButton()->toolTip(), u"مثبّت على نقدي لكل القوائم — اضغط لإلغاء التثبيت"_s);
    QWidget *halves = cap->halves();
    // The left half is electronic in right to left.
    QTest::mouseClick(halves, Qt::LeftButton, {}, QPoint(20, halves->height() / 2));
    EXPECT_EQ(sheet->pay(), PayKind::electronic);
    EXPECT_FALSE(sheet->pinned());
    // One tap on the other kind makes one call, and it carries no kind: the old pin is dropped,
    // and the newly chosen kind is not pinned in its place.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], std::nullopt);
    EXPECT_EQ(cap->pinButton()->toolTip(), u"تثبيت إلكتروني لكل القوائم"_s);
    // The pin takes the kind shown at that moment, electronic, not the cash that was pinned when
    // the sheet opened.
    cap->pinButton()->click();
    EXPECT_TRUE(sheet->pinned());
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1], PayKind::electronic);
    // A second press removes the pin, again reported as an empty value.
    cap->pinButton()->click();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[2], std::nullopt);
    // A valid account and amount are needed here, since save() returns nothing without them.
    sheet->accountField()->setText(QStringLiteral("591234000170"));
    sheet->amountField()->setText(QStringLiteral("5000"));
    // Removing the pin does not undo the choice: this bill is still paid electronically.
    EXPECT_EQ(sheet->save()->pay, PayKind::electronic);
}

TEST_F(BillSheet, WordsLineFollowsTheAmount)
{
    ConfirmSheet *sheet = open(std::nullopt);
    // The last row has 13 digits, so it is an acceptable amount and merely has no wording. The
    // line has to disappear in that case just as it does for zero and for an empty field.
    const std::pair<const char *, const char *> cases[] = {
        {"25000", "خمسة وعشرون ألف دينار"},
        {"0", ""},
        {"", ""},
        {"1000000000000", ""}, // beyond the words: no line, no failure
    };
    for (const auto &[typed, words] : cases) {
        sheet->amountField()->setText(QString::fromUtf8(typed));
        EXPECT_EQ(sheet->wordsLabel()->text(), QString::fromUtf8(words)) << typed;
        // An empty line is hidden, not just left blank, so it takes no room in the sheet.
        EXPECT_EQ(sheet->wordsLabel()->isVisible(), *words != 0) << typed;
    }
}

TEST_F(BillSheet, PickerChoosesAndOpensItsSection)
{
    QWidget *w = window(420, 500);
    QList<AccountType> reported;
    LoadTypePicker *picker = nullptr;
    // Each call starts over with a new picker and an empty list, so `reported` holds what the
    // current picker said and nothing from the one before. Deleting the null pointer on the first
    // call does nothing.
    const auto make = [&](AccountType start) {
        delete picker;
        reported.clear();
        picker = new LoadTypePicker(start, [&](AccountType t) { reported << t; }, w);
        picker->resize(400, 300);
        picker->show();
        QCoreApplication::processEvents();
    };

    // Industrial is not among the main segments, so the section opens by itself and no segment is
    // selected. The type shows in two places: the high-load chip, number 2, and the second tick
    // row under it.
    make(AccountType::industrial);
    EXPECT_TRUE(picker->more());
    EXPECT_TRUE(picker->section()->isVisible());
    EXPECT_TRUE(picker->chip(2)->isChecked());
    EXPECT_TRUE(picker->highCard()->isVisible());
    EXPECT_TRUE(picker->tickRow(1)->isChecked());
    EXPECT_FALSE(picker->tickRow(0)->isChecked());
    EXPECT_EQ(picker->segments()->selected(), QString());
    picker->segments()->button(models::name(AccountType::home))->click();
    ASSERT_EQ(reported, QList<AccountType>{AccountType::home});
    // The test hands the reported type back through setType(), and the picker's display is checked
    // after that.
    picker->setType(AccountType::home);
    EXPECT_TRUE(picker->more()); // choosing home closes nothing
    EXPECT_EQ(picker->segments()->selected(), models::name(AccountType::home));
    EXPECT_FALSE(picker->highCard()->isVisible());

    struct Choice
    {
        AccountType start;
        // Chips 0, 1 and 2 are agricultural, government and high load. High load covers two types,
        // told apart by the tick rows: row 0 is commercialHigh, row 1 industrial.
        int chip; // -1: tick row 0 (commercialHigh)
        AccountType reported;
    };
    // The high-load chip alone does not say which of its two types is meant. Coming from
    // agricultural it settles on industrial, but a picker already on commercialHigh keeps that
    // type and reports it again.
    const Choice choices[] = {
        {AccountType::agricultural, 2, AccountType::industrial}, // "أحمال عالية" from neither
        {AccountType::commercialHigh, 2, AccountType::commercialHigh},
        {AccountType::home, 0, AccountType::agricultural},
        {AccountType::home, 1, AccountType::government},
        {AccountType::industrial, -1, AccountType::commercialHigh},
    };
    for (const Choice &c : choices) {
        make(c.start);
        // The chips and the tick rows sit in the section, which may start closed, so it is opened
        // before the click.
        picker->setMore(true);
        if (c.chip >= 0)
            picker->chip(c.chip)->click();
        else
            picker->tickRow(0)->click();
        // Comparing the whole list also proves that one click gives one report.
        EXPECT_EQ(reported, QList<AccountType>{c.reported}) << int(c.start) << " " << c.chip;
    }

    // Closed on a rare type, the arrow names it.
    make(AccountType::commercial);
    EXPECT_FALSE(picker->more());
    EXPECT_EQ(picker->arrowHint(), QString());
    picker->setType(AccountType::commercialHigh);
    EXPECT_TRUE(picker->more()); // a new rare type opens the section
    // Closing the section by hand hides the chips while a rare type is still chosen. Without the
    // hint the picker would show no sign of the type that is going to be saved.
    picker->setMore(false);
    EXPECT_EQ(picker->arrowHint(), u"تجاري أحمال عالية"_s);
    EXPECT_EQ(picker->moreArrow()->hint(), u"تجاري أحمال عالية"_s);
    picker->setType(AccountType::government);
    EXPECT_TRUE(picker->more());
    // The segment selected already: choosing it again reports the same type.
    make(AccountType::commercial);
    picker->segments()->button(models::name(AccountType::commercial))->click();
    EXPECT_EQ(reported, QList<AccountType>{AccountType::commercial});
}

// On a tall phone the sheet grows with its content (the amount's words, a
// refusal) and keeps "حفظ القائمة" in view; it scrolls only when the window
// cannot hold it.
TEST_F(BillSheet, GrowsWithItsContentAndKeepsTheSaveInView)
{
    // One tall and one short window. Which branch is checked below is worked out from the sheet's
    // real height, not assumed from the number here.
    for (const int height : {900, 560}) {
        QWidget *w = window(420, height);
        ConfirmOptions o;
        o.pay = PayKind::cash;
        // Shared with the coroutine, so the flag stays valid for whichever of the two ends last.
        auto done = std::make_shared<bool>(false);
        [](QWidget *w, ConfirmOptions o, std::shared_ptr<bool> done) -> QCoro::Task<> {
            auto asked = ui::bill_scanner::confirmBill(w, std::nullopt, o);
            (void)co_await asked;
            *done = true;
        }(w, o, done);
        ConfirmSheet *sheet = nullptr;
        // The dialog opens through a coroutine, so the sheet is looked up again until it exists
        // and is visible.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            sheet = ui::bill_scanner::openSheet(w);
            return sheet && sheet->isVisible();
        }));
        auto *scroll = w->findChild<QScrollArea *>(QStringLiteral("SheetScroll"));
        ASSERT_NE(scroll, nullptr);
        // Laying out one widget can ask its parent for another layout, so a single pass may stop
        // halfway. Four rounds let the new height travel from the sheet out to the dialog.
        const auto settle = [] {
            for (int i = 0; i < 4; ++i) {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            }
        };
        type(sheet->amountField()->edit(), QStringLiteral("1250000"));
        settle();
        ASSERT_TRUE(sheet->wordsLabel()->isVisible());
        sheet->saveButton()->click(); // no account: the refusal line comes
        settle();
        // The sheet may fill 85% of the window, with 20 pixels set aside. At 900 that is 765, so a
        // sheet of up to 745 fits; at 560 it is 476, so up to 456 fits.
        const bool fits = sheet->sizeHint().height() + 20 <= int(height * 0.85);
        const QRect save(sheet->saveButton()->mapTo(w, QPoint(0, 0)), sheet->saveButton()->size());
        if (fits) {
            // A scroll bar whose maximum is 0 has nothing to scroll.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << height;
            EXPECT_TRUE(w->rect().contains(save)) << height << ": the save button at " << save.y() << ".."
                                                  << save.bottom();
        } else {
            // Too tall for the window: it scrolls, and the save is reached.
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << height;
            scroll->ensureWidgetVisible(sheet->saveButton());
            settle();
            // Measured again, because scrolling has moved the button and `save` still holds its
            // old place.
            const QRect shown(sheet->saveButton()->mapTo(w, QPoint(0, 0)), sheet->saveButton()->size());
            EXPECT_TRUE(w->rect().contains(shown)) << height;
        }
        // The refused save left the dialog open. It is finished as cancelled, and the loop waits
        // for the coroutine to end before the next round opens another window.
        for (ui::OverlayDialog *d : w->findChildren<ui::OverlayDialog *>())
            d->finish(false);
        ASSERT_TRUE(testing_support::waitUntil([&] { return *done; }));
    }
}
