/*
 * Exercises the reservation book from its pure helpers up to whole pages: cell looks, row lists
 * and typed account numbers are checked from tables, then pages, dialogs and tiles are driven by
 * clicks and keys. Most page tests go through open(), which feeds a page a hand-built RegisterBook
 * and hooks that record what the page asks for, so no store is involved. The tests of the branch's
 * book and of the pending list write rows to Repo instead and wait for the page to follow after
 * notify(). Booking and dialog results arrive asynchronously, so those tests wait on a condition
 * before they read the outcome. The last test compares nothing and only takes pictures, when asked
 * to.
 */
#include "frame_fixture.h"

#include "core/theme.h"
#include "data/store/repo_error.h"
#include "ui/book/book_guide.h"
#include "ui/book/book_page.h"
#include "ui/book/book_picker.h"
#include "ui/book/branch_book_page.h"
#include "ui/book/block_dialog.h"
#include "ui/book/book_rules_dialogs.h"
#include "ui/book/booking_unit.h"
#include "ui/book/legend.h"
#include "ui/book/pending_bookings.h"
#include "ui/book/pending_tile.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/repo_builder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using namespace ui;
using reservation_book::accountOf;
using reservation_book::BlockPart;
using reservation_book::BookBlock;
using reservation_book::SlotRule;

namespace {

// Types any text, Arabic included, key by key as a keyboard would.
void type(QWidget *w, const QString &text)
{
    // Each character goes out as a press and a release with key code 0, so the event's text is
    // what carries it; that is how Arabic letters get through. sendEvent() delivers straight to
    // the widget before returning, so the widget needs no focus and the text is in place when the
    // function ends.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// The six-digit register shared by most books here. A full account is these six digits, five of
// serial and one check digit, so serial 4 becomes 594060000041.
const QString reg = QStringLiteral("594060");

// The book with every kind of segment. Its reserved serials fall in the first slot outside, in the
// block's first home slot and in the slot 120-139 outside, which leaves the shop part free; the
// filter strings in RowsAndHeights depend on exactly this spread.
RegisterBook blockBook()
{
    // Register 0..199: outside 0-39, block "بلوك 6" 40-99 with shop part 60-79
    // (9 spares of step 4: slots of 40 serials), outside 100-199.
    const QList<BookBlock> blocks{BookBlock{reg, u"بلوك 6"_s, 40, 99, std::nullopt, std::nullopt,
                                            {BlockPart{60, 79, u"تجاري 1"_s, true, 9, 4}}}};
    // Serial 120 stands in both sets: the pending serials are given as a subset of the reserved
    // ones. 124 shares its slot but is fully reserved.
    return RegisterBook(reg, 0, 199, SlotRule{20, 4}, {0, 4, 40, 120, 124}, {120}, blocks);
}

// A book without blocks: slots of 20 serials with an account at each fourth, so five places per
// slot (0, 4, 8, 12, 16). By default 40 is both reserved and pending; a test that passes its own
// reserved set passes a matching pending set too.
RegisterBook plainBook(int to = 199, const QSet<int> &reserved = {0, 4, 40}, const QSet<int> &pending = {40})
{
    return RegisterBook(reg, 0, to, SlotRule{20, 4}, reserved, pending);
}

// Holds one page and the traces its hooks leave. A test opens a page, acts on it, then reads
// `booked` or `saved` to see what would have reached the host; setting `failWith` first turns the
// booking hook into a refusal.
class BookPageTest : public FrameTest
{
protected:
    // Builds the page in one of two modes. With `branch` set it gets a booking hook; without it,
    // it gets the save and rebuild hooks and acts as the administrator's page, where his() is
    // true. The book is taken by value, so a test can keep its own copy and change it later.
    ReservationBookPage *open(RegisterBook book, int width = 1360, bool branch = true)
    {
        QWidget *w = window(width, 860);
        ReservationBookPage::Inputs in{std::move(book), reservation_book::SlotSettings(), {}, {}, {{reg, false}}, {}, {},
                                       nullptr};
        if (!branch) {
            in.onSave = [this](reservation_book::SlotSettings s) { saved.append(s); };
            // The rebuilt book has no blocks whatever settings come in, so a block chosen as a
            // filter before the save no longer exists afterwards.
            in.onRebuild = [](reservation_book::SlotSettings) { return plainBook(); };
        }
        if (branch) {
            in.onBook = [this](BookRequest r) -> QCoro::Task<> {
                // The request is recorded before the refusal is thrown, so refused attempts count
                // in `booked` as well. As the function is a coroutine, the exception is kept in
                // the task and surfaces where the task is awaited, not at the call.
                booked.append(r);
                if (failWith)
                    throw RepoError(*failWith);
                co_return;
            };
        }
        page = new ReservationBookPage(std::move(in), w);
        // No layout holds the page, so it is sized by hand to fill the window. The events are then
        // processed so that geometry is settled before a test reads cell rectangles or the narrow
        // state.
        page->resize(w->size());
        page->show();
        QCoreApplication::processEvents();
        return page;
    }
    // Presses the confirm button of the open question.
    QPushButton *confirmButton() const
    {
        // Looks the button up without clicking it. Hidden ones are passed over, so a question
        // already closed but still a child of the window is not mistaken for the open one. Null
        // means that no question is showing.
        for (QPushButton *b : m_window->findChildren<QPushButton *>(QStringLiteral("ConfirmButton")))
            if (b->isVisible())
                return b;
        return nullptr;
    }
    bool confirm()
    {
        // The question may open only after book() has returned, hence the wait of up to two
        // seconds. On a timeout the answer is false, so ASSERT_TRUE(confirm()) ends the test
        // instead of clicking through a null pointer.
        if (!testing_support::waitUntil([&] { return confirmButton() != nullptr; }, 2000))
            return false;
        confirmButton()->click();
        return true;
    }
    QString panelMessage() const
    {
        // The label must exist in the page: the lookup is used without a null check, so call this
        // after something has raised a message.
        return page->findChild<QLabel *>(QStringLiteral("panelMessage"))->text();
    }

    // A child of the window passed to open(). Tests that open several pages in a loop delete each
    // one before the next, so that lookups by object name in the window do not find an older page.
    ReservationBookPage *page = nullptr;
    // Booking requests in the order they were made, refused ones included.
    QList<BookRequest> booked;
    QList<reservation_book::SlotSettings> saved;
    // While this holds a text, each booking is refused with it; reset it to let bookings through
    // again.
    std::optional<QString> failWith;
};

} // namespace

// ---- looks and rows -------------------------------------------------------------------

TEST_F(BookPageTest, CellLooksFirstMatchWins)
{
    const RegisterBook b = plainBook();
    // One row per case, several for the same serial. With 0, 4 and 40 reserved, slot 0-19 is
    // taken, so its place 8 reads as kept, while 20 opens an untouched slot and reads as free. 21
    // lies between the steps, since 21 - 20 = 1 is no multiple of 4.
    const struct
    {
        int serial;
        bool first, picked, forNewPlot;
        CellCase look;
        QString icon;
        bool strike;
    } cases[] = {
        {0, true, false, false, CellCase::reserved, QStringLiteral("home_rounded"), true},
        {4, false, false, false, CellCase::reserved, QString(), true},
        {40, true, false, false, CellCase::pending, QStringLiteral("hourglass_top_rounded"), false},
        {40, true, true, false, CellCase::picked, QString(), false}, // picked beats pending, no hourglass
        {8, false, false, false, CellCase::kept, QString(), false},
        {20, false, false, false, CellCase::free, QString(), false},
        {20, false, false, true, CellCase::kept, QString(), false}, // a new plot's free place reads as kept
        {21, false, false, true, CellCase::between, QString(), false},
        {24, false, true, false, CellCase::picked, QString(), false},
    };
    const Palette pal = Palette::light();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial);
        const CellLook l = book_rows::cellLook(b, c.serial, c.first, c.picked, c.forNewPlot, pal);
        EXPECT_EQ(l.look, c.look);
        EXPECT_EQ(l.icon, c.icon);
        EXPECT_EQ(l.strike, c.strike);
        // Reserved and pending cells answer a tap as well: in the administrator's mode a tap on a
        // reserved account opens its spares dialog. Only the serials between the steps are dead.
        EXPECT_EQ(l.tappable, c.look != CellCase::between);
    }
    EXPECT_EQ(book_rows::cellTip(b, 40), accountOf(reg, 40) + u" — محجوز غير مكتمل، بانتظار الكلفة"_s);
    EXPECT_EQ(book_rows::cellTip(b, 0), accountOf(reg, 0));
    // The cells' six digits are the account's last six.
    for (const QString &prefix : {reg, QStringLiteral("959555"), QStringLiteral("000000")}) {
        // The check digit depends on the whole number, so the short form is compared under three
        // prefixes. The stride of 37 samples 2703 serials per prefix, from 0 to 99974, and the
        // assertion stops at the first mismatch.
        const RegisterBook any(prefix, 0, 99999, SlotRule{20, 4}, {}, {});
        for (int serial = 0; serial <= 99999; serial += 37)
            ASSERT_EQ(book_rows::shortAccount(any, serial), accountOf(prefix, serial).right(6)) << serial;
    }
}

TEST_F(BookPageTest, BandLinesAndTitles)
{
    // Plot 0 of three slots (first account 0 pending), a plot of one at 80.
    const RegisterBook b(reg, 0, 199, SlotRule{20, 4}, {0, 80, 84}, {0}, {}, {{0, 3}});
    // The count is taken over the whole plot: three slots of 20 serials at step 4 give 3 * 5 = 15
    // places, one of them reserved. Slot 4 covers 80-99 alone, so two of five. Slots are indexed
    // from 0 but shown from 1, which is why slot 2 says it belongs to number 1.
    const struct
    {
        int slot;
        bool planned;
        QString text;
        QString count;
    } cases[] = {
        {0, false, u"حجز غير مكتمل"_s, u"1 من 15 عدادات"_s},
        {2, false, u"تابعة لحصة 1"_s, QString()},
        {4, false, u"قطعة محجوزة"_s, u"2 من 5 عدادات"_s},
        {5, false, u"شاغرة"_s, QString()},
        {5, true, u"للعقار الجديد"_s, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.slot);
        const book_rows::BandState st = book_rows::bandState(b, c.slot, c.planned);
        EXPECT_EQ(st.text, c.text);
        EXPECT_EQ(st.count, c.count);
    }
    const RegisterBook blocks = blockBook();
    // Segments come in serial order: outside 0-39, home 40-59, shop 60-79, home 80-99, outside
    // 100-199. Index 2 is therefore the shop part.
    const BookSegment &part = blocks.segments().at(2);
    EXPECT_EQ(book_rows::partTitle(part), u"بلوك 6 — تجاري 1"_s);
    EXPECT_EQ(book_rows::partSubtitle(part), u"9 شواغر بعد كل حساب • الخطوة 4"_s);
    // The spares shown are width / step - 1: the shop's 40 / 4 - 1 gives 9. A width of 3 under a
    // step of 5 would give 0 - 1 = -1, and the text must show 0 instead.
    BookSegment wide = part;
    wide.rule = SlotRule{3, 5};
    EXPECT_EQ(book_rows::partSubtitle(wide), u"0 شواغر بعد كل حساب • الخطوة 5"_s);
    const book_rows::BlockTitleInfo block = book_rows::blockTitleInfo(blocks, u"بلوك 6"_s);
    EXPECT_FALSE(block.outside);
    EXPECT_EQ(block.range, u"من "_s + accountOf(reg, 40).right(6) + u" إلى "_s + accountOf(reg, 99).right(6));
    // In this book the serials outside the block lie in two stretches, 0-39 and 100-199, and their
    // common title carries no range.
    EXPECT_TRUE(book_rows::blockTitleInfo(blocks, u"خارج البلوكات"_s).outside);
    EXPECT_EQ(book_rows::blockTitleInfo(blocks, u"خارج البلوكات"_s).range, QString());
}

TEST_F(BookPageTest, GuideQuotesTheOpenStep)
{
    // The step passed in is quoted in the last row's text. The size has to be asserted before the
    // loop below, which indexes a fixed table of seven looks by row number.
    const QList<reservation_book_page::GuideRow> rows = reservation_book_page::guideRows(1);
    ASSERT_EQ(rows.size(), 7);
    EXPECT_TRUE(rows.last().text.contains(u"حساب كل 1 أرقام"_s));
    const RegisterBook g = reservation_book_page::guideBook();
    const CellCase looks[] = {CellCase::reserved, CellCase::reserved, CellCase::pending, CellCase::kept,
                              CellCase::free,     CellCase::picked,   CellCase::between};
    // The guide's samples go through the same cellLook() that judges the real cells, so a changed
    // rule that alters a sample's look shows up here as a guide explaining the wrong thing.
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(book_rows::cellLook(g, rows.at(i).serial, rows.at(i).firstAccount, rows.at(i).picked, false,
                                      Palette::light())
                      .look,
                  looks[i]);
    }
}

TEST_F(BookPageTest, RowsAndHeights)
{
    // Without blocks: one row per slot, no headings.
    const RegisterBook plain = plainBook(109);
    // Serials 0-109 make five full slots and a last one of ten serials, 100-109, so six rows in
    // all.
    const QList<BookRow> rows = ReservationBookPage::rows(plain, std::nullopt, BookFilter::all);
    ASSERT_EQ(rows.size(), 6);
    for (const BookRow &r : rows)
        EXPECT_EQ(r.kind, BookRow::SlotRow);
    // A line of cells takes 38, a row adds 18 around its lines, and 6 comes between two lines: 76
    // + 18 + 6 = 100 for a full slot, 38 + 18 = 56 for the short last one.
    EXPECT_EQ(ReservationBookPage::height(rows.at(0), plain), 38 * 2 + 18 + 6); // 20 serials: two lines
    EXPECT_EQ(ReservationBookPage::height(rows.at(5), plain), 38 + 18);         // 10 serials: one line
    // Ten serials fit on a line, so a slot of 25 needs 10 + 10 + 5, three lines.
    const RegisterBook odd(reg, 0, 24, SlotRule{25, 5}, {}, {});
    EXPECT_EQ(ReservationBookPage::lines(odd, 0), 3);

    const RegisterBook b = blockBook();
    // Writes a row list as a string, B for a block heading, P for a part heading and s for a slot,
    // so that a whole order can be compared at once.
    auto kinds = [&](const QList<BookRow> &list) {
        QString out;
        for (const BookRow &r : list)
            out += r.kind == BookRow::BlockHead ? QLatin1Char('B') : r.kind == BookRow::PartHead ? QLatin1Char('P')
                                                                                              : QLatin1Char('s');
        return out;
    };
    // Outside 0-39 (2 slots), block home 40-59, shop 60-79, home 80-99,
    // outside 100-199 (5 slots).
    const QList<BookRow> all = ReservationBookPage::rows(b, std::nullopt, BookFilter::all);
    // The shop part has slots of 40 serials but spans just 60-79, so it still gives one row, cut
    // short. The home part is headed twice because the shop part splits it.
    EXPECT_EQ(kinds(all), QStringLiteral("BssBPsPsPsBsssss"));
    EXPECT_TRUE(all.first().first);
    EXPECT_EQ(ReservationBookPage::height(all.at(0), b), 58);
    // A block heading further down the list is 28 taller than the one that opens it, 86 against
    // 58; the `first` flag checked above marks the opening one.
    EXPECT_EQ(ReservationBookPage::height(all.at(3), b), 86);
    EXPECT_EQ(ReservationBookPage::height(all.at(4), b), 40);
    EXPECT_EQ(kinds(ReservationBookPage::rows(b, u"بلوك 6"_s, BookFilter::all)), QStringLiteral("BPsPsPs"));
    // The taken slots outside are 0-19 and 120-139. They come from two stretches, yet get a single
    // heading, because the block between them is filtered away.
    EXPECT_EQ(kinds(ReservationBookPage::rows(b, ReservationBookPage::outsideMarker(), BookFilter::taken)),
              QStringLiteral("Bss"));
    // Headings go with their slots: the home slot 40-59 holds the reserved 40 and disappears
    // together with its part heading. Outside, 0-19 and 120-139 drop out, which leaves one slot
    // before the block and four after it.
    EXPECT_EQ(kinds(ReservationBookPage::rows(b, std::nullopt, BookFilter::free)), QStringLiteral("BsBPsPsBssss"));
}

TEST_F(BookPageTest, TypedAccounts)
{
    // Two forms are accepted once spaces and dashes are gone: a full account of twelve digits,
    // whose register and check digit must both match, or a bare serial of up to five digits.
    // Lengths between, such as six or ten digits, give nothing. The function knows no book, so
    // 99999 passes even where a register ends earlier.
    const struct
    {
        QString typed;
        std::optional<int> serial;
    } cases[] = {
        {accountOf(reg, 4), 4},
        {u"594 060-00004 1"_s, 4},
        {accountOf(QStringLiteral("594061"), 4), std::nullopt}, // another register
        {reg + QStringLiteral("000042"), std::nullopt},          // fails the check digit
        {QStringLiteral("17"), 17},
        {QStringLiteral("99999"), 99999},
        {QStringLiteral("123456"), std::nullopt},
        {QStringLiteral("5940600000"), std::nullopt},
        {QString(), std::nullopt},
        {u"٥٩٤٠٦٠٠٠٠٠٤١"_s, 4}, // typed in Arabic-Indic digits
        {u"۱۷"_s, 17},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(ReservationBookPage::serialOf(c.typed, reg), c.serial);
    }
}

// ---- the page -------------------------------------------------------------------------

TEST_F(BookPageTest, NarrowWindowShowsTheEmptyState)
{
    // 900 is the first width that shows the book; one pixel less gives the empty state.
    for (const auto &[width, narrow] : {std::pair{899, true}, std::pair{900, false}}) {
        SCOPED_TRACE(width);
        open(plainBook(), width);
        EXPECT_EQ(page->narrow(), narrow);
        delete page;
    }
}

TEST_F(BookPageTest, SuggestingAndTheShortage)
{
    // Only slot 0 is taken. The suggestion stays within one plot, here slot 1 with the places 20,
    // 24, 28, 32 and 36, so a wish for six ends at five and raises the shortage message although
    // later slots are free.
    open(plainBook(199, {0}, {}));
    page->setCount(6);
    page->suggest();
    EXPECT_EQ(page->picks().size(), 5);
    EXPECT_EQ(panelMessage(), u"لا تكفي الحسابات الشاغرة في هذا السجل"_s);
    // A standing message blocks the button, so a shortage has to be acknowledged by an edit before
    // the five found accounts can be booked.
    EXPECT_FALSE(page->bookButton()->isEnabled());
    // Slot numbers, not serials: 1 is the slot 20-39 that the suggestion would occupy.
    EXPECT_EQ(page->planned(), QSet<int>({1}));
    // Typing a name clears the message and frees the button.
    type(page->holderField(), u"علي"_s);
    EXPECT_FALSE(page->message());
    EXPECT_TRUE(page->bookButton()->isEnabled());
    EXPECT_EQ(page->bookButton()->text(), u"احجز 5 حسابات"_s);

    // The count stays between 1 and 30.
    for (int i = 0; i < 40; ++i)
        page->findChild<QPushButton *>(QStringLiteral("countPlus"))->click();
    // From 6, the first 24 clicks reach 30; the remaining 16 fall on a disabled button, which
    // click() ignores.
    EXPECT_EQ(page->count(), 30);
    EXPECT_FALSE(page->findChild<QPushButton *>(QStringLiteral("countPlus"))->isEnabled());
    page->setCount(1);
    EXPECT_FALSE(page->findChild<QPushButton *>(QStringLiteral("countMinus"))->isEnabled());

    // Switching the mode empties the picks.
    page->setAddToPlot(true);
    EXPECT_TRUE(page->picks().isEmpty());
}

TEST_F(BookPageTest, LaterMeterParents)
{
    // Both 0 and 40 are reserved, so each can serve as the parent of a later meter, typed either
    // as a serial or as a full account.
    open(plainBook(199, {0, 40}, {}));
    page->setAddToPlot(true);
    const QString refusal = u"اكتب حساباً محجوزاً من سجل "_s + reg;
    const struct
    {
        QString parent;
        bool refused;
    } cases[] = {
        {QStringLiteral("5940600000"), true},                     // ten digits
        {accountOf(QStringLiteral("594061"), 0), true},           // another register
        {QStringLiteral("20"), true},                             // not reserved
        {QStringLiteral("40"), false},                            // a reserved serial
        {accountOf(reg, 0), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parent.toStdString());
        page->parentField()->setText(c.parent);
        page->suggest();
        // message() is optional, so the comparison is false both with no message and with a
        // different one; only this refusal counts.
        EXPECT_EQ(page->message() == refusal, c.refused);
        if (!c.refused) {
            ASSERT_FALSE(page->picks().isEmpty());
            // The parent's own plot still has places, 4 to 16 beside 0 and 44 to 56 beside 40, and
            // those are offered before any other plot.
            EXPECT_EQ(page->picks().first().source, PickFrom::own);
        }
    }
}

TEST_F(BookPageTest, LaterMeterBooksOnlyOntoAReservedParent)
{
    // Tapped picks under a parent field that names no reserved account were
    // booked with no parent and a new property's width.
    open(plainBook(199, {0}, {}));
    page->setAddToPlot(true);
    page->holderField()->setText(u"علي"_s);
    // Neither an empty field nor 20, a free serial, names a reserved account, so book() has to
    // refuse even though valid picks are waiting.
    for (const QString &parent : {QString(), QStringLiteral("20")}) {
        SCOPED_TRACE(parent.toStdString());
        page->parentField()->setText(parent);
        page->toggle(60);
        page->toggle(64);
        ASSERT_EQ(page->picks().size(), 2);
        page->book();
        // Gives a question or a booking started by mistake the chance to run before the list is
        // found empty.
        QCoreApplication::processEvents();
        EXPECT_EQ(page->message(), u"اكتب حساباً محجوزاً من سجل "_s + reg);
        EXPECT_TRUE(booked.isEmpty());
        // toggle() on a picked cell takes it off again. Without this the next round would start
        // with both picks set, its toggles would remove them, and the size check would fail.
        page->toggle(60);
        page->toggle(64);
    }
    page->parentField()->setText(QStringLiteral("0"));
    page->toggle(60);
    page->book();
    ASSERT_TRUE(confirm());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !booked.isEmpty(); }));
    // The field held the bare serial 0; the request carries the full account. A later meter joins
    // an existing plot, so its width stays one slot.
    EXPECT_EQ(booked.first().parent, accountOf(reg, 0));
    EXPECT_EQ(booked.first().plotSlots, 1);
}

TEST_F(BookPageTest, BookingAsksThenBooksAndShowsRefusals)
{
    open(plainBook(199, {0}, {}));
    page->setKind(QStringLiteral("shop"));
    page->setCount(1);
    page->suggest();
    ASSERT_EQ(page->picks().size(), 1);
    EXPECT_EQ(page->bookButton()->text(), u"احجز 1 حساب"_s);
    // Without a name the page answers with a message and asks no question. Typing one clears the
    // message, which the following book() calls need.
    page->book();
    EXPECT_EQ(page->message(), u"اكتب اسم صاحب المعاملة"_s);
    type(page->holderField(), u" علي "_s);
    EXPECT_FALSE(page->message());

    // A clash: the refusal stands in the panel and the button waits.
    const QString clash = u"حُجز أحد هذه الحسابات قبل لحظات من جهاز آخر\nاقترح الحسابات من جديد"_s;
    failWith = clash;
    page->book();
    ASSERT_TRUE(confirm());
    // The refusal comes back after the confirming click has returned, so it is waited for. Its
    // two-line text must reach the panel unchanged.
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->message().has_value(); }));
    EXPECT_EQ(panelMessage(), clash);
    EXPECT_FALSE(page->busy());
    EXPECT_FALSE(page->bookButton()->isEnabled());
    ASSERT_EQ(booked.size(), 1);
    // A shop with 9 spares needs (9 + 1) * 4 = 40 serials, and at 20 per slot that is two slots.
    // It starts at 20 because slot 0 is taken.
    EXPECT_EQ(booked.first().plotSlots, 2); // a shop of 9 spares in 20/4 slots
    // The name was typed with a blank on both sides; the request holds it trimmed.
    EXPECT_EQ(booked.first().holder, u"علي"_s);
    EXPECT_EQ(booked.first().kindLabel, u"تجاري"_s);
    EXPECT_EQ(booked.first().accounts, QStringList{accountOf(reg, 20)});

    // Suggesting again clears it; a successful booking empties the picks.
    failWith.reset();
    page->suggest();
    EXPECT_TRUE(page->bookButton()->isEnabled());
    page->book();
    ASSERT_TRUE(confirm());
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->picks().isEmpty(); }));
    // Two, because the hook records the refused attempt as well as the successful one.
    EXPECT_EQ(booked.size(), 2);
    EXPECT_FALSE(page->message());
}

TEST_F(BookPageTest, SearchAndJumpUnderFilters)
{
    // The scroll bar is read about 20 ms after Return, so the jump must not still be animating.
    reduceMotion(true);
    RegisterBook big(reg, 0, 19999, SlotRule{20, 4}, {0, 15000}, {},
                     {BookBlock{reg, u"بلوك 1"_s, 10000, 10999, std::nullopt, std::nullopt, {}}});
    open(std::move(big));
    QScrollBar *bar = page->list()->verticalScrollBar();
    // A search must never end on a hidden row by silence. A block filter that excludes the serial
    // is dropped, as for 15000 outside block 10000-10999, while one that contains it stays. The
    // status filter is kept in all cases, and where it hides the serial the list stands at its
    // end.
    const struct
    {
        const char *name;
        std::optional<QString> block;
        BookFilter filter;
        QString typed;
        bool blockCleared;
        bool toEnd;
    } cases[] = {
        {"plain", std::nullopt, BookFilter::all, QStringLiteral("5000"), false, false},
        {"hidden by the status filter", std::nullopt, BookFilter::taken, QStringLiteral("5000"), false, true},
        {"hidden by the block filter", u"بلوك 1"_s, BookFilter::all, accountOf(reg, 15000), true, false},
        {"inside the block", u"بلوك 1"_s, BookFilter::all, QStringLiteral("10500"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        page->setFilter(c.filter);
        page->setBlock(c.block);
        // Each case starts from the top, so a position left by the previous one cannot pass for a
        // jump.
        bar->setValue(0);
        page->searchField()->setText(c.typed);
        QTest::keyClick(page->searchField(), Qt::Key_Return);
        QTest::qWait(20);
        EXPECT_EQ(page->block().has_value(), c.block.has_value() && !c.blockCleared);
        EXPECT_EQ(page->filter(), c.filter);
        const int serial = *ReservationBookPage::serialOf(c.typed, reg);
        if (c.toEnd) {
            EXPECT_EQ(bar->value(), bar->maximum());
        } else {
            // Near the end of the list a row cannot be scrolled to the top, so the wanted offset
            // is clamped to the bar's range. The cell itself must then lie wholly inside the
            // viewport.
            EXPECT_EQ(bar->value(), std::clamp<qint64>(page->jumpOffset(serial), 0, bar->maximum()));
            EXPECT_FALSE(page->list()->cellRect(serial).isEmpty());
            EXPECT_TRUE(page->list()->viewport()->rect().contains(page->list()->cellRect(serial)));
        }
    }
}

// A click finds its serial from the line and column under it: every cell
// on screen answers with its own serial, and the empty places of a short last
// line, the gaps between cells and the state column with none; a press and a
// release on one free cell pick it.
TEST_F(BookPageTest, ClicksMapToTheSerialUnderThem)
{
    reduceMotion(true);
    for (const int width : {1360, 900}) {
        SCOPED_TRACE(width);
        open(RegisterBook(reg, 0, 99, SlotRule{25, 5}, {0}, {}), width);
        SlotList *list = page->list();
        int seen = 0;
        for (int serial = 0; serial <= 99; ++serial) {
            const QRect cell = list->cellRect(serial);
            // Cells cut by the edge are skipped, since their centre or corners may lie off screen.
            // The count checked after the loop keeps the test from passing with next to nothing
            // compared.
            if (!list->viewport()->rect().contains(cell))
                continue;
            ++seen;
            // Besides the centre, two opposite corners are tried three pixels inside, which
            // catches a line or column computed slightly off.
            EXPECT_EQ(list->serialAt(cell.center()), serial);
            EXPECT_EQ(list->serialAt(cell.topLeft() + QPoint(3, 3)), serial);
            EXPECT_EQ(list->serialAt(cell.bottomRight() - QPoint(3, 3)), serial);
        }
        EXPECT_GE(seen, 50);
        // Serial 24 ends the slot's third line: the place after it is empty.
        const QRect last = list->cellRect(24);
        // The book runs from right to left, so the place after 24 is one cell width to its left;
        // the line holds 20-24 and ends there.
        EXPECT_EQ(list->serialAt(last.center() - QPoint(last.width(), 0)), std::nullopt);
        // The state column stands at the right edge, and 30 pixels in from it on the same line is
        // no cell. The next check probes just above a cell of the first line.
        EXPECT_EQ(list->serialAt(QPoint(list->viewport()->width() - 30, last.center().y())), std::nullopt);
        EXPECT_EQ(list->serialAt(QPoint(list->cellRect(1).center().x(), list->cellRect(1).top() - 3)), std::nullopt);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cellRect(10).center());
        ASSERT_EQ(page->picks().size(), 1);
        EXPECT_EQ(page->picks().first().serial, 10);
        // With a step of 5, 10 is an account and 11 is not. The list finds serial 11 under the
        // click, but the page leaves the picks as they were.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cellRect(11).center());
        EXPECT_EQ(page->picks().size(), 1) << "a serial between the steps is no pick";
        delete page;
    }
}

TEST_F(BookPageTest, KeyboardAlone)
{
    // Arrow moves have to land on exact serials: Left goes one forward, Right one back, and Down a
    // whole line of ten.
    reduceMotion(true);
    open(plainBook(1999, {0}, {}));
    // Search a serial, walk to two more cells, pick them, fill the panel, book.
    page->searchField()->setFocus();
    QTest::keyClicks(page->searchField(), QStringLiteral("400"));
    // Return moves the list's cursor to the serial as well as scrolling to it, so Space can pick
    // 400 at once.
    QTest::keyClick(page->searchField(), Qt::Key_Return);
    QTest::qWait(20);
    page->list()->setFocus();
    QTest::keyClick(page->list(), Qt::Key_Space);
    QTest::keyClick(page->list(), Qt::Key_Left); // 401: between, not picked
    QTest::keyClick(page->list(), Qt::Key_Space);
    QTest::keyClick(page->list(), Qt::Key_Left);
    QTest::keyClick(page->list(), Qt::Key_Left);
    QTest::keyClick(page->list(), Qt::Key_Left); // 404
    QTest::keyClick(page->list(), Qt::Key_Space);
    // From 404 down to 414, which lies between the steps (414 - 400 = 14), then two back to 412,
    // which is 3 * 4 from the slot's start and can be picked.
    QTest::keyClick(page->list(), Qt::Key_Down); // 414
    QTest::keyClick(page->list(), Qt::Key_Right);
    QTest::keyClick(page->list(), Qt::Key_Right); // 412
    // Enter picks the cell under the cursor just as Space does.
    QTest::keyClick(page->list(), Qt::Key_Enter);
    QList<int> picked;
    for (const Pick &p : page->picks())
        picked << p.serial;
    EXPECT_EQ(picked, QList<int>({400, 404, 412}));
    page->holderField()->setFocus();
    type(page->holderField(), u"علي"_s);
    QTest::keyClick(page->holderField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page->phoneField());
    QTest::keyClicks(page->phoneField(), QStringLiteral("07701234567"));
    page->bookButton()->setFocus();
    QTest::keyClick(page->bookButton(), Qt::Key_Space);
    ASSERT_TRUE(testing_support::waitUntil([&] { return confirmButton() != nullptr; }));
    // Focus may start on another control of the question. The number of Tabs is bounded, so a
    // confirm button that cannot be reached fails the assertion below instead of looping for ever.
    for (int i = 0; i < 4 && QApplication::focusWidget() != confirmButton(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), confirmButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !booked.isEmpty(); }));
    EXPECT_EQ(booked.first().accounts.size(), 3);
    EXPECT_EQ(booked.first().phone, QStringLiteral("07701234567"));
}

TEST_F(BookPageTest, AdministratorModeTapsNothingIntoPicks)
{
    // The administrator sets rules and books nothing, so there is no request panel and the hint
    // has its own wording.
    open(blockBook(), 1360, false);
    EXPECT_TRUE(page->his());
    page->toggle(0); // reserved: the spares dialog, never a pick
    EXPECT_TRUE(page->picks().isEmpty());
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("hint"))->text(), Legend::hintFor(true));
    EXPECT_EQ(page->requestPanel(), nullptr);
    // New rules reach the host's save and clear a block filter the book lost.
    page->setBlock(u"بلوك 6"_s);
    // apply() hands the settings to onSave, and the rebuild hook of open() returns a book without
    // blocks, so the filter on the block must fall away.
    page->apply(reservation_book::SlotSettings());
    EXPECT_EQ(page->block(), std::nullopt);
    ASSERT_EQ(saved.size(), 1);
}

// ---- rules dialogs ------------------------------------------------------------------------

// The per-account spares dialog: minus stops below 1, plus above 39, a count
// given outside that range is shown as it is; save answers the count, the
// reset -1 and a dismissal none.
TEST_F(BookPageTest, SparesDialogBoundsAndAnswers)
{
    // The segment is copied by value because the book it comes from is destroyed at the end of
    // this statement.
    QWidget *w = window(900, 700);
    const reservation_book::BookSegment segment = blockBook().segments().first();
    struct Case
    {
        int start;
        const char *presses; // '+' and '-'
        const char *end;     // "save", "reset" or "cancel"
        bool minus, plus;    // enabled after the presses
        std::optional<int> answer;
    };
    // The buttons bound the steps but do not correct the start: 45 opens with plus disabled and is
    // saved as 45. The mixed presses of the start 4 go 5, 6, 5. The reset answers -1 whatever the
    // count stood at.
    const Case cases[] = {
        {1, "-", "save", false, true, 0},      {0, "", "save", false, true, 0},
        {39, "+", "save", true, false, 40},    {40, "", "cancel", true, false, std::nullopt},
        {45, "", "save", true, false, 45},     {4, "++-", "save", true, true, 5},
        {6, "", "reset", true, true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.presses << " " << c.end);
        // The outer optional says whether the dialog has finished, the inner one what it answered.
        // A plain optional could not tell a dismissal from a dialog still open.
        std::optional<std::optional<int>> answer;
        // The lambda captures nothing and takes all it needs as parameters: they are kept in the
        // coroutine's frame, while the lambda object itself is gone after this statement, with the
        // dialog still waiting. `answer` is written through a pointer and has to outlive the wait,
        // hence the wait for it below.
        [](QWidget *ctx, reservation_book::BookSegment seg, int start, std::optional<std::optional<int>> *out)
            -> QCoro::Task<> {
            auto asked = book_rules_dialogs::sparesDialog(ctx, accountOf(reg, 0), seg, start, true);
            *out = co_await asked;
        }(w, segment, c.start, &answer);
        QCoreApplication::processEvents();
        QWidget *dlg = nullptr;
        // Picks the visible dialog, as a closed one from the previous case could still hang in the
        // window.
        for (QWidget *d : w->findChildren<QWidget *>(QStringLiteral("SparesDialog")))
            if (d->isVisible())
                dlg = d;
        ASSERT_NE(dlg, nullptr);
        auto *minus = dlg->findChild<QPushButton *>(QStringLiteral("minus"));
        auto *plus = dlg->findChild<QPushButton *>(QStringLiteral("plus"));
        for (const char *p = c.presses; *p; ++p)
            (*p == '+' ? plus : minus)->click();
        EXPECT_EQ(minus->isEnabled(), c.minus);
        EXPECT_EQ(plus->isEnabled(), c.plus);
        dlg->findChild<QPushButton *>(QString::fromLatin1(c.end))->click();
        ASSERT_TRUE(testing_support::waitUntil([&] { return answer.has_value(); }, 2000));
        EXPECT_EQ(*answer, c.answer);
        // Carries out pending deleteLater() calls now, so the closed dialog is gone before the
        // next case opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(BookPageTest, StepperOffersWithoutClamping)
{
    QWidget *w = window(600, 400);
    // Minus is open while the value is above the minimum and plus while it is below the maximum. A
    // value out of range is not pulled back: 50 in 1-40 offers 49, and -3 in 0-40 offers -2, one
    // step towards the range.
    const struct
    {
        int value, min, max;
        bool minus, plus;
    } cases[] = {{1, 1, 100, false, true}, {100, 1, 100, true, false}, {0, 0, 60, false, true},
                 {60, 0, 60, true, false}, {50, 1, 40, true, false}, {-3, 0, 40, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        QList<int> asked;
        QWidget *st = reservation_book_page::numberStepper(c.value, [&](int v) { asked << v; }, c.min, c.max, w);
        auto *minus = st->findChild<QPushButton *>(QStringLiteral("minus"));
        auto *plus = st->findChild<QPushButton *>(QStringLiteral("plus"));
        EXPECT_EQ(minus->isEnabled(), c.minus);
        EXPECT_EQ(plus->isEnabled(), c.plus);
        // Both buttons are clicked in each case; the disabled one must stay silent, so `asked`
        // holds just the offers of the enabled one.
        minus->click();
        plus->click();
        QList<int> expected;
        if (c.minus)
            expected << c.value - 1;
        if (c.plus)
            expected << c.value + 1;
        EXPECT_EQ(asked, expected);
        delete st;
    }
}

TEST_F(BookPageTest, BlockDialogReadsAndRefuses)
{
    EXPECT_EQ(BlockDialog::serial(accountOf(QStringLiteral("111111"), 1234)), 1234); // register not compared
    EXPECT_EQ(BlockDialog::serial(QStringLiteral("12")), 12);
    EXPECT_EQ(BlockDialog::serial(u"١٢"_s), 12); // Arabic-Indic digits are read
    EXPECT_EQ(BlockDialog::serial(QStringLiteral("123456")), std::nullopt);

    QWidget *w = window(1000, 800);
    const QString bounds = u"اكتب الاسم ورقم السجل، وأول حساب وآخر حساب في البلوك"_s;
    // The fields hold raw text as typed. Bounds given as full accounts count by their serial
    // alone, so accounts of register 111111 still give 100-199 in the register typed above. The
    // part reaching to 200 is refused because it passes the block's end by one.
    const struct
    {
        const char *name;
        QString blockName, prefix, from, to, partFrom, partTo;
        std::optional<QString> error;
    } cases[] = {
        {"fine", u"بلوك 6"_s, reg, QStringLiteral("100"), QStringLiteral("199"), QStringLiteral("100"),
         QStringLiteral("199"), std::nullopt},
        {"no name", u" "_s, reg, QStringLiteral("100"), QStringLiteral("199"), {}, {}, bounds},
        {"short register", u"ب"_s, QStringLiteral("59406"), QStringLiteral("100"), QStringLiteral("199"), {}, {}, bounds},
        {"last below first", u"ب"_s, reg, QStringLiteral("199"), QStringLiteral("100"), {}, {}, bounds},
        {"part one past the end", u"ب"_s, reg, QStringLiteral("100"), QStringLiteral("199"), QStringLiteral("150"),
         QStringLiteral("200"), u"حدود «تجاري 1» يجب أن تكون داخل البلوك"_s},
        {"other register's accounts", u"ب"_s, reg, accountOf(QStringLiteral("111111"), 100),
         accountOf(QStringLiteral("111111"), 199), {}, {}, std::nullopt},
        {"register and bounds typed in Arabic-Indic digits", u"ب"_s, u"٥٩٤٠٦٠"_s, u"١٠٠"_s, u"۱۹۹"_s, {}, {},
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *dlg = new BlockDialog(w, std::nullopt, QString(), SlotRule{20, 4});
        dlg->name = c.blockName;
        dlg->prefix = c.prefix;
        dlg->from = c.from;
        dlg->to = c.to;
        // A part is added only for the cases that give bounds; an empty row would otherwise take
        // part in the check of the others.
        if (!c.partFrom.isEmpty()) {
            dlg->addPart();
            dlg->parts[0].from = c.partFrom;
            dlg->parts[0].to = c.partTo;
        }
        EXPECT_EQ(dlg->save(), !c.error.has_value());
        EXPECT_EQ(dlg->error(), c.error);
        // The result is read only after a save that went through; these cases all describe the
        // same block, 100-199 in `reg`, by different spellings.
        if (!c.error) {
            EXPECT_EQ(dlg->result()->from, 100);
            EXPECT_EQ(dlg->result()->to, 199);
            EXPECT_EQ(dlg->result()->prefix, reg);
        }
        delete dlg;
    }

    // Renaming keeps the home step the dialog never shows.
    BookBlock kept{reg, u"أ"_s, 0, 99, 3, 2, {BlockPart{10, 19, u"سوق"_s, true, 9, 4}}};
    auto *dlg = new BlockDialog(w, kept, QString(), SlotRule{20, 4});
    EXPECT_EQ(dlg->parts.size(), 1);
    // The dialog shows bounds as full accounts, though the block stores serials.
    EXPECT_EQ(dlg->parts.first().from, accountOf(reg, 10));
    dlg->name = u"ب"_s;
    ASSERT_TRUE(dlg->save());
    EXPECT_EQ(dlg->result()->homeStep, 2);
    EXPECT_EQ(dlg->result()->homeSpares, 3);
    dlg->addPart();
    // The suggested name counts by position: the one part present is called something else, and
    // the new one still becomes number 2.
    EXPECT_EQ(dlg->parts.last().name, u"تجاري 2"_s);
    EXPECT_EQ(dlg->parts.last().step, 4);
    delete dlg;
}

TEST_F(BookPageTest, RulesDialogWorksOnACopy)
{
    // The dialog gets rules with one entry of each sort. The changes below are made to its own
    // fields, and `rules` is compared at the end as the untouched original.
    QWidget *w = window(1000, 800);
    reservation_book::SlotSettings rules;
    rules.registers.insert(reg, SlotRule{10, 2});
    rules.blocks.append(BookBlock{reg, u"أ"_s, 0, 99, std::nullopt, std::nullopt, {BlockPart{10, 19, u"سوق"_s, true, 9, 4}}});
    rules.spares.insert(accountOf(reg, 0), 7);
    auto *dlg = new SlotSettingsDialog(w, rules, std::nullopt);
    // Without a register only the other-register button is offered.
    EXPECT_EQ(dlg->findChild<QPushButton *>(QStringLiteral("ownRegister")), nullptr);
    EXPECT_NE(dlg->findChild<QPushButton *>(QStringLiteral("otherRegister")), nullptr);
    dlg->all = SlotRule{30, 3};
    // No answer may leave a second entry: five digits or a letter name no register, and `reg`
    // already has the rule {10, 2}, which is replaced by the dialog's current general rule.
    for (const QString &answer : {QStringLiteral("59406"), u"٥٩٤٠٦٠"_s, QStringLiteral("59406a"), reg})
        dlg->addRegisterRule(answer);
    EXPECT_EQ(dlg->registers.size(), 1);
    EXPECT_EQ(dlg->registers.value(reg), (SlotRule{30, 3})); // reset to the rule for every register
    // The home part has no spares of its own, so its 9 come from the new rule, 30 / 3 - 1; the
    // former {10, 2} would have given 4. The other part keeps the 9 it carries itself.
    EXPECT_EQ(dlg->blockSubtitle(rules.blocks.first()),
              u"من "_s + accountOf(reg, 0).right(6) + u" إلى "_s + accountOf(reg, 99).right(6) +
                  u" • منزلي: 9 شواغر • سوق: 9 شواغر"_s);
    // Emptying the blocks must not touch the per-account spares, which result() passes through
    // unchanged.
    dlg->blocks.clear();
    const reservation_book::SlotSettings out = dlg->result();
    EXPECT_TRUE(out.blocks.isEmpty());
    EXPECT_EQ(out.spares, rules.spares);
    EXPECT_EQ(out.all, (SlotRule{30, 3}));
    delete dlg;
    auto *withRegister = new SlotSettingsDialog(w, reservation_book::SlotSettings(), reg);
    EXPECT_NE(withRegister->findChild<QPushButton *>(QStringLiteral("ownRegister")), nullptr);
    delete withRegister;
}

// ---- the branch's book over the store ------------------------------------------------------

TEST_F(BookPageTest, BranchBookFollowsTheStore)
{
    reduceMotion(true);
    Repo &repo = Repo::instance();
    // Adds a register as a store row. The notify() is what makes the open page read again; without
    // it the waits below would run out.
    auto range = [&](const char *prefix, bool overruns) {
        repo.upsert(QStringLiteral("account_ranges"), {},
                    {{QStringLiteral("prefix"), QString::fromLatin1(prefix)},
                     {QStringLiteral("overruns"), overruns ? 1 : 0},
                     {QStringLiteral("from_serial"), 0},
                     {QStringLiteral("to_serial"), 199},
                     {QStringLiteral("stray"), 0}});
        repo.notify();
    };
    // Reserves an account as if another device had booked it. The overruns flag follows the
    // prefix, because a register is identified by prefix and flag together, as the last check of
    // the test shows.
    auto reserve = [&](const QString &account) {
        repo.upsert(QStringLiteral("reserved_accounts"), {},
                    {{QStringLiteral("account_no"), account},
                     {QStringLiteral("overruns"), account.startsWith(QLatin1String("959")) ? 1 : 0},
                     {QStringLiteral("source"), QStringLiteral("book")},
                     {QStringLiteral("cost_id"), QVariant()},
                     {QStringLiteral("holder"), u"علي"_s},
                     {QStringLiteral("reserved_on"), QStringLiteral("2026-03-01")},
                     {QStringLiteral("plot_slots"), 1}});
        repo.notify();
    };
    QWidget *w = window(1360, 860);
    auto *branch = new BranchBookPage(w);
    branch->resize(w->size());
    branch->show();
    // The page reads the store asynchronously; before the state is Data, a missing page would
    // prove nothing.
    ASSERT_TRUE(testing_support::waitUntil([&] { return branch->builder()->state() == RepoBuilder::State::Data; }));
    // No register yet: the empty state.
    EXPECT_EQ(branch->page(), nullptr);
    EXPECT_NE(branch->findChild<QWidget *>(QStringLiteral("BookEmpty")), nullptr);

    range("594060", false);
    range("959060", true);
    // Waits for both registers, since a page may already stand after the first. The one without
    // overruns is current until another is chosen.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return branch->page() != nullptr && branch->page()->registers().size() == 2; }));
    ReservationBookPage *page = branch->page();
    EXPECT_EQ(page->current().prefix(), reg);
    auto *picker = page->findChild<BookPicker *>(QStringLiteral("registerPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->combo()->itemText(1), u"959060  (تجاوز)"_s);

    // A booking landing from elsewhere: the same page takes the new book,
    // the picks and fields kept, a pick that is now reserved dropped.
    page->toggle(20);
    page->toggle(24);
    page->holderField()->setText(u"حسن"_s);
    reserve(accountOf(reg, 24));
    ASSERT_TRUE(testing_support::waitUntil([&] { return branch->page()->current().isReserved(24); }));
    // The same pointer proves that the page was updated rather than rebuilt; a rebuilt one would
    // have lost the typed name and the remaining pick.
    EXPECT_EQ(branch->page(), page);
    ASSERT_EQ(page->picks().size(), 1);
    EXPECT_EQ(page->picks().first().serial, 20);
    EXPECT_EQ(page->holderField()->text(), u"حسن"_s);

    // Another register: a fresh page.
    picker->combo()->activated(1);
    // From here the page is looked up through `branch`, as `page` may point to the one that was
    // replaced.
    ASSERT_TRUE(testing_support::waitUntil([&] { return branch->page() && branch->page()->current().prefix() == QStringLiteral("959060"); }));
    EXPECT_TRUE(branch->page()->picks().isEmpty());
    EXPECT_EQ(branch->chosen(), (Register{QStringLiteral("959060"), true}));
}

// A write handed to the page takes effect in place under every filter: the
// rows are those of the new book, the scroll, the cursor, the focus and the
// picks still free stay.
TEST_F(BookPageTest, WrittenBookTakenInPlace)
{
    const struct
    {
        const char *name;
        BookFilter filter;
    } cases[] = {{"all", BookFilter::all}, {"free", BookFilter::free}, {"taken", BookFilter::taken}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const reservation_book::SlotSettings none;
        QList<QVariantMap> held{{{QStringLiteral("account_no"), accountOf(reg, 0)}, {QStringLiteral("source"), QStringLiteral("cost")}}};
        RegisterBook book = reservation_book::bookFromRows(0, reg, held, none, 9999);
        // open() copies the book, so the local one can be changed afterwards and handed over as a
        // written version.
        open(book, 1360);
        page->setFilter(c.filter);
        page->toggle(1000);
        page->toggle(2000);
        page->list()->setCursor(3000);
        page->list()->setFocus();
        QCoreApplication::processEvents();
        // Half way down, so that both a reset to the top and a jump to the end would show.
        page->list()->verticalScrollBar()->setValue(page->list()->verticalScrollBar()->maximum() / 2);
        const int scroll = page->list()->verticalScrollBar()->value();

        // A booking of a two-slot plot over a pick, and one elsewhere.
        book.replaceRows({}, {{{QStringLiteral("account_no"), accountOf(reg, 2000)},
                               {QStringLiteral("source"), QStringLiteral("book")},
                               {QStringLiteral("plot_slots"), 2}},
                              {{QStringLiteral("account_no"), accountOf(reg, 5000)},
                               {QStringLiteral("source"), QStringLiteral("book")}}});
        page->setBook(book);
        QCoreApplication::processEvents();

        // The expected rows are built afresh from the page's book, so a list patched in place must
        // equal a full rebuild, slot by slot. The sizes are compared first to keep the index in
        // range.
        const QList<BookRow> want = ReservationBookPage::rows(page->current(), std::nullopt, c.filter);
        ASSERT_EQ(page->list()->rows().size(), want.size());
        for (int i = 0; i < want.size(); ++i)
            ASSERT_EQ(page->list()->rows().at(i).slot, want.at(i).slot) << i;
        EXPECT_TRUE(page->current().isReserved(5000));
        EXPECT_EQ(page->current().plotOf(page->current().slotOf(2020)), page->current().slotOf(2000));
        EXPECT_EQ(page->current().freeSlots(), book.freeSlots());
        // Only the unfiltered list keeps its row count. Under `free` the newly booked slots leave
        // and under `taken` they join, so the bar's value may rightly change there.
        if (c.filter == BookFilter::all) {
            EXPECT_EQ(page->list()->verticalScrollBar()->value(), scroll);
        }
        EXPECT_EQ(page->list()->cursor(), 3000);
        EXPECT_TRUE(page->list()->hasFocus());
        // The pick 2000 was booked by the write and is dropped; 1000 is still free and stays.
        ASSERT_EQ(page->picks().size(), 1);
        EXPECT_EQ(page->picks().first().serial, 1000);
        // The list paints from the page's book, not the one handed in.
        page->list()->viewport()->repaint();
        delete page;
        page = nullptr;
    }
}

TEST_F(BookPageTest, PendingPageFiltersInPlace)
{
    Repo &repo = Repo::instance();
    QWidget *w = window(420, 800);
    auto *pending = new PendingBookingsPage(w);
    pending->resize(w->size());
    pending->show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return pending->builder()->state() == RepoBuilder::State::Data; }));
    // An empty store shows the empty state and no count line at all, not a line saying 0 of 0.
    EXPECT_NE(pending->findChild<EmptyState *>(), nullptr);
    EXPECT_EQ(pending->findChild<QLabel *>(QStringLiteral("countLine")), nullptr);
    for (int i = 0; i < 3; ++i)
        repo.upsert(QStringLiteral("reserved_accounts"), {},
                    {{QStringLiteral("account_no"), accountOf(reg, 20 + 4 * i)},
                     {QStringLiteral("overruns"), 0},
                     {QStringLiteral("source"), QStringLiteral("book")},
                     {QStringLiteral("cost_id"), QVariant()},
                     {QStringLiteral("holder"), i == 1 ? u"أحمد"_s : u"علي"_s},
                     {QStringLiteral("reserved_on"), QStringLiteral("2026-03-01")},
                     {QStringLiteral("plot_slots"), 1}});
    // One notification after all three rows, so the page goes from none to three.
    repo.notify();
    // Gives an empty text while the label does not exist, so it can be polled safely before the
    // first rows arrive.
    auto countText = [&] {
        auto *c = pending->findChild<QLabel *>(QStringLiteral("countLine"));
        return c ? c->text() : QString();
    };
    ASSERT_TRUE(testing_support::waitUntil([&] { return countText() == u"3 من 3"_s; }));
    // Typed without the hamza that the stored name has, and still found. No wait follows, because
    // the filter acts at once on the rows already loaded.
    pending->searchField()->setText(u"احمد"_s);
    // Replaced tiles and labels may still be children until their deferred deletion runs; without
    // this they would be found and counted along with the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(countText(), u"1 من 3"_s);
    EXPECT_EQ(pending->findChildren<PendingTile *>().size(), 1);
    pending->searchField()->setText(QStringLiteral("zzz"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(countText(), u"0 من 3"_s);
    EXPECT_TRUE(pending->findChildren<PendingTile *>().isEmpty());
}

// ---- pending bookings ---------------------------------------------------------------------

TEST(PendingBookings, FilterAgesLinesAndLinks)
{
    const QVariantMap row{{QStringLiteral("account_no"), QStringLiteral("594060000041")},
                          {QStringLiteral("holder"), u"أحمد علي"_s},
                          {QStringLiteral("holder_phone"), QStringLiteral("07701234567")},
                          {QStringLiteral("kind"), QStringLiteral("shop")},
                          {QStringLiteral("parent"), QStringLiteral("594060000009")},
                          {QStringLiteral("reserved_on"), QStringLiteral("2026-03-01")}};
    // Blank queries pass the row. The others are looked for in account, name and phone: the
    // Arabic-Indic digits match the account's last six, 000041, and 0770 the start of the phone
    // number.
    const struct
    {
        QString query;
        bool passes;
    } queries[] = {{QString(), true},       {u"  "_s, true},         {u"٠٠٠٠٤١"_s, true}, {u"احمد"_s, true},
                   {QStringLiteral("0770"), true}, {u"حسن"_s, false}, {QStringLiteral("999"), false}};
    for (const auto &q : queries)
        EXPECT_EQ(pending_bookings::matches(row, q.query), q.passes) << q.query.toStdString();

    // A fixed day keeps the ages constant whenever the test runs.
    const QDate today(2026, 3, 12);
    // The wording follows Arabic counting: one day and two days have their own forms, 3 to 10 take
    // the plural and 11 returns to the singular. The tone turns to danger at 7 days. A date that
    // cannot be read counts as today.
    const struct
    {
        QString day;
        int age;
        QString text;
        QByteArray tone;
    } ages[] = {
        {QStringLiteral("2026-03-12"), 0, u"اليوم"_s, "warn"},
        {QStringLiteral("2026-03-11"), 1, u"منذ يوم"_s, "warn"},
        {QStringLiteral("2026-03-10"), 2, u"منذ يومين"_s, "warn"},
        {QStringLiteral("2026-03-06"), 6, u"منذ 6 أيام"_s, "warn"},
        {QStringLiteral("2026-03-05"), 7, u"منذ 7 أيام"_s, "danger"},
        {QStringLiteral("2026-03-02"), 10, u"منذ 10 أيام"_s, "danger"},
        {QStringLiteral("2026-03-01"), 11, u"منذ 11 يوماً"_s, "danger"},
        {QStringLiteral("أمس"), 0, u"اليوم"_s, "warn"},
    };
    for (const auto &a : ages) {
        SCOPED_TRACE(a.day.toStdString());
        const int n = pending_bookings::ageDays(a.day, today);
        EXPECT_EQ(n, a.age);
        EXPECT_EQ(pending_bookings::ageText(n), a.text);
        EXPECT_EQ(QByteArray(pending_bookings::ageTone(n)), a.tone);
    }

    const QMap<QString, QString> kinds = pending_bookings::kindLabels();
    EXPECT_EQ(pending_bookings::secondLine(row, kinds), u"أحمد علي — تجاري — عداد إضافي لحساب 594060000009"_s);
    // Parts that cannot be used are left out together with their dash: a kind without a label, and
    // a parent of eleven digits instead of twelve. With the name gone too, the line is empty.
    QVariantMap odd = row;
    odd[QStringLiteral("kind")] = QStringLiteral("villa");
    odd[QStringLiteral("parent")] = QStringLiteral("59406000000");
    EXPECT_EQ(pending_bookings::secondLine(odd, kinds), u"أحمد علي"_s);
    odd[QStringLiteral("holder")] = QString();
    EXPECT_EQ(pending_bookings::secondLine(odd, kinds), QString());

    // The call link holds only digits and one leading plus.
    const struct
    {
        QString phone;
        std::optional<QString> link;
    } phones[] = {
        {QStringLiteral("+964 770 123-4567"), QStringLiteral("tel:+9647701234567")},
        {QStringLiteral("0770;x"), QStringLiteral("tel:0770")},
        {QStringLiteral("abc"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("++964"), QStringLiteral("tel:+964")},
        {u"٠٧٧٠"_s, QStringLiteral("tel:0770")},
    };
    for (const auto &p : phones) {
        SCOPED_TRACE(p.phone.toStdString());
        const std::optional<QUrl> url = pending_bookings::telLink(p.phone);
        // Stops before the link is read when one side has a value and the other has none.
        ASSERT_EQ(url.has_value(), p.link.has_value());
        if (url) {
            EXPECT_EQ(url->toString(), *p.link);
        }
    }
}

TEST_F(BookPageTest, PendingTileCallsThroughTheLauncher)
{
    auto launcher = std::make_unique<testing_support::FakeUrlLauncher>();
    // The raw pointer is taken before ownership moves to the platform; it stays valid as long as
    // this launcher remains installed.
    testing_support::FakeUrlLauncher *fake = launcher.get();
    platform::setUrlLauncher(std::move(launcher));
    QWidget *w = window(420, 300);
    QVariantMap row{{QStringLiteral("account_no"), QStringLiteral("594060000041")},
                    {QStringLiteral("holder_phone"), QStringLiteral("0770;x")},
                    {QStringLiteral("reserved_on"), QStringLiteral("2026-03-05")}};
    auto *tile = new PendingTile(row, pending_bookings::kindLabels(), QDateTime::currentDateTime(), w);
    tile->show();
    // The phone holds a semicolon and a letter, which must not reach the launcher; only the digits
    // 0770 do.
    tile->findChild<QPushButton *>(QStringLiteral("call"))->click();
    ASSERT_EQ(fake->opened.size(), 1);
    EXPECT_EQ(fake->opened.first().toString(), QStringLiteral("tel:0770"));

    // A phone without a single digit gives no link, so the tile shows its no-phone label in place
    // of the call button.
    row[QStringLiteral("holder_phone")] = QStringLiteral("x");
    auto *none = new PendingTile(row, pending_bookings::kindLabels(), QDateTime::currentDateTime(), w);
    EXPECT_EQ(none->findChild<QPushButton *>(QStringLiteral("call")), nullptr);
    ASSERT_NE(none->findChild<QLabel *>(QStringLiteral("noPhone")), nullptr);
    EXPECT_EQ(none->findChild<QLabel *>(QStringLiteral("noPhone"))->text(), u"بلا هاتف"_s);
}

// ---- booking unit -----------------------------------------------------------------------------

TEST_F(BookPageTest, BookingUnitRunCatchesEveryFailure)
{
    QWidget *w = window(1000, 700);
    auto *dlg = new BookingUnitDialog(w);
    dlg->present();
    // Without a backend client the load fails and only its text shows.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !dlg->loading(); }));
    ASSERT_TRUE(dlg->loadFailure().has_value());
    EXPECT_EQ(dlg->findChild<QWidget *>(QStringLiteral("requiredSwitch")), nullptr);
    EXPECT_FALSE(dlg->createButton()->isEnabled());

    // A failure other than the store's own does not escape the click.
    dlg->run([]() -> QCoro::Task<> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine: the
        // exception is stored in the task and meets run() when it awaits it.
        throw std::runtime_error("boom");
        co_return;
    });
    // Waits until neither the action nor a load is under way, so the message is final.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !dlg->busy() && !dlg->loading(); }));
    const auto bars = w->findChildren<QWidget *>(QStringLiteral("SnackBar"));
    ASSERT_FALSE(bars.isEmpty());
    // The newest bar carries the general text for unexpected failures and not the exception's own
    // "boom".
    EXPECT_EQ(bars.last()->property("snackText").toString(), QString::fromUtf8(ui::unexpectedFailureText));
}

// ---- screenshots --------------------------------------------------------------------------------

TEST_F(BookPageTest, Shots)
{
    // Skipped unless pictures are asked for; nothing below asserts a result, so the run is worth
    // its time only for looking at them.
    if (!shotsWanted())
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    reduceMotion(true);
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const int width : {1360, 900}) {
            open(blockBook(), width);
            // One pick in a plot already begun and one in a free slot, so both kinds are in the
            // picture.
            page->toggle(8);
            page->toggle(20);
            shot(m_window.get(), QStringLiteral("book_%1_%2").arg(width).arg(look));
            // Six is the count that brings up the shortage message in SuggestingAndTheShortage,
            // which gives the picture its subject.
            page->setCount(6);
            page->suggest();
            shot(m_window.get(), QStringLiteral("book_message_%1_%2").arg(width).arg(look));
            delete page;
        }
        open(blockBook(), 899);
        shot(m_window.get(), QStringLiteral("book_899_") + look);
        delete page;
        open(blockBook(), 1360, false);
        shot(m_window.get(), QStringLiteral("book_admin_") + look);
        reservation_book_page::showBookGuide(m_window.get(), 4);
        // Lets the guide open and paint before it is captured.
        QTest::qWait(50);
        shot(m_window.get(), QStringLiteral("book_guide_") + look);
        delete page;
        for (const int width : {1360, 420}) {
            QWidget *w = window(width, 700);
            auto *col = new QVBoxLayout(w);
            const QDateTime now = QDateTime::currentDateTime();
            for (int i = 0; i < 3; ++i) {
                // The three tiles differ on purpose: the second has no phone, the third has a
                // parent, and they are 0, 4 and 8 days old, so the last one shows the danger tone.
                QVariantMap row{{QStringLiteral("account_no"), accountOf(reg, 20 + 4 * i)},
                                {QStringLiteral("holder"), u"أحمد علي حسين"_s},
                                {QStringLiteral("holder_phone"), i == 1 ? QString() : QStringLiteral("+964 770 123-4567")},
                                {QStringLiteral("kind"), QStringLiteral("shop")},
                                {QStringLiteral("parent"), i == 2 ? accountOf(reg, 0) : QString()},
                                {QStringLiteral("reserved_on"), now.date().addDays(-4 * i).toString(Qt::ISODate)}};
                col->addWidget(new PendingTile(row, pending_bookings::kindLabels(), now, w));
            }
            // Takes up the remaining height, so the tiles keep their own instead of being
            // stretched over the window.
            col->addStretch(1);
            shot(w, QStringLiteral("pending_%1_%2").arg(width).arg(look));
        }
    }
}
