// The monthly cycle page: rows, grades and legend, the cycle editor and the
// percent-limits editor with what they send, updates in place and the print,
// over chosen replies.
#include "chosen_replies.h"

#include "core/format.h"

#include "ui/admin/admin_settings.h"
#include "ui/frame/amounts.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/show_more.h"
#include "ui/frame/tile_row.h"
#include "ui/management/admin_overview.h"
#include "ui/management/cycle.h"
#include "ui/management/cycle_card.h"
#include "ui/management/gov_scope.h"
#include "ui/management/grow_bar.h"
#include "ui/management/shared.h"
#include "ui/reports/report_preview.h"
#include "ui/roles/admin_shell.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonObject>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace models;
using namespace ui;
using chosen::branch;
using chosen::collected;

namespace {

// Drives the monthly cycle page and its two editors through real clicks and keys, with a fake
// server behind them. A test fills the chosen replies first, then shows the page, since the page
// reads them as it loads. It then checks either what is on screen or what the replies recorded as
// sent. The page's version counter tells whether it heard of a save or refresh, and its load
// counter whether it fetched again. Widget pointers kept across an update prove that rows and
// fields are changed in place rather than rebuilt.
const QString maysan = QStringLiteral("ميسان");
const QString basra = QStringLiteral("البصرة");

// Waits for the dialog to open. A timeout fails the test without stopping it and returns null, so
// a caller that goes on to use the dialog should assert on it first.
QWidget *dialogOf(QWidget *window)
{
    QWidget *d = nullptr;
    EXPECT_TRUE(mgmt::waitFor([&] { return (d = mgmt::openDialog(window)) != nullptr; }));
    return d;
}

// Gives null while the form has no error label, which is why the waits below test the pointer
// before asking whether it is visible.
QLabel *formError(QWidget *dialog) { return dialog->findChild<QLabel *>(QStringLiteral("FormError")); }

} // namespace

class Cycle : public ChosenTest
{
protected:
    // Six branches of one governorate and one of another, with figures set on both sides of the
    // grade limits: against a cycle of 1,000, a collected 800 and 799 straddle 80%, and 600 and
    // 599 straddle 60%. "a" goes over its cycle, "b" has collected money but no cycle, and "x" has
    // a cycle but no collection. The lists are assigned, not appended to, so a second call starts
    // afresh.
    void fourBranches()
    {
        replies.branches = {branch("a", QStringLiteral("فرع مبيعات العمارة"), maysan, 1000000),
                            branch("b", QStringLiteral("فرع مبيعات المجر"), maysan, 0),
                            branch("c", QStringLiteral("فرع مبيعات الكحلاء"), maysan, 1000),
                            branch("d", QStringLiteral("فرع مبيعات الميمونة"), maysan, 1000),
                            branch("e", QStringLiteral("فرع مبيعات قلعة صالح"), maysan, 1000),
                            branch("f", QStringLiteral("فرع مبيعات علي الغربي"), maysan, 1000),
                            branch("x", QStringLiteral("فرع مبيعات الزبير"), basra, 1000)};
        replies.collection = {collected("a", "2026-03", 1200000), collected("b", "2026-03", 5000),
                              collected("c", "2026-03", 800), collected("d", "2026-03", 799),
                              collected("e", "2026-03", 600), collected("f", "2026-03", 599)};
    }
};

TEST_F(Cycle, RowsGradesAndLegend)
{
    as(QStringLiteral("admin"), maysan);
    fourBranches();
    auto *page = show(new CyclePage);
    const QList<CycleCard *> cards = page->cards();
    ASSERT_EQ(cards.size(), 6); // in the loaded order, the other governorate's out
    // What one card must show. Empty figures mean that they are not compared for that row; bar is
    // the filled share, from 0 to 1.
    struct Row
    {
        const char *name;
        QString chip;
        QStringList figures;
        qreal bar;
    };
    const QList<Row> rows = {
        {"120 %", QStringLiteral("120%  جيد"), {QStringLiteral("1,000,000 د.ع"), QStringLiteral("1,200,000 د.ع")}, 1.0},
        {"no cycle", QStringLiteral("بلا دورة"), {QStringLiteral("—"), QStringLiteral("5,000 د.ع")}, 0.0},
        {"80.0 good", QStringLiteral("80.0%  جيد"), {QStringLiteral("1,000 د.ع"), QStringLiteral("800 د.ع")}, 0.8},
        {"79.9 minimum", QStringLiteral("79.9%  الحد الأدنى"), {}, 0.799},
        {"60 minimum", QStringLiteral("60.0%  الحد الأدنى"), {}, 0.6},
        {"59.9 low", QStringLiteral("59.9%  منخفض"), {}, 0.599},
    };
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(cards[i]->chipText(), rows[i].chip) << rows[i].name;
        if (!rows[i].figures.isEmpty()) {
            EXPECT_EQ(cards[i]->figureTexts(), rows[i].figures) << rows[i].name;
        }
        // The bar stops at full: 1,200,000 of 1,000,000 is 120% on the chip but 1.0 here, while
        // 799 of 1,000 gives 0.799.
        EXPECT_NEAR(cards[i]->bar()->target(), rows[i].bar, 1e-9) << rows[i].name;
        EXPECT_NE(cards[i]->editButton(), nullptr);
    }
    // With no cycle there is nothing to divide by, so the 5,000 collected must leave the bar at
    // exactly zero.
    EXPECT_EQ(cards[1]->bar()->target(), 0);
    // This test chooses no limits of its own, so the legend reads 80 and 60, the same bounds that
    // the chips above were graded by.
    EXPECT_EQ(page->legendTexts(), (QStringList{QStringLiteral("جيد 80% فأكثر"), QStringLiteral("الحد الأدنى 60% فأكثر"),
                                                 QStringLiteral("منخفض أقل من 60%")}));
    EXPECT_NE(page->findChild<QPushButton *>(QStringLiteral("CycleSetup")), nullptr);
    EXPECT_NE(page->findChild<QPushButton *>(QStringLiteral("LimitsSetup")), nullptr);

    // The print: the rows in order, "" as the rating of no cycle.
    const reports::Report r = page->report();
    // The file name carries the month on show, so it follows the month of the chosen collection.
    EXPECT_EQ(r.fileName, QStringLiteral("varnod_cycle_2026-03"));
    chosen::savePdf(r, QStringLiteral("cycle"));
}

TEST_F(Cycle, TheDirectorOnlyLooks)
{
    as(QStringLiteral("director"));
    fourBranches();
    // Limits belong to a governorate. These differ from the 80 and 60 of the previous test, so the
    // legend further down shows whose limits are used.
    replies.govSettings = {chosen::limits(basra, 70, 50)};
    auto *page = show(new CyclePage);
    // No governorate is chosen yet, so the branches of both are listed: six and one.
    EXPECT_EQ(page->cards().size(), 7);
    EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("CycleSetup")), nullptr);
    EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("LimitsSetup")), nullptr);
    for (CycleCard *c : page->cards())
        EXPECT_EQ(c->editButton(), nullptr);
    // With several governorates on show no single pair of limits would describe all the rows, so
    // there is no legend.
    EXPECT_TRUE(page->legendTexts().isEmpty());
    // A governorate chosen: the rows re-cut and its own legend, no request.
    const int requests = int(fake->requests.size());
    GovScope::choose(basra);
    // Gives queued updates, and any request they might start, a turn before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(int(fake->requests.size()), requests);
    ASSERT_EQ(page->cards().size(), 1);
    // Only "x" is left: nothing collected of its 1,000 is 0.0%, which is a low grade and not the
    // "no cycle" chip.
    EXPECT_EQ(page->cards()[0]->chipText(), QStringLiteral("0.0%  منخفض"));
    EXPECT_EQ(page->legendTexts().first(), QStringLiteral("جيد 70% فأكثر"));
}

TEST_F(Cycle, TheCycleEditorFollowsTheFieldAndSendsWhatChanged)
{
    as(QStringLiteral("admin"), maysan);
    replies.branches = {branch("a", QStringLiteral("فرع مبيعات العمارة"), maysan, 1000000),
                        branch("b", QStringLiteral("فرع مبيعات المجر"), maysan, 0),
                        branch("c", QStringLiteral("فرع مبيعات الكحلاء"), maysan, 2000)};
    auto *page = show(new CyclePage, 1000, 860);
    // From the second row's edit button: that branch is chosen.
    page->cards()[1]->editButton()->click();
    QWidget *dialog = dialogOf(m_window.get());
    ASSERT_NE(dialog, nullptr);
    auto *pick = dialog->findChild<QComboBox *>(QStringLiteral("CycleBranchPick"));
    auto *field = dialog->findChild<AmountField *>(QStringLiteral("CycleAmount"));
    ASSERT_TRUE(pick && field);
    EXPECT_EQ(pick->currentData().toString(), QStringLiteral("b"));
    // Finds a branch's row in the editor by its branchId property, as all the rows share one
    // object name. It returns null for an unknown id, and value and checked use the result
    // directly, so they may be given only ids that are listed.
    const auto line = [&](const char *id) -> QWidget * {
        for (QWidget *w : dialog->findChildren<QWidget *>(QStringLiteral("CycleLine")))
            if (w->property("branchId").toString() == QLatin1String(id))
                return w;
        return nullptr;
    };
    const auto value = [&](const char *id) { return line(id)->findChild<QLabel *>(QStringLiteral("CycleValue"))->text(); };
    const auto checked = [&](const char *id) {
        return line(id)->findChild<QLabel *>(QStringLiteral("CycleMark"))->property("checked").toBool();
    };
    EXPECT_TRUE(checked("b"));
    EXPECT_FALSE(checked("a"));
    EXPECT_EQ(value("a"), QStringLiteral("1,000,000 د.ع"));
    EXPECT_EQ(value("b"), QStringLiteral("لم تُحدَّد"));
    // The field gets its focus some time after the dialog opens; waiting for it here keeps that
    // late focus from mixing with the typing below.
    ASSERT_TRUE(mgmt::waitFor([&] { return field->edit()->hasFocus(); }));
    // Kept from before the typing: finding the same label afterwards shows that the row was
    // updated and not built again.
    QLabel *valueB = line("b")->findChild<QLabel *>(QStringLiteral("CycleValue"));
    // Typing: the row follows in place, the field keeps its focus.
    QTest::keyClicks(field->edit(), QStringLiteral("1500000"));
    EXPECT_EQ(field->text(), QStringLiteral("1,500,000"));
    EXPECT_EQ(value("b"), QStringLiteral("1,500,000 د.ع"));
    EXPECT_EQ(line("b")->findChild<QLabel *>(QStringLiteral("CycleValue")), valueB);
    EXPECT_EQ(dialog->findChild<AmountField *>(QStringLiteral("CycleAmount")), field);
    EXPECT_TRUE(field->edit()->hasFocus());
    // Another branch by its row: the same field takes its text; cleared.
    QTest::mouseClick(line("a"), Qt::LeftButton);
    EXPECT_EQ(pick->currentData().toString(), QStringLiteral("a"));
    EXPECT_TRUE(checked("a"));
    EXPECT_EQ(field->text(), QStringLiteral("1,000,000"));
    EXPECT_EQ(field->findChild<QLabel *>(QStringLiteral("FieldLabel"))->text(), QStringLiteral("الدورة الشهرية لـ فرع مبيعات العمارة"));
    // The field reads the new branch's figure, not the one left: no refusal
    // of another text, and a digit typed at its end makes it longer.
    EXPECT_TRUE(ui::amountRefusal(*field).isEmpty());
    // Typing must start at the end of the text: 1,000,000 with a 5 added becomes 10,000,005,
    // grouped again as it is typed.
    QTest::keyClick(field->edit(), Qt::Key_End);
    QTest::keyClicks(field->edit(), QStringLiteral("5"));
    EXPECT_EQ(field->text(), QStringLiteral("10,000,005"));
    EXPECT_EQ(field->amount(), 10000005);
    EXPECT_TRUE(ui::amountRefusal(*field).isEmpty());
    // An emptied field counts as a cycle of zero: the row says that none is set, and the save
    // sends amount 0.
    field->edit()->selectAll();
    QTest::keyClick(field->edit(), Qt::Key_Backspace);
    EXPECT_EQ(value("a"), QStringLiteral("لم تُحدَّد"));
    EXPECT_TRUE(field->edit()->hasFocus());
    // Taken just before the save, so a higher count at the end can only come from a load started
    // after it.
    const int loads = page->view()->loadsStarted();
    mgmt::press(dialog, "SaveButton");
    ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; }));
    // One call per changed branch, in order; the unchanged one sends nothing.
    ASSERT_EQ(replies.cycles.size(), 2);
    EXPECT_EQ(replies.cycles[0], (QJsonObject{{"branch", "a"}, {"amount", 0}}));
    EXPECT_EQ(replies.cycles[1], (QJsonObject{{"branch", "b"}, {"amount", 1500000}}));
    // The page hears of the save once the form's task resumes, which may come
    // a turn of the loop after the dialog has gone.
    EXPECT_TRUE(mgmt::waitFor([&] { return page->version() >= 1; }));
    // The wait accepts one or more; this line pins it to exactly one, so a save of two branches is
    // announced once and not once per branch.
    EXPECT_EQ(page->version(), 1);
    // The reload has to finish before the test ends or reads the load count.
    settleView(page);
    EXPECT_GT(page->view()->loadsStarted(), loads);
}

// A form saved from a row's edit button goes on to the next row's, as every
// list does: the editor takes the focus only once the dialog has noted
// where it came from.
TEST_F(Cycle, ASaveFromARowGoesOnToTheNextRow)
{
    as(QStringLiteral("admin"), maysan);
    replies.branches = {branch("a", QStringLiteral("فرع مبيعات العمارة"), maysan, 1000000),
                        branch("b", QStringLiteral("فرع مبيعات المجر"), maysan, 0),
                        branch("c", QStringLiteral("فرع مبيعات الكحلاء"), maysan, 2000)};
    auto *page = show(new CyclePage, 1000, 860);
    ASSERT_EQ(page->cards().size(), 3);
    // Saved once the field has the focus, and saved at once (the field's
    // deferred focus must not land in the form gone).
    for (bool atOnce : {false, true}) {
        // Fetched anew on each pass, since the save before it has reloaded the page. Focus and
        // Return open the editor from the keyboard, which gives the dialog a button to have come
        // from.
        QPushButton *first = page->cards()[0]->editButton();
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Return);
        QWidget *dialog = nullptr;
        if (atOnce) {
            // No waiting here: a wait would run the event loop and let the field's deferred focus
            // arrive, which is the very case this pass has to avoid. The dialog must therefore be
            // open as soon as the key has been handled.
            dialog = mgmt::openDialog(m_window.get());
        } else {
            dialog = dialogOf(m_window.get());
            ASSERT_NE(dialog, nullptr);
            auto *field = dialog->findChild<AmountField *>(QStringLiteral("CycleAmount"));
            ASSERT_TRUE(mgmt::waitFor([&] { return field->edit()->hasFocus(); }));
        }
        ASSERT_NE(dialog, nullptr) << atOnce;
        mgmt::press(dialog, "SaveButton");
        ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; }));
        settleView(page);
        // One more turn of the loop after the reload, for a focus change that is still queued.
        QCoreApplication::processEvents();
        // Both passes start at row 0, so both must end on row 1's button, even though nothing was
        // changed in the editor.
        EXPECT_EQ(QApplication::focusWidget(), page->cards()[1]->editButton()) << (atOnce ? "at once" : "after the focus");
    }
}

// The amount rule holds for every branch's text, not only the one in the
// field: a fraction typed for one branch stops the save with its reason,
// naming that branch when another is on show, and nothing is sent.
TEST_F(Cycle, ARefusedCycleOfAnyBranchStopsTheSave)
{
    as(QStringLiteral("admin"), maysan);
    replies.branches = {branch("a", "A", maysan, 1), branch("b", "B", maysan, 2)};
    auto *page = show(new CyclePage, 1000, 860);
    page->findChild<QPushButton *>(QStringLiteral("CycleSetup"))->click();
    QWidget *dialog = dialogOf(m_window.get());
    auto *field = dialog->findChild<AmountField *>(QStringLiteral("CycleAmount"));
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("1500.50"));
    // The signal is emitted by hand, so that the editor takes the text without depending on
    // setText to announce it.
    Q_EMIT field->changed(field->text());
    for (QWidget *w : dialog->findChildren<QWidget *>(QStringLiteral("CycleLine")))
        if (w->property("branchId").toString() == QLatin1String("b")) {
            // Moving to "b" takes the field away from "a", whose 1500.50 now lives only in what
            // the editor remembers. The 77 typed here is valid, so any refusal must come from "a".
            QTest::mouseClick(w, Qt::LeftButton);
            field->setText(QStringLiteral("77"));
            Q_EMIT field->changed(field->text());
        }
    mgmt::press(dialog, "SaveButton");
    ASSERT_TRUE(mgmt::waitFor([&] { return formError(dialog) && formError(dialog)->isVisible(); }));
    EXPECT_EQ(formError(dialog)->text(), QStringLiteral("دورة ") + format::isolate(QStringLiteral("A"))
                                             + QStringLiteral(" — المبلغ بالدينار كاملاً: لا فاصلة فيه ولا كسور"));
    // "b" had a valid change, yet it was not sent either: all the texts are checked before the
    // first call goes out.
    EXPECT_TRUE(replies.cycles.isEmpty());
    // Back on that branch: the field shows the refusal, the form the bare reason.
    for (QWidget *w : dialog->findChildren<QWidget *>(QStringLiteral("CycleLine")))
        if (w->property("branchId").toString() == QLatin1String("a"))
            QTest::mouseClick(w, Qt::LeftButton);
    mgmt::press(dialog, "SaveButton");
    // The label is still visible from the first refusal, so waiting for visibility would pass at
    // once on the old text. That text began with the branch's name, so the wait looks for the
    // reason at the very start.
    ASSERT_TRUE(mgmt::waitFor([&] { return formError(dialog) && formError(dialog)->text().startsWith(QStringLiteral("المبلغ")); }));
    EXPECT_EQ(formError(dialog)->text(), QStringLiteral("المبلغ بالدينار كاملاً: لا فاصلة فيه ولا كسور"));
    EXPECT_TRUE(replies.cycles.isEmpty());
}

TEST_F(Cycle, TheFirstFailureStopsTheSave)
{
    as(QStringLiteral("admin"), maysan);
    replies.branches = {branch("a", "A", maysan, 1), branch("b", "B", maysan, 2), branch("c", "C", maysan, 3)};
    // Counted from zero: the first call, for "a", succeeds and the second, for "b", fails.
    replies.failCycleAt = 1;
    auto *page = show(new CyclePage, 1000, 860);
    page->findChild<QPushButton *>(QStringLiteral("CycleSetup"))->click();
    QWidget *dialog = dialogOf(m_window.get());
    auto *field = dialog->findChild<AmountField *>(QStringLiteral("CycleAmount"));
    // Arabic-Indic digits are read as their numbers.
    field->setText(QStringLiteral("١٠"));
    Q_EMIT field->changed(field->text());
    // Changes the two other branches too, so that three calls are due and the failure falls in the
    // middle.
    for (QWidget *w : dialog->findChildren<QWidget *>(QStringLiteral("CycleLine")))
        if (w->property("branchId").toString() != QLatin1String("a")) {
            QTest::mouseClick(w, Qt::LeftButton);
            field->setText(QStringLiteral("77"));
            Q_EMIT field->changed(field->text());
        }
    mgmt::press(dialog, "SaveButton");
    ASSERT_TRUE(mgmt::waitFor([&] { return formError(dialog) && formError(dialog)->isVisible(); }));
    EXPECT_EQ(formError(dialog)->text(), QStringLiteral("تعذّر حفظ الدورة الشهرية — تأكّد من الإنترنت"));
    ASSERT_EQ(replies.cycles.size(), 2); // a stored, b failed, c never sent
    EXPECT_EQ(replies.cycles[0], (QJsonObject{{"branch", "a"}, {"amount", 10}}));
    // "a" was stored, but the save as a whole did not succeed, so the page is not told of it.
    EXPECT_EQ(page->version(), 0);
    mgmt::press(dialog, "CancelButton");
}

TEST_F(Cycle, ThePercentLimits)
{
    as(QStringLiteral("admin"), maysan);
    replies.branches = {branch("a", "A", maysan, 1000)};
    auto *page = show(new CyclePage, 1000, 860);
    // One try at the limits: what is typed, what the server answers, the error expected on the
    // form, and how many requests must have gone out.
    struct Case
    {
        const char *name;
        QString good, least;
        fake::Response answer;
        QString error; // empty: saved
        int sent;
    };
    // The form itself refuses a minimum above good, as 80 over 60, and sends nothing. 120 over 100
    // is in order, so it goes out and the server's message is shown as it came. The 503 also has a
    // message, but the form shows its own words about the connection. 70 and 70 passes, so the two
    // limits may be equal.
    const QList<Case> cases = {
        {"minimum above good", "60", "80", {200, "null"}, QStringLiteral("الحد الأدنى لا يكون أعلى من نسبة «جيد»"), 0},
        {"above 100: the backend's own words", "120", "100",
         {400, R"({"code":"23514","message":"قيم الإعداد غير صحيحة"})"}, QStringLiteral("قيم الإعداد غير صحيحة"), 1},
        {"no connection", "90", "70", {503, R"({"message":"upstream"})"}, QStringLiteral("تعذّر حفظ الإعداد — تأكّد من الإنترنت"), 1},
        {"equal limits", "70", "70", {200, "null"}, {}, 1},
    };
    for (const Case &c : cases) {
        // Emptied on each pass, so the count below belongs to this case alone.
        replies.limitsSent.clear();
        replies.limitsAnswer = c.answer;
        page->findChild<QPushButton *>(QStringLiteral("LimitsSetup"))->click();
        QWidget *dialog = dialogOf(m_window.get());
        ASSERT_NE(dialog, nullptr) << c.name;
        auto *good = dialog->findChild<QLineEdit *>(QStringLiteral("جيد (أخضر) من"));
        auto *least = dialog->findChild<QLineEdit *>(QStringLiteral("الحد الأدنى (برتقالي) من"));
        ASSERT_TRUE(good && least) << c.name;
        // Three digits at most.
        good->clear();
        // The fourth digit is dropped as it is typed, leaving 123. Real key presses are used
        // because a line edit's validator is not consulted by setText.
        QTest::keyClicks(good, QStringLiteral("1234"));
        EXPECT_EQ(good->text(), QStringLiteral("123")) << c.name;
        good->setText(c.good);
        least->setText(c.least);
        mgmt::press(dialog, "SaveButton");
        if (c.error.isEmpty()) {
            ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; })) << c.name;
            settleView(page);
        } else {
            ASSERT_TRUE(mgmt::waitFor([&] { return formError(dialog) && formError(dialog)->isVisible(); })) << c.name;
            EXPECT_EQ(formError(dialog)->text(), c.error) << c.name;
            // The refused form stays open; it has to be gone before the next case, or the wait for
            // a dialog would find this one again.
            mgmt::press(dialog, "CancelButton");
            ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; })) << c.name;
        }
        EXPECT_EQ(replies.limitsSent.size(), c.sent) << c.name;
        if (c.sent) {
            EXPECT_EQ(replies.limitsSent.last().value("good").toInt(), c.good.toInt()) << c.name;
        }
    }
    // Of the four cases only the last was saved, and a refused or failed one leaves the count
    // alone.
    EXPECT_EQ(page->version(), 1);
}

TEST_F(Cycle, TheSettingsPageOpensThePercentLimits)
{
    as(QStringLiteral("admin"), maysan);
    window(1000, 860);
    auto *settings = new AdminSettingsPage;
    hold(settings);
    // The row is found by its object name. Tapping it must lead to the same form that the cycle
    // page's own button opens.
    auto *row = settings->findChild<TileRow *>(QStringLiteral("limits"));
    ASSERT_NE(row, nullptr);
    row->tap();
    QWidget *dialog = dialogOf(m_window.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<QWidget *>(QStringLiteral("PercentLimitsForm")), nullptr);
    shot(m_window.get(), QStringLiteral("cycle-limits-editor"));
    mgmt::press(dialog, "CancelButton");
}

TEST_F(Cycle, TheTwoLimitsDialogsTexts)
{
    as(QStringLiteral("admin"), maysan);
    // Neither 85 nor 65 is a figure used as a limit elsewhere in these tests, so finding them in
    // the form shows that it was filled from the loaded settings.
    replies.govSettings = {chosen::limits(maysan, 85, 65)};
    // One of the two dialogs and what it must show and send. Each edits two of the four figures,
    // but a save carries all four, so sent also covers the pair that is not on the form.
    struct Case
    {
        std::function<void(QWidget *)> open;
        QString title, form;
        QStringList texts;                         // the form's labels, in order
        QList<std::pair<QString, QString>> fields; // name, value
        QList<int> sent;                           // good, minimum, warn, late
    };
    const QString days = QStringLiteral("يوم"), percent = QStringLiteral("%");
    // The starting figures are 85, 65, 3 and 4. The first dialog changes only late, giving 85, 65,
    // 3, 9; the second changes only the minimum, giving 85, 9, 3, 4. The second expects late to be
    // 4 again, so it starts from the chosen settings and not from what the first one sent.
    const Case cases[] = {
        {[](QWidget *host) { admin_home::editLateDays(host); },
         QStringLiteral("مدة تنبيه التأخير"),
         QStringLiteral("LateDaysForm"),
         {QStringLiteral("تُحسب الأيام من تاريخ استلام المبلغ لغاية اليوم."), QStringLiteral("برتقالي ابتداءً من"), days,
          QStringLiteral("أحمر إذا تعدّى"), days},
         {{QStringLiteral("برتقالي ابتداءً من"), QStringLiteral("3")}, {QStringLiteral("أحمر إذا تعدّى"), QStringLiteral("4")}},
         {85, 65, 3, 9}},
        {[](QWidget *host) { admin_home::editPercentLimits(host); },
         QStringLiteral("حدود النسبة الشهرية"),
         QStringLiteral("PercentLimitsForm"),
         {QStringLiteral("جيد (أخضر) من"), percent, QStringLiteral("الحد الأدنى (برتقالي) من"), percent,
          QStringLiteral("وما دون الحد الأدنى منخفض (أحمر).")},
         {{QStringLiteral("جيد (أخضر) من"), QStringLiteral("85")}, {QStringLiteral("الحد الأدنى (برتقالي) من"), QStringLiteral("65")}},
         {85, 9, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form.toStdString());
        window(1000, 700);
        auto *host = new QWidget(m_window.get());
        hold(host);
        c.open(host);
        QWidget *dialog = dialogOf(m_window.get());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("OverlayTitle"))->text(), c.title);
        QWidget *form = dialog->findChild<QWidget *>(c.form);
        ASSERT_NE(form, nullptr);
        QStringList texts;
        // Empty labels are passed over, so a hidden or unused one does not upset the comparison of
        // texts.
        for (QLabel *l : form->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                texts << l->text();
        EXPECT_EQ(texts, c.texts);
        for (const auto &[name, value] : c.fields) {
            auto *field = form->findChild<QLineEdit *>(name);
            ASSERT_NE(field, nullptr) << name.toStdString();
            EXPECT_EQ(field->text(), value);
        }
        // Cleared, the first field keeps its value; the second is sent as typed.
        form->findChild<QLineEdit *>(c.fields[0].first)->clear();
        form->findChild<QLineEdit *>(c.fields[1].first)->setText(QStringLiteral("9"));
        // The list is not emptied between the two cases, so the check is for one more entry than
        // before.
        const int sent = int(replies.limitsSent.size());
        mgmt::press(dialog, "SaveButton");
        ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; }));
        ASSERT_EQ(replies.limitsSent.size(), sent + 1);
        const QJsonObject body = replies.limitsSent.last();
        EXPECT_EQ((QList<int>{body.value("good").toInt(), body.value("minimum").toInt(), body.value("warn").toInt(),
                              body.value("late").toInt()}),
                  c.sent);
    }
}

TEST_F(Cycle, AReloadAndAMonthKeepThePlace)
{
    as(QStringLiteral("admin"), maysan);
    for (int i = 0; i < 25; ++i) {
        // Padded to two digits, b00 to b24, so the ids also sort as text in the order they were
        // made.
        const QString id = QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0'));
        replies.branches.append(branch(id, QStringLiteral("فرع مبيعات رقم %1").arg(i), maysan, 1000));
        // Each branch has its own figure, from 100 to 340.
        replies.collection.append(collected(id, "2026-03", 100 + i * 10));
    }
    auto *page = show(new CyclePage, 1000, 700);
    ShowMore *list = page->list();
    ASSERT_NE(list, nullptr);
    // One press is enough to bring 20 of the 25 rows on show. A rebuilt list would fall back from
    // that number.
    list->moreButton()->press();
    QCoreApplication::processEvents();
    ASSERT_EQ(list->shown(), 20);
    QScrollBar *bar = qobject_cast<QScrollArea *>(page->body())->verticalScrollBar();
    // A place well away from the top, so that a jump back to the start would be noticed.
    bar->setValue(500);
    auto *stepper = page->findChild<MonthStepper *>(QStringLiteral("CycleMonth"));
    stepper->previousButton()->setFocus();
    // The very card objects are kept: equal lists after a load mean that the same widgets were
    // reused, in the same order.
    const QList<CycleCard *> before = page->cards();
    // A month back: its own load; the same rows come, the place stays.
    stepper->previousButton()->click();
    settleView(page);
    EXPECT_EQ(page->month(), QStringLiteral("2026-02"));
    // One call for the first load and one for the new month, with none repeated.
    EXPECT_EQ(replies.collectionCalls, 2);
    EXPECT_EQ(page->list(), list);
    EXPECT_EQ(list->shown(), 20);
    EXPECT_EQ(bar->value(), 500);
    // The click starts a load, and the button must still have the focus afterwards, so that the
    // keyboard can step on through the months.
    EXPECT_EQ(QApplication::focusWidget(), stepper->previousButton());
    EXPECT_EQ(page->cards(), before);
    // The refresh action: new figures for one branch, taken in place.
    replies.collection[0] = collected("b00", "2026-02", 99999);
    page->appBar()->findChild<QPushButton *>(QStringLiteral("refresh"))->click();
    settleView(page);
    // The change of month is a load of its own and leaves the version alone; the refresh is what
    // raises it to 1.
    EXPECT_EQ(page->version(), 1);
    EXPECT_EQ(list->shown(), 20);
    EXPECT_EQ(bar->value(), 500);
    EXPECT_EQ(QApplication::focusWidget(), stepper->previousButton());
    EXPECT_EQ(page->cards(), before);
    // The second figure is the collected one; the first is the cycle.
    EXPECT_EQ(page->cards()[0]->figureTexts()[1], QStringLiteral("99,999 د.ع"));
}

TEST_F(Cycle, Pictures)
{
    // Pictures are made only on request; in an ordinary run this test is skipped before it builds
    // anything.
    if (!ScreenTestShot::wanted())
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    // Two roles, two looks and two widths make eight pictures of the page, and the admin's four
    // passes add one of the editor each.
    for (const char *who : {"admin", "director"}) {
        as(QString::fromLatin1(who), maysan);
        fourBranches();
        for (bool dark : {false, true})
            for (int w : {1360, 420}) {
                // The look is set before the page is made, so the page is built with it from the
                // start.
                applyLook(dark);
                auto *page = show(new CyclePage, w, 860);
                shot(m_window.get(), QStringLiteral("cycle-%1-%2-%3").arg(QLatin1String(who)).arg(w).arg(dark ? "dark" : "light"));
                if (QString::fromLatin1(who) == QLatin1String("admin")) {
                    // Row 1 is the branch without a cycle, so the picture shows the editor opened
                    // on an unset amount.
                    page->cards()[1]->editButton()->click();
                    if (QWidget *d = dialogOf(m_window.get())) {
                        shot(m_window.get(), QStringLiteral("cycle-editor-%1-%2").arg(w).arg(dark ? "dark" : "light"));
                        mgmt::press(d, "CancelButton");
                        // Lets the dialog go before the next page is shown. The result is not
                        // checked, as this test is about the pictures.
                        mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; });
                    }
                }
            }
    }
}
