// The branch home over 1 to 5 years of a branch (branch_year.h): the time
// from building the page to its first paint, and from the store's
// notification of one saved reader row (the commit taken out) to the repaint
// of the home's changed figure, each paired with a label's repaint in the
// same window (the anchor, first on even rounds, last on odd ones), with the
// share of the loaders (the home's and the two mode cards') and each of its
// reads. Before each save the program idles as between two keystrokes.
//
//   bench_home [years=N] [pause=MS]
#include "branch_year.h"
#include "core/format.h"
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/frame/count_up.h"
#include "ui/frame/repo_builder.h"
#include "ui/home/home_page.h"
#include "ui/home/home_view.h"
#include "ui/home/today.h"
#include "ui/home/wide_home.h"
#include "ui/home/mode_card_parts.h"
#include "ui/home/phone_home.h"
#include "ui/home/today_card.h"

#include "screen_bench.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using screen_bench::median;
using screen_bench::PaintWatch;
using screen_bench::waitFor;

// What the home and its two mode cards load after a notification.
double loaders()
{
    // The three loads run back to back under one timer with no widget involved, so 12,500,000 ns
    // comes back as 12.5 ms of reading alone.
    QElapsedTimer t;
    t.start();
    const ui::HomeData d = ui::HomeData::load();
    const ui::ElectronicFigures e = ui::ElectronicFigures::load();
    const models::OverrunsMonthSums o = Repo::instance().overrunsMonth(format::monthKey(format::localNow()));
    Q_UNUSED(d);
    Q_UNUSED(e);
    Q_UNUSED(o);
    return t.nsecsElapsed() / 1e6;
}

// Each read of the home on its own, in ms.
void breakdown()
{
    // The month's key and bounds are worked out ahead of the table so that no timed read pays for
    // them. The lambdas hold them by reference, so they must outlive the loop below.
    Repo &repo = Repo::instance();
    const QString month = format::monthKey(format::localNow());
    const auto [first, last] = format::monthRange(month);
    const QList<models::TransferScope> books = {models::TransferScope::cash, models::TransferScope::electronic};
    const struct
    {
        const char *name;
        std::function<void()> read;
    } reads[] = {
        {"homeStats", [&] { repo.homeStats(); }},
        {"recentCash(cash)", [&] { repo.recentCash({models::Channel::cash}); }},
        {"yearLoads(cash, electronic)", [&] { repo.yearLoads(books, format::localNow().date().year()); }},
        {"dayTransferred(cash, electronic, month)", [&] { repo.dayTransferred(books, first, last); }},
        {"untransferred(cash)", [&] { repo.untransferred({models::Channel::cash}); }},
        {"dayTransferred(electronic, month)", [&] { repo.dayTransferred({models::TransferScope::electronic}, first, last); }},
        {"untransferred(eReaders, ePayments)",
         [&] { repo.untransferred({models::Channel::eReaders, models::Channel::ePayments}); }},
        {"overrunsMonth", [&] { repo.overrunsMonth(month); }},
    };
    // EXPLAIN QUERY PLAN makes SQLite describe how it would run the statement instead of running
    // it. The statement is written out here and is not tied to the reads above, so a change to one
    // of them does not show in this plan.
    if (qEnvironmentVariableIsSet("VARNOD_BENCH_PLAN")) {
        const QString sql = QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT t.date, r.home_amount FROM reader_rows r JOIN sheets s ON s.id = r.sheet_id "
            "JOIN transfers t ON t.id = s.transfer_id WHERE t.scope IN ('cash', 'electronic') AND t.date BETWEEN ? AND ?");
        for (const Row &r : repo.query(sql, {first, last}))
            std::printf("  plan: %s\n", qPrintable(r.value(QStringLiteral("detail")).toString()));
    }
    std::printf("the reads one by one (median of 5)\n");
    for (const auto &r : reads) {
        // The median drops a lone slow run: 9, 2, 3, 2 and 2 ms give 2, where the mean would give
        // 3.6.
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            r.read();
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("  %-42s %7.2f ms\n", r.name, median(times));
    }
}

} // namespace

// Fills a store, times the single reads, then opens the home and saves a row seven times at each
// of two widths. The application object must come before any widget, and the store must be filled
// before a page loads from it.
int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    QTemporaryDir dir;
    Repo &repo = screen_bench::openStore(dir);
    screen_bench::programLook();

    const int years = branch_year::yearsOf(argc, argv);
    // Kept for its ids: the save in each round below writes to its openSheet, openRow and reader.
    const branch_year::Year year = branch_year::fill(repo, years);
    std::printf("%d year(s) of a branch: %lld sheets, %lld reader rows, %lld costs\n", years,
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM sheets"))),
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows"))),
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM costs"))));
    breakdown();
    // Holds SQL statements split at semicolons, so one with a semicolon inside it would be cut in
    // two. The second breakdown repeats the same reads for comparison, and what the statements
    // change stays in place for the home's rounds.
    if (qEnvironmentVariableIsSet("VARNOD_BENCH_INDEX")) {
        for (const QString &statement : qEnvironmentVariable("VARNOD_BENCH_INDEX").split(QLatin1Char(';'), Qt::SkipEmptyParts))
            repo.exec(statement);
        std::printf("with %s\n", qPrintable(qEnvironmentVariable("VARNOD_BENCH_INDEX")));
        breakdown();
    }

    const int pauseMs = screen_bench::pauseOf(argc, argv);
    std::printf("medians of 7 alternating pairs, %d ms idle before each save; load average %s\n", pauseMs,
                screen_bench::loadAverage().constData());
    // When the notification starts: the commit is over by then.
    QElapsedTimer clock;
    clock.start();
    qint64 notifiedAt = 0;
    // Connected before a page exists: Qt calls directly connected slots in the order of
    // connection, so the stamp is taken ahead of slots a page connects later. Each emission
    // overwrites it, so the last one counts.
    QObject::connect(&repo, &Repo::changed, &app, [&] { notifiedAt = clock.nsecsElapsed(); });
    for (const int width : {1360, 400}) {
        std::vector<double> opens, reloads, loads, openLoads, anchorOpens, anchors;
        for (int round = 0; round < 7; ++round) {
            // A local of the round: its destructor deletes the page and the label with it, and the
            // next round builds from nothing.
            QWidget win;
            win.setLayoutDirection(Qt::RightToLeft);
            win.resize(width, 860);
            auto *col = new QVBoxLayout(&win);
            col->setContentsMargins(0, 0, 0, 0);
            // The anchor: a label of the same window, repainted with a new text.
            auto *anchor = new QLabel(QStringLiteral("0"), &win);
            col->addWidget(anchor);
            win.show();
            QCoreApplication::processEvents();
            const auto anchorRun = [&](std::vector<double> &into) {
                const qint64 start = clock.nsecsElapsed();
                anchor->setText(QString::number(round + 1000 * int(into.size())));
                // repaint() paints before it returns, where update() would only schedule it, so
                // the clock can be read on the next line.
                anchor->repaint();
                into.push_back((clock.nsecsElapsed() - start) / 1e6);
            };

            openLoads.push_back(loaders());
            // Over seven rounds the label goes first four times and last three times, so a machine
            // that slows down during the run affects both sides about alike.
            if (round % 2 == 0)
                anchorRun(anchorOpens);
            QElapsedTimer t;
            t.start();
            auto *page = new ui::HomePage;
            col->addWidget(page, 1);
            PaintWatch watch;
            // The filter goes on only once the builder holds data, so a paint of an earlier state
            // does not end the measurement.
            waitFor([&] { return page->builder()->state() == ui::RepoBuilder::State::Data; });
            QWidget *view = page->view();
            view->installEventFilter(&watch);
            waitFor([&] { return watch.painted; });
            opens.push_back(t.nsecsElapsed() / 1e6);
            if (round % 2 == 1)
                anchorRun(anchorOpens);
            QTest::qWait(100);

            // The first section card's count changes with today's cash.
            QWidget *changed = page->view()->wide() ? static_cast<QWidget *>(page->view()->wide()->today()->total())
                                                    : page->view()->phone()->todayCard()->amount();
            changed->installEventFilter(&watch);
            screen_bench::pause(pauseMs);
            if (round % 2 == 0)
                anchorRun(anchors);
            // Cleared after the idle time and the label's run, or a paint from then would end the
            // wait at once, and before the save, so that a paint caused by it is not wiped out.
            watch.painted = false;
            // The amount goes from 5000 to 5006 over the rounds and starts again at 5000 for the
            // second width, so no two saves in a row carry the same one.
            repo.saveReaderRow(year.openSheet, year.openRow, year.reader,
                               models::LoadSums::of(models::AccountType::home, 5000 + round), 3);
            waitFor([&] { return watch.painted; });
            reloads.push_back((clock.nsecsElapsed() - notifiedAt) / 1e6);
            if (round % 2 == 1)
                anchorRun(anchors);
            loads.push_back(loaders());
            changed->removeEventFilter(&watch);
        }
        std::printf("home at %d x 860 over %d year(s) (median of %zu)\n", width, years, opens.size());
        std::printf("  opened (construction to first paint): %.1f ms, loaders %.1f ms; anchor %.2f ms (%.0fx)\n",
                    median(opens), median(openLoads), median(anchorOpens), median(opens) / median(anchorOpens));
        // The share compares two separate measurements: loaders of 6 ms against a reload of 24 ms
        // print as 25 %. The page's own reads are not timed, so it is an estimate.
        std::printf("  reloaded after one saved reader row (notification to repaint): %.1f ms, loaders %.1f ms "
                    "(%.0f %%); anchor %.2f ms (%.0fx)\n",
                    median(reloads), median(loads), 100.0 * median(loads) / median(reloads), median(anchors),
                    median(reloads) / median(anchors));
    }
    std::printf("load average at the end %s\n", screen_bench::loadAverage().constData());
    return 0;
}
