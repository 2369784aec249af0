// The costs page over a book of 2,000 costs: time to open it (first load
// and build, laid out and painted), time to reload it after one saveCost,
// and what typing into the cost form costs the store (loads started).
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/costs/cost_editor.h"
#include "ui/costs/costs_page.h"
#include "ui/frame/repo_builder.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"
#include "screen_bench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using screen_bench::settle;
using screen_bench::median;

namespace {

// Key by key, Arabic letters too (QTest::keyClicks takes ASCII only).
void typeText(QWidget *w, const QString &text)
{
    // Each character becomes a key press of its own, with the letter carried in the event's text
    // and no real key code, because a line edit inserts from that text. sendEvent delivers at
    // once, so the widget has handled one character, and sent its change signals, before the next
    // is made.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

} // namespace

int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    QTemporaryDir dir;
    Repo &repo = screen_bench::openStore(dir);
    screen_bench::plainLook(app);

    constexpr int count = 2000;
    {
        // One transaction holds all the seeded costs, so they share a single commit. The dates run
        // over 300 days from 2026-01-01, so the last is 2026-10-27 and the costs saved later for
        // 2026-12-01 fall after every seeded one.
        Repo::Tx tx(repo);
        for (int i = 0; i < count; ++i) {
            Repo::CostInput in;
            in.type = models::costTypes().at(i % 22);
            in.parts = {{models::CostPart::labor, 1000 + i}};
            in.accountNo = QString::number(595555000000LL + i);
            in.holder = QStringLiteral("مشترك %1").arg(i);
            in.date = QDate(2026, 1, 1).addDays(i % 300).toString(Qt::ISODate);
            repo.saveCost(in);
        }
        tx.commit();
    }

    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1360, 860);
    auto *col = new QVBoxLayout(&window);
    // The empty window is shown and settled here so that its own first show is not counted in the
    // first page's opening time.
    window.show();
    settle();

    // The store's part: the list read alone, and a write without a page.
    QList<double> reads, writes;
    // No page exists yet, so these writes are the baseline taken off the reload time at the end.
    // Their account numbers start at 595555800000, clear of the seeded ones, which end at
    // 595555001999.
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<models::Cost> listed = repo.costs(models::TransferScope::cash, false);
        reads << timer.nsecsElapsed() / 1e6;
        Repo::CostInput in;
        in.type = models::CostType::of(1);
        in.accountNo = QString::number(595555800000LL + run);
        in.date = QStringLiteral("2026-12-01");
        // Restarting here leaves the building of the input out of the write's time.
        timer.restart();
        repo.saveCost(in);
        writes << timer.nsecsElapsed() / 1e6;
    }

    QList<double> opens, reloads, syncParts, laterParts;
    int loadsPerSave = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto *page = new ui::CostsPage(models::TransferScope::cash);
        col->addWidget(page);
        page->show();
        settle();
        page->repaint();
        opens << timer.nsecsElapsed() / 1e6;

        Repo::CostInput in;
        in.type = models::CostType::of(1);
        in.accountNo = QString::number(595555900000LL + run);
        in.date = QStringLiteral("2026-12-01");
        // Taken after the page has settled, so its opening load is left out of the difference.
        const int loadsBefore = page->builder()->loadsStarted();
        timer.restart();
        repo.saveCost(in);
        const double afterSave = timer.nsecsElapsed() / 1e6;
        settle();
        const double afterSettle = timer.nsecsElapsed() / 1e6;
        page->repaint();
        reloads << timer.nsecsElapsed() / 1e6;
        syncParts << afterSave;
        // What remains once saveCost has returned: with 9 ms at its return and 12 ms after the
        // repaint, 3 ms is recorded here.
        laterParts << reloads.last() - afterSave;
        // Read after settling, so a load started late counts too. Only the last run's number is
        // kept and printed.
        loadsPerSave = page->builder()->loadsStarted() - loadsBefore;
        Q_UNUSED(afterSettle);
        // The page must go before the next run, or it would still share the layout and be there
        // for the next save.
        delete page;
        settle();
    }

    // Typing into the form: count the page's loads while a number and a
    // name are typed.
    auto *page = new ui::CostsPage(models::TransferScope::cash);
    col->addWidget(page);
    page->show();
    settle();
    // Read before the form opens, so loads caused by opening it count along with those caused by
    // typing.
    const int before = page->builder()->loadsStarted();
    auto task = ui::costs_page::editCost(&window, std::nullopt, models::TransferScope::cash, std::nullopt);
    settle();
    auto *account = window.findChild<QLineEdit *>(QStringLiteral("AccountNo"));
    auto *name = window.findChild<QLineEdit *>(QStringLiteral("HolderName"));
    // Without both fields nothing is typed, and the count covers the opening alone.
    if (account && name) {
        // This is the account number of seeded cost 123. Its 12 digits and the 7 characters of the
        // name make the 19 keys printed below.
        typeText(account, QStringLiteral("595555000123"));
        typeText(name, QStringLiteral("علي حسن"));
    }
    settle();
    const int typedLoads = page->builder()->loadsStarted() - before;

    std::printf("costs page, %d costs of the book, 1360x860 offscreen, median of %lld runs\n", count,
                static_cast<long long>(opens.size()));
    std::printf("  Repo::costs of the book alone:  %7.2f ms\n", median(reads));
    std::printf("  saveCost without a page:        %7.2f ms  (the write and its commit)\n", median(writes));
    std::printf("  open (load, build, paint):      %7.2f ms  (frame budget 16 ms)\n", median(opens));
    std::printf("  saveCost with the page shown:   %7.2f ms  (write, reload, update, paint)\n", median(reloads));
    // The two parts are medians taken separately, so they need not add up exactly to the line
    // above.
    std::printf("    of which inside saveCost:     %7.2f ms  (write, %d load of the list, in-place update)\n",
                median(syncParts), loadsPerSave);
    std::printf("    of which after it:            %7.2f ms  (old rows deleted, new rows shown, painted)\n",
                median(laterParts));
    // A difference of two medians from separate loops, not a median of paired differences.
    std::printf("  the page's share of it:         %7.2f ms  (frame budget 16 ms)\n", median(reloads) - median(writes));
    std::printf("  page loads while typing a form: %d (%s)\n", typedLoads, account ? "19 keys typed" : "form not found");
    return 0;
}
