// A clerk's whole day in the program's own window with the keyboard alone:
// three readers, a cash-box list, a cost and the transfer. Only key events
// are sent; after every save the keyboard goes on in the page, never down
// the side bar.
#include "sheets_fixture.h"
#include "keyboard_day.h"

#include "core/format.h"
#include "data/records/reservation_book.h"
#include "app/main.h"
#include "ui/costs/cost_editor.h"
#include "ui/costs/cost_type_picker.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/side_bar.h"
#include "ui/frame/wide_add_button.h"
#include "ui/sheets/list_editor.h"
#include "ui/sheets/reader_row_editor.h"
#include "ui/sheets/sheet_line.h"
#include "ui/sheets/sheet_parts.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace models;
using sheetstest::SheetsTest;
using testing_support::waitUntil;

namespace {

// Plays one clerk's day as a single run of key presses in the program's window and then reads the
// result from the store. The fixture joins the store and clock of SheetsTest with a keyboard
// driver that starts the window, sends the keys and counts Tabs. The stages depend on each other:
// the readers' rows and the list fill a sheet, the sheet and a cost are made ready, and the
// transfer takes them. The people, account range and settings must be stored before start(), and
// the window is stopped before the base fixture is torn down.
class KeyboardDay : public SheetsTest, protected testing_support::KeyboardDriver
{
protected:
    void SetUp() override
    {
        SheetsTest::SetUp();
        clock->set(testing_support::localMicros(2026, 3, 9, 10));
        // The seal is worked out before the reader is appended, so the three get 1, 2 and 3.
        for (const char *name : {"علي", "سعد", "حسن"})
            readers << person(QString::fromUtf8(name), QString::number(readers.size() + 1));
        // The only cashier, so the list form has her chosen already and the keyboard can skip that
        // field.
        person(QStringLiteral("منى"), QString(), PersonRole::cashier);
        // Serials 0 to 100 under this prefix; the cost further down uses serial 30, which lies
        // inside.
        repo().upsert(QStringLiteral("account_ranges"), {},
                      {{QStringLiteral("prefix"), QStringLiteral("595555")},
                       {QStringLiteral("overruns"), 0},
                       {QStringLiteral("from_serial"), 0},
                       {QStringLiteral("to_serial"), 100},
                       {QStringLiteral("stray"), 0}});
        repo().saveSettings({{"font", "tajawal"}, {"theme", "light"}, {"account_role", "branch"},
                             {"branch_name", "فرع السلام"}});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no key is sent without
        // a window; TearDown still runs.
        ASSERT_TRUE(start());
    }
    void TearDown() override
    {
        // The window goes first, while the store it works on is still there.
        stop();
        SheetsTest::TearDown();
    }

    // In the order of creation, which the final check expects to be the order of the sheet's rows
    // too.
    QList<Reader> readers;
};

} // namespace

// `tabsIntoBar` is checked after each stage with the stage in its message, so a failure shows
// where in the day the focus first strayed.
TEST_F(KeyboardDay, AClerksDayWithTheKeyboardAlone)
{
    // The first Tab of the window, then the bar.
    ASSERT_TRUE(enterBy(QStringLiteral("الجباية اليومية")));
    ASSERT_TRUE(tabTo(named(QStringLiteral("NewDayButton"))));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([this] { return topOverlay() != nullptr; }));
    key(Qt::Key_Return); // today
    // Asks for the stack of the section now shown, as this window is entered through the bar and
    // the index is not fixed.
    ASSERT_TRUE(waitUntil([this] { return shell->stack(shell->index())->depth() == 2; }));
    settle(150);

    EXPECT_EQ(tabsIntoBar, 0) << "up to the day opened";
    // Three readers, one after the other: no Tab between them.
    ASSERT_TRUE(tabTo([](QWidget *w) { return qobject_cast<ui::SheetLine *>(w) != nullptr; }));
    const QStringList amounts{QStringLiteral("1500"), QStringLiteral("2750"), QStringLiteral("900")};
    QList<QWidget *> lines;
    for (int i = 0; i < amounts.size(); ++i) {
        QWidget *line = focused();
        ASSERT_TRUE(qobject_cast<ui::SheetLine *>(line)) << i;
        lines << line;
        // Compared after the save: an unchanged count proves that the focus came to the next line
        // by itself.
        const int before = tabs;
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([this] { return app->findChild<ui::ReaderRowForm *>() != nullptr; })) << i;
        settle();
        // Typed without a Tab, so the amount lands in the field that has the focus when the form
        // opens; the check of `sums.home` at the end confirms which one that is.
        type(amounts.at(i));
        key(Qt::Key_Return);
        ASSERT_TRUE(closed()) << i;
        settle(150);
        EXPECT_EQ(tabs, before) << "no Tab between two readers";
        ASSERT_FALSE(inSideBar(focused())) << "after the save of reader " << i;
        // The last reader has no line after it, so only the first two saves must move the focus.
        if (i + 1 < amounts.size()) {
            EXPECT_NE(focused(), line) << "on to the next reader after " << i;
        }
    }

    EXPECT_EQ(tabsIntoBar, 0) << "up to the readers";
    // A cash-box list.
    ASSERT_TRUE(tabTo(named(QStringLiteral("AddListButton")), true));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return app->findChild<ui::ListForm *>() != nullptr; }));
    settle();
    auto *list = app->findChild<ui::ListForm *>();
    ASSERT_TRUE(tabTo([list](QWidget *w) { return w == list->accountEdit(); }));
    type(QStringLiteral("59001"));
    ASSERT_TRUE(tabTo([list](QWidget *w) { return w == list->amountField()->edit(); }));
    type(QStringLiteral("250"));
    key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    settle(150);
    ASSERT_FALSE(inSideBar(focused()));

    EXPECT_EQ(tabsIntoBar, 0) << "up to the list";
    // The sheet made ready with Enter on its text-less button, then back.
    ASSERT_TRUE(tabTo(texted(QStringLiteral("تجهيز للترحيل"))));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return repo().sheets(Channel::cash).first().status == SheetStatus::ready; }));
    settle(150);
    // Leaves the sheet for the list; it has rows, so it is not dropped as an empty one.
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return shell->stack(shell->index())->depth() == 1; }));
    settle(150);

    EXPECT_EQ(tabsIntoBar, 0) << "up to the sheet made ready";
    // A cost, made ready.
    ASSERT_TRUE(openByBar(QStringLiteral("الكلف")));
    ASSERT_TRUE(tabTo([](QWidget *w) { return qobject_cast<ui::WideAddButton *>(w) != nullptr; })); // "إضافة كلفة"
    key(Qt::Key_Return);
    // The type field appearing is taken as the sign that the cost editor is open.
    ASSERT_TRUE(waitUntil([this] { return app->findChild<QWidget *>(QStringLiteral("CostTypeField")) != nullptr; }));
    settle();
    ASSERT_TRUE(tabTo(named(QStringLiteral("CostTypeField"))));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return app->findChild<ui::CostTypePicker *>() != nullptr; }));
    settle();
    // Typed straight into the picker, which has the focus on opening; Return then takes the match
    // and leads back to the editor.
    type(QStringLiteral("فرق"));
    key(Qt::Key_Return);
    settle();
    // The name belongs to the surrounding field while the focus is on the edit inside it, so the
    // parent is compared; a top-level widget has none.
    ASSERT_TRUE(tabTo([](QWidget *w) {
        return w->parentWidget() && w->parentWidget()->objectName() == QStringLiteral("part_inspection");
    }));
    type(QStringLiteral("1000"));
    ASSERT_TRUE(tabTo(named(QStringLiteral("AccountNo"))));
    // Built from the stored prefix and a serial within its range, so the number belongs to a known
    // range.
    type(reservation_book::accountOf(QStringLiteral("595555"), 30));
    ASSERT_TRUE(tabTo(named(QStringLiteral("HolderName"))));
    type(QStringLiteral("كريم"));
    key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    settle(150);
    ASSERT_EQ(repo().costs(TransferScope::cash).size(), 1);
    // Focus on the shell itself counts as lost, since no control of the page would receive the
    // next key.
    EXPECT_TRUE(focused() && focused() != shell) << "after the cost's save the focus is on " << describe(focused());
    ASSERT_TRUE(tabTo(named(QStringLiteral("CostTile"))));
    key(Qt::Key_Space); // selects
    settle();
    EXPECT_TRUE(focused() && focused() != shell) << "after selecting the cost the focus is on " << describe(focused());
    // The button acts on the selected cost, so the tile has to be selected before this.
    ASSERT_TRUE(tabTo(texted(QStringLiteral("تجهيز للترحيل"))));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return repo().costs(TransferScope::cash).first().ready; }));
    settle(150);

    EXPECT_EQ(tabsIntoBar, 0) << "up to the cost";
    // The transfer.
    ASSERT_TRUE(openByBar(QStringLiteral("الترحيل")));
    ASSERT_TRUE(tabTo(named(QStringLiteral("DoneTransfer"))));
    key(Qt::Key_Return);
    // The confirmation is optional: if no overlay opens in time, the transfer is taken to have
    // started without a question.
    if (waitUntil([this] { return topOverlay() != nullptr; }, 1000)) {
        ASSERT_TRUE(tabTo(named(QStringLiteral("ConfirmButton"))));
        key(Qt::Key_Return);
    }
    // Has a longer limit of its own, and the store's status decides, not what the page shows.
    ASSERT_TRUE(waitUntil([this] { return repo().sheets(Channel::cash).first().status == SheetStatus::transferred; }, 3000));

    const Sheet s = repo().sheets(Channel::cash).first();
    const QList<ReaderRow> rows = repo().readerRows(s.id);
    ASSERT_EQ(rows.size(), 3);
    // Row i must hold reader i with amount i: 1500, 2750 and 900. A focus that skipped or repeated
    // a line would mix them up.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows.at(i).readerId, readers.at(i).id);
        EXPECT_EQ(rows.at(i).sums.home, amounts.at(i).toLongLong());
    }
    ASSERT_EQ(repo().payments(s.id).size(), 1);
    EXPECT_EQ(repo().payments(s.id).first().amount, 250);
    EXPECT_EQ(tabsIntoBar, 0) << "a Tab of the day landed in the side bar";
}
