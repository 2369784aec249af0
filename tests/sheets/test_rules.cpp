// The sheets' rules and texts, without a window: the editors' states, the
// table cells, strips and summaries.
#include "sheets_fixture.h"

#include "core/format.h"
#include "ui/sheets/held_note.h"
#include "ui/sheets/high_load_table.h"
#include "ui/sheets/list_editor.h"
#include "ui/sheets/lists_card.h"
#include "ui/sheets/lists_sheet_page.h"
#include "ui/sheets/lists_table.h"
#include "ui/sheets/reader_row_editor.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sheets/sheet_card.h"
#include "ui/sheets/sheets_page.h"
#include "ui/sheets/sheets_summary.h"
#include "load_sums.h"

using namespace models;
using namespace ui;
using sheetstest::SheetsTest;

using testing_support::sums;

namespace {

// Checks the rules behind the sheets' editors, tables and summaries by calling their functions on
// models built by hand and comparing the states, texts and numbers that come back. The tests share
// no state and use neither fixture nor store. Nearly all build their amounts with sums(), whose
// six values are home, commercial, agricultural, government, industrial high load and commercial
// high load, in that order. A row made here carries only an id, amounts and receipts.
ReaderRow rowOf(const LoadSums &s, qint64 receipts = 0)
{
    ReaderRow r;
    r.id = QStringLiteral("r1");
    r.sums = s;
    r.receipts = receipts;
    return r;
}

} // namespace

// The form has one field for high loads while a row can hold two classes of them. The larger
// amount goes into the field and the other is kept aside: with industrial 300 and commercial 500
// the field shows 500 and 300 is kept. On a tie, or with no high load at all, industrial is the
// class edited.
TEST(RowEditor, InitialState)
{
    struct Case
    {
        const char *what;
        // Without a row the form is adding, and starts empty.
        std::optional<ReaderRow> row;
        AccountType highClass;
        QString high;
        // The amount of the high-load class that the field does not show.
        qint64 kept;
        // True when the row has an amount in the folded section, so that it is not overlooked; a
        // home amount alone leaves it closed.
        bool expanded;
        QString receipts;
    };
    const QList<Case> cases{
        {"new row", std::nullopt, AccountType::industrial, "", 0, false, ""},
        {"home only", rowOf(sums(1500, 0, 0, 0, 0, 0), 3), AccountType::industrial, "", 0, false, "3"},
        {"more commercial high", rowOf(sums(0, 0, 0, 0, 300, 500)), AccountType::commercialHigh, "500", 300, true, ""},
        {"tie edits industrial", rowOf(sums(0, 0, 0, 0, 400, 400)), AccountType::industrial, "400", 400, true, ""},
        {"only kept amount", rowOf(sums(10, 0, 0, 0, 0, 90)), AccountType::commercialHigh, "90", 0, true, ""},
        {"agricultural opens", rowOf(sums(0, 0, 7, 0, 0, 0)), AccountType::industrial, "", 0, true, ""},
        {"zero row", rowOf(sums(0, 0, 0, 0, 0, 0)), AccountType::industrial, "", 0, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ReaderRowState st = ReaderRowState::of(c.row);
        EXPECT_EQ(st.highClass, c.highClass);
        // The two classes differ even when nothing is kept, so ticking the other class always has
        // a meaning.
        EXPECT_NE(st.keptClass, st.highClass);
        EXPECT_EQ(st.high, c.high);
        EXPECT_EQ(st.kept, c.kept);
        EXPECT_EQ(st.expanded, c.expanded);
        EXPECT_EQ(st.receipts, c.receipts);
    }
    // Amounts open grouped, an empty field for 0.
    const ReaderRowState st = ReaderRowState::of(rowOf(sums(1234567, 0, 0, 0, 0, 0)));
    EXPECT_EQ(st.home, QStringLiteral("1,234,567"));
    EXPECT_EQ(st.commercial, QString());
}

TEST(RowEditor, HighLoadRule)
{
    // Row: industrial 300, high commercial 500; the form edits the 500.
    const ReaderRowState opened = ReaderRowState::of(rowOf(sums(0, 0, 0, 0, 300, 500)));
    // typed() puts the field's amount into the chosen class and adds the kept amount to its own
    // class.
    EXPECT_EQ(opened.typed(), sums(0, 0, 0, 0, 300, 500)) << "saving unchanged keeps both";
    EXPECT_EQ(opened.keptNote(), QStringLiteral("ومعه من قوائم القارئ صناعي أحمال عالية 300 — يبقى كما هو"));

    ReaderRowState kept = opened;
    kept.highClass = AccountType::industrial; // the kept class ticked
    kept.high = QStringLiteral("200");
    // Field and kept amount now share a class and are added: 200 + 300 = 500 industrial. The old
    // commercial 500 is gone, because it was the amount in the field that was retyped.
    EXPECT_EQ(kept.typed(), sums(0, 0, 0, 0, 500, 0));

    ReaderRowState edited = opened;
    // Grouping commas are accepted on the way back in, as the fields open with grouped amounts.
    edited.high = QStringLiteral("1,000");
    EXPECT_EQ(edited.typed(), sums(0, 0, 0, 0, 300, 1000));

    ReaderRowState fresh = ReaderRowState::of(std::nullopt);
    fresh.home = QStringLiteral("1,500");
    EXPECT_EQ(fresh.typed(), sums(1500, 0, 0, 0, 0, 0));
    // Receipts left empty count as 0.
    EXPECT_EQ(fresh.receiptsValue(), 0);
}

TEST(RowEditor, HintAndReceipts)
{
    ReaderRowState st = ReaderRowState::of(std::nullopt);
    st.agricultural = QStringLiteral("700");
    st.expanded = true;
    // hiddenSum warns about amounts the user cannot see, so it is 0 as long as the section is
    // open.
    EXPECT_EQ(st.hiddenSum(), 0) << "no hint while the section is open";
    st.expanded = false;
    EXPECT_EQ(st.hiddenSum(), 700);
    EXPECT_EQ(st.typed().agricultural, 700) << "closed fields still count";
    st.home = QStringLiteral("5");
    // Still 700 and not 705, although home is now 5.
    EXPECT_EQ(st.hiddenSum(), 700) << "home is not behind the arrow";

    // Spaces around the number are ignored, Arabic digits are read like Latin ones, and text that
    // is no number gives 0 instead of an error.
    const QList<QPair<QString, qint64>> receipts{
        {"", 0}, {" 12 ", 12}, {"٤٥", 45}, {"x", 0}, {"99999", 99999}};
    for (const auto &[text, value] : receipts) {
        st.receipts = text;
        EXPECT_EQ(st.receiptsValue(), value) << text.toStdString();
    }
}

TEST(SheetParts, LockText)
{
    Sheet s;
    // A new sheet is open, and an open sheet has no reason to be locked.
    EXPECT_FALSE(sheets_page::lockText(s).has_value());
    s.status = SheetStatus::ready;
    EXPECT_EQ(sheets_page::lockText(s), QStringLiteral("الكشف مجهّز للترحيل — ألغِ التجهيز لتعديله"));
    s.status = SheetStatus::transferred;
    // Without a transfer date the sentence leaves the date out; with one, the stored 2026-03-07 is
    // shown as 2026/03/07.
    EXPECT_EQ(sheets_page::lockText(s), QStringLiteral("الكشف مُرحّل ولا يمكن تعديله"));
    s.transferDate = QStringLiteral("2026-03-07");
    EXPECT_EQ(sheets_page::lockText(s), QStringLiteral("الكشف مُرحّل بتاريخ 2026/03/07 ولا يمكن تعديله"));

    s.status = SheetStatus::ready;
    // The reader sheet has its own text for the ready state, since single readers can still be
    // unticked there. The transfer date set above plays no part once the status is ready.
    EXPECT_EQ(ReaderSheetPage::bannerText(s),
              QStringLiteral("الكشف مجهّز للترحيل — ارفع العلامة عن أي قارئ لا تريد ترحيله، أو ألغِ التجهيز لتعديله"));
}

TEST(HighLoad, Cells)
{
    // The argument is the number of leading text columns: one column for the row number, then
    // these, then three for the amounts, so 2 gives six widths and 1 gives five.
    EXPECT_EQ(HighLoadTable::flexes(2), (QList<int>{1, 5, 2, 3, 3, 3}));
    EXPECT_EQ(HighLoadTable::flexes(1), (QList<int>{1, 5, 3, 3, 3}));
    const QList<HighLoadTable::Row> rows{{{"أ", "4"}, sums(9, 0, 0, 0, 0, 2500)}, {{"ب", "5"}, sums(0, 0, 0, 0, 1000, 0)}};
    // The row's home amount of 9 does not appear, as this table adds high loads only: the total is
    // 2,500 and not 2,509. A zero is an empty cell.
    EXPECT_EQ(HighLoadTable::rowCells(1, rows.at(0)), (QStringList{"1", "أ", "4", "", "2,500", "2,500"}));
    // Here 1,000 + 2,500 = 3,500. The label takes the first leading column and further ones stay
    // blank.
    EXPECT_EQ(HighLoadTable::totalCells(rows, 2), (QStringList{"", "المجموع", "", "1,000", "2,500", "3,500"}));
    // Unlike a row, the total line writes its zeros out, even for an empty table.
    EXPECT_EQ(HighLoadTable::totalCells({}, 2), (QStringList{"", "المجموع", "", "0", "0", "0"}));
    EXPECT_EQ(HighLoadTable::totalCells({}, 1), (QStringList{"", "المجموع", "0", "0", "0"}));
    EXPECT_EQ(HighLoadTable::headerCells({"تاريخ الترحيل"}),
              (QStringList{"ت", "تاريخ الترحيل", "صناعي", "تجاري", "الكلي"}));
}

TEST(ReaderSheet, CellsAndDetails)
{
    ReaderTotal t;
    t.name = QStringLiteral("علي");
    t.sealNo = QStringLiteral("12");
    t.sums = sums(1000, 0, 250, 0, 400, 0);
    t.receipts = 7;
    // The total cell is 1000 + 250 = 1,250; the industrial high load of 400 is left out, and
    // classes at zero are empty cells.
    EXPECT_EQ(ReaderSheetPage::readerCells(3, t),
              (QStringList{"3", "علي", "12", "1,000", "", "250", "", "1,250", "7"}));
    // The narrow layout names only the classes with an amount, and here the high load is among
    // them.
    EXPECT_EQ(ReaderSheetPage::phoneDetails(t),
              QStringLiteral("ختم 12  •  منزلي 1,000  •  زراعي 250  •  صناعي (أحمال عالية) 400  •  7 قائمة"));

    ReaderTotal high;
    high.name = QStringLiteral("سعد");
    high.sealNo = QStringLiteral("3");
    high.sums = sums(0, 0, 0, 0, 0, 800);
    EXPECT_EQ(ReaderSheetPage::readerCells(1, high).at(7), QString()) << "high loads are not in this الكلي";
    // With no receipts, that part of the text is dropped as well.
    EXPECT_EQ(ReaderSheetPage::phoneDetails(high), QStringLiteral("ختم 3  •  تجاري (أحمال عالية) 800"));
    // Widths and headings are matched by position, so a column added to one needs its partner in
    // the other.
    EXPECT_EQ(ReaderSheetPage::columnFlexes().size(), ReaderSheetPage::headerCells().size());
}

TEST(ReaderSheet, StripAndHeldNote)
{
    Sheet s;
    s.readerSums = sums(100, 200, 0, 0, 0, 0);
    s.total = 300;
    using Items = QList<QPair<QString, qint64>>;
    // Home, commercial, cash-box lists and the total are shown even at 0; agricultural, government
    // and high loads are missing when they are 0.
    EXPECT_EQ(ReaderSheetPage::stripItems(s, 0),
              (Items{{"المبلغ المنزلي", 100}, {"المبلغ التجاري", 200}, {"قوائم الصندوق", 0}, {"المبلغ الكلي", 300}}));
    s.readerSums = sums(100, 0, 5, 6, 7, 8);
    s.total = 926;
    // Both high-load classes share one item, 7 + 8 = 15. The readers' 126 and the lists' 800 make
    // the total of 926.
    EXPECT_EQ(ReaderSheetPage::stripItems(s, 800),
              (Items{{"المبلغ المنزلي", 100},
                     {"المبلغ التجاري", 0},
                     {"الزراعي", 5},
                     {"الحكومي", 6},
                     {"الأحمال العالية", 15},
                     {"قوائم الصندوق", 800},
                     {"المبلغ الكلي", 926}}));

    const QList<ReaderRow> held{rowOf(sums(1000, 0, 0, 0, 0, 500)), rowOf(sums(0, 250, 0, 0, 0, 0))};
    // The amount covers all classes of the held rows, high loads included: 1000 + 500 + 250 =
    // 1,750.
    EXPECT_EQ(HeldNote::textFor(held),
              QStringLiteral("مستثنى من الترحيل: 2 قارئ — 1,750 د.ع. بعد الترحيل يبقى في كشف غير مرحّل بالتاريخ نفسه."));
}

TEST(ListsSheet, StripSplitAndCells)
{
    ListsSheetData d;
    d.sheet.channel = Channel::ePayments;
    d.sheet.total = 4600;
    Payment a;
    a.accountNo = QStringLiteral("59001");
    a.accountType = AccountType::commercialHigh;
    a.amount = 4000;
    Payment b;
    b.accountNo = QStringLiteral("59002");
    b.accountType = AccountType::home;
    b.amount = 600;
    b.cashierName = QStringLiteral("منى");
    b.ownerName = QStringLiteral("كريم");
    // Entered with the high load first, so that the strip's order can be told from the order of
    // entry.
    d.payments = {a, b};
    using Items = QList<QPair<QString, qint64>>;
    // Tariff order, not the order of entry; the total is the sheet's.
    EXPECT_EQ(ListsSheetPage::stripItems(d),
              (Items{{"منزلي", 600}, {"تجاري أحمال عالية", 4000}, {"المجموع (2 قائمة)", 4600}}));
    d.payments.clear();
    // The sum stays 4600 without any payment, which shows that it is read from the sheet while the
    // count comes from the list.
    EXPECT_EQ(ListsSheetPage::stripItems(d), (Items{{"المجموع (0 قائمة)", 4600}}));
    d.sheet.channel = Channel::overrunCosts;
    // On a cost channel the entries are counted as costs, not lists.
    EXPECT_EQ(ListsSheetPage::stripItems(d), (Items{{"المجموع (0 كلفة)", 4600}}));

    // Splits by account type: the commercial high load goes to the second list and the home
    // payment to the first.
    const auto [ordinary, high] = ListsCard::split({a, b});
    ASSERT_EQ(ordinary.size(), 1);
    ASSERT_EQ(high.size(), 1);
    EXPECT_EQ(high.first().accountNo, a.accountNo);

    // A missing owner or cashier is a dash in the table, so the columns keep their places.
    EXPECT_EQ(ListsTable::paymentCells(1, a), (QStringList{"1", "—", "—", "59001", "تجاري أحمال عالية", "4,000"}));
    // Without an owner's name the account number serves as the title.
    EXPECT_EQ(ListsTable::phoneTitle(a), QStringLiteral("حساب 59001"));
    EXPECT_EQ(ListsTable::phoneTitle(b), QStringLiteral("كريم"));
    EXPECT_EQ(ListsTable::phoneDetails(b), QStringLiteral("حساب 59002  •  منزلي  •  أمين الصندوق منى"));
    // The cashier is named only if the payment has one; compare the text of `b` above.
    EXPECT_EQ(ListsTable::phoneDetails(a), QStringLiteral("حساب 59001  •  تجاري أحمال عالية"));
}

TEST(ListEditor, Setup)
{
    Reader one;
    one.id = QStringLiteral("c1");
    one.name = QStringLiteral("منى");
    one.active = true;
    one.role = PersonRole::cashier;
    Reader two = one;
    two.id = QStringLiteral("c2");
    two.name = QStringLiteral("هدى");
    Sheet cash;
    cash.channel = Channel::cash;
    Sheet card;
    card.channel = Channel::ePayments;
    Sheet costs;
    costs.channel = Channel::overrunCosts;
    Payment kept;
    kept.id = QStringLiteral("p");
    // This id is not among the active readers, so only the name stored with the payment can still
    // identify the cashier.
    kept.cashierId = QStringLiteral("gone");
    kept.cashierName = QStringLiteral("سابقة");
    // A payment being edited that never had a cashier.
    Payment none;
    none.id = QStringLiteral("q");

    struct Case
    {
        const char *what;
        Sheet sheet;
        std::optional<Payment> payment;
        QList<Reader> active;
        QStringList choices;
        QString chosen;
        QString title;
        // Empty means that the form may open.
        QString refusal;
    };
    // A sole cashier is chosen at once, while two leave the choice open. A stored cashier who is
    // no longer active is offered first and stays chosen, so that editing keeps her. A lack of
    // cashiers refuses adding only, not editing, and a cost sheet offers none even when one is
    // active.
    const QList<Case> cases{
        {"one cashier", cash, std::nullopt, {one}, {"منى"}, "منى", "إضافة قائمة إلى الصندوق", ""},
        {"two cashiers", cash, std::nullopt, {one, two}, {"منى", "هدى"}, "", "إضافة قائمة إلى الصندوق", ""},
        {"card sheet", card, std::nullopt, {one}, {"منى"}, "منى", "إضافة قائمة", ""},
        {"no cashier to add", cash, std::nullopt, {}, {}, "", "", "أضف أمناء الصندوق أولاً من «قارئو المقياس»"},
        {"stored inactive cashier first", cash, kept, {one}, {"سابقة", "منى"}, "سابقة", "تعديل القائمة", ""},
        {"editing without cashiers", cash, none, {}, {}, "", "تعديل القائمة", ""},
        {"cost sheet takes none", costs, std::nullopt, {one}, {}, "", "إضافة قائمة", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const sheets_page::ListFormSetup s = sheets_page::listFormSetup(c.sheet, c.payment, c.active);
        EXPECT_EQ(s.refusal.value_or(QString()), c.refusal);
        // A refused form is never shown, so its choices and title are not compared.
        if (s.refusal)
            continue;
        QStringList names;
        for (const Reader &r : s.choices)
            names << r.name;
        EXPECT_EQ(names, c.choices);
        EXPECT_EQ(s.cashier ? s.cashier->name : QString(), c.chosen);
        EXPECT_EQ(s.title, c.title);
    }
    EXPECT_FALSE(sheets_page::takesCashier(Channel::eOverrunCosts));
    EXPECT_TRUE(sheets_page::takesCashier(Channel::ePayments));
}

TEST(SheetsSummary, Lines)
{
    // Only 1 takes the singular word; 0 and 2 share the other form.
    EXPECT_EQ(SheetsSummary::countLine(0), QStringLiteral("0 كشوفات"));
    EXPECT_EQ(SheetsSummary::countLine(1), QStringLiteral("1 كشف"));
    EXPECT_EQ(SheetsSummary::countLine(2), QStringLiteral("2 كشوفات"));
    Sheet a;
    a.readerSums = sums(100, 50, 0, 0, 0, 0);
    a.listSums = sums(20, 0, 0, 0, 0, 0);
    a.total = 170;
    Sheet b;
    b.readerSums = sums(0, 0, 0, 30, 0, 0);
    b.total = 30;
    using Lines = QList<SheetsSummary::Line>;
    // Amounts of readers and lists are added per class: home is 100 + 20 = 120. Agricultural has
    // no line at 0, but high loads keep theirs.
    EXPECT_EQ(SheetsSummary::classLines(Channel::cash, {a, b}),
              (Lines{{"المبلغ المنزلي", 120}, {"المبلغ التجاري", 50}, {"الحكومي", 30}, {"الأحمال العالية", 0}}));
    // The breakdown by class belongs to the cash channel; card payments get no lines although the
    // sheet has amounts.
    EXPECT_TRUE(SheetsSummary::classLines(Channel::ePayments, {a}).isEmpty());
    // Adds the sheets' own totals: 170 + 30 = 200.
    EXPECT_EQ(SheetsSummary::grandTotal({a, b}), 200);
}

TEST(SheetsList, FilterMonthAndFigures)
{
    const auto make = [](SheetStatus st, qint64 rows, const QString &day, std::optional<QString> moved = {}) {
        Sheet s;
        // The status is part of the id, so two sheets of the same day would still differ.
        s.id = day + name(st);
        s.status = st;
        s.rowCount = rows;
        s.date = day;
        s.transferDate = moved;
        return s;
    };
    const QList<Sheet> all{make(SheetStatus::open, 0, "2026-03-09"), make(SheetStatus::open, 2, "2026-03-08"),
                           make(SheetStatus::ready, 0, "2026-03-07"),
                           make(SheetStatus::transferred, 1, "2026-02-27", QStringLiteral("2026-03-02")),
                           make(SheetStatus::transferred, 1, "2026-02-20", QStringLiteral("2026-02-21"))};
    // False asks for sheets not yet transferred, true for transferred ones, and no value for both.
    // The open sheet without rows is left out, while the ready one stays despite its 0 rows, hence
    // 2, 2 and 4.
    EXPECT_EQ(sheets_page::listed(all, false).size(), 2);
    EXPECT_EQ(sheets_page::listed(all, true).size(), 2);
    EXPECT_EQ(sheets_page::listed(all, std::nullopt).size(), 4);
    // A month is matched by the transfer date and not by the sheet's day: the sheet of 27 February
    // moved on 2 March belongs to March, and the one moved on 21 February does not.
    const QList<Sheet> month = sheets_page::ofMonth(sheets_page::listed(all, true), QStringLiteral("2026-03"));
    ASSERT_EQ(month.size(), 1);
    EXPECT_EQ(month.first().date, QStringLiteral("2026-02-27"));

    Sheet s;
    s.channel = Channel::cash;
    s.rowCount = 4;
    s.readerSums = sums(1000, 0, 0, 0, 0, 300);
    // More than the 1,300 of the readers' amounts, so the card's total has to come from the sheet
    // and not from the figures beside it.
    s.total = 1800;
    QStringList labels;
    for (const SheetCard::Fig &f : SheetCard::figures(s))
        labels << f.label + QLatin1Char('=') + f.value;
    EXPECT_EQ(labels, (QStringList{"الدافعون=4", "المنزلي=1,000", "التجاري=0", "أحمال عالية=300", "الكلي=1,800 د.ع"}));
    s.channel = Channel::eOverrunCosts;
    labels.clear();
    for (const SheetCard::Fig &f : SheetCard::figures(s))
        labels << f.label;
    // A cost sheet has no payers or tariff classes to show, so its card is left with the count and
    // the sum.
    EXPECT_EQ(labels, (QStringList{"الكلف", "المجموع"}));
}
