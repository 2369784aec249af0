// The yearly ranking and the monthly cycle over 200 branches with a year of
// months: a new result applied in place (reload to the list's repaint) and a
// governorate chosen (the scope's store notification, or the ranking's own
// governorate picker, to repaint), against a 16 ms frame, each round paired
// with a label repainted in the same window (first and last by turns), every
// measure on a still window (the motions of the one before are over).
#include "core/format.h"
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/show_more.h"
#include "ui/management/cycle.h"
#include "ui/management/gov_scope.h"
#include "ui/management/ranking.h"

#include "screen_bench.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

namespace {

using screen_bench::median;
using screen_bench::PaintWatch;
using screen_bench::waitFor;

ui::RankingData yearOf(int salt)
{
    const int year = format::localNow().date().year();
    ui::RankingData d;
    for (int i = 0; i < 200; ++i) {
        models::BranchInfo b;
        b.id = QStringLiteral("branch-%1").arg(i);
        b.name = QStringLiteral("فرع مبيعات رقم %1").arg(i);
        b.governorate = ui::governorates().at(i % 4);
        b.monthlyCycle = 50000000;
        d.branches << b;
        for (int m = 1; m <= 12; ++m) {
            models::LoadSums s;
            s.home = 1000000LL * ((i * 7 + m + salt) % 40);
            s.commercial = 300000LL * ((i + m) % 9);
            d.collection[b.id][QStringLiteral("%1-%2").arg(year).arg(m, 2, 10, QLatin1Char('0'))] = s;
        }
    }
    return d;
}

template<class Page>
void run(const char *what, int width, std::function<Page *(ui::ranking::Load)> make, std::function<void(Page *)> prepare,
         std::function<void(Page *)> choose)
{
    auto current = std::make_shared<ui::RankingData>(yearOf(0));
    const ui::RankingData second = yearOf(1);
    std::vector<double> applies, chosen, anchors;
    for (int round = 0; round < 7; ++round) {
        *current = yearOf(0);
        ui::GovScope::choose(std::nullopt);
        QWidget win;
        win.setLayoutDirection(Qt::RightToLeft);
        win.resize(width, 860);
        auto *col = new QVBoxLayout(&win);
        col->setContentsMargins(0, 0, 0, 0);
        auto *anchor = new QLabel(QStringLiteral("مرساة"), &win);
        col->addWidget(anchor);
        Page *page = make([current](QString, QString) -> QCoro::Task<ui::RankingData> {
            ui::RankingData copy = *current;
            co_return copy;
        });
        col->addWidget(page, 1);
        win.show();
        waitFor([&] { return page->view()->state() == ui::LoadedView::State::Data && !page->view()->busy(); });
        prepare(page);
        waitFor([&] { return !page->view()->busy(); });
        // Every measure starts on a still window: the entrances and growing
        // bars of the build, the reload and the choice are over.
        const auto still = [] { QTest::qWait(1200); };
        const auto anchorRun = [&] {
            still();
            PaintWatch anchorWatch;
            anchor->installEventFilter(&anchorWatch);
            QElapsedTimer a;
            a.start();
            anchor->setText(QStringLiteral("مرساة %1").arg(round));
            waitFor([&] { return anchorWatch.painted; });
            anchors.push_back(a.nsecsElapsed() / 1e6);
            anchor->removeEventFilter(&anchorWatch);
        };
        // The anchor first and last by turns.
        if (round % 2 == 0)
            anchorRun();

        still();
        *current = second;
        PaintWatch watch;
        page->list()->installEventFilter(&watch);
        QElapsedTimer t;
        t.start();
        page->view()->reload();
        waitFor([&] { return !page->view()->busy() && watch.painted; });
        applies.push_back(t.nsecsElapsed() / 1e6);

        still();
        watch.painted = false;
        t.restart();
        choose(page);
        waitFor([&] { return watch.painted; });
        chosen.push_back(t.nsecsElapsed() / 1e6);

        if (round % 2 == 1)
            anchorRun();
    }
    std::printf("%s at %d x 860: 200 branches, 12 months (median of %zu)\n", what, width, applies.size());
    std::printf("  a new result applied in place (reload to repaint): %.1f ms (%.2f frames of 16 ms)\n", median(applies),
                median(applies) / 16.0);
    std::printf("  a governorate chosen (to repaint): %.1f ms (%.2f frames)\n", median(chosen),
                median(chosen) / 16.0);
    std::printf("  anchor, a label repainted in the same window, taken first and last by turns: %.2f ms (ratio of the "
                "choice %.1f)\n",
                median(anchors), median(chosen) / median(anchors));
}

} // namespace

int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    QTemporaryDir dir;
    Repo &repo = screen_bench::openStore(dir);
    // The department's view: every branch in its rows until a governorate
    // is chosen (the program administrator, who may choose one).
    repo.saveSettings({{QStringLiteral("account_role"), QStringLiteral("sysadmin")}});
    screen_bench::programLook();
    // `bench_management_pages_a [cycle|ranking] [width]`: one page, one width (for a profiler).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int onlyWidth = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    for (const int width : {1360, 420}) {
        if (onlyWidth && width != onlyWidth)
            continue;
        if (only.isEmpty() || only == QLatin1String("cycle"))
            run<ui::CyclePage>(
                "monthly cycle", width, [](ui::ranking::Load l) { return new ui::CyclePage(l); },
                [](ui::CyclePage *) {}, [](ui::CyclePage *) { ui::GovScope::choose(ui::governorates().at(1)); });
        if (only.isEmpty() || only == QLatin1String("ranking"))
            run<ui::RankingPage>(
                "yearly ranking", width, [](ui::ranking::Load l) { return new ui::RankingPage(l); },
                [](ui::RankingPage *p) { p->setYearly(true); },
                [](ui::RankingPage *p) { p->setGovernorate(ui::governorates().at(1)); });
    }
    return 0;
}
