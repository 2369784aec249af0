// The three tabs of the transfer page over a year of a branch: daily sheets of
// the cash and electronic books (five meter readers and three lists a day on
// cash, three readers on electronic), two transfers a month in each book, 48
// closures of the cash book and half a month made ready. Prints the time of
// each tab's reload after one store notification (load, update, paint) and
// of its first opening.
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/repo_builder.h"
#include "ui/transfers/closures.h"
#include "ui/transfers/completed_transfers.h"
#include "ui/transfers/new_transfer.h"
#include "screen_bench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

using screen_bench::settle;
using screen_bench::median;

namespace {

// Fills the store through the Repo calls alone. The people go in first and are read back, because
// the rows and payments below take the stored records. readers.at(r) needs at least five readers
// in that list, and constFirst() needs the cashier saved just before it, since neither call
// tolerates a missing element.
void fill(Repo &repo)
{
    using models::Channel;
    QList<models::Reader> readers;
    for (int i = 0; i < 5; ++i)
        repo.saveReader({}, QStringLiteral("قارئ %1").arg(i), QString::number(i + 1), models::PersonRole::reader, true);
    repo.saveReader({}, QStringLiteral("أمين الصندوق"), QStringLiteral("9"), models::PersonRole::cashier, true);
    readers = repo.readers();
    const models::Reader cashier = repo.cashiers().constFirst();
    QDate day(2025, 12, 1);
    const QDate last(2026, 11, 30);
    // Both ends are included: 1 December 2025 to 30 November 2026 is 365 days, so two channels
    // open 730 sheets.
    for (; day <= last; day = day.addDays(1)) {
        const QString key = day.toString(Qt::ISODate);
        for (const Channel ch : {Channel::cash, Channel::eReaders}) {
            const QString sheet = repo.openSheet(ch, key).id;
            const int people = ch == Channel::cash ? 5 : 3;
            for (int r = 0; r < people; ++r) {
                models::LoadSums s;
                // The sums differ by reader and, for home, by day: reader index 2 on the 7th gets
                // 100000 + 2000 + 7 = 102007 home and 21000 commercial.
                s.home = 100000 + r * 1000 + day.day();
                s.commercial = 20000 + r * 500;
                repo.saveReaderRow(sheet, {}, readers.at(r), s, 10 + r);
            }
            if (ch == Channel::cash)
                for (int p = 0; p < 3; ++p)
                    repo.savePayment(sheet, {}, QStringLiteral("5955550000%1").arg(p + 10), models::AccountType::home,
                                     5000 + p, cashier, {});
            // Set after the sheet's rows and payments are saved and before the transfer further
            // down, so on a day that ends a half the sheet is already marked when the transfer
            // runs.
            repo.setSheetReady(sheet, true);
        }
        // Two transfers a month in each book; the last half month stays ready.
        const bool halfEnds = day.day() == 15 || day == QDate(day.year(), day.month(), day.daysInMonth());
        // 15 November 2026 still passes and 30 November does not, which leaves the sheets of 16 to
        // 30 November untransferred for the first tab to show.
        if (halfEnds && day < QDate(2026, 11, 16)) {
            repo.transfer(models::TransferScope::cash, key);
            repo.transfer(models::TransferScope::electronic, key);
        }
    }
    // 48 closures: per month two halves and two monthly ones (one corrected later).
    for (QDate m(2025, 12, 1); m <= last; m = m.addMonths(1)) {
        const QString mk = m.toString(QStringLiteral("yyyy-MM"));
        // The offset is one less than the month's length because m is already its first day:
        // February 2026 gives 1 + 27, the 28th.
        const QString end = m.addDays(m.daysInMonth() - 1).toString(Qt::ISODate);
        repo.saveClosure({}, models::ClosureKind::half, models::TransferScope::cash, mk + QStringLiteral("-01"),
                         mk + QStringLiteral("-15"));
        repo.saveClosure({}, models::ClosureKind::half, models::TransferScope::cash, mk + QStringLiteral("-16"), end);
        repo.saveClosure({}, models::ClosureKind::month, models::TransferScope::cash, mk + QStringLiteral("-01"), end);
        // Repeats the arguments of the call above, making four calls a month and 48 over the
        // twelve months.
        repo.saveClosure({}, models::ClosureKind::month, models::TransferScope::cash, mk + QStringLiteral("-01"), end);
    }
}

} // namespace

int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    QTemporaryDir dir;
    // The temporary directory is deleted with dir, so dir has to outlive every use of the store.
    Repo &repo = screen_bench::openStore(dir);
    screen_bench::plainLook(app);
    repo.saveSettings({{QStringLiteral("monthly_cycle"), QStringLiteral("60000000")}});

    QElapsedTimer fillTimer;
    fillTimer.start();
    fill(repo);
    // Nanoseconds divided by 1e6 keep the fraction of a millisecond that elapsed() would cut off.
    const double fillMs = fillTimer.nsecsElapsed() / 1e6;

    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1360, 860);
    auto *col = new QVBoxLayout(&window);
    // Shown and settled before any tab is timed, so the window's own first show is not counted in
    // the first opening.
    window.show();
    settle();

    struct Tab
    {
        const char *name;
        std::function<QWidget *()> make;
        // Takes the plain QWidget that make returned and casts it down unchecked, so it may only
        // be given a widget from the same entry.
        std::function<ui::RepoBuilder *(QWidget *)> builder;
    };
    const QList<Tab> tabs{
        {"new transfer (half a month ready)", [] { return new ui::NewTransfer(models::TransferScope::cash); },
         [](QWidget *w) { return static_cast<ui::NewTransfer *>(w)->builder(); }},
        {"completed (24 transfers)", [] { return new ui::Completed(models::TransferScope::cash); },
         [](QWidget *w) { return static_cast<ui::Completed *>(w)->builder(); }},
        {"closures (48, 12 months)", [] { return new ui::Closures(models::TransferScope::cash); },
         [](QWidget *w) { return static_cast<ui::Closures *>(w)->builder(); }},
    };
    std::printf("transfer page tabs over a year: %d sheets, %lld cash transfers, 48 closures (fill %.0f ms)\n",
                int(repo.sheets(models::Channel::cash).size() + repo.sheets(models::Channel::eReaders).size()),
                static_cast<long long>(repo.transfers(models::TransferScope::cash).size()), fillMs);
    std::printf("1360x860 offscreen, median of 9 runs\n");
    for (const Tab &tab : tabs) {
        QList<double> opens, reloads;
        for (int run = 0; run < 9; ++run) {
            QElapsedTimer timer;
            timer.start();
            QWidget *w = tab.make();
            col->addWidget(w);
            w->show();
            settle();
            // Paints at once instead of queuing a paint event, so the painting falls inside the
            // measured time.
            w->repaint();
            opens << timer.nsecsElapsed() / 1e6;
            ui::RepoBuilder *b = tab.builder(w);
            // Read before the notification: if the count has not moved afterwards, the measured
            // time covers no load, and a line in the output says so.
            const int before = b->loadsStarted();
            timer.restart();
            repo.notify();
            settle();
            w->repaint();
            reloads << timer.nsecsElapsed() / 1e6;
            if (b->loadsStarted() == before)
                std::printf("  (no reload ran for %s)\n", tab.name);
            // Each run builds a new widget, so every opening is a first one. Deleting it also
            // takes it out of the layout, and b must not be used past this point. Settling here
            // keeps leftover events out of the next run's timing.
            delete w;
            settle();
        }
        std::printf("  %-36s reload %7.2f ms, open %7.2f ms\n", tab.name, median(reloads), median(opens));
    }
    return 0;
}
