// The auditor's page of one reader day of 300 bills: its opening, and its
// reload after one tick, from the store's notification (the write's commit
// taken out, as in bench_screen_reloads) to the repaint of the page updated
// in place, paired run by run with a label's repaint in the same window,
// the two in alternating order, each after an idle pause (pause=MS, 200
// unless named). Against one 16 ms frame; medians of 15 runs.
// VARNOD_BENCH_WHO=1 also prints what one tick painted: each widget class,
// how often and its own paint time, and what it moved, resized or laid out.
#include "core/platform/platform.h"
#include "ui/frame/repo_builder.h"
#include "wait_for.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/readers/audit_bill_row.h"
#include "ui/readers/audit_day_page.h"
#include "screen_bench.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <string>
#include <cstdio>

using screen_bench::settle;
using screen_bench::median;

namespace {

// Each widget class's paint events and their own time while armed.
class PaintsByClass : public QObject
{
public:
    bool armed = false;
    struct Seen
    {
        int count = 0;
        double ms = 0;
    };
    std::map<std::string, Seen> seen;
    std::map<std::string, int> moved;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!armed || !o->isWidgetType())
            return false;
        if (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::LayoutRequest) {
            std::string what = std::string(o->metaObject()->className()) + " " + o->objectName().toStdString();
            if (e->type() == QEvent::Resize) {
                const auto *r = static_cast<QResizeEvent *>(e);
                what += " resized " + std::to_string(r->oldSize().width()) + "x" + std::to_string(r->oldSize().height())
                        + " to " + std::to_string(r->size().width()) + "x" + std::to_string(r->size().height());
            } else {
                what += e->type() == QEvent::Move ? " moved" : " laid out";
            }
            ++moved[what];
            return false;
        }
        if (e->type() != QEvent::Paint)
            return false;
        armed = false; // the event itself, not the filters inside it
        QElapsedTimer t;
        t.start();
        o->event(e);
        Seen &s = seen[std::string(o->metaObject()->className()) + " " + o->objectName().toStdString()];
        ++s.count;
        s.ms += t.nsecsElapsed() / 1e6;
        armed = true;
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    QTemporaryDir dir;
    Repo &repo = screen_bench::openStore(dir);
    screen_bench::plainLook(app);

    const QString reader = repo.saveReader({}, QStringLiteral("سعد كاظم"), QStringLiteral("14"),
                                           models::PersonRole::reader, true);
    repo.saveSettings({{QStringLiteral("reader_id"), reader}, {QStringLiteral("account_username"), QStringLiteral("auditor1")}});
    for (int i = 0; i < 300; ++i) {
        Repo::NewBill b;
        b.accountNo = QStringLiteral("1234567%1").arg(i, 5, 10, QLatin1Char('0'));
        b.amount = 5000 + i;
        testing_support::waitFor(repo.addBill(b));
    }
    const models::ReaderDay day = repo.sendBills(false, models::PayKind::cash).constFirst();
    Repo::BillFilter f;
    f.dayId = day.id;
    const QList<models::Bill> bills = repo.bills(f);

    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1360, 860);
    auto *col = new QVBoxLayout(&window);
    auto *anchor = new QLabel(QStringLiteral("0"), &window);
    col->addWidget(anchor);
    window.show();
    settle();

    // When the notification starts: the commit is over by then.
    QElapsedTimer clock;
    clock.start();
    qint64 notifiedAt = 0;
    QObject::connect(&repo, &Repo::changed, &window, [&] { notifiedAt = clock.nsecsElapsed(); });

    const int pauseMs = screen_bench::pauseOf(argc, argv);
    std::printf("auditor's day page: one reader day of %lld bills, 1360x860 offscreen, median of 15 runs, "
                "%d ms idle before each tick\n",
                static_cast<long long>(bills.size()), pauseMs);
    QList<double> opens, ticks, labels, writes;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto *page = new ui::AuditDayPage(day, QStringLiteral("سعد كاظم — ختم 14"));
        col->addWidget(page, 1);
        page->show();
        settle();
        page->repaint();
        opens << timer.nsecsElapsed() / 1e6;

        const auto anchorRun = [&] {
            const qint64 start = clock.nsecsElapsed();
            anchor->setText(QString::number(run));
            anchor->repaint();
            labels << (clock.nsecsElapsed() - start) / 1e6;
        };
        // Idle as between two ticks of a person (pause=MS).
        screen_bench::pause(pauseMs);
        if (run % 2 == 0)
            anchorRun();
        const int before = page->builder()->loadsStarted();
        const qint64 start = clock.nsecsElapsed();
        // The auditor's tick on the row's box: each turns its bill over (the
        // first ten are ticked, then untick).
        QCheckBox *box = page->rows().at(run % 10)->checkBox();
        box->click();
        writes << (clock.nsecsElapsed() - start) / 1e6;
        if (box->isChecked() != (run < 10))
            std::printf("  (the tick did not land)\n");
        // The reload and the repaint of what it changed, as the event loop runs them.
        settle();
        ticks << (clock.nsecsElapsed() - notifiedAt) / 1e6;
        if (page->builder()->loadsStarted() == before)
            std::printf("  (no reload ran)\n");
        if (run % 2 == 1)
            anchorRun();
        if (qEnvironmentVariableIsSet("VARNOD_BENCH_WHO") && run == 3) {
            // One more tick, its paints by class (outside the figures).
            PaintsByClass who;
            qApp->installEventFilter(&who);
            screen_bench::pause(pauseMs);
            who.armed = true;
            page->rows().at(9)->checkBox()->click();
            settle();
            who.armed = false;
            qApp->removeEventFilter(&who);
            std::printf("  one tick painted:\n");
            for (const auto &[name, s] : who.seen)
                std::printf("    %-60s %3d x %7.3f ms\n", name.c_str(), s.count, s.ms);
            std::printf("  one tick moved, resized or laid out:\n");
            for (const auto &[name, n] : who.moved)
                std::printf("    %-70s %3d x\n", name.c_str(), n);
            page->rows().at(9)->checkBox()->click();
            settle();
        }
        delete page;
        settle();
    }
    std::printf("  open                                   %7.2f ms\n", median(opens));
    std::printf("  tick, notification to repaint          %7.2f ms   (aim 8 ms)\n", median(ticks));
    std::printf("  the box's press to the end of its write %7.2f ms\n", median(writes));
    std::printf("  anchor: a label's repaint              %7.3f ms   (ratio %.0f)\n", median(labels),
                median(ticks) / median(labels));
    return 0;
}
