/*
 * Exercises the account hint and the cost form: first the hint's verdict as a table of plain
 * values, then the hint against stored registers, then the whole form driven by keys and clicks.
 * The form runs as a coroutine inside an overlay, so opening, picking a type and saving each end
 * with settle() before a result is read. Outcomes are taken from what the user sees, the hint and
 * the error label, and from the rows of the costs table. Tests that save a cost or expect a
 * verdict from the store call registers() first, since an account is judged against them.
 */
#include "costs_fixture.h"

#include "core/format.h"
#include "ui/costs/cost_editor.h"
#include "ui/costs/cost_type_picker.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

using models::AccountRefusal;
using models::AccountState;
using registry::CostNeed;
using ui::AccountHint;

namespace {

// Looks the form and its fields up by object name on each call, so no helper holds a pointer to a
// form that has closed. The field helpers dereference form() and need one open; save() alone copes
// with its absence.
class Editor : public CostsTest
{
protected:
    // Opens the form and returns its content.
    QWidget *open(std::optional<models::Cost> cost = std::nullopt,
                  std::optional<models::TransferScope> scope = std::nullopt,
                  std::optional<QString> sheetId = std::nullopt)
    {
        // A second open() in the same test puts its form in the window already there. The height
        // of 800 is what the scrolling area test below measures against.
        if (!m_window)
            window(1000, 800);
        // The task is stored in a member so that it outlives this call while the form waits for
        // input; the next open() replaces it.
        m_task.emplace(ui::costs_page::editCost(m_window.get(), std::move(cost), scope, std::move(sheetId)));
        settle();
        return form();
    }
    // Null without an overlay or without a form in it, which is how save() learns that the form
    // closed.
    QWidget *form() const { return overlay() ? overlay()->findChild<QWidget *>(QStringLiteral("CostForm")) : nullptr; }
    // Searched from the window and not from the form, since the picker can still be open after its
    // form has gone.
    ui::CostTypePicker *picker() const { return m_window->findChild<ui::CostTypePicker *>(); }
    // Picks the first match of `query` in the picker the type field opens.
    void pickType(const QString &query)
    {
        QWidget *field = form()->findChild<QWidget *>(QStringLiteral("CostTypeField"));
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        // A failed assertion leaves only this helper, not the calling test, so later lines of the
        // test still run after the failure is recorded.
        ASSERT_NE(picker(), nullptr);
        // The query is set in one step instead of key by key; the Return sent to the same field
        // then makes the choice.
        picker()->field()->setText(query);
        QTest::keyClick(picker()->field(), Qt::Key_Return);
        settle();
    }
    QLineEdit *edit(const char *name) const { return form()->findChild<QLineEdit *>(QString::fromLatin1(name)); }
    void type(const char *name, const QString &text)
    {
        QLineEdit *e = edit(name);
        e->setFocus();
        // With the old text selected, the typed text replaces it. Without this a second call on
        // the same field would append to the first number.
        e->selectAll();
        typeText(e, text);
    }
    // Unlike type(), this selects nothing first, so the text joins whatever the part already
    // holds. The tests type each part once after picking its type.
    void typePart(const char *part, const QString &text)
    {
        auto *f = form()->findChild<ui::AmountField *>(QStringLiteral("part_") + QString::fromLatin1(part));
        ASSERT_NE(f, nullptr);
        typeText(f->edit(), text);
    }
    QString hint() const { return form()->findChild<AccountHint *>()->text(); }
    // Presses save; the form's error, or "" once it closed.
    QString save()
    {
        // Three outcomes are kept apart: "" for a closed form, the text of a shown error, and a
        // marker for a form that stayed open without one, so that a silent refusal cannot pass for
        // a successful save.
        overlayButton("SaveButton")->click();
        settle();
        if (!form())
            return {};
        auto *error = overlay()->findChild<QLabel *>(QStringLiteral("FormError"));
        return error && !error->isHidden() ? error->text() : QStringLiteral("<open without error>");
    }
    // The rowid settles the order of rows with an equal created_at, so first() is the oldest cost.
    Rows costs() { return repo.query(QStringLiteral("SELECT * FROM costs ORDER BY created_at, rowid")); }

    std::optional<QCoro::Task<>> m_task;
};

} // namespace

// Needs no fixture: verdictFor() gets the state, system, need and booking setting as arguments, so
// the rules are checked without a store or a widget.
TEST(AccountHintVerdict, EveryStateNeedAndBookingSetting)
{
    const AccountState freeAcc{};
    // Neither this state nor the next carries a refusal. Reserved alone gives the plain "reserved"
    // text; with the last flag set too, the hint says that the booking desk's reservation awaits
    // this cost.
    const AccountState reserved{std::nullopt, true, false};
    const AccountState waiting{std::nullopt, true, true};
    const std::optional<CostNeed> none;
    struct Case
    {
        std::optional<AccountState> state;
        bool overruns;
        std::optional<CostNeed> need;
        bool booking;
        std::optional<AccountHint::Verdict> expected;
    };
    using V = AccountHint::Verdict;
    const V bad1{u"رقم الحساب غير صحيح"_s, false};
    // A refusal is not good whatever the need. For wrongSystem the `overruns` flag picks the text:
    // true reports a 59 account among the violations, false a 959 account among the ordinary ones.
    // A missing state gives no verdict at all.
    const Case cases[] = {
        {std::nullopt, false, CostNeed::free, true, std::nullopt},
        {AccountState{AccountRefusal::malformed}, false, none, false, bad1},
        {AccountState{AccountRefusal::malformed}, true, CostNeed::either, false, bad1},
        {AccountState{AccountRefusal::wrongSystem}, true, none, false, V{u"حساب أصولي (59) — ليس من التجاوزات"_s, false}},
        {AccountState{AccountRefusal::wrongSystem}, false, CostNeed::free, false,
         V{u"حساب تجاوز (959) — ليس من الأصولي"_s, false}},
        {AccountState{AccountRefusal::notInRegisters}, false, CostNeed::reserved, false, V{u"ليس في سجلات ح.ط للفرع"_s, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AccountHint::verdictFor(c.state, c.overruns, c.need, c.booking), c.expected);

    // Accepted states: every need, with and without the booking desk.
    const QString waitText = u"محجوز من شعبة الحجز — بانتظار هذه الكلفة"_s;
    struct Accepted
    {
        AccountState state;
        std::optional<CostNeed> need;
        QString text;
        bool good;        // without the booking desk
        bool goodBooking; // with it
        QString bookingText;
    };
    const QString deskText = u"غير محجوز من شعبة الحجز — الصندوق ملزم بحجوزاتها"_s;
    // Booking changes a single row, a free account where a free one is needed: it goes from good
    // to not good and takes the desk's text. Note also that a waiting account serves a need for a
    // free one but not for a reserved one, the reverse of a plainly reserved account.
    const Accepted accepted[] = {
        {waiting, none, waitText, true, true, waitText},
        {waiting, CostNeed::free, waitText, true, true, waitText},
        {waiting, CostNeed::reserved, waitText, false, false, waitText},
        {waiting, CostNeed::either, waitText, true, true, waitText},
        {reserved, none, u"محجوز"_s, true, true, u"محجوز"_s},
        {reserved, CostNeed::free, u"محجوز"_s, false, false, u"محجوز"_s},
        {reserved, CostNeed::reserved, u"محجوز"_s, true, true, u"محجوز"_s},
        {reserved, CostNeed::either, u"محجوز"_s, true, true, u"محجوز"_s},
        {freeAcc, none, u"غير محجوز"_s, true, true, u"غير محجوز"_s},
        {freeAcc, CostNeed::free, u"غير محجوز"_s, true, false, deskText},
        {freeAcc, CostNeed::reserved, u"غير محجوز"_s, false, false, u"غير محجوز"_s},
        {freeAcc, CostNeed::either, u"غير محجوز"_s, true, true, u"غير محجوز"_s},
    };
    for (const Accepted &a : accepted) {
        // For an accepted state the system no longer matters, so both values of `overruns` must
        // give the same verdict. Twelve rows, two systems and two booking settings make 48 checks.
        for (bool overruns : {false, true}) {
            EXPECT_EQ(AccountHint::verdictFor(a.state, overruns, a.need, false), (V{a.text, a.good}));
            EXPECT_EQ(AccountHint::verdictFor(a.state, overruns, a.need, true), (V{a.bookingText, a.goodBooking}));
        }
    }
}

TEST_F(Editor, HintReadsTheStoreOnlyFromTwelveDigits)
{
    // acc() only composes a number, so the same account serves before and after the registers
    // exist.
    const QString good = acc("595555", 5);
    // No register at all: nothing, whatever is typed.
    EXPECT_FALSE(AccountHint::evaluate(good, false, CostNeed::free));
    registers();
    EXPECT_FALSE(AccountHint::evaluate(good.left(11), false, CostNeed::free));
    EXPECT_EQ(AccountHint::evaluate(good, false, CostNeed::free), (AccountHint::Verdict{u"غير محجوز"_s, true}));
    // Typed with Arabic-Indic digits and separators.
    QString arabic;
    // U+0660 is the Arabic-Indic zero and its digits follow in order, so 5 becomes U+0665.
    for (QChar c : good)
        arabic += QChar(0x0660 + c.digitValue());
    EXPECT_EQ(AccountHint::evaluate(arabic.left(6) + QStringLiteral(" - ") + arabic.mid(6), false, CostNeed::free),
              (AccountHint::Verdict{u"غير محجوز"_s, true}));
    // Thirteen digits of its own system are malformed; the other system is
    // refused as such at any length.
    EXPECT_EQ(AccountHint::evaluate(good + QStringLiteral("1"), false, std::nullopt),
              (AccountHint::Verdict{u"رقم الحساب غير صحيح"_s, false}));
    const QString viol = acc("959555", 5);
    // Lengths of twelve, thirteen and fifteen digits: the wrong system is reported ahead of the
    // wrong length.
    for (const QString &n : {viol, viol + QStringLiteral("7"), viol + QStringLiteral("123")})
        EXPECT_EQ(AccountHint::evaluate(n, false, std::nullopt),
                  (AccountHint::Verdict{u"حساب تجاوز (959) — ليس من الأصولي"_s, false}));
    EXPECT_EQ(AccountHint::evaluate(good + QStringLiteral("00"), true, std::nullopt),
              (AccountHint::Verdict{u"حساب أصولي (59) — ليس من التجاوزات"_s, false}));
    // Well formed and of the right system, but serial 500 lies beyond the 0..100 that registers()
    // stores.
    EXPECT_EQ(AccountHint::evaluate(acc("595555", 500), false, std::nullopt),
              (AccountHint::Verdict{u"ليس في سجلات ح.ط للفرع"_s, false}));
}

// Keeps the pointers to the form and the account field and compares them after typing and picking;
// a rebuilt form would show up as a different widget.
TEST_F(Editor, TypingUpdatesHintAndTotalsInPlace)
{
    registers();
    const QString taken = acc("595555", 20);
    // The reservation belongs to another cost, so the hint must say reserved instead of treating
    // the account as this form's own.
    reservation(taken, "cost", QStringLiteral("other"));
    QWidget *f = open();
    ASSERT_NE(f, nullptr);
    // Arabic-Indic digits are shown as Latin ones.
    type("AccountNo", QStringLiteral("٥٩٥٥"));
    EXPECT_EQ(edit("AccountNo")->text(), QStringLiteral("5955"));
    EXPECT_EQ(hint(), QString());
    type("AccountNo", taken);
    EXPECT_EQ(hint(), u"محجوز"_s);
    pickType(u"منزلي أحادي"_s);
    EXPECT_EQ(form(), f); // the form is the same widget: nothing was rebuilt
    // The words stay while the judgement turns. With no type chosen a reserved account is good,
    // for a need of a free one it is not, as in the table above.
    EXPECT_EQ(hint(), u"محجوز"_s);
    EXPECT_FALSE(form()->findChild<AccountHint *>()->verdict()->good); // a new meter needs a free account
    // A meter swap needs a reserved one.
    form()->findChild<QCheckBox *>(QStringLiteral("MeterSwap"))->click();
    EXPECT_TRUE(form()->findChild<AccountHint *>()->verdict()->good);

    pickType(u"فرق"_s);
    QLineEdit *account = edit("AccountNo");
    typePart("labor", QStringLiteral("2500"));
    typePart("meter", QStringLiteral("1000"));
    // 2500 and 1000 add up to 3500 while typing, with no save in between.
    EXPECT_EQ(form()->findChild<QLabel *>(QStringLiteral("CostTotal"))->text(), format::moneyIqd(3500));
    EXPECT_EQ(edit("AccountNo"), account);
}

// Walks through the refusals in the order the form gives them: type, amount, account number,
// account system. A refused save leaves the form open with its entries, so each step supplies one
// more thing and saves again.
TEST_F(Editor, SaveChecksAndStoredRows)
{
    registers();
    const QString free = acc("595555", 30);
    QWidget *f = open();
    ASSERT_NE(f, nullptr);
    // Nothing else is judged before a type is chosen.
    EXPECT_EQ(save(), u"اختر نوع الكلفة"_s);
    pickType(u"فرق"_s);
    EXPECT_EQ(save(), u"اكتب مبلغ الفرق في حقله"_s);
    typePart("inspection", QStringLiteral("1,000"));
    EXPECT_EQ(save(), u"اكتب رقم الحساب"_s);
    type("AccountNo", acc("959555", 30));
    EXPECT_EQ(save(), u"الحساب "_s + acc("959555", 30) + u" من التجاوزات (959)"_s + QLatin1Char('\n') +
                          u"تُسجَّل كلفته في كلف التجاوزات"_s);
    type("AccountNo", free);
    // The spaces around the name must be gone in the stored row.
    type("HolderName", QStringLiteral("  كريم  "));
    EXPECT_EQ(save(), QString());
    Rows rows = costs();
    ASSERT_EQ(rows.size(), 1);
    const Row row = rows.first();
    EXPECT_EQ(row.value(QStringLiteral("amount")).toLongLong(), 1000);
    EXPECT_EQ(row.value(QStringLiteral("inspection_fee")).toLongLong(), 1000);
    // toLongLong() turns a null into 0 as well, so this holds whether an unused part is stored as
    // zero or left empty.
    for (const char *col : {"meter_cost", "labor_fee", "rename_fee", "close_home_fee", "close_commercial_fee"})
        EXPECT_EQ(row.value(QString::fromLatin1(col)).toLongLong(), 0) << col;
    EXPECT_EQ(row.value(QStringLiteral("name")).toString(), u"كريم"_s);
    // Neither date nor scope was given, so these are the form's defaults: today and the cash book.
    EXPECT_EQ(row.value(QStringLiteral("date")).toString(), format::todayKey());
    EXPECT_EQ(row.value(QStringLiteral("scope")).toString(), QStringLiteral("cash"));

    // Edited: switched to a fixed type, the typed parts are dropped. The
    // number is unchanged, so the booking desk switched on meanwhile does
    // not stand in the way.
    repo.saveSettings({{QStringLiteral("booking_required"), QStringLiteral("1")}});
    // Read back from the store so that it carries its id; saving then updates that row instead of
    // adding a second one.
    const models::Cost stored = repo.costs(models::TransferScope::cash).first();
    open(stored);
    ASSERT_NE(form(), nullptr);
    auto *inspection = form()->findChild<ui::AmountField *>(QStringLiteral("part_inspection"));
    ASSERT_NE(inspection, nullptr);
    EXPECT_EQ(inspection->text(), QStringLiteral("1,000"));
    pickType(u"إبدال اسم"_s);
    EXPECT_EQ(form()->findChild<ui::AmountField *>(QStringLiteral("part_inspection")), nullptr);
    // A renaming needs a reserved account: the cost's own reservation counts.
    EXPECT_EQ(save(), QString());
    const Row edited = costs().first();
    EXPECT_EQ(edited.value(QStringLiteral("type")).toInt(), 5);
    // The fixed fee replaces the typed parts: the total is 25000, not 26000 with the old
    // inspection fee of 1000.
    EXPECT_EQ(edited.value(QStringLiteral("rename_fee")).toLongLong(), 25000);
    EXPECT_EQ(edited.value(QStringLiteral("inspection_fee")).toLongLong(), 0);
    EXPECT_EQ(edited.value(QStringLiteral("amount")).toLongLong(), 25000);

    // A new cost on the same account with the desk in force is refused with
    // its two lines.
    open();
    pickType(u"منزلي أحادي"_s);
    // Serial 31 is free, so without the desk it would suit a new meter. This is the one row of the
    // verdict table that booking turns.
    type("AccountNo", acc("595555", 31));
    EXPECT_EQ(save(), u"شعبة الحجز فعّالة في فرعك"_s + QLatin1Char('\n') + u"الكلفة على حساب حجزته الشعبة فقط — الحساب "_s +
                          acc("595555", 31) + u" لم يُحجز منها"_s);
    // Still one row: the edit updated in place and the refused cost wrote nothing.
    EXPECT_EQ(costs().size(), 1);
}

TEST_F(Editor, SheetCostHasNoDateAndTakesTheSheetsDayAndBook)
{
    registers();
    // The returned id is handed to the form and must come back in the saved row's sheet_id.
    const QString sheet = repo.upsert(QStringLiteral("sheets"), {},
                                      {{QStringLiteral("channel"), QStringLiteral("e_overrun_costs")},
                                       {QStringLiteral("date"), QStringLiteral("2026-02-11")},
                                       {QStringLiteral("status"), QStringLiteral("open")}});
    open(std::nullopt, models::TransferScope::eOverruns, sheet);
    ASSERT_NE(form(), nullptr);
    // The form's scrolling area opens at the content's height (up to 60 %
    // of the window), not at the empty content's.
    EXPECT_EQ(overlay()->findChild<QWidget *>(QStringLiteral("FormScroll"))->minimumHeight(),
              qMin(form()->sizeHint().height(), int(800 * 0.6)));
    EXPECT_EQ(form()->findChild<ui::DateField *>(), nullptr);
    pickType(u"إنشاء فرق"_s);
    typePart("labor", QStringLiteral("7000"));
    // A 959 account is accepted here because the form was opened for eOverruns; the cash form
    // above refused one.
    type("AccountNo", acc("959555", 40));
    EXPECT_EQ(hint(), u"غير محجوز"_s);
    EXPECT_EQ(save(), QString());
    const Row row = costs().first();
    EXPECT_EQ(row.value(QStringLiteral("date")).toString(), QStringLiteral("2026-02-11"));
    EXPECT_EQ(row.value(QStringLiteral("scope")).toString(), QStringLiteral("eOverruns"));
    EXPECT_EQ(row.value(QStringLiteral("sheet_id")).toString(), sheet);

    // Outside sheets the date field is there.
    open();
    EXPECT_NE(form()->findChild<ui::DateField *>(), nullptr);
}

// The type field opens the picker on the release of any button over it.
TEST_F(Editor, TypeFieldOpensThePickerOnAClickOfAnyButton)
{
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(int(button));
        QWidget *f = open();
        ASSERT_NE(f, nullptr);
        QTest::mouseClick(f->findChild<QWidget *>(QStringLiteral("CostTypeField")), button);
        settle();
        ASSERT_NE(picker(), nullptr);
        // Escape must close the picker alone; the form's overlay is still there to be finished
        // below.
        QTest::keyClick(picker()->field(), Qt::Key_Escape);
        settle();
        EXPECT_EQ(picker(), nullptr);
        overlay()->finish(false);
        settle();
    }
}

TEST_F(Editor, PickerAnsweringAfterTheFormClosedChangesNothing)
{
    QWidget *f = open();
    ASSERT_NE(f, nullptr);
    QTest::keyClick(f->findChild<QWidget *>(QStringLiteral("CostTypeField")), Qt::Key_Return);
    settle();
    ui::CostTypePicker *p = picker();
    ASSERT_NE(p, nullptr);
    // The form goes (its window closes it) while the picker is still open.
    QPointer<QWidget> formGuard(f);
    ui::OverlayDialog *formOverlay = overlay();
    formOverlay->finish(false);
    settle();
    ASSERT_TRUE(formGuard.isNull());
    // The picker is still alive and now answers a form that no longer exists. Code that touched
    // the form after this answer would use a destroyed widget.
    p->field()->setText(u"منزلي"_s);
    QTest::keyClick(p->field(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(costs().isEmpty());
    EXPECT_EQ(overlay(), nullptr);
}
