// The statements page: its monthly tables, the reservations, the month bar,
// the print buttons and its looks.
#include "frame_fixture.h"
#include "screen_support.h"

#include "core/format.h"
#include "printing/report_printer.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/figure.h"
#include "ui/frame/page_body.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/segments.h"
#include "ui/frame/shell.h"
#include "ui/frame/totals_strip.h"
#include "ui/home/high_title.h"
#include "ui/home/loads_strip.h"
#include "ui/home/month_bar.h"
#include "ui/home/monthly_all.h"
#include "ui/home/monthly_reader.h"
#include "ui/home/reservations.h"
#include "ui/home/side_picker.h"
#include "ui/home/statement_row.h"
#include "ui/home/statements_bar.h"
#include "ui/home/statements_page.h"
#include "ui/reports/report_preview.h"
#include "ui/sheets/high_load_table.h"
#include "ui/sheets/sheet_actions.h"
#include "ui/sheets/sheet_line.h"
#include "ui/sheets/sheet_list.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sheets/sheet_card.h"
#include "ui/sheets/sheets_page.h"
#include "load_sums.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

using namespace Qt::StringLiterals;

using models::Channel;
using models::LoadSums;
using models::Reader;
using reports::PaySide;
using ui::StatementRow;

// Drives the statements page through the shared Repo and compares what its widgets show with
// expected cells. The fixture writes readers, sheets, transfers and reservations, opens the page
// alone or inside a Shell, and the tests then read StatementRow and SheetLine widgets back as
// plain string lists. A change reaches the widgets through the event loop, so settle() or
// waitUntil() stands between a change on an open page and the look at its rows. QString is printed
// by a function in the global namespace because GoogleTest finds PrintTo by the argument's own
// namespace.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using testing_support::sums;

namespace {

// Reads the literals as UTF-8, so Arabic headings and Latin figures can stand in one expected row.
// An empty literal stands for a blank cell.
QStringList L(std::initializer_list<const char *> cells)
{
    QStringList out;
    for (const char *c : cells)
        out << QString::fromUtf8(c);
    return out;
}

// One table row as the tests see it. The defaulted comparison covers the cells and the dimming, so
// a row with the right text but the wrong dimming fails as well.
struct Line
{
    QStringList cells;
    bool dim;
    bool operator==(const Line &) const = default;
};

// Joins the cells with bars and names the dimming, so a failed comparison of two row lists reads
// as text. It shares Line's unnamed namespace, where GoogleTest's lookup finds it.
void PrintTo(const Line &l, std::ostream *os)
{
    *os << l.cells.join(u'|').toStdString() << (l.dim ? " (dim)" : "");
}

// The data rows of a tab's table, header left out.
QList<Line> lines(QWidget *tab)
{
    // findChildren walks the widget tree in child order, and the expected lists rely on that order
    // being the order of the rows in the table.
    QList<Line> out;
    for (const StatementRow *r : tab->findChildren<StatementRow *>())
        if (!r->header())
            out << Line{r->cells(), r->dim()};
    return out;
}

// Gives the cells of the first header row found, or an empty list where the tab has no table,
// which a comparison then reports as a mismatch.
QStringList headerOf(QWidget *tab)
{
    for (const StatementRow *r : tab->findChildren<StatementRow *>())
        if (r->header())
            return r->cells();
    return {};
}

// The high loads are a separate table of SheetLine widgets that lines() does not see. The list
// starts with the heading line and ends with the totals line, so the first data row is at index 1.
// Without a high-load table it is empty.
QList<QStringList> highLines(QWidget *tab)
{
    QList<QStringList> out;
    if (auto *t = tab->findChild<ui::HighLoadTable *>())
        for (const ui::SheetLine *l : t->lines())
            out << l->cells();
    return out;
}

// A branch at 5 March 2026.
class Statements : public FrameTest
{
protected:
    Repo &repo() { return Repo::instance(); }

    // saveReader() returns just an id, so the stored record is looked up again and returned whole.
    // The empty first argument asks for a new record. Should the id not be listed, the result is a
    // default Reader with an empty id.
    Reader person(const QString &name, const QString &seal, bool active = true)
    {
        const QString id = repo().saveReader({}, name, seal, models::PersonRole::reader, active);
        for (const Reader &r : repo().readers())
            if (r.id == id)
                return r;
        return {};
    }
    // One ready sheet of `channel` on `day` with the rows, moved into a
    // transfer dated `transferDay`.
    void transferred(Channel channel, const QString &day, const QString &transferDay,
                     const QList<std::tuple<Reader, LoadSums, qint64>> &rows)
    {
        // The order matters: the rows go into the open sheet, the sheet is marked ready, and then
        // the transfer runs. transfer() is told the channel's scope and a date but not which sheet
        // to take, so the sheet's state has to be right beforehand.
        const models::Sheet sheet = repo().openSheet(channel, day);
        for (const auto &[reader, amounts, receipts] : rows)
            repo().saveReaderRow(sheet.id, {}, reader, amounts, receipts);
        repo().setSheetReady(sheet.id, true);
        repo().transfer(models::scope(channel), transferDay);
    }
    // Two cash transfers of March (the first without Zaid, whose amounts
    // are industrial only), an electronic one, and a sleeping reader.
    void fill()
    {
        // Ali and Zaid are kept in members because later tests need their ids and whole records.
        // The third reader is inactive and is needed just for being listed or left out, so its
        // record is dropped.
        ali = person(u"علي حسن"_s, "7");
        zaid = person(u"زيد كريم"_s, "12");
        person(u"سعد نائم"_s, "30", false);
        // Ali's March adds up to 1,000 + 2,000 = 3,000 home and 500 commercial in cash, plus 400
        // home electronic, so 3,900 over both sides. Zaid has 700 industrial, in the cash transfer
        // of 20 March alone.
        transferred(Channel::cash, "2026-03-01", "2026-03-10", {{ali, sums(1000, 500), 4}});
        transferred(Channel::cash, "2026-03-11", "2026-03-20",
                    {{ali, sums(2000), 2}, {zaid, sums(0, 0, 0, 0, 700), 5}});
        transferred(Channel::eReaders, "2026-03-12", "2026-03-15", {{ali, sums(400), 1}});
    }
    // Writes the table row directly, so a test can pick its own source, day and cost. An empty
    // costId stores a reservation that has no cost yet. `overruns` decides which of the two books
    // the account belongs to.
    void reservation(const QString &account, bool overruns, const char *source, const QVariant &costId, const char *day,
                     const QString &holder = u"صاحب"_s)
    {
        repo().upsert(QStringLiteral("reserved_accounts"), {},
                      {{QStringLiteral("account_no"), account},
                       {QStringLiteral("overruns"), overruns ? 1 : 0},
                       {QStringLiteral("source"), QString::fromLatin1(source)},
                       {QStringLiteral("cost_id"), costId},
                       {QStringLiteral("holder"), holder},
                       {QStringLiteral("reserved_on"), QString::fromLatin1(day)},
                       {QStringLiteral("plot_slots"), 1}});
    }
    static void settle()
    {
        // One round may post further events, such as a reload that builds new rows, so several are
        // run. processEvents() called from a test does not carry out deleteLater(), hence the
        // explicit DeferredDelete pass. Without it replaced rows would still be children of the
        // tab, and findChildren would return them beside the new ones.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Opens the page without a shell. Tab 0 is the daily sheets, 1 the month of all readers, 2 the
    // month of one reader and 3 the reservations. The page is a child of the test window, which
    // owns it, and it has been settled when it is returned.
    ui::StatementsPage *page(int width = 1360, int tab = 1)
    {
        QWidget *w = window(width, 860);
        auto *p = new ui::StatementsPage(w);
        p->resize(w->size());
        p->show();
        p->showTab(tab);
        settle();
        return p;
    }
    // Opens the page as a destination of a Shell, for the tests that need the page stack or the
    // phone bar. The page is made by the builder, so callers find it through m_window.
    ui::Shell *shell(int width)
    {
        QWidget *w = window(width, 860);
        ui::Destination d;
        d.label = u"الكشوفات"_s;
        d.icon = QStringLiteral("fact_check_outlined");
        d.builder = [] { return new ui::StatementsPage; };
        // The shell receives a pointer to this list, so the list is a member of the fixture and
        // outlives this call.
        m_list = {d};
        auto *s = new ui::Shell(&m_list, 9, w);
        s->resize(w->size());
        s->show();
        settle();
        return s;
    }
    // Searches the window's widget tree on each call and returns null while no preview is open.
    // The print test waits on that null to see a preview both come and go.
    reports::ReportPreviewPage *preview() const
    {
        return m_window ? m_window->findChild<reports::ReportPreviewPage *>() : nullptr;
    }

    // Set by fill(), or by a test itself. Until then they are default readers with empty ids.
    Reader ali, zaid;
    ui::Destinations m_list;
};

} // namespace

// Fixes the plain formatting rules without opening a page: a zero amount gives a blank cell, and
// other amounts are grouped in thousands. In the ordinary cells 1,000 + 250 gives 1,250, with the
// 9,000 and 800 of the high-load classes left out.
TEST_F(Statements, CellsAndStripItems)
{
    const struct
    {
        qint64 amount;
        const char *cell;
    } cells[] = {{0, ""}, {7, "7"}, {1500, "1,500"}, {12345678, "12,345,678"}};
    for (const auto &c : cells)
        EXPECT_EQ(ui::statements_page::cell(c.amount), QString::fromUtf8(c.cell)) << c.amount;
    // The high-load classes stay out of the ordinary cells and their sum.
    EXPECT_EQ(ui::statements_page::ordinaryCells(sums(1000, 0, 250, 0, 9000, 800)),
              (QStringList{"1,000", "", "250", "", "1,250"}));

    // Home, commercial and total appear even at zero, while agricultural, government and high
    // loads appear only with an amount. The two high-load classes are joined into one item and do
    // count in the total: 1 + 2 + 3 + 4 + (5 + 6) = 21.
    const struct
    {
        LoadSums in;
        QList<ui::LabelledAmount> items;
    } strips[] = {
        {LoadSums(), {{u"المنزلي"_s, 0}, {u"التجاري"_s, 0}, {u"الكلي"_s, 0}}},
        {sums(10, 20, 0, 40, 0, 5),
         {{u"المنزلي"_s, 10}, {u"التجاري"_s, 20}, {u"الحكومي"_s, 40}, {u"الأحمال العالية"_s, 5}, {u"الكلي"_s, 75}}},
        {sums(1, 2, 3, 4, 5, 6),
         {{u"المنزلي"_s, 1},
          {u"التجاري"_s, 2},
          {u"الزراعي"_s, 3},
          {u"الحكومي"_s, 4},
          {u"الأحمال العالية"_s, 11},
          {u"الكلي"_s, 21}}},
    };
    for (const auto &c : strips)
        EXPECT_EQ(ui::LoadsStrip::items(c.in), c.items) << c.in.total();
}

// Both monthly tabs are moved to February, where fill() wrote nothing. They answer differently:
// the tab of all readers still lists its active readers, while the tab of one reader replaces its
// table with a label.
TEST_F(Statements, AMonthWithoutTransfers)
{
    fill();
    ui::StatementsPage *p = page();
    ui::MonthlyAll *all = p->monthlyAll();
    all->setMonth(QStringLiteral("2026-02"));
    settle();
    EXPECT_EQ(headerOf(all), L({"ت", "اسم قارئ المقياس", "المنزلي", "التجاري", "الزراعي", "الحكومي", "الكلي"}));
    // Every active reader, dimmed with empty cells; the sleeping one is left out.
    EXPECT_EQ(lines(all), (QList<Line>{{L({"1", "علي حسن", "", "", "", "", ""}), true},
                                       {L({"2", "زيد كريم", "", "", "", "", ""}), true}}));
    auto *strip = all->findChild<ui::LoadsStrip *>();
    ASSERT_NE(strip, nullptr);
    // The three items are home, commercial and total, which the strip keeps at zero.
    EXPECT_EQ(strip->amounts().size(), 3);
    EXPECT_EQ(all->findChild<ui::HighTitle *>(), nullptr);

    p->showTab(2);
    ui::MonthlyReader *one = p->monthlyReader();
    one->setMonth(QStringLiteral("2026-02"));
    settle();
    auto *none = one->findChild<QLabel *>(QStringLiteral("NoTransfer"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), u"لا يوجد ترحيل في هذا الشهر"_s);
    EXPECT_TRUE(lines(one).isEmpty());
    // No reader has been chosen here, so the box stands on its first entry, and the empty month
    // does not clear it.
    EXPECT_EQ(one->readerBox()->currentText(), u"علي حسن  —  ختم 7"_s);
}

// The same March is shown for both sides together and then for each side alone. The readers listed
// stay the same throughout; the amounts, the dimming and the high-load table change.
TEST_F(Statements, EveryReadersMonthBySide)
{
    fill();
    ui::StatementsPage *p = page();
    ui::MonthlyAll *all = p->monthlyAll();
    EXPECT_EQ(all->month(), QStringLiteral("2026-03"));
    EXPECT_EQ(all->side(), PaySide::all);
    const struct
    {
        // `high` holds the leading cells of the expected high-load lines, and an empty list means
        // the table and its title must be absent. In a reader's line a zero is blank, while the
        // totals line writes it as 0.
        PaySide side;
        QList<Line> rows;
        QList<QStringList> high;
    } cases[] = {
        // Zaid has industrial amounts only: dimmed here, listed below.
        {PaySide::all,
         {{L({"1", "علي حسن", "3,400", "500", "", "", "3,900"}), false},
          {L({"2", "زيد كريم", "", "", "", "", ""}), true}},
         {L({"ت", "الاسم", "رقم الختم", "صناعي", "تجاري", "الكلي"}), L({"1", "زيد كريم", "12", "700", "", "700"}),
          L({"", "المجموع", "", "700", "0", "700"})}},
        {PaySide::electronic,
         {{L({"1", "علي حسن", "400", "", "", "", "400"}), false}, {L({"2", "زيد كريم", "", "", "", "", ""}), true}},
         {}},
        {PaySide::cash,
         {{L({"1", "علي حسن", "3,000", "500", "", "", "3,500"}), false},
          {L({"2", "زيد كريم", "", "", "", "", ""}), true}},
         {L({"ت", "الاسم", "رقم الختم", "صناعي", "تجاري", "الكلي"}), L({"1", "زيد كريم", "12", "700", "", "700"}),
          L({"", "المجموع", "", "700", "0", "700"})}},
    };
    // The same tab is used for the whole loop, so each case also checks that nothing of the
    // previous side is left. The electronic case sits between two that show high loads, so the
    // table has to go away and come back.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.side));
        all->sidePicker()->choose(c.side);
        settle();
        EXPECT_EQ(all->side(), c.side);
        EXPECT_EQ(lines(all), c.rows);
        EXPECT_EQ(all->findChild<ui::HighTitle *>() != nullptr, !c.high.isEmpty());
        const QList<QStringList> high = highLines(all);
        ASSERT_EQ(high.size(), c.high.size());
        // Compares just as many cells as the expected line gives, since a high-load line may carry
        // more cells after them.
        for (int i = 0; i < high.size(); ++i)
            EXPECT_EQ(high[i].mid(0, c.high[i].size()), c.high[i]) << i;
    }
}

// Here a row is a transfer and not a reader. Ali is in all three transfers of March, Zaid in one
// of them.
TEST_F(Statements, OneReadersMonthTransferByTransfer)
{
    fill();
    ui::StatementsPage *p = page(1360, 2);
    ui::MonthlyReader *one = p->monthlyReader();
    EXPECT_TRUE(one->choices()->isVisible());
    ASSERT_EQ(one->readerBox()->count(), 3); // inactive readers are listed too
    EXPECT_EQ(one->readerBox()->itemText(1), u"زيد كريم  —  ختم 12"_s);
    EXPECT_EQ(headerOf(one),
              L({"ت", "تاريخ الترحيل", "المنزلي", "التجاري", "الزراعي", "الحكومي", "الكلي", "عدد القوائم"}));
    // The expected days go through the same formatter as the page, so the test checks which day is
    // shown and not how a day is written.
    const QString d10 = format::dayLabel(QStringLiteral("2026-03-10"));
    const QString d15 = format::dayLabel(QStringLiteral("2026-03-15"));
    const QString d20 = format::dayLabel(QStringLiteral("2026-03-20"));
    // Cash and electronic transfers are merged by date, so the electronic one of 15 March comes
    // between the two cash ones. The last cell is the receipts count saved with the row: 4, 1 and
    // 2.
    EXPECT_EQ(lines(one), (QList<Line>{{{"1", d10, "1,000", "500", "", "", "1,500", "4"}, false},
                                       {{"2", d15, "400", "", "", "", "400", "1"}, false},
                                       {{"3", d20, "2,000", "", "", "", "2,000", "2"}, false}}));
    EXPECT_EQ(one->findChild<ui::HighTitle *>(), nullptr);

    // Zaid had nothing in two of the month's transfers: dimmed rows for them;
    // his industrial-only transfer is not dimmed and heads the high loads.
    one->readerBox()->setCurrentIndex(1);
    // QComboBox sends activated() for a user's choice but not for setCurrentIndex(), so the test
    // sends it by hand after moving the index.
    emit one->readerBox()->activated(1);
    settle();
    EXPECT_EQ(one->readerId(), zaid.id);
    EXPECT_EQ(one->readerBox()->currentIndex(), 1);
    // The third row has no ordinary amounts, yet its 5 receipts are shown and it is not dimmed.
    // Dimming therefore cannot be decided from the ordinary amounts alone.
    EXPECT_EQ(lines(one), (QList<Line>{{{"1", d10, "", "", "", "", "", ""}, true},
                                       {{"2", d15, "", "", "", "", "", ""}, true},
                                       {{"3", d20, "", "", "", "", "", "5"}, false}}));
    ASSERT_NE(one->findChild<ui::HighTitle *>(), nullptr);
    const QList<QStringList> high = highLines(one);
    // Index 1 is read next, so the heading line and at least one data line must exist first.
    ASSERT_GE(high.size(), 2);
    EXPECT_EQ(high[1].mid(0, 5), (QStringList{"1", d20, "700", "", "700"}));

    one->sidePicker()->choose(PaySide::electronic);
    settle();
    // Zaid stays chosen when the side changes. Only the transfer of 15 March is electronic, so one
    // dimmed row remains, and its number starts again at 1.
    EXPECT_EQ(lines(one), (QList<Line>{{{"1", d15, "", "", "", "", "", ""}, true}}));
}

// Starts with no reader stored, so the tab has nobody to offer: its choices are hidden and an
// EmptyState takes the table's place.
TEST_F(Statements, NoMeterReaderAtAll)
{
    ui::StatementsPage *p = page(1360, 2);
    ui::MonthlyReader *one = p->monthlyReader();
    EXPECT_FALSE(one->choices()->isVisible());
    auto *empty = one->builder()->content();
    ASSERT_NE(qobject_cast<ui::EmptyState *>(empty), nullptr);
    // The message is looked for among the labels inside the empty state, so its other texts and
    // their order do not matter here.
    QStringList texts;
    for (const QLabel *l : empty->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(u"لا يوجد قارئو مقياس"_s));
    EXPECT_TRUE(lines(one).isEmpty());
    // A reader added meanwhile brings the choices back.
    person(u"علي حسن"_s, "7");
    // The page is already open and nobody tells it to reload. The saved reader alone has to bring
    // the choices and the eight-column table back.
    settle();
    EXPECT_TRUE(one->choices()->isVisible());
    EXPECT_EQ(one->readerBox()->count(), 1);
    EXPECT_EQ(headerOf(one).size(), 8);
}

// Covers the book a new tab starts with, and then which reservations are listed for a day, for a
// month and for the other book.
TEST_F(Statements, ReservationsBookFromTheModeAndThePeriod)
{
    const struct
    {
        const char *mode;
        bool overruns;
    } modes[] = {{"overruns", true}, {"", false}, {"electronic", false}, {"ordinary", false}};
    // A new tab is built after each change of the mode, because the starting book is what is
    // checked. Only "overruns" selects that book; the empty mode and the other two fall to the
    // ordinary one.
    for (const auto &m : modes) {
        set(QStringLiteral("branch_mode"), QString::fromUtf8(m.mode));
        ui::Reservations tab;
        EXPECT_EQ(tab.overruns(), m.overruns) << m.mode;
        EXPECT_EQ(tab.bookPicker()->selected(), m.overruns ? QStringLiteral("overruns") : QStringLiteral("ordinary"));
        EXPECT_FALSE(tab.monthly());
        EXPECT_EQ(tab.day(), QStringLiteral("2026-03-05"));
    }
    set(QStringLiteral("branch_mode"), {});

    // Four rows that differ in one respect each from what the first view shows: an earlier day,
    // the listed account itself, a missing cost, and the other book.
    reservation(QStringLiteral("5955550200"), false, "cost", QStringLiteral("c1"), "2026-03-02", u"حسين علي"_s);
    reservation(QStringLiteral("5955550100"), false, "book", QStringLiteral("c2"), "2026-03-05", u"مريم"_s);
    reservation(QStringLiteral("5955550300"), false, "book", {}, "2026-03-05"); // still waits for its cost
    reservation(QStringLiteral("9595550100"), true, "cost", QStringLiteral("c3"), "2026-03-05", u"كاظم"_s);
    ui::StatementsPage *p = page(1360, 3);
    ui::Reservations *r = p->reservations();
    // Looks the label up at each call, so the test holds no pointer to a label that a reload may
    // have replaced.
    auto count = [r] { return r->findChild<QLabel *>(QStringLiteral("ReservedCount"))->text(); };
    EXPECT_EQ(headerOf(r), L({"ت", "رقم الحساب", "اسم صاحب الحساب"}));
    // Of the three reservations dated 5 March one is listed: 5955550300 has no cost and 9595550100
    // belongs to the overruns book. The listed one has the source "book", so the source does not
    // keep a reservation out.
    EXPECT_EQ(lines(r), (QList<Line>{{L({"1", "5955550100", "مريم"}), false}}));
    EXPECT_EQ(count(), u"الحسابات التي حُجزت بكلف الفرع — 1 حساب"_s);
    EXPECT_EQ(r->period(), format::dayLabel(QStringLiteral("2026-03-05")));

    r->spanPicker()->choose(QStringLiteral("month"));
    settle();
    EXPECT_TRUE(r->monthly());
    EXPECT_TRUE(r->monthBar()->isVisible());
    EXPECT_FALSE(r->dayField()->isVisible());
    EXPECT_EQ(r->period(), u"شهر آذار 2026"_s);
    // The month adds the account reserved on 2 March and puts it first, although its account
    // number is the higher one.
    EXPECT_EQ(lines(r),
              (QList<Line>{{L({"1", "5955550200", "حسين علي"}), false}, {L({"2", "5955550100", "مريم"}), false}}));

    r->bookPicker()->choose(QStringLiteral("overruns"));
    settle();
    // The span stays at the month when the book changes, and the ordinary accounts give way to the
    // single overruns one.
    EXPECT_EQ(lines(r), (QList<Line>{{L({"1", "9595550100", "كاظم"}), false}}));

    // A day without reservations: the count 0 and the empty line.
    r->spanPicker()->choose(QStringLiteral("day"));
    // The book is still overruns at this point, but 4 March has no reservation in either book.
    r->setDay(QStringLiteral("2026-03-04"));
    settle();
    EXPECT_EQ(count(), u"الحسابات التي حُجزت بكلف الفرع — 0 حساب"_s);
    EXPECT_TRUE(lines(r).isEmpty());
    auto *empty = r->findChild<ui::EmptyState *>();
    ASSERT_NE(empty, nullptr);
    QStringList texts;
    for (const QLabel *l : empty->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(u"لم يُحجز حساب في هذه المدة"_s));
}

// Checks the step arithmetic on a bare bar first, then the bar inside the tab that owns the month.
TEST_F(Statements, TheMonthBarStepsAcrossYearsWithoutBound)
{
    const struct
    {
        const char *from;
        int by;
        const char *to;
    } cases[] = {
        {"2026-01", -1, "2025-12"}, {"2026-12", 1, "2027-01"},   {"2026-03", 1, "2026-04"},
        {"2031-07", 1, "2031-08"},  {"2019-01", -13, "2017-12"}, {"2026-05", 20, "2028-01"},
    };
    for (const auto &c : cases) {
        QStringList asked;
        // The bar does not keep the new month for itself; it passes it to the callback. A step of
        // several months must make one call with the final month: 13 back from 2019-01 is 2017-12,
        // and 20 on from 2026-05 is 2028-01.
        ui::MonthBar bar(QString::fromUtf8(c.from), [&](const QString &m) { asked << m; });
        EXPECT_TRUE(bar.nextButton()->isEnabled()) << c.from;
        bar.step(c.by);
        EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.to)}) << c.from << c.by;
    }
    // The tab owns the month: its buttons move it and the table follows.
    fill();
    ui::StatementsPage *p = page();
    ui::MonthlyAll *all = p->monthlyAll();
    EXPECT_EQ(all->monthBar()->labelText(), u"آذار 2026"_s);
    // The choices are not rebuilt by the reload: the pressed button keeps the focus.
    QPointer<QPushButton> next = all->monthBar()->nextButton();
    // click() from code does not move the focus, so the button is given it beforehand, as a real
    // press would.
    next->setFocus();
    next->click();
    settle();
    EXPECT_TRUE(next && m_window->focusWidget() == next.data());
    EXPECT_EQ(all->month(), QStringLiteral("2026-04"));
    EXPECT_EQ(all->monthBar()->labelText(), u"نيسان 2026"_s);
    // April has no transfer, so Ali's row is dimmed; back in March the same row has amounts again.
    EXPECT_TRUE(lines(all).first().dim);
    all->monthBar()->previousButton()->click();
    settle();
    EXPECT_EQ(all->month(), QStringLiteral("2026-03"));
    EXPECT_FALSE(lines(all).first().dim);
}

// For each monthly tab and the reservations, changes the choices away from their defaults, prints,
// and compares the preview with a report built directly from the same choices. A print that
// ignored the choices would show up in the title, the file name or the number of tables.
TEST_F(Statements, EachPrintOpensItsReportOfWhatIsShown)
{
    fill();
    reservation(QStringLiteral("9595550100"), true, "cost", QStringLiteral("c3"), "2026-03-05", u"كاظم"_s);
    set(QStringLiteral("branch_mode"), QStringLiteral("overruns"));
    // The shell is opened after the branch mode is set, so the reservations tab starts in the
    // overruns book. The expected report of the third case relies on that.
    ui::Shell *s = shell(1360);
    auto *p = m_window->findChild<ui::StatementsPage *>();
    ASSERT_NE(p, nullptr);

    const struct
    {
        // `choose` works the widgets as a user would, and `want` is a function so that the
        // expected report is built inside the loop, when its case is reached.
        int tab;
        std::function<void(ui::StatementsPage *)> choose;
        std::function<reports::Report()> want;
    } cases[] = {
        {1,
         [](ui::StatementsPage *p) {
             p->monthlyAll()->sidePicker()->choose(PaySide::electronic);
             p->monthlyAll()->monthBar()->previousButton()->click();
         },
         [] { return reports::monthlyReadersReport(QStringLiteral("2026-02"), PaySide::electronic); }},
        {2,
         [](ui::StatementsPage *p) {
             p->monthlyReader()->readerBox()->setCurrentIndex(1);
             emit p->monthlyReader()->readerBox()->activated(1);
             p->monthlyReader()->sidePicker()->choose(PaySide::cash);
         },
         [this] { return reports::monthlyReaderReport(zaid, QStringLiteral("2026-03"), PaySide::cash); }},
        {3, [](ui::StatementsPage *p) { p->reservations()->spanPicker()->choose(QStringLiteral("month")); },
         [this] {
             // The month view must cover the whole of March, so the expected rows are asked for
             // from the 1st to the 31st.
             return reports::reservationsReport(true, u"شهر آذار 2026"_s,
                                                repo().newReservations("2026-03-01", "2026-03-31", true));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        p->showTab(c.tab);
        settle();
        c.choose(p);
        settle();
        // The three tabs have different types, so the casts bring the arms of the conditional to
        // their common base, which has the print button.
        ui::StatementTab *tab = c.tab == 1   ? static_cast<ui::StatementTab *>(p->monthlyAll())
                                : c.tab == 2 ? static_cast<ui::StatementTab *>(p->monthlyReader())
                                             : p->reservations();
        tab->printButton()->click();
        // The preview does not have to be there when click() returns, so the test waits for it
        // before reading its report.
        ASSERT_TRUE(testing_support::waitUntil([&] { return preview() != nullptr; }));
        const reports::Report want = c.want();
        EXPECT_EQ(preview()->report().title, want.title);
        EXPECT_EQ(preview()->report().fileName, want.fileName);
        EXPECT_EQ(preview()->report().tables.size(), want.tables.size());
        // The preview is put on top of the statements page in the stack of the first destination:
        // two entries, with the page still below.
        EXPECT_EQ(s->stack(0)->depth(), 2);
        if (shotsWanted()) {
            // The printed statement, kept beside the screenshots to be looked at.
            ASSERT_TRUE(testing_support::waitUntil([&] { return !preview()->pages().isEmpty(); }, 20000));
            QFile f(QDir(qEnvironmentVariable("VARNOD_SHOTS"))
                        .filePath(QStringLiteral("statements_print_%1.pdf").arg(c.tab)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(reports::ReportPrinter::pdfNow(preview()->pages()));
        }
        // The preview must be gone before the next case, or preview() would find the old one at
        // once and its report would be compared with the wrong expectation. settle() inside the
        // wait carries out the deferred deletion.
        preview()->close();
        ASSERT_TRUE(testing_support::waitUntil([&] {
            settle();
            return preview() == nullptr;
        }));
    }

    // A builder that fails comes back as a red snack; no preview opens.
    p->showTab(1);
    settle();
    // Leaves the repository without an open database, so building the report fails. This has to
    // come last, because nothing after it could read or write data.
    repo().resetForTests();
    p->monthlyAll()->printButton()->click();
    settle();
    EXPECT_EQ(preview(), nullptr);
    EXPECT_EQ(testing_support::lastSnackText(m_window.get()), u"قاعدة البيانات غير مفتوحة"_s);
}

// At 420 wide the table scrolls sideways, and its edge cut "11,480,000,006,898"
// to "0,000,006,898", another number: a figure is drawn only while it shows
// whole, and the column scrolled into view shows it.
TEST_F(Statements, AFigureCutByTheSidewaysScrollWaitsUntilWhole)
{
    // Amounts this long make the columns wider than a window of 420, which forces the sideways
    // scroll. Zaid's row adds a shorter figure to the same column.
    ali = person(u"علي حسن"_s, "7");
    zaid = person(u"زيد كريم"_s, "12");
    transferred(Channel::cash, "2026-03-01", "2026-03-10",
                {{ali, sums(11'480'000'006'898, 14'610'000, 0, 768'000'000), 4}, {zaid, sums(7'500'000), 1}});
    ui::StatementsPage *p = page(420, 1);
    auto *scroll = p->monthlyAll()->findChild<QScrollArea *>(QStringLiteral("SideScroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->horizontalScrollBar();
    // Without a scroll range no figure would be cut and the checks below would prove nothing, so
    // the test stops here.
    ASSERT_GT(bar->maximum(), 0) << "the table scrolls sideways at this width";
    // The money cells drawn, each checked whole inside the view; and those held back.
    const auto look = [&](const char *where) {
        QStringList held;
        for (StatementRow *r : scroll->widget()->findChildren<StatementRow *>()) {
            for (int i = 0; i < r->cells().size(); ++i) {
                if (!format::holdsMoney(r->cells()[i]))
                    continue;
                if (!r->drawn(i)) {
                    held << r->cells()[i];
                    continue;
                }
                // textRect() is relative to the row, and the row moves under the viewport, so the
                // rectangle is mapped into viewport coordinates before it is compared with the
                // edges.
                const QRectF text = r->textRect(i).translated(r->mapTo(scroll->viewport(), QPoint(0, 0)));
                EXPECT_GE(text.left(), -0.5) << where << ": " << r->cells()[i].toStdString();
                EXPECT_LE(text.right(), scroll->viewport()->width() + 0.5) << where << ": " << r->cells()[i].toStdString();
            }
        }
        return held;
    };
    const QStringList atStart = look("at the start");
    EXPECT_TRUE(atStart.contains(u"11,480,000,006,898"_s)) << "the home column is cut at the view's edge";
    // Scrolled along step by step: every figure drawn is whole, and each
    // shows at some place (the home column once scrolled into view).
    QSet<QString> shown;
    // Moves on 20 at a time and settles, so that a column passes through many part-visible
    // positions. A money cell that is not held back at a position counts as shown, and the set
    // gathers these over the whole way.
    for (int v = bar->minimum(); v <= bar->maximum(); v += 20) {
        bar->setValue(v);
        settle();
        const QStringList held = look("scrolled along");
        for (StatementRow *r : scroll->widget()->findChildren<StatementRow *>())
            for (const QString &c : r->cells())
                if (format::holdsMoney(c) && !held.contains(c))
                    shown.insert(c);
    }
    EXPECT_TRUE(shown.contains(u"11,480,000,006,898"_s)) << "scrolled into view, the figure shows";
    // Ali's row total: 11,480,000,006,898 + 14,610,000 + 768,000,000. It stands in another column
    // than the home figure, so it needs its own place in the scroll.
    EXPECT_TRUE(shown.contains(u"11,480,782,616,898"_s));
}

// The phone bar lies over the bottom of the page, so a scrolling tab must leave that much room
// below its content, or its last rows could not be scrolled clear of the bar.
TEST_F(Statements, ScrollingTabsKeepThePhoneBarsRoom)
{
    shell(420);
    auto *p = m_window->findChild<ui::StatementsPage *>();
    ASSERT_NE(p, nullptr);
    // Listed in tab order from tab 1 on, which is why the loop shows tab i + 1. The daily tab is
    // not among them.
    const QList<ui::StatementTab *> tabs{p->monthlyAll(), p->monthlyReader(), p->reservations()};
    for (int i = 0; i < tabs.size(); ++i) {
        p->showTab(i + 1);
        settle();
        auto *body = qobject_cast<ui::PageBody *>(tabs[i]->widget());
        ASSERT_NE(body, nullptr);
        // The room must be more than zero, or the next check would hold on a margin of 40 alone
        // and say nothing about the bar.
        EXPECT_GT(ui::barRoom(tabs[i]), 0) << i;
        EXPECT_EQ(body->child()->layout()->contentsMargins().bottom(), ui::barRoom(tabs[i]) + 40) << i;
    }
}

// Checks the tab names and their order, what the daily tab lists, and how the tab row behaves as
// the window narrows.
TEST_F(Statements, TheBarAndItsTabs)
{
    ui::StatementsPage *p = page(1360, 0);
    EXPECT_EQ(p->bar()->title(), u"الكشوفات"_s);
    QTabBar *tabs = p->bar()->tabBar();
    ASSERT_EQ(tabs->count(), 4);
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i)
        labels << tabs->tabText(i);
    EXPECT_EQ(labels, ui::StatementsBar::tabLabels());
    EXPECT_EQ(labels, L({"الكشوفات اليومية", "الشهري لكل العدادين", "الشهري لكل عداد", "الحجوزات (01)"}));
    EXPECT_EQ(p->currentTab(), 0);
    ASSERT_NE(p->daily(), nullptr);
    // The daily tab lists every cash sheet, transferred or not.
    fill();
    // The two cash sheets of fill() are already transferred and this third one is still open, so
    // three cards are expected. The electronic sheet belongs to another channel and gets none.
    const models::Sheet today = repo().openSheet(Channel::cash, QStringLiteral("2026-03-05"));
    repo().saveReaderRow(today.id, {}, ali, sums(100), 1);
    settle();
    EXPECT_EQ(p->daily()->findChildren<ui::SheetCard *>().size(), 3);
    p->showTab(3);
    settle();
    EXPECT_EQ(p->currentTab(), 3);

    // Below a window width of 600 the tabs close up, and scroll,
    // start-aligned, only where even then the row does not fit.
    for (const auto &[width, scrolls] : {std::pair{600, false}, std::pair{599, false}, std::pair{360, true}}) {
        ui::StatementsPage *q = page(width, 0);
        EXPECT_EQ(q->bar()->tabBar()->usesScrollButtons(), scrolls) << width;
        EXPECT_EQ(q->bar()->tabBar()->expanding(), !scrolls) << width;
    }
}

// The daily tab keeps a sheet's card while its day, status and the kinds of
// figures it shows stay, and moves the figures in place: after every write
// (its own rows saved or taken back, a write undone, another sheet's rows,
// a cost of no sheet) each card must show what a card made anew shows.
TEST_F(Statements, DailyCardsTakeTheirFiguresInPlace)
{
    fill();
    const models::Sheet today = repo().openSheet(Channel::cash, QStringLiteral("2026-03-05"));
    repo().saveReaderRow(today.id, {}, ali, sums(1500), 1);
    ui::StatementsPage *p = page(1360, 0);
    ui::SheetList *daily = p->daily();
    // Finds the card by its sheet's id at the time of the call, since a card may have been
    // replaced since the last look. Null means the sheet has no card.
    const auto cardOf = [daily](const QString &id) -> ui::SheetCard * {
        for (ui::SheetCard *c : daily->findChildren<ui::SheetCard *>())
            if (c->sheet().id == id)
                return c;
        return nullptr;
    };
    // Collects the labels inside the card's figures, names and amounts alike, so a missing or
    // extra figure shows up as well as a wrong number.
    const auto texts = [](QWidget *card) {
        QStringList out;
        for (const ui::Figure *f : card->findChildren<ui::Figure *>())
            for (const QLabel *l : f->findChildren<QLabel *>())
                out << l->text();
        return out;
    };
    // Every card against one made anew from the stored sheet.
    const auto stale = [&] {
        QStringList out;
        const QList<models::Sheet> stored = ui::sheets_page::listed(repo().sheets(Channel::cash), std::nullopt);
        if (stored.size() != daily->findChildren<ui::SheetCard *>().size())
            out << QStringLiteral("cards: ") + QString::number(daily->findChildren<ui::SheetCard *>().size());
        for (const models::Sheet &s : stored) {
            ui::SheetCard *card = cardOf(s.id);
            // Built from the stored sheet just for this comparison and never shown; it goes away
            // at the end of the turn.
            ui::SheetCard fresh(nullptr, s);
            if (!card)
                out << s.date + QStringLiteral(" has no card");
            else if (texts(card) != texts(&fresh))
                out << s.date + u": "_s + texts(card).join(u' ') + u" against "_s + texts(&fresh).join(u' ');
            else if (card->findChild<ui::SheetActions *>()->labels() != fresh.findChild<ui::SheetActions *>()->labels())
                out << s.date + QStringLiteral(" shows another status's actions");
        }
        return out.join(u"; "_s);
    };
    ASSERT_EQ(stale().toStdString(), "");
    // A QPointer becomes null when its card is deleted. A plain pointer would dangle, and could
    // even equal a new card placed at the same address, which would pass for the same card.
    QPointer<ui::SheetCard> card = cardOf(today.id);
    ASSERT_TRUE(card);
    // A card of a sheet that no step writes to. It must keep its identity through the whole loop,
    // so unlike `card` it is not taken anew after a step.
    QPointer<ui::SheetCard> other = cardOf(daily->sheets().constLast().id);
    ASSERT_TRUE(other);
    ASSERT_NE(other.data(), card.data());
    // Filled by the first step and used by the second and by the one that takes the row back, so
    // the order of the steps must be kept.
    QString saadRow;
    const Reader saad = person(u"سعد جاسم"_s, "40");
    const struct
    {
        const char *name;
        std::function<void()> write;
        bool sameCard; // the figures moved in place
    } steps[] = {
        {"a row saved", [&] { saadRow = repo().saveReaderRow(today.id, {}, saad, sums(700, 300), 2); }, true},
        {"the row saved again", [&] { repo().saveReaderRow(today.id, saadRow, saad, sums(900, 300), 2); }, true},
        {"a write undone", [&] {
             {
                 // The inner braces end the transaction before notify() is called, so the page
                 // reloads after the write has been undone and must not show the 5,000.
                 Repo::Tx tx(repo());
                 repo().saveReaderRow(today.id, {}, zaid, sums(5000), 1);
             }
             repo().notify();
         }, true},
        {"another book's sheet", [&] {
             // Same day but another channel: the cash list must neither gain a card nor change a
             // figure.
             const models::Sheet e = repo().openSheet(Channel::eReaders, QStringLiteral("2026-03-05"));
             repo().saveReaderRow(e.id, {}, ali, sums(333), 1);
         }, true},
        {"a cost of no sheet", [&] {
             // The cost carries the cash scope and the sheet's date but names no sheet. It makes
             // the page reload without changing what the cards show.
             repo().upsert(QStringLiteral("costs"), {},
                           {{QStringLiteral("date"), QStringLiteral("2026-03-05")},
                            {QStringLiteral("type"), 1},
                            {QStringLiteral("amount"), 100},
                            {QStringLiteral("scope"), QStringLiteral("cash")}});
             repo().notify();
         }, true},
        {"the row taken back", [&] {
             // deleteReaderRow() takes the row itself and not its id, so the stored row is looked
             // up first. Ali's 1,500 is then what remains on the sheet.
             for (const models::ReaderRow &r : repo().readerRows(today.id))
                 if (r.id == saadRow)
                     repo().deleteReaderRow(r);
         }, true},
        {"a government amount shows a figure more", [&] {
             // The sheet had no government amount until now. The 250 adds a kind of figure, which
             // cannot be done by moving numbers in place, so a new card is expected.
             repo().saveReaderRow(today.id, {}, zaid, sums(0, 0, 0, 250), 1);
         }, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        settle();
        EXPECT_EQ(stale().toStdString(), "");
        // Must come before the comparison: with no card found and the old one deleted, null would
        // equal null and count as the same card.
        ASSERT_TRUE(cardOf(today.id));
        EXPECT_EQ(cardOf(today.id) == card.data(), step.sameCard);
        EXPECT_EQ(cardOf(other->sheet().id), other.data()) << "a sheet not written got a new card";
        // The next step is measured against the card now shown, which after a replacement is the
        // new one.
        card = cardOf(today.id);
    }
    // Readied: another status, another card with its actions.
    repo().setSheetReady(today.id, true);
    settle();
    EXPECT_EQ(stale().toStdString(), "");
    EXPECT_NE(cardOf(today.id), card.data());
}

// Makes pictures for people to look at and checks nothing itself, so it is skipped unless a folder
// for them is named. Two looks, two widths and four tabs give sixteen pictures.
TEST_F(Statements, Looks)
{
    if (!shotsWanted())
        GTEST_SKIP() << "VARNOD_SHOTS names no folder";
    reduceMotion(true);
    fill();
    reservation(QStringLiteral("5955550100"), false, "cost", QStringLiteral("c2"), "2026-03-05", u"مريم جواد كاظم"_s);
    reservation(QStringLiteral("5955550101"), false, "cost", QStringLiteral("c4"), "2026-03-05", u"حسين علي"_s);
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        for (const int width : {1360, 420}) {
            ui::StatementsPage *p = page(width, 0);
            const QString suffix = QStringLiteral("_%1_%2").arg(width).arg(dark ? "dark" : "light");
            // In tab order, since the tab number picks the name.
            const char *names[] = {"statements_daily", "statements_all", "statements_reader",
                                   "statements_reservations"};
            for (int tab = 0; tab < 4; ++tab) {
                p->showTab(tab);
                settle();
                // Zaid's March has dimmed rows and a high-load table, which Ali's has not, so the
                // picture shows more of the tab. The change of reader reloads the table, hence the
                // second settle() before the shot.
                if (tab == 2)
                    p->monthlyReader()->setReaderId(zaid.id);
                settle();
                shot(m_window.get(), QString::fromLatin1(names[tab]) + suffix);
            }
        }
    }
}
