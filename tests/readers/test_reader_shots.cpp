// Every reader screen and the bill sheet drawn wide and narrow, light and
// dark, over a store with bills in both books, sent days, a refusal and an
// auditor's edit: nothing may stand outside the window, and with
// VARNOD_SHOTS the pictures are saved to be looked at.
#include "reader_fixture.h"

#include "data/store/repo.h"
#include "ui/frame/amount_field.h"
#include "ui/readers/confirm_sheet.h"
#include "ui/readers/load_type_picker.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_collection_page.h"
#include "ui/readers/reader_edits_page.h"
#include "ui/readers/reader_home.h"
#include "ui/readers/reader_statements_page.h"
#include "ui/readers/reader_year.h"
#include "ui/readers/refused_bills_page.h"
#include "ui/roles/reader_shell.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace testing_support;
using models::PayKind;

namespace {

// Widgets shown inside `root` that reach past its right or left edge.
QStringList outside(QWidget *root)
{
    // Collects one "name@left,right" entry for each widget that sticks out, so an empty list means
    // the window is in order and a filled one can go straight into the failure message.
    QStringList out;
    const QRect box = root->rect();
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() == 0 || qobject_cast<QScrollArea *>(w->parentWidget()))
            continue;
        // Only what a scroll area does not hold: content inside one scrolls.
        bool scrolled = false;
        // The walk begins at the parent, so a scroll area itself is still measured while what it
        // holds is exempt. It ends at `root`, whose own parents have no say.
        for (QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p)) {
                scrolled = true;
                break;
            }
        if (scrolled)
            continue;
        // A widget's position is relative to its parent, so it is mapped to `root` before it is
        // compared with the window's edges.
        const QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
        // One pixel of slack on each side. QRect::right() is left + width - 1, so in a window 420
        // wide the edge is 419: a widget ending at 420 passes, one ending at 421 is listed.
        if (r.left() < box.left() - 1 || r.right() > box.right() + 1)
            out << w->objectName() + QStringLiteral("@") + QString::number(r.left()) + QLatin1Char(',') +
                       QString::number(r.right());
    }
    return out;
}

// Fills the store once per test, then `look` draws whole pages and `sheetLook` draws the bill
// sheet, each in four passes: light and dark, 1360 and 420 wide.
class ReaderShots : public ReaderTest
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        at(9, 0, 3);
        addBill(QStringLiteral("591234000170"), 25000);
        addBill(QStringLiteral("591234000188"), 12000, PayKind::cash, true, 30000, false,
                models::AccountType::commercialHigh);
        // Sent before the later bills are added, so those stay out of this sending and the screens
        // have both kinds to show.
        Repo::instance().sendBills(false, PayKind::cash);
        at(10);
        addBill(QStringLiteral("591234000196"), 45000, PayKind::cash, false, 45000, false,
                models::AccountType::industrial);
        addBill(QStringLiteral("59123400019"), 7500, PayKind::electronic, false, std::nullopt, false,
                models::AccountType::government);
        addBill(QStringLiteral("591234000204"), 1250000);
        addBill(QStringLiteral("959123400017"), 3000, PayKind::cash, true, 9000, true);
        Repo::instance().logRefused(QStringLiteral("591234000212"), 5000,
                                    u"مكررة — استلمها قارئ آخر في هذا النصف من الشهر"_s);
        // The oldest bill is sent: the auditor may correct it.
        const models::Bill oldest = Repo::instance().bills().last();
        // Counts on bills() being newest first, so that last() is the 25000 bill added at the top.
        // The account number is handed back unchanged and the amount becomes 24000, which gives
        // the edits page a row.
        Repo::instance().editBill(oldest, oldest.accountNo, 24000, u"مدقق أحمد"_s, models::AccountType::home);
    }

    // Draws `make`'s page in the reader's shell at both widths and looks.
    void look(const QString &name, const std::function<QWidget *()> &make, bool overrun = false)
    {
        // Set on every call, not just for the overrun pictures, because the setting outlives one
        // call: the plain collection page drawn after "home_overruns" has to turn it off again.
        ui::reader_app::setReaderOverrun(overrun);
        for (const bool dark : {false, true})
            for (const int width : {1360, 420}) {
                applyLook(dark, false);
                ui::ReaderPage *page = shell(width, 860);
                // An empty `make` means the shell's own first page is the one to look at.
                // Otherwise it is called anew in each of the four passes, so no page widget is
                // shared between windows.
                if (make) {
                    start(ui::reader_app::open(page->currentPage(), make()));
                    QCoreApplication::processEvents();
                }
                QTest::qWait(30);
                const QStringList bad = outside(m_window.get());
                // EXPECT rather than ASSERT: a page that sticks out still gets its picture, and
                // the other widths and looks are still tried.
                EXPECT_TRUE(bad.isEmpty()) << name.toStdString() << " " << width << ": "
                                           << bad.join(QStringLiteral(" ")).toStdString();
                shot(m_window.get(), QStringLiteral("reader_%1_%2_%3").arg(name).arg(width).arg(dark ? "dark" : "light"));
            }
        applyLook(false, false);
    }

    // `then` may type into the sheet or press its buttons before it is measured, but must leave it
    // open: the account field is used afterwards to send Escape.
    void sheetLook(const QString &name, std::optional<models::BillRead> r, ui::bill_scanner::ConfirmOptions o,
                   const std::function<void(ui::ConfirmSheet *)> &then = {})
    {
        for (const bool dark : {false, true})
            for (const int width : {1360, 420}) {
                applyLook(dark, false);
                ui::ReaderPage *page = shell(width, 900);
                // The lambda captures nothing and takes all it needs as parameters. Parameters are
                // copied into the coroutine's frame and live while the sheet is open; captures
                // would die with the temporary lambda at the end of this statement.
                start([](QWidget *p, std::optional<models::BillRead> r,
                         ui::bill_scanner::ConfirmOptions o) -> QCoro::Task<> {
                    auto asked = ui::bill_scanner::confirmBill(p, r, o);
                    (void)co_await asked;
                }(page, r, o));
                ui::ConfirmSheet *s = sheet();
                ASSERT_NE(s, nullptr);
                if (then)
                    then(s);
                QTest::qWait(30);
                const QStringList bad = outside(m_window.get());
                EXPECT_TRUE(bad.isEmpty()) << name.toStdString() << " " << width << ": "
                                           << bad.join(QStringLiteral(" ")).toStdString();
                shot(m_window.get(), QStringLiteral("sheet_%1_%2_%3").arg(name).arg(width).arg(dark ? "dark" : "light"));
                // Escape ends the question, and waitDone() lets the coroutine finish before the
                // next pass puts up another shell.
                QTest::keyClick(s->accountField(), Qt::Key_Escape);
                ASSERT_TRUE(waitDone());
            }
        applyLook(false, false);
    }
};

} // namespace

TEST_F(ReaderShots, Screens)
{
    look(QStringLiteral("home"), {});
    look(QStringLiteral("home_overruns"), {}, true);
    look(QStringLiteral("collection_cash"), [] { return new ui::ReaderCollectionPage(PayKind::cash); });
    look(QStringLiteral("collection_overruns"), [] { return new ui::ReaderCollectionPage(PayKind::cash); }, true);
    look(QStringLiteral("collection_electronic"), [] { return new ui::ReaderCollectionPage(PayKind::electronic); });
    look(QStringLiteral("statements"), [] { return new ui::ReaderStatementsPage(PayKind::cash); });
    look(QStringLiteral("statement_days"), [] {
        auto *p = new ui::ReaderStatementsPage(PayKind::cash);
        p->chooseMonth(QStringLiteral("2026-03"));
        return p;
    });
    look(QStringLiteral("year"), [] { return new ui::ReaderYear; });
    look(QStringLiteral("refused"), [] { return new ui::RefusedBillsPage; });
    look(QStringLiteral("edits"), [] {
        auto *p = new ui::ReaderEditsPage;
        p->setTab(1);
        return p;
    });
}

TEST_F(ReaderShots, Sheets)
{
    ui::bill_scanner::ConfirmOptions manual;
    manual.pay = PayKind::cash;
    // Does nothing, as no check here looks at what is pinned.
    manual.onPin = [](std::optional<PayKind>) {};
    sheetLook(QStringLiteral("manual"), std::nullopt, manual, [](ui::ConfirmSheet *s) {
        s->accountField()->setText(QStringLiteral("591234000170"));
        s->amountField()->setText(QStringLiteral("25000"));
    });
    models::BillRead struck;
    struck.account = QStringLiteral("591234000170");
    struck.struck = true;
    // A copy of `manual`, so it keeps the cash book and the pin callback and differs in the
    // overrun alone.
    ui::bill_scanner::ConfirmOptions overrun = manual;
    overrun.overrun = true;
    sheetLook(QStringLiteral("struck"), struck, overrun);
    models::BillRead corrected;
    corrected.account = QStringLiteral("591234000188");
    corrected.total = 30000;
    ui::bill_scanner::ConfirmOptions correction;
    correction.title = u"تصحيح القائمة"_s;
    correction.pay = PayKind::cash;
    // The same figures as the part payment stored in SetUp: 12000 paid of a total of 30000, which
    // leaves 18000 open.
    correction.paid = 12000;
    correction.stored = ui::bill_scanner::ConfirmOptions::Stored{12000, true};
    sheetLook(QStringLiteral("part_correction"), corrected, correction);
    ui::bill_scanner::ConfirmOptions industrial = manual;
    industrial.rememberedType = models::AccountType::industrial;
    // Saving is tried with an amount of 0 and a remembered industrial type, and the picture is
    // taken of what the sheet shows then.
    sheetLook(QStringLiteral("picker_industrial"), std::nullopt, industrial, [](ui::ConfirmSheet *s) {
        s->amountField()->setText(QStringLiteral("0"));
        s->save();
    });
}
