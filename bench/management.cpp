// The management dashboard over 200 branches, a year of months and 400
// pending days: building it (construction to first paint) and taking a new
// overview in place (reload to repaint), against a 16 ms frame, paired with
// a label repainted in the same window. VARNOD_BENCH_SPANS=1 also prints
// where an update's time goes.
#include "core/format.h"
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/frame/count_up.h"
#include "ui/frame/loaded_view.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/dashboard_body.h"

#include "screen_bench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

namespace {

using screen_bench::median;
using screen_bench::PaintWatch;
using screen_bench::waitFor;

// Gives the same figures for the same salt within one day. The salt moves only the home sums and
// the branch of each pending day, so two salts give overviews of equal size with different
// figures.
ui::AdminOverview overview(int salt)
{
    const QStringList govs{QStringLiteral("البصرة"), QStringLiteral("ميسان"), QStringLiteral("ذي قار"), QStringLiteral("المثنى")};
    const int year = format::localNow().date().year();
    ui::AdminOverview o;
    for (int i = 0; i < 200; ++i) {
        models::BranchInfo b;
        b.id = QStringLiteral("branch-%1").arg(i);
        b.name = QStringLiteral("فرع مبيعات رقم %1").arg(i);
        b.governorate = govs[i % 4];
        b.monthlyCycle = 50000000;
        o.branches << b;
        for (int m = 1; m <= 12; ++m) {
            models::LoadSums s;
            // Branch 3 in month 2 gets 23 million with salt 0 and 24 million with salt 1. The
            // remainder wraps, as for branch 5 in month 5, where 40 becomes 0, so each sum lies
            // between 0 and 39 million.
            s.home = 1000000LL * ((i * 7 + m + salt) % 40);
            s.commercial = 300000LL * ((i + m) % 9);
            const QString key = QStringLiteral("%1-%2").arg(year).arg(m, 2, 10, QLatin1Char('0'));
            o.collection[b.id][key] = s;
            o.electronic[b.id][key] = models::LoadSums::of(models::AccountType::home, 100000LL * ((i + m) % 5));
            models::OverrunMonth om;
            om.branchId = b.id;
            om.month = key;
            // Odd months go to overruns and even ones to eOverruns, six of each for a branch.
            // Every seventh branch, counted from 0, still gets its rows, but with nothing
            // collected.
            om.scope = m % 2 ? models::TransferScope::overruns : models::TransferScope::eOverruns;
            om.collected = 50000LL * (i % 7);
            o.overrunMonths << om;
        }
    }
    for (int d = 0; d < 400; ++d) {
        models::PendingDay p;
        // 13 and 200 have no common factor, so the 400 days reach each branch exactly twice: d = 1
        // and d = 201 both land on branch 13 with salt 0. Salt 1 moves each day to the next
        // branch.
        p.branchId = QStringLiteral("branch-%1").arg((d * 13 + salt) % 200);
        p.channel = d % 5 == 0 ? models::Channel::eReaders : models::Channel::cash;
        p.amount = 10000 + d;
        p.workAge = d % 9;
        p.day = format::todayKey();
        o.pending << p;
    }
    return o;
}

// Where an update's time goes (VARNOD_BENCH_SPANS=1): each figure of the
// overview, the widgets taking them, and the layout and paint after.
void printSpans(ui::AdminDashboard *page, const ui::AdminOverview &next)
{
    const auto span = [](const char *what, const auto &f) {
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < 5; ++k)
            f();
        // Divides by the five runs and by 1e6 at once: 10,000,000 ns in all prints as 2.00 ms.
        // This is a mean, so one slow run shows in it.
        std::printf("    %-28s %.2f ms\n", what, t.nsecsElapsed() / 5e6);
    };
    QTest::qWait(1500); // the entrances and count-ups of the build are over
    const ui::AdminOverview scoped = ui::onlyInScope(next);
    const ui::AdminOverview v = scoped.view(ui::admin_dashboard::adminMode());
    std::printf("  spans:\n");
    span("scope cut", [&] { (void)ui::onlyInScope(next); });
    span("mode view", [&] { (void)scoped.view(ui::admin_dashboard::adminMode()); });
    span("late and warned days", [&] {
        (void)v.late(models::CycleGrade::low);
        (void)v.late(models::CycleGrade::minimum);
    });
    span("follow-up entries", [&] { (void)v.followUps(); });
    span("grade counts", [&] { (void)v.gradeCounts(); });
    span("month and year totals", [&] {
        (void)v.monthTotal();
        (void)v.yearTotal();
    });
    span("governorate ranking", [&] { (void)v.governorateRanking(); });
    span("branch ranking", [&] { (void)v.branchRanking(); });
    span("strips", [&] {
        (void)scoped.overrunsStrip();
        (void)scoped.electronicStrip();
    });
    const ui::AdminOverview first = overview(0);
    int k = 0;
    // The runs go first, next, first, next, first, so each brings different figures to the
    // widgets, and the single apply of next further down is a change again. The scope cut is
    // counted in this time.
    span("widgets take a result", [&] { page->body()->apply(ui::onlyInScope(k++ % 2 ? next : first)); });
    PaintWatch watch;
    page->body()->hero()->month()->installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    page->body()->apply(ui::onlyInScope(next));
    const double applied = t.nsecsElapsed() / 1e6;
    waitFor([&] { return watch.painted; });
    // The timer has run on from before the apply, so the apply's own time is taken off: 11 ms in
    // all with 3 ms applied prints as 8.00.
    std::printf("    %-28s %.2f ms\n", "then layout and paint", t.nsecsElapsed() / 1e6 - applied);
}

} // namespace

// Each round builds a dashboard, then swaps the data behind its loader and reloads it, seven
// rounds at each of two widths. The role is saved first, so that it is in the store before a
// dashboard is built.
int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    QTemporaryDir dir;
    Repo &repo = screen_bench::openStore(dir);
    repo.saveSettings({{QStringLiteral("account_role"), QStringLiteral("director")}});
    screen_bench::programLook();

    const bool spans = qEnvironmentVariableIsSet("VARNOD_BENCH_SPANS");
    const int pauseMs = screen_bench::pauseOf(argc, argv);
    // Each page's loader shares this object and reads it anew on each load, so assigning to
    // *current and then calling reload() is how a new overview reaches the page.
    auto current = std::make_shared<ui::AdminOverview>(overview(0));
    const ui::AdminOverview second = overview(1);
    for (const int width : {1360, 420}) {
        std::vector<double> builds, applies, anchors;
        // A round begins by putting the salt 0 figures back, as the one before it left the second
        // overview in place.
        for (int round = 0; round < 7; ++round) {
            *current = overview(0);
            QWidget win;
            win.setLayoutDirection(Qt::RightToLeft);
            win.resize(width, 860);
            auto *col = new QVBoxLayout(&win);
            col->setContentsMargins(0, 0, 0, 0);
            auto *anchor = new QLabel(QStringLiteral("مرساة"), &win);
            col->addWidget(anchor);
            win.show();
            QCoreApplication::processEvents();

            QElapsedTimer t;
            t.start();
            auto *page = new ui::AdminDashboard([current]() -> QCoro::Task<ui::AdminOverview> {
                ui::AdminOverview copy = *current;
                co_return copy;
            });
            col->addWidget(page, 1);
            PaintWatch watch;
            waitFor([&] { return page->body() != nullptr; });
            page->body()->installEventFilter(&watch);
            waitFor([&] { return watch.painted; });
            builds.push_back(t.nsecsElapsed() / 1e6);
            QTest::qWait(100);
            // Idle as a person between two looks (pause=MS); the anchor
            // first on every other round.
            screen_bench::pause(pauseMs);
            const auto anchorRun = [&] {
                PaintWatch anchorWatch;
                anchor->installEventFilter(&anchorWatch);
                // The label and the page share the timer t, so this may run before the restart for
                // the reload or after the reload's time is stored, but not in between.
                t.restart();
                anchor->setText(QStringLiteral("مرساة %1").arg(round));
                waitFor([&] { return anchorWatch.painted; });
                anchors.push_back(t.nsecsElapsed() / 1e6);
                anchor->removeEventFilter(&anchorWatch);
            };
            if (round % 2 == 0)
                anchorRun();

            *current = second;
            watch.painted = false;
            QWidget *month = page->body()->hero()->month();
            month->installEventFilter(&watch);
            t.restart();
            page->reload();
            // A paint alone does not end the wait while the view is still busy.
            waitFor([&] { return !page->view()->busy() && watch.painted; });
            applies.push_back(t.nsecsElapsed() / 1e6);

            if (round % 2 == 1)
                anchorRun();
            // Runs once for each width, after both times of the round are stored, because it puts
            // other data on the page and waits 1.5 s.
            if (spans && round == 0)
                printSpans(page, second);
        }
        std::printf("dashboard at %d x 860: 200 branches, 12 months, 400 pending days (median of %zu, %d ms idle "
                    "before each apply)\n",
                    width, builds.size(), pauseMs);
        std::printf("  built (construction to first paint): %.1f ms (%.1f frames of 16 ms)\n", median(builds),
                    median(builds) / 16.0);
        std::printf("  a new overview applied in place (reload to repaint): %.1f ms (%.2f frames)\n", median(applies),
                    median(applies) / 16.0);
        std::printf("  anchor, a label repainted in the same window: %.2f ms\n", median(anchors));
    }
    return 0;
}
