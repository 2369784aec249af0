// The sheet screens over a real store: what each status allows, the widths
// that switch forms, the refusals as the clerk sees them.
#include "sheets_fixture.h"

#include "core/format.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/locked_banner.h"
#include "ui/frame/more_arrow.h"
#include "ui/frame/more_button.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/wide_add_button.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/sheets/calc_transfers_page.h"
#include "ui/sheets/high_load_table.h"
#include "ui/sheets/list_editor.h"
#include "ui/sheets/lists_card.h"
#include "ui/sheets/lists_sheet_content.h"
#include "ui/sheets/lists_sheet_page.h"
#include "ui/sheets/lists_table.h"
#include "ui/sheets/phone_row.h"
#include "ui/sheets/reader_row_editor.h"
#include "ui/sheets/reader_sheet_content.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/row_menu.h"
#include "ui/sheets/sheet_actions.h"
#include "ui/sheets/sheet_line.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sheets/sheet_card.h"
#include "ui/sheets/sheet_list.h"
#include "ui/sheets/sheets_page.h"
#include "ui/sheets/sheets_summary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace models;
using namespace ui;
using sheetstest::SheetsTest;
using testing_support::waitUntil;

namespace {

// The first widget of that kind shown in `root`.
template <class W> W *shownOf(QWidget *root)
{
    // isVisible() is false as soon as an ancestor is hidden, so a widget kept inside a hidden
    // parent is passed over.
    for (W *w : root->findChildren<W *>())
        if (w->isVisible())
            return w;
    // Callers that need the widget assert on the result, because an inequality check between a
    // null result and an old pointer would pass by itself.
    return nullptr;
}

} // namespace

namespace {

// The amount is in whole units, so home(1500) is what a form totals as "1,500".
LoadSums home(qint64 v)
{
    return LoadSums::of(AccountType::home, v);
}

// GoogleTest builds a fresh fixture object for each test, so every test starts from the same two
// readers, one cashier and one cash sheet of 5 March that has no rows yet. Tests that need rows,
// payments or another status add them on top.
class Screens : public SheetsTest
{
protected:
    void SetUp() override
    {
        SheetsTest::SetUp();
        // The second argument comes back as the reader's seal: this one is titled «علي — ختم 1» in
        // the row form. The cashier below is made with an empty one.
        ali = person(QStringLiteral("علي"), QStringLiteral("1"));
        saad = person(QStringLiteral("سعد"), QStringLiteral("2"));
        mona = person(QStringLiteral("منى"), QString(), PersonRole::cashier);
        day = sheet(Channel::cash, QStringLiteral("2026-03-05"));
    }
    // Polls for the content widget, because it is not there as soon as the page is made. The
    // result is null if the wait ends without one. Tests call it again after a write instead of
    // keeping the old pointer, since a reload may have put another widget in its place.
    ReaderSheetContent *content(QWidget *root)
    {
        ReaderSheetContent *c = nullptr;
        // The lambda stores what it finds in c, so the pointer returned is the one that ended the
        // wait.
        waitUntil([&] { return (c = root->findChild<ReaderSheetContent *>()) != nullptr; });
        return c;
    }
    Reader ali, saad, mona;
    Sheet day;
};

// Types any text, Arabic digits too, as key events.
void typeText(QWidget *w, const QString &text)
{
    // QTest::keyClicks passes characters on as Latin-1, which would lose Arabic digits. Here each
    // character travels as the text of a key event with an unknown key code, so the line edit
    // still receives it as typed input.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Hidden buttons and those without a text are left out, so a label found in the result is one the
// clerk can read on screen.
QStringList buttonTexts(QWidget *root)
{
    QStringList out;
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->isVisible() && !b->text().isEmpty())
            out << b->text();
    return out;
}

} // namespace

// Takes a single sheet through open, ready and transferred in one window and compares the offered
// controls at each stop. The store is changed underneath the page, so this also checks that the
// page follows a status change without being opened again.
TEST_F(Screens, StatusMatrixOfTheReaderSheet)
{
    row(day, ali, home(1500), 4);
    repo().savePayment(day.id, {}, QStringLiteral("59001"), AccountType::home, 250, mona, {});
    auto *page = new ReaderSheetPage(day.id);
    QWidget *win = host(page, 1360);
    ReaderSheetContent *c = content(win);
    ASSERT_TRUE(c);

    struct Expect
    {
        // The rows of the table fill these fields by position: the add button for lists, the
        // «إدخال» button, the row menus, the tick boxes, the labels of the action bar in their
        // order, and the locked banner.
        SheetStatus status;
        bool addList, enter, menu, boxes;
        QStringList actions;
        bool banner;
    };
    const QList<Expect> table{
        {SheetStatus::open, true, true, true, false, {"معاينة وطباعة", "تجهيز للترحيل"}, false},
        {SheetStatus::ready, false, false, false, true, {"معاينة وطباعة", "إلغاء التجهيز"}, true},
        {SheetStatus::transferred, false, false, false, false, {"معاينة وطباعة"}, true},
    };
    // The passes build on each other: the sheet starts open, the second pass readies it and the
    // third transfers what the second made ready. The order of the table is therefore part of the
    // test.
    for (const Expect &e : table) {
        SCOPED_TRACE(name(e.status).toStdString());
        if (e.status == SheetStatus::ready)
            repo().setSheetReady(day.id, true);
        if (e.status == SheetStatus::transferred)
            repo().transfer(TransferScope::cash, QStringLiteral("2026-03-07"));
        settle(120);
        // Looked up again because the status change may have replaced the content that the
        // previous pass used.
        c = content(win);
        const QStringList texts = buttonTexts(win);
        EXPECT_EQ(texts.contains(QStringLiteral("إدخال")), e.enter);
        EXPECT_EQ(!win->findChildren<RowMenu *>().isEmpty(), e.menu);
        EXPECT_EQ(!win->findChildren<QCheckBox *>(QStringLiteral("TransferBox")).isEmpty(), e.boxes);
        // The button may be missing or merely hidden, and both count as not offered. The banner is
        // checked the same way below.
        auto *add = win->findChild<QWidget *>(QStringLiteral("AddListButton"));
        EXPECT_EQ(add && add->isVisible(), e.addList);
        auto *actions = win->findChild<SheetActions *>();
        ASSERT_TRUE(actions);
        EXPECT_EQ(actions->labels(), e.actions);
        auto *banner = win->findChild<LockedBanner *>();
        EXPECT_EQ(banner && banner->isVisible(), e.banner);
        // A transferred line has nothing at its end, neither the menu of an open sheet nor the
        // tick box of a ready one, and tapping it does nothing.
        if (e.status == SheetStatus::transferred) {
            auto *line = qobject_cast<SheetLine *>(c->readerLine(0));
            ASSERT_TRUE(line);
            EXPECT_FALSE(line->tappable());
            EXPECT_EQ(line->trailing(), nullptr);
        }
    }
}

// Unticking a reader on a ready sheet holds the row back: it stays visible but leaves the sheet's
// total. The second half checks that a refused tick does not leave the box showing something the
// store did not accept.
TEST_F(Screens, HeldRowStaysShownButOutOfTheTotals)
{
    const QString r = row(day, ali, home(1000), 2);
    row(day, saad, home(500));
    repo().setSheetReady(day.id, true);
    auto *page = new ReaderSheetPage(day.id);
    QWidget *win = host(page, 1360);
    ReaderSheetContent *c = content(win);
    ASSERT_TRUE(c);
    // On a ready sheet the widget at the end of a reader line is the tick box; on an open sheet
    // the same place holds the row menu.
    auto *box = qobject_cast<QCheckBox *>(qobject_cast<SheetLine *>(c->readerLine(0))->trailing());
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    box->click();
    // Waits on the store and not on the box, since the box changes at once while the total shows
    // that the mark was written: 1500 less the held 1000 leaves 500.
    waitUntil([&] { return repo().sheet(day.id).total == 500; });
    settle(120);
    auto *line = qobject_cast<SheetLine *>(content(win)->readerLine(0));
    EXPECT_TRUE(line->muted());
    // The held line keeps its own amount; it is only drawn muted.
    EXPECT_EQ(line->cells().at(3), QStringLiteral("1,000"));
    auto *note = win->findChild<QLabel *>(QStringLiteral("HeldNoteText"));
    ASSERT_TRUE(note);
    // Only the beginning is compared: one reader held, with that reader's 1,000.
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("مستثنى من الترحيل: 1 قارئ — 1,000 د.ع")));

    // Another device cancels the preparation: the tick is refused and the box
    // shows the stored mark again.
    repo().exec(QStringLiteral("UPDATE sheets SET status = 'open' WHERE id = ?"), {day.id});
    // The raw statement is not followed by notify(), so the page still shows the tick boxes of a
    // ready sheet while the store already has it open. That gap is what lets the click reach the
    // store and be refused.
    auto *again = qobject_cast<QCheckBox *>(qobject_cast<SheetLine *>(content(win)->readerLine(0))->trailing());
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isChecked());
    again->click();
    waitUntil([&] { return !snack(win).isEmpty(); });
    EXPECT_EQ(snack(win), QStringLiteral("حدّد القرّاء بعد تجهيز الكشف للترحيل"));
    // The click itself would have ticked the box, so finding it unticked means the refusal put the
    // stored mark back.
    EXPECT_FALSE(again->isChecked());
    Q_UNUSED(r);
}

// The form switches at 600 pixels: 600 still gives the wide table and 599 gives phone rows. The
// switch must rebuild from data already loaded.
TEST_F(Screens, WidthsSwitchLiveWithoutReload)
{
    row(day, ali, LoadSums::of(AccountType::industrial, 700));
    auto *page = new ReaderSheetPage(day.id);
    QWidget *win = host(page, 600);
    ReaderSheetContent *c = content(win);
    ASSERT_TRUE(c);
    // Taken once the content is there, so that any load counted later would come from the resize.
    const int loads = page->builder()->loadsStarted();
    EXPECT_TRUE(c->wide());
    EXPECT_TRUE(qobject_cast<SheetLine *>(c->readerLine(0)));
    EXPECT_TRUE(win->findChild<HighLoadTable *>());
    // QString() compares equal to an empty string, so this expects a cell without text, not a
    // zero.
    EXPECT_EQ(qobject_cast<SheetLine *>(c->readerLine(0))->cells().at(7), QString());

    win->resize(599, 860);
    settle(120);
    EXPECT_FALSE(c->wide());
    auto *phone = qobject_cast<PhoneRow *>(c->readerLine(0));
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->amount(), QStringLiteral("700"));
    // findChild also returns hidden widgets, so null here means the table is gone from the window,
    // not just out of sight.
    EXPECT_EQ(win->findChild<HighLoadTable *>(), nullptr);
    EXPECT_EQ(page->builder()->loadsStarted(), loads);

    // Columns of header, data and totals lines line up, trailing or not.
    win->resize(1000, 860);
    settle(120);
    auto *table = win->findChild<HighLoadTable *>();
    ASSERT_TRUE(table);
    const QList<SheetLine *> lines = table->lines();
    // At least a header, one data line and a totals line are needed for the comparison below to
    // mean anything.
    ASSERT_GE(lines.size(), 3);
    // Keeps only the left edge and width of each cell, because lines may differ in height without
    // breaking the columns.
    const auto columns = [](SheetLine *l) {
        QList<QPair<int, int>> out;
        for (const QRect &r : l->cellRects())
            out.append({r.left(), r.width()});
        return out;
    };
    for (SheetLine *l : lines) {
        // Each line keeps the full trailing width free even when it has no widget there. Without
        // that, a line with a menu would have narrower columns than the header above it.
        EXPECT_EQ(l->trailingRect().width(), SheetLine::trailingWidth);
        EXPECT_EQ(columns(l), columns(lines.first()));
    }
    auto *readerHeader = win->findChild<SheetLine *>(QStringLiteral("SheetHeaderLine"));
    ASSERT_TRUE(readerHeader);
    // Whole rectangles are compared, so the header of the reader table and the first line of the
    // high-load table must agree in height and position as well as in width.
    EXPECT_EQ(readerHeader->trailingRect(), lines.first()->trailingRect());
}

// Deleting goes through a question first. Cancelling leaves the row, and confirming still leaves
// it when the store no longer accepts changes to the sheet.
TEST_F(Screens, DeletingAReaderAsks)
{
    const QString r = row(day, ali, home(900));
    auto *page = new ReaderSheetPage(day.id);
    QWidget *win = host(page, 1360);
    ReaderSheetContent *c = content(win);
    auto *menu = qobject_cast<RowMenu *>(qobject_cast<SheetLine *>(c->readerLine(0))->trailing());
    ASSERT_TRUE(menu);
    menu->deleteButton()->click();
    // Answers with cancel and hands back the title and message the question showed, so they can be
    // compared after it has closed.
    sheetstest::Overlay q = answer(win, false);
    EXPECT_EQ(q.title, QStringLiteral("حذف المبلغ"));
    EXPECT_EQ(q.message, QStringLiteral("تُفرَّغ مبالغ ") + format::isolate(QStringLiteral("علي")) + QStringLiteral(" في هذا الكشف."));
    EXPECT_EQ(repo().readerRows(day.id).size(), 1);

    // The sheet is prepared elsewhere while the question is open.
    menu = qobject_cast<RowMenu *>(qobject_cast<SheetLine *>(content(win)->readerLine(0))->trailing());
    menu->deleteButton()->click();
    // The question has to be open before the status changes. The delete is then confirmed from a
    // screen that took the sheet for open, and the refusal has to come from the store.
    waitUntil([&] { return overlay(win) != nullptr; });
    repo().exec(QStringLiteral("UPDATE sheets SET status = 'ready' WHERE id = ?"), {day.id});
    answer(win, true);
    waitUntil([&] { return !snack(win).isEmpty(); });
    EXPECT_EQ(snack(win), QStringLiteral("الكشف مجهّز للترحيل — ألغِ التجهيز أولاً للتعديل"));
    // The refused delete left the row in place.
    EXPECT_EQ(repo().readerRows(day.id).size(), 1);
    Q_UNUSED(r);
}

// Drives the row form through typing, a refusal and a successful save, and checks that the refusal
// keeps what was typed.
TEST_F(Screens, RowEditorSavesAndRefuses)
{
    auto *page = new ReaderSheetPage(day.id);
    QWidget *win = host(page, 1360);
    ASSERT_TRUE(content(win));
    // Filled by hand with the reader's identity only, as there is no amount yet.
    ReaderTotal t;
    t.readerId = ali.id;
    t.name = ali.name;
    t.sealNo = ali.sealNo;
    // std::nullopt says there is no existing row to edit, so saving this form creates the reader's
    // first row on the sheet.
    ReaderSheetPage::editRow(page, repo().sheet(day.id), t, std::nullopt);
    waitUntil([&] { return win->findChild<ReaderRowForm *>() != nullptr; });
    auto *form = win->findChild<ReaderRowForm *>();
    ASSERT_TRUE(form);
    EXPECT_EQ(overlay(win)->findChild<QLabel *>(QStringLiteral("OverlayTitle"))->text(),
              QStringLiteral("علي — ختم 1"));
    // Counted with the form already open, so the later comparison covers just the typing. It has
    // to be made before the save, which does change the sheet.
    const int loads = page->builder()->loadsStarted();
    // Six Arabic digits go in and "12345" comes out: the field turns them into Latin digits and
    // stops at five.
    typeText(form->receiptsEdit(), QStringLiteral("١٢٣٤٥٦"));
    EXPECT_EQ(form->receiptsEdit()->text(), QStringLiteral("12345"));
    // A number of receipts alone is not enough; at least one amount has to be given.
    answer(win, true);
    EXPECT_EQ(formError(win), QStringLiteral("اكتب مبلغاً واحداً على الأقل: منزلي أو تجاري أو غيرهما"));
    EXPECT_EQ(form->receiptsEdit()->text(), QStringLiteral("12345"));
    QTest::keyClicks(form->field(QStringLiteral("المبلغ المنزلي"))->edit(), QStringLiteral("1500"));
    EXPECT_EQ(form->totalText(), QStringLiteral("1,500 د.ع"));
    EXPECT_EQ(page->builder()->loadsStarted(), loads) << "typing reloads nothing";
    answer(win, true);
    waitUntil([&] { return overlay(win) == nullptr; });
    const QList<ReaderRow> rows = repo().readerRows(day.id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().sums, home(1500));
    // The receipts typed before the refusal are saved along with the amount typed after it.
    EXPECT_EQ(rows.first().receipts, 12345);
}

// The form's total stays in sight, opened and with its further amounts shown,
// in every window tall enough to hold the whole form.
TEST_F(Screens, TheRowFormShowsItsTotalWhereTheWindowHasRoom)
{
    struct Case
    {
        int width, height;
    };
    // Each pass opens its own page and form, so the sizes do not influence each other.
    for (const Case c : {Case{1440, 900}, Case{1360, 860}, Case{1920, 1080}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.width).arg(c.height).toStdString());
        auto *page = new ReaderSheetPage(day.id);
        QWidget *win = host(page, c.width, c.height);
        ASSERT_TRUE(content(win));
        ReaderTotal t;
        t.readerId = ali.id;
        t.name = ali.name;
        t.sealNo = ali.sealNo;
        ReaderSheetPage::editRow(page, repo().sheet(day.id), t, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return win->findChild<ReaderRowForm *>() != nullptr; }));
        auto *form = win->findChild<ReaderRowForm *>();
        settle(120);
        auto *more = form->findChild<MoreArrow *>();
        ASSERT_TRUE(more);
        QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
        // Being visible is not enough, since the section can be shown before it has reached its
        // full height. Measuring too early would find a form shorter than the one the clerk ends
        // up with.
        ASSERT_TRUE(waitUntil([&] {
            auto *section = form->findChild<QWidget *>(QStringLiteral("MoreSection"));
            return section && section->isVisible() && section->height() >= section->sizeHint().height();
        }));
        settle(200);
        auto *scroll = win->findChild<QScrollArea *>(QStringLiteral("FormScroll"));
        ASSERT_TRUE(scroll);
        QWidget *totalBox = form->findChild<QLabel *>(QStringLiteral("FormTotal"))->parentWidget();
        // The box is mapped into viewport coordinates, which already take scrolling into account.
        // If the viewport's rectangle contains it, the total is in view as the form stands.
        const QRect inView(totalBox->mapTo(scroll->viewport(), QPoint(0, 0)), totalBox->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inView))
            << "the total box at " << inView.y() << "+" << inView.height() << " in a view "
            << scroll->viewport()->height() << " high";
        // A scroll bar whose maximum is 0 has nowhere to scroll, so the whole form fits.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "nothing of the form hides below";
        QWidget *panel = scroll->parentWidget();
        // A form could avoid scrolling by growing past the window, so its panel must also lie
        // wholly inside the window.
        EXPECT_TRUE(win->rect().contains(QRect(panel->mapTo(win, QPoint(0, 0)), panel->size())));
        shot(win, QStringLiteral("reader_row_form_%1x%2").arg(c.width).arg(c.height));
        answer(win, false);
        // The overlay has to be gone before the next size is tried.
        ASSERT_TRUE(waitUntil([&] { return overlay(win) == nullptr; }));
    }
}

// Covers the two kinds of lists sheet: card payments with an ordinary and a high-load table, then
// costs with their own empty text and add button.
TEST_F(Screens, ListsSheetOfCardPaymentsAndCosts)
{
    const Sheet cards = sheet(Channel::ePayments, QStringLiteral("2026-03-05"));
    // The only payment is industrial, so it goes to the high-load table and leaves the ordinary
    // one empty. That is why exactly one empty text is expected from two tables.
    repo().savePayment(cards.id, {}, QStringLiteral("59001"), AccountType::industrial, 4000, mona, {});
    auto *page = new ListsSheetPage(cards.id);
    QWidget *win = host(page, 600);
    waitUntil([&] { return win->findChild<ListsSheetContent *>() != nullptr; });
    settle();
    QStringList empties;
    for (QLabel *l : win->findChildren<QLabel *>(QStringLiteral("EmptyText")))
        empties << l->text();
    EXPECT_EQ(empties, (QStringList{"لا توجد قوائم في هذا اليوم"})) << "the ordinary table stays with its empty text";
    EXPECT_EQ(win->findChildren<ListsTable *>().size(), 2);
    // Checks the label too, because the cost sheet uses the same object name for its own add
    // button.
    const auto addShown = [&] {
        auto *add = win->findChild<WideAddButton *>(QStringLiteral("AddButton"));
        return add && add->isVisible() && add->label() == QStringLiteral("إضافة قائمة");
    };
    EXPECT_TRUE(addShown());

    win->resize(599, 860);
    settle(120);
    EXPECT_FALSE(win->findChildren<PhoneRow *>().isEmpty());
    // Readying the sheet takes the add button away and makes the phone rows deaf to taps.
    repo().setSheetReady(cards.id, true);
    settle(120);
    EXPECT_FALSE(addShown());
    for (PhoneRow *r : win->findChildren<PhoneRow *>())
        EXPECT_FALSE(r->tappable());

    const Sheet costs = sheet(Channel::overrunCosts, QStringLiteral("2026-03-05"));
    auto *costPage = new ListsSheetPage(costs.id);
    win = host(costPage, 1360);
    waitUntil([&] { return win->findChild<ListsSheetContent *>() != nullptr; });
    settle();
    // Without this the text collected from the card sheet would still be in the list compared
    // below.
    empties.clear();
    for (QLabel *l : win->findChildren<QLabel *>(QStringLiteral("EmptyText")))
        empties << l->text();
    EXPECT_EQ(empties, (QStringList{"لا توجد كلف في هذا اليوم"}));

    // The cost sheet adds its costs through the one cost form.
    auto *addCost = win->findChild<WideAddButton *>(QStringLiteral("AddButton"));
    ASSERT_NE(addCost, nullptr);
    EXPECT_EQ(addCost->label(), QStringLiteral("إضافة كلفة"));
    addCost->click();
    EXPECT_TRUE(waitUntil([&] { return overlay(win) != nullptr; })) << "the cost form opens over the cost sheet";
}

// A refusal of the store reaches the list form's error line, in the store's order.
TEST_F(Screens, ListFormRefusals)
{
    // With this one there are two cashiers, and the form opens with neither of them chosen.
    person(QStringLiteral("هدى"), QString(), PersonRole::cashier);
    auto *page = new ReaderSheetPage(day.id);
    QWidget *win = host(page, 1360);
    ASSERT_TRUE(content(win));
    sheets_page::editList(page, repo().sheet(day.id));
    waitUntil([&] { return win->findChild<ListForm *>() != nullptr; });
    auto *form = win->findChild<ListForm *>();
    ASSERT_TRUE(form);
    EXPECT_EQ(overlay(win)->findChild<QLabel *>(QStringLiteral("OverlayTitle"))->text(),
              QStringLiteral("إضافة قائمة إلى الصندوق"));
    EXPECT_FALSE(form->cashier().has_value());
    // Confirming the untouched form asks for the cashier first. Each answer below lets the next
    // refusal through: the account number, then the amount.
    answer(win, true);
    EXPECT_EQ(formError(win), QStringLiteral("اختر أمين الصندوق"));
    form->cashierBox()->setCurrentIndex(0);
    // Spaces alone count as no account number.
    QTest::keyClicks(form->accountEdit(), QStringLiteral("   "));
    answer(win, true);
    EXPECT_EQ(formError(win), QStringLiteral("اكتب رقم الحساب"));
    // Removes the spaces, which would otherwise stand before the digits typed next.
    form->accountEdit()->clear();
    typeText(form->accountEdit(), QStringLiteral("٥٩٠٠١"));
    EXPECT_EQ(form->accountEdit()->text(), QStringLiteral("59001"));
    answer(win, true);
    EXPECT_EQ(formError(win), QStringLiteral("اكتب المبلغ"));

    form->chooseClass(AccountType::commercial);
    // The high-load box changes which classes are offered. Ticking it turns commercial into
    // industrial and leaves two chips; unticking it below goes to home, not back to the commercial
    // chosen earlier.
    form->highBox()->click();
    EXPECT_EQ(form->accountType(), AccountType::industrial);
    EXPECT_EQ(form->chipLabels(), (QStringList{"صناعي", "تجاري"}));
    form->highBox()->click();
    EXPECT_EQ(form->accountType(), AccountType::home);

    // Made ready elsewhere while the form is open.
    QTest::keyClicks(form->amountField()->edit(), QStringLiteral("250"));
    // The row has to be written before the sheet is readied, as a ready sheet refuses changes.
    row(day, ali, home(10));
    repo().setSheetReady(day.id, true);
    answer(win, true);
    EXPECT_EQ(formError(win), QStringLiteral("الكشف مجهّز للترحيل — ألغِ التجهيز أولاً للتعديل"));
    // The refusal came from the store, so no payment was written although the form itself was
    // complete.
    EXPECT_TRUE(repo().payments(day.id).isEmpty());
}

// The cash box receives audited days into today's sheet.
TEST_F(Screens, ReceivingDays)
{
    // Today becomes 9 March. The fixture's sheet is of 5 March, so there is no sheet for today
    // until the first day is received.
    clock->set(testing_support::localMicros(2026, 3, 9));
    const QString today = format::todayKey();
    // Writes an audited day of 8 March straight into the store with the status that makes it wait
    // for the cash box, then reads it back as the ReaderDay that receiveDay takes. The clock moves
    // on first so that each day gets its own sent_at.
    const auto addDay = [this](const Reader &who, qint64 amount, int count, bool overrun = false) {
        clock->advance(1000);
        const QString id = repo().upsert(QStringLiteral("reader_days"), {},
                                         {{QStringLiteral("reader_id"), who.id},
                                          {QStringLiteral("date"), QStringLiteral("2026-03-08")},
                                          {QStringLiteral("pay"), QStringLiteral("cash")},
                                          {QStringLiteral("overrun"), overrun ? 1 : 0},
                                          {QStringLiteral("status"), QStringLiteral("cashbox")},
                                          {QStringLiteral("bills_count"), count},
                                          {QStringLiteral("home_amount"), amount},
                                          {QStringLiteral("sent_at"), repo().now()}});
        return repo().readerDay(id);
    };
    const ReaderDay first = addDay(ali, 1000, 2);
    // The lambda runs at once and turns a refusal into its text, with an empty string for success.
    // A failure then prints the reason instead of ending the test with an exception.
    const QString message = [&] {
        try {
            repo().receiveDay(first);
        } catch (const RepoError &e) {
            return e.message();
        }
        return QString();
    }();
    EXPECT_EQ(message, QString()) << "no sheet today: one is made";
    const Sheet todays = repo().openSheet(Channel::cash, today);
    // The row found here shows that this is the sheet the day was received into.
    ASSERT_EQ(repo().readerRows(todays.id).size(), 1);

    // Made before the page, so the page opens with one waiting day; the first day is already
    // received and offers no button.
    const ReaderDay second = addDay(ali, 500, 1);
    auto *page = new CalcTransfersPage(Channel::cash);
    QWidget *win = host(page, 1360);
    QPushButton *receive = nullptr;
    waitUntil([&] { return (receive = win->findChild<QPushButton *>(QStringLiteral("ReceiveButton"))) != nullptr; });
    ASSERT_TRUE(receive);
    receive->click();
    const sheetstest::Overlay q = answer(win, true);
    // The name isolated, the figure held to its suffix by a no-break space.
    EXPECT_EQ(q.message, QStringLiteral("استلمت من ") + format::isolate(QStringLiteral("علي — ختم 1"))
                             + QStringLiteral(" مبلغ 500\u00A0د.ع (1 قائمة)؟\n"
                                              "يُضاف إلى سطره في كشف اليوم — الجباية اليومية."));
    waitUntil([&] { return !snack(win).isEmpty(); });
    EXPECT_EQ(snack(win), QStringLiteral("أُضيف إلى الجباية اليومية بتاريخ اليوم"));
    const QList<ReaderRow> rows = repo().readerRows(todays.id);
    ASSERT_EQ(rows.size(), 1);
    // The second day joins the reader's line: 1000 and 500 make 1500, and 2 and 1 bills make 3,
    // still in one row.
    EXPECT_EQ(rows.first().sums.home, 1500) << "added to the existing row";
    EXPECT_EQ(rows.first().receipts, 3);

    struct Case
    {
        const char *what;
        // Runs just before the attempt and changes the store for good, so a later case starts from
        // what the earlier ones left.
        std::function<void()> before;
        QString refusal;
    };
    // The first two cases both try this day. A refused day stays waiting, which is why it can be
    // tried again.
    const ReaderDay third = addDay(saad, 300, 1);
    const QList<Case> cases{
        {"today's sheet ready", [&] { repo().setSheetReady(todays.id, true); },
         "كشف اليوم في الجباية اليومية جاهز للترحيل — ألغِ التجهيز أولاً"},
        {"reader removed", [&] {
             // Undoes the previous case; a sheet still ready would be refused for that reason and
             // the missing reader would not be reached.
             repo().setSheetReady(todays.id, false);
             // The store refuses that delete here; the row can still go
             // by another path, as a pull from an older device would.
             repo().exec(QStringLiteral("DELETE FROM readers WHERE id = ?"), {saad.id});
             // The raw delete needs this so that the page reloads and shows the waiting day
             // without its reader's name, as checked at the end.
             repo().notify();
         },
         "قارئ المقياس غير موجود في قائمة الفرع"},
        {"received before", [&] {}, "استُلم من قبل"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // The last case uses the second day, already received through the page. This copy was read
        // before that and still says it is waiting, so the refusal must rest on the store's state
        // and not on the object passed in.
        const ReaderDay d = c.refusal == QStringLiteral("استُلم من قبل") ? second : third;
        try {
            repo().receiveDay(d);
            ADD_FAILURE() << "received";
        } catch (const RepoError &e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
    }
    settle(120);
    // The removed reader's waiting day shows under the generic name.
    bool generic = false;
    // The third day was refused both times and is still waiting, but its reader's row is gone.
    for (ReaderDayTile *t : win->findChildren<ReaderDayTile *>())
        generic = generic || t->title() == QStringLiteral("قارئ مقياس");
    EXPECT_TRUE(generic);
}

TEST_F(Screens, TwentyThreeSheetsArePaged)
{
    for (int d = 1; d <= 23; ++d) {
        // The day is padded to two digits, so 1 gives 2026-02-01 and the dates sort as text.
        const Sheet s = sheet(Channel::cash, QStringLiteral("2026-02-%1").arg(d, 2, 10, QLatin1Char('0')));
        row(s, ali, home(100 * d));
    }
    auto *list = new SheetList(Channel::cash, false);
    QWidget *win = host(list, 1360);
    const auto shown = [&] { return int(win->findChildren<SheetCard *>().size()); };
    waitUntil([&] { return shown() == 10; });
    EXPECT_EQ(shown(), 10);
    auto *pages = win->findChild<PagedListView *>();
    ASSERT_TRUE(pages && pages->moreButton());
    // Of 23 sheets with a row, 10 are shown and 13 remain; the fixture's sheet without rows is not
    // in the count. One press shows 20 and leaves 3.
    EXPECT_EQ(pages->moreButton()->text(), MoreButton::textFor(13));
    pages->moreButton()->press();
    waitUntil([&] { return shown() == 20; });
    ASSERT_TRUE(pages->moreButton());
    EXPECT_EQ(pages->moreButton()->remaining(), 3);
    EXPECT_FALSE(list->summaryInline());
}

// The summary folds in a narrow window, and whether it is opened must survive a reload. The flag
// is read from the list's current summary, which need not be the widget that was flipped.
TEST_F(Screens, SummaryFoldsByItsOwnWidthAndKeepsItsFlag)
{
    row(day, ali, home(1000));
    auto *list = new SheetList(Channel::cash, false);
    QWidget *win = host(list, 639);
    waitUntil([&] { return list->summary() != nullptr; });
    EXPECT_TRUE(list->summaryInline()) << "below 640 of window the summary scrolls with the cards";
    SheetsSummary *summary = list->summary();
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->wideForm());
    ASSERT_TRUE(summary->hasArrow());
    summary->flip();
    EXPECT_TRUE(summary->expanded());
    row(day, saad, home(50)); // a reload
    settle(150);
    // Asked for again from the list, because the reload may have made a new summary.
    ASSERT_TRUE(list->summary());
    EXPECT_TRUE(list->summary()->expanded());
    win->resize(1360, 860);
    settle(150);
    EXPECT_FALSE(list->summaryInline());
    EXPECT_TRUE(list->summary()->wideForm());
}

// Like the list form's case, on a phone-wide window: the sheet is readied between opening and
// confirming, and the refusal appears in the form, which stays open.
TEST_F(Screens, RowFormRefusedWhenTheSheetChangedMeanwhile)
{
    auto *page = new ReaderSheetPage(day.id);
    QWidget *win = host(page, 420);
    ASSERT_TRUE(content(win));
    ReaderTotal t;
    t.readerId = ali.id;
    t.name = ali.name;
    t.sealNo = ali.sealNo;
    ReaderSheetPage::editRow(page, repo().sheet(day.id), t, std::nullopt);
    waitUntil([&] { return win->findChild<ReaderRowForm *>() != nullptr; });
    EXPECT_TRUE(win->findChild<QWidget *>(QStringLiteral("BottomSheet"))) << "a bottom sheet below 600";
    auto *form = win->findChild<ReaderRowForm *>();
    QTest::keyClicks(form->field(QStringLiteral("المبلغ المنزلي"))->edit(), QStringLiteral("700"));
    // Gives the sheet a row of another reader before it is readied; the row being entered in the
    // form is not stored yet.
    const QString other = row(day, saad, home(5));
    repo().setSheetReady(day.id, true);
    answer(win, true);
    EXPECT_EQ(formError(win), QStringLiteral("الكشف مجهّز للترحيل — ألغِ التجهيز أولاً للتعديل"));
    Q_UNUSED(other);
}

// When today's sheet is already transferred, receiving must fail without half finishing: the day
// keeps waiting and the sheet gains no row.
TEST_F(Screens, ReceivingIntoATransferredDayIsRefused)
{
    clock->set(testing_support::localMicros(2026, 3, 9));
    const Sheet todays = sheet(Channel::cash, format::todayKey());
    row(todays, saad, home(10));
    repo().setSheetReady(todays.id, true);
    repo().transfer(TransferScope::cash, format::todayKey());
    // No pay or overrun is given here, and the refusal below names the daily collection, so such a
    // day heads for the cash sheet.
    const QString id = repo().upsert(QStringLiteral("reader_days"), {},
                                     {{QStringLiteral("reader_id"), ali.id},
                                      {QStringLiteral("date"), QStringLiteral("2026-03-08")},
                                      {QStringLiteral("status"), QStringLiteral("cashbox")},
                                      {QStringLiteral("bills_count"), 1},
                                      {QStringLiteral("home_amount"), 300},
                                      {QStringLiteral("sent_at"), repo().now()}});
    QString refusal;
    try {
        repo().receiveDay(repo().readerDay(id));
    } catch (const RepoError &e) {
        refusal = e.message();
    }
    // Only the start of the message is compared; what follows the dash is left open.
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("كشف اليوم في الجباية اليومية مُرحّل — "))) << refusal.toStdString();
    // Read afresh from the store, so it shows what was really kept.
    EXPECT_EQ(repo().readerDay(id).status, DayStatus::cashbox) << "the day stays waiting";
    EXPECT_EQ(repo().readerRows(todays.id).size(), 1);
}

TEST_F(Screens, EmptyListsSayWhatToDo)
{
    // The cash cases need a list with nothing in it, so the fixture's sheet without rows goes
    // first.
    repo().dropIfEmpty(day.id);
    struct Case
    {
        Channel channel;
        // Three choices: false lists sheets not yet transferred, true the transferred ones, and no
        // value lists both.
        std::optional<bool> transferred;
        QString title, subtitle;
    };
    const QList<Case> cases{
        {Channel::cash, false, "لا توجد كشوفات غير مرحّلة", "افتح كشف اليوم ثم سجّل مبالغ قارئي المقياس"},
        {Channel::cash, true, "لا توجد كشوفات مرحّلة بعد", "جهّز الأيام ثم رحّلها من خانة «الترحيل»"},
        {Channel::ePayments, std::nullopt, "لا توجد كشوفات بعد", "افتح كشف اليوم ثم أضف القوائم المدفوعة بالبطاقة"},
        {Channel::eOverrunCosts, false, "لا توجد كشوفات غير مرحّلة", "افتح كشف اليوم ثم أضف الكلف"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        auto *list = new SheetList(c.channel, c.transferred);
        QWidget *win = host(list, 1360);
        waitUntil([&] { return win->findChild<EmptyState *>() != nullptr; });
        QStringList texts;
        for (QLabel *l : win->findChild<EmptyState *>()->findChildren<QLabel *>())
            texts << l->text();
        EXPECT_TRUE(texts.contains(c.title)) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts.contains(c.subtitle));
        // An empty list has no summary above it.
        EXPECT_EQ(list->summary(), nullptr);
    }
}

// A write that touches nothing the sheet shows (another sheet's rows, a
// cost of no sheet) starts no load and keeps the widgets around its reader
// table (and the focus on them); a saved row of its own moves the totals in
// place and leaves the lists and buttons; a list saved makes the lists anew.
TEST_F(Screens, ReloadKeepsTheSlotsUnlessTheirFiguresChange)
{
    row(day, ali, home(1500), 4);
    auto *page = new ReaderSheetPage(day.id);
    QWidget *win = host(page, 1360);
    ASSERT_TRUE(content(win));
    const auto shownActions = [win] { return shownOf<SheetActions>(win); };
    const auto shownStrip = [win] { return shownOf<TotalsStrip>(win); };
    const auto shownLists = [win] { return shownOf<ListsCard>(win); };
    // A QPointer turns null when its widget is deleted. A plain pointer could by chance equal a
    // new widget made at the same address, and a rebuilt slot would then pass for a kept one.
    QPointer<SheetActions> before = shownActions();
    ASSERT_TRUE(before);
    QPointer<TotalsStrip> strip = shownStrip();
    ASSERT_TRUE(strip);
    QPointer<ListsCard> lists = shownLists();
    ASSERT_TRUE(lists);
    const int loads = page->builder()->loadsStarted();

    const Sheet other = sheet(Channel::cash, QStringLiteral("2026-03-06"));
    row(other, saad, home(700));
    repo().upsert(QStringLiteral("costs"), {},
                  {{QStringLiteral("date"), QStringLiteral("2026-03-05")},
                   {QStringLiteral("type"), 1},
                   {QStringLiteral("amount"), 100},
                   {QStringLiteral("scope"), QStringLiteral("cash")}});
    repo().notify();
    settle(120);
    // The page must tell that neither the other sheet's row nor the cost concerns it, even though
    // the cost has the same date as this sheet.
    EXPECT_EQ(page->builder()->loadsStarted(), loads) << "another sheet's rows loaded this one again";
    EXPECT_EQ(shownActions(), before.data()) << "a write elsewhere made the slots anew";
    EXPECT_EQ(shownStrip(), strip.data());
    EXPECT_EQ(shownLists(), lists.data());

    // A row of its own: the totals move in place, lists and buttons stay.
    row(day, saad, home(700));
    settle(120);
    EXPECT_GT(page->builder()->loadsStarted(), loads);
    // 1500 and the new 700 make 2200. Both rows are home amounts, so the first amount of the strip
    // shows the same figure as the grand total.
    EXPECT_EQ(repo().sheet(day.id).total, 2200);
    ASSERT_EQ(shownStrip(), strip.data()) << "the totals were made anew";
    EXPECT_EQ(strip->grandTotal()->value(), 2200) << "the sheet's new total was not shown";
    EXPECT_EQ(strip->amounts().first()->value(), 2200) << "the home amount was not shown";
    EXPECT_EQ(shownActions(), before.data());
    EXPECT_EQ(shownLists(), lists.data()) << "a saved row made the lists anew";
    ASSERT_EQ(content(win)->readerLines().size(), 2);

    // A list saved: the lists are made anew with it, the totals take it.
    repo().savePayment(day.id, {}, QStringLiteral("595555000001"), models::AccountType::home, 300, mona, {});
    settle(120);
    // Needed before the next check, which a missing card would pass too, null being different from
    // the old pointer.
    ASSERT_TRUE(shownLists());
    EXPECT_NE(shownLists(), lists.data()) << "a new list left the lists as they were";
    EXPECT_EQ(shownStrip(), strip.data());
    // The payment of 300 joins the 2200 from the readers.
    EXPECT_EQ(strip->grandTotal()->value(), 2500);
    bool listed = false;
    for (SheetLine *l : shownLists()->findChildren<SheetLine *>())
        listed = listed || l->cells().contains(QStringLiteral("595555000001"));
    EXPECT_TRUE(listed) << "the new list is not in the lists";
    EXPECT_EQ(shownActions(), before.data());

    // Readied: the buttons change with the status; the strip keeps its labels.
    repo().setSheetReady(day.id, true);
    settle(120);
    ASSERT_TRUE(shownActions());
    EXPECT_NE(shownActions(), before.data());
    EXPECT_TRUE(shownActions()->labels().contains(QStringLiteral("إلغاء التجهيز")));
    EXPECT_EQ(strip->grandTotal()->value(), 2500);
}

// A list of sheets after a write reads again only the sheets written into
// the list it read before: it must stand as a whole read does, through new
// sheets between others, deleted and readied ones, a day's sheets of two
// kinds and what the store cannot follow (a raw statement).
TEST_F(Screens, SheetListsAfterWritesStandAsAWholeRead)
{
    row(day, ali, home(1500));
    const Sheet later = sheet(Channel::cash, QStringLiteral("2026-03-09"));
    row(later, ali, home(100));
    // The two lists differ in their filter, and they share one window so that each write reaches
    // both.
    auto *all = new SheetList(Channel::cash, std::nullopt);
    auto *open = new SheetList(Channel::cash, false);
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->addWidget(all);
    col->addWidget(open);
    host(box, 1360);
    settle(120);
    // Filled in by one step and used by later ones, so the steps depend on running in the order
    // written.
    QString between, early;
    const struct
    {
        const char *name;
        std::function<void()> write;
    } steps[] = {
        {"a row saved", [&] { row(day, saad, home(700)); }},
        {"a sheet between", [&] {
             // 7 March falls between the two sheets already listed, so it has to be inserted in
             // the middle and not added at an end.
             between = sheet(Channel::cash, QStringLiteral("2026-03-07")).id;
             row(repo().sheet(between), ali, home(40));
         }},
        {"a sheet before all", [&] {
             // Earlier than every other sheet here, and the one deleted further down, which checks
             // both insertion and removal at the edge of the list.
             early = sheet(Channel::cash, QStringLiteral("2026-03-01")).id;
             row(repo().sheet(early), saad, home(9));
         }},
        {"a sheet of another book", [&] { row(sheet(Channel::eReaders, QStringLiteral("2026-03-08")), ali, home(5)); }},
        {"a sheet readied", [&] { repo().setSheetReady(between, true); }},
        {"a list saved", [&] {
             repo().savePayment(later.id, {}, QStringLiteral("595555000002"), AccountType::home, 50, mona, {});
         }},
        {"a sheet deleted", [&] {
             repo().remove(QStringLiteral("sheets"), early);
             repo().notify();
         }},
        {"a raw statement", [&] {
             // WHERE 0 selects no row, so no data changes. What is tested is that the lists still
             // come out right after a statement that names no sheet.
             repo().exec(QStringLiteral("INSERT OR REPLACE INTO reader_rows SELECT * FROM reader_rows WHERE 0"));
             repo().notify();
         }},
        {"a transfer", [&] { repo().transfer(models::TransferScope::cash, QStringLiteral("2026-03-07")); }},
    };
    // Compares sheets in order by id, date, status and total. It returns an empty string when they
    // agree and both lists otherwise, so a failed step prints what differs.
    const auto same = [](const QList<Sheet> &a, const QList<Sheet> &b) {
        QStringList x, y;
        for (const Sheet &s : a)
            x << s.id + u'|' + s.date + u'|' + QString::number(int(s.status)) + u'|' + QString::number(s.total);
        for (const Sheet &s : b)
            y << s.id + u'|' + s.date + u'|' + QString::number(int(s.status)) + u'|' + QString::number(s.total);
        return x == y ? QString() : x.join(u',') + QStringLiteral(" against ") + y.join(u',');
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        settle(120);
        // The expected side is read whole from the store and put through the same filter as the
        // list, so any sheet missed, kept too long or left out of order shows up after the step
        // that caused it.
        EXPECT_EQ(same(all->sheets(), sheets_page::listed(repo().sheets(Channel::cash), std::nullopt)), QString());
        EXPECT_EQ(same(open->sheets(), sheets_page::listed(repo().sheets(Channel::cash), false)), QString());
    }
    // The sheets of 5, 7 and 9 March remain at the end, so the comparisons above were not made
    // between empty lists.
    EXPECT_GE(all->sheets().size(), 3);
}
