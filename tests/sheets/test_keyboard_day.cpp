// A clerk's whole day in the program's own window with the keyboard alone:
// three readers, a cash-box list, a cost and the transfer. Only key events
// are sent; after every save the keyboard goes on in the page, never down
// the side bar.
#include "sheets_fixture.h"

#include "core/format.h"
#include "data/records/reservation_book.h"
#include "main.h"
#include "ui/costs/cost_editor.h"
#include "ui/costs/cost_type_picker.h"
#include "ui/frame/components.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/shell.h"
#include "ui/frame/side_bar.h"
#include "ui/sheets/list_editor.h"
#include "ui/sheets/reader_row_editor.h"
#include "ui/sheets/sheet_parts.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace models;
using sheetstest::SheetsTest;
using testing_support::waitUntil;

namespace {

class KeyboardDay : public SheetsTest
{
protected:
    void SetUp() override
    {
        SheetsTest::SetUp();
        clock->set(testing_support::localMicros(2026, 3, 9, 10));
        for (const char *name : {"علي", "سعد", "حسن"})
            readers << person(QString::fromUtf8(name), QString::number(readers.size() + 1));
        person(QStringLiteral("منى"), QString(), PersonRole::cashier);
        repo().upsert(QStringLiteral("account_ranges"), {},
                      {{QStringLiteral("prefix"), QStringLiteral("595555")},
                       {QStringLiteral("overruns"), 0},
                       {QStringLiteral("from_serial"), 0},
                       {QStringLiteral("to_serial"), 100},
                       {QStringLiteral("stray"), 0}});
        repo().saveSettings({{"font", "tajawal"}, {"theme", "light"}, {"account_role", "branch"},
                             {"branch_name", "فرع السلام"}});
        app = std::make_unique<VarnodApp>();
        app->setLayoutDirection(Qt::RightToLeft);
        app->resize(1360, 860);
        app->show();
        QApplication::setActiveWindow(app.get());
        ASSERT_TRUE(waitUntil([this] { return !app->showIntro(); }, 5000));
        settle(120);
        shell = app->findChild<ui::Shell *>();
        ASSERT_TRUE(shell);
    }
    void TearDown() override
    {
        app.reset();
        SheetsTest::TearDown();
    }

    static QWidget *focused() { return QApplication::focusWidget(); }
    static std::string describe(QWidget *w)
    {
        if (!w)
            return "nothing";
        return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() + " \""
            + w->accessibleName().toStdString() + "\"";
    }
    bool inSideBar(QWidget *w) const
    {
        ui::SideBar *bar = shell->sideBar();
        return w && bar && (w == bar || bar->isAncestorOf(w));
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *to = focused() ? focused() : app.get();
        const std::string from = describe(to);
        QTest::keyClick(to, Qt::Key(k), mods);
        QTest::qWait(20);
        if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
            ++tabs;
            if (!enteringBar && inSideBar(focused()) && !inSideBar(to))
                ADD_FAILURE() << "a Tab went from " << from << " into the side bar";
            if (!enteringBar && inSideBar(focused()))
                ++tabsIntoBar;
        }
    }
    // Key events for each character; Arabic letters go as the key's text.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(focused(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::qWait(20);
    }
    // Tabs on until `wanted` holds for the focus widget.
    bool tabTo(const std::function<bool(QWidget *)> &wanted, bool back = false)
    {
        for (int i = 0; i < 60; ++i) {
            if (focused() && wanted(focused()))
                return true;
            key(back ? Qt::Key_Backtab : Qt::Key_Tab);
        }
        return focused() && wanted(focused());
    }
    static std::function<bool(QWidget *)> named(const QString &name)
    {
        return [name](QWidget *w) { return w->objectName() == name; };
    }
    static std::function<bool(QWidget *)> texted(const QString &text)
    {
        return [text](QWidget *w) {
            auto *b = qobject_cast<QPushButton *>(w);
            return b && b->text().startsWith(text);
        };
    }
    // Into the side bar from the page (Shift-Tab from its first control),
    // down the bar with the arrow keys, and Enter on `label`.
    bool openByBar(const QString &label)
    {
        enteringBar = true;
        const bool reached = tabTo([](QWidget *w) { return qobject_cast<ui::SideButton *>(w) != nullptr; }, true);
        enteringBar = false;
        if (!reached) {
            ADD_FAILURE() << "Shift-Tab never reached the side bar; focus on " << describe(focused());
            return false;
        }
        // Entered from its end: up the bar, then down.
        for (int i = 0; i < 20 && inSideBar(focused()) && focused()->accessibleName() != label; ++i)
            key(Qt::Key_Up);
        for (int i = 0; i < 20 && inSideBar(focused()) && focused()->accessibleName() != label; ++i)
            key(Qt::Key_Down);
        if (focused()->accessibleName() != label) {
            ADD_FAILURE() << "the arrows never reached " << label.toStdString() << "; focus on " << describe(focused());
            return false;
        }
        key(Qt::Key_Return);
        settle(150);
        if (!focused() || inSideBar(focused()))
            ADD_FAILURE() << "after Enter on " << label.toStdString() << " the focus is on " << describe(focused());
        return focused() && !inSideBar(focused());
    }
    ui::OverlayDialog *overlay() const { return ui::OverlayDialog::topMost(app.get()); }
    bool closed() { return waitUntil([this] { return overlay() == nullptr; }, 2000); }

    QList<Reader> readers;
    std::unique_ptr<VarnodApp> app;
    ui::Shell *shell = nullptr;
    int tabs = 0;
    int tabsIntoBar = 0;
    bool enteringBar = false;
};

} // namespace

TEST_F(KeyboardDay, AClerksDayWithTheKeyboardAlone)
{
    // The first Tab of the window, then the bar.
    key(Qt::Key_Tab);
    ASSERT_TRUE(openByBar(QStringLiteral("الجباية اليومية")));
    ASSERT_TRUE(tabTo(named(QStringLiteral("NewDayButton"))));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([this] { return overlay() != nullptr; }));
    key(Qt::Key_Return); // today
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
        const int before = tabs;
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([this] { return app->findChild<ui::ReaderRowForm *>() != nullptr; })) << i;
        settle();
        type(amounts.at(i));
        key(Qt::Key_Return);
        ASSERT_TRUE(closed()) << i;
        settle(150);
        EXPECT_EQ(tabs, before) << "no Tab between two readers";
        ASSERT_FALSE(inSideBar(focused())) << "after the save of reader " << i;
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
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return shell->stack(shell->index())->depth() == 1; }));
    settle(150);

    EXPECT_EQ(tabsIntoBar, 0) << "up to the sheet made ready";
    // A cost, made ready.
    ASSERT_TRUE(openByBar(QStringLiteral("الكلف")));
    ASSERT_TRUE(tabTo([](QWidget *w) { return qobject_cast<ui::WideAddButton *>(w) != nullptr; })); // "إضافة كلفة"
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return app->findChild<QWidget *>(QStringLiteral("CostTypeField")) != nullptr; }));
    settle();
    ASSERT_TRUE(tabTo(named(QStringLiteral("CostTypeField"))));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return app->findChild<ui::CostTypePicker *>() != nullptr; }));
    settle();
    type(QStringLiteral("فرق"));
    key(Qt::Key_Return);
    settle();
    ASSERT_TRUE(tabTo([](QWidget *w) {
        return w->parentWidget() && w->parentWidget()->objectName() == QStringLiteral("part_inspection");
    }));
    type(QStringLiteral("1000"));
    ASSERT_TRUE(tabTo(named(QStringLiteral("AccountNo"))));
    type(reservation_book::accountOf(QStringLiteral("595555"), 30));
    ASSERT_TRUE(tabTo(named(QStringLiteral("HolderName"))));
    type(QStringLiteral("كريم"));
    key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    settle(150);
    ASSERT_EQ(repo().costs(TransferScope::cash).size(), 1);
    EXPECT_TRUE(focused() && focused() != shell) << "after the cost's save the focus is on " << describe(focused());
    ASSERT_TRUE(tabTo(named(QStringLiteral("CostTile"))));
    key(Qt::Key_Space); // selects
    settle();
    EXPECT_TRUE(focused() && focused() != shell) << "after selecting the cost the focus is on " << describe(focused());
    ASSERT_TRUE(tabTo(texted(QStringLiteral("تجهيز للترحيل"))));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return repo().costs(TransferScope::cash).first().ready; }));
    settle(150);

    EXPECT_EQ(tabsIntoBar, 0) << "up to the cost";
    // The transfer.
    ASSERT_TRUE(openByBar(QStringLiteral("الترحيل")));
    ASSERT_TRUE(tabTo(named(QStringLiteral("DoneTransfer"))));
    key(Qt::Key_Return);
    if (waitUntil([this] { return overlay() != nullptr; }, 1000)) {
        ASSERT_TRUE(tabTo(named(QStringLiteral("ConfirmButton"))));
        key(Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([this] { return repo().sheets(Channel::cash).first().status == SheetStatus::transferred; }, 3000));

    const Sheet s = repo().sheets(Channel::cash).first();
    const QList<ReaderRow> rows = repo().readerRows(s.id);
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows.at(i).readerId, readers.at(i).id);
        EXPECT_EQ(rows.at(i).sums.home, amounts.at(i).toLongLong());
    }
    ASSERT_EQ(repo().payments(s.id).size(), 1);
    EXPECT_EQ(repo().payments(s.id).first().amount, 250);
    EXPECT_EQ(tabsIntoBar, 0) << "a Tab of the day landed in the side bar";
}
