// The branch home over 1 to 5 years of a branch (branch_year.h): the time
// from building the page to its first paint, and from one saved reader row
// to the repaint of the home, against a 16 ms frame, with the share of the
// loaders (the home's and the two mode cards') and each of its reads.
//
//   bench_home [years=N]
#include "branch_year.h"
#include "core/format.h"
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/frame/components.h"
#include "ui/frame/figures.h"
#include "ui/home/home_page.h"
#include "ui/home/mode_cards.h"

#include "screen_bench.h"

#include <QApplication>
#include <QDir>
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
    if (qEnvironmentVariableIsSet("VARNOD_BENCH_PLAN")) {
        const QString sql = QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT t.date, r.home_amount FROM reader_rows r JOIN sheets s ON s.id = r.sheet_id "
            "JOIN transfers t ON t.id = s.transfer_id WHERE t.scope IN ('cash', 'electronic') AND t.date BETWEEN ? AND ?");
        for (const Row &r : repo.query(sql, {first, last}))
            std::printf("  plan: %s\n", qPrintable(r.value(QStringLiteral("detail")).toString()));
    }
    std::printf("the reads one by one (median of 5)\n");
    for (const auto &r : reads) {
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

int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    QTemporaryDir dir;
    Repo &repo = screen_bench::openStore(dir);
    screen_bench::programLook();

    const int years = branch_year::yearsOf(argc, argv);
    const branch_year::Year year = branch_year::fill(repo, years);
    std::printf("%d year(s) of a branch: %lld sheets, %lld reader rows, %lld costs\n", years,
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM sheets"))),
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows"))),
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM costs"))));
    breakdown();
    if (qEnvironmentVariableIsSet("VARNOD_BENCH_INDEX")) {
        for (const QString &statement : qEnvironmentVariable("VARNOD_BENCH_INDEX").split(QLatin1Char(';'), Qt::SkipEmptyParts))
            repo.exec(statement);
        std::printf("with %s\n", qPrintable(qEnvironmentVariable("VARNOD_BENCH_INDEX")));
        breakdown();
    }

    for (const int width : {1360, 400}) {
        std::vector<double> opens, reloads, loads, openLoads;
        for (int round = 0; round < 7; ++round) {
            QWidget win;
            win.setLayoutDirection(Qt::RightToLeft);
            win.resize(width, 860);
            auto *col = new QVBoxLayout(&win);
            col->setContentsMargins(0, 0, 0, 0);
            win.show();
            QCoreApplication::processEvents();

            openLoads.push_back(loaders());
            QElapsedTimer t;
            t.start();
            auto *page = new ui::HomePage;
            col->addWidget(page);
            PaintWatch watch;
            waitFor([&] { return page->builder()->state() == ui::RepoBuilder::State::Data; });
            QWidget *view = page->view();
            view->installEventFilter(&watch);
            waitFor([&] { return watch.painted; });
            opens.push_back(t.nsecsElapsed() / 1e6);
            QTest::qWait(100);

            // The first section card's count changes with today's cash.
            QWidget *changed = page->view()->wide() ? static_cast<QWidget *>(page->view()->wide()->today()->total())
                                                    : page->view()->phone()->todayCard()->amount();
            watch.painted = false;
            changed->installEventFilter(&watch);
            t.restart();
            repo.saveReaderRow(year.openSheet, year.openRow, year.reader,
                               models::LoadSums::of(models::AccountType::home, 5000 + round), 3);
            waitFor([&] { return watch.painted; });
            reloads.push_back(t.nsecsElapsed() / 1e6);
            loads.push_back(loaders());
            changed->removeEventFilter(&watch);
        }
        std::printf("home at %d x 860 over %d year(s) (median of %zu)\n", width, years, opens.size());
        std::printf("  opened (construction to first paint): %.1f ms (%.1f frames of 16 ms), loaders %.1f ms\n",
                    median(opens), median(opens) / 16.0, median(openLoads));
        std::printf("  reloaded after one saved reader row (notification to repaint): %.1f ms (%.1f frames), "
                    "loaders %.1f ms (%.0f %%)\n",
                    median(reloads), median(reloads) / 16.0, median(loads), 100.0 * median(loads) / median(reloads));
    }
    return 0;
}
