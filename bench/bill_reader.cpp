// The meter reader's bill reading and home: readBill over a frame of 300
// recognised words and the vote's add, in µs per call against the 90 ms
// between frames; the reader's home over 2,000 stored bills, opened and
// reloaded after one more bill, against a 16 ms frame, with a label repaint
// in the same window as the anchor.
#include "core/format.h"
#include "ui/frame/repo_builder.h"
#include "wait_for.h"
#include "core/platform/platform.h"
#include "data/records/bill_reader.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/readers/reader_home.h"
#include "ui/readers/welcome.h"
#include "screen_bench.h"
#include "testsupport.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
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

// A frame of a bill: the account, a date on its line, three amounts below
// and a page of other words around them.
QList<models::TextBit> frameWords()
{
    QList<models::TextBit> words;
    words << models::TextBit{QStringLiteral("591234000170"), 100, 400, 340, 420, 0.93};
    words << models::TextBit{QStringLiteral("12/05/2024"), 360, 400, 460, 420, 0.9};
    words << models::TextBit{QStringLiteral("50000"), 100, 450, 160, 470, 0.9};
    words << models::TextBit{QStringLiteral("20000"), 200, 450, 260, 470, 0.9};
    words << models::TextBit{QStringLiteral("12000"), 300, 450, 360, 470, 0.9};
    // The five bill words count towards the 300, so this adds 295, for i from 0 to 294. They sit
    // in rows of twelve from y = 640 down, clear of the amounts, which end at 470. One in three is
    // a number (1000, 1111 and so on up to 11878), so the page holds other digits besides the
    // bill's own.
    for (int i = 0; words.size() < 300; ++i) {
        const double x = 20 + (i % 12) * 70, y = 40 + (i / 12) * 24;
        const QString text = i % 3 == 0 ? QString::number(1000 + i * 37) : QStringLiteral("word%1").arg(i);
        words << models::TextBit{text, x, y + 600, x + 60, y + 618, 0.8};
    }
    return words;
}

void readingBench()
{
    const QList<models::TextBit> words = frameWords();
    // Matches the start of the frame's account, 591234000170; the two have to change together.
    const QStringList prefixes{QStringLiteral("59")};
    std::vector<double> reads, adds;
    // Kept outside the rounds because the last reading feeds the vote below and is printed at the
    // end, which shows what was actually read.
    std::optional<models::BillRead> r;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer t;
        t.start();
        constexpr int calls = 500;
        for (int i = 0; i < calls; ++i)
            r = bill_reader::readBill(words, prefixes);
        reads.push_back(t.nsecsElapsed() / 1e3 / calls);
        // A new vote for each round, built before the timer restarts, so no round inherits earlier
        // readings and construction is not timed.
        bill_reader::BillReadSteady steady;
        t.restart();
        for (int i = 0; i < calls; ++i)
            (void)steady.add(r);
        adds.push_back(t.nsecsElapsed() / 1e3 / calls);
    }
    // 90 ms is 90,000 µs, so dividing the microseconds by 900 gives a percentage: 450 µs would
    // print as 0.5 %.
    std::printf("readBill over %lld words: %.1f µs per call (the frame gate is 90 ms: %.3f %% of it)\n",
                qint64(words.size()), median(reads), median(reads) / 900.0);
    std::printf("BillReadSteady.add with eight held: %.2f µs per call\n", median(adds));
    std::printf("  read: %s\n", qPrintable(r ? r->toString() : QStringLiteral("none")));
}

QString account(int i)
{
    // Pads to twelve digits, the length of the account in the frame: account(5) is 590000000005.
    return QStringLiteral("59%1").arg(i, 10, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    readingBench();

    QTemporaryDir dir;
    Repo &repo = screen_bench::openStore(dir);
    screen_bench::programLook();
    repo.saveSettings({{QStringLiteral("reader_id"), QStringLiteral("r1")},
                       {QStringLiteral("reader_name"), QStringLiteral("قارئ")}});

    // 2,000 bills over the year before today, seven a day, sent at the end
    // of each day; today's few stay unsent.
    const qint64 now = platform::clock().nowMicros();
    // Ownership moves to the platform with setClock, so the raw pointer is kept to move the time
    // afterwards. The timings below don't depend on this clock: QElapsedTimer reads its own.
    auto clock = std::make_unique<testing_support::FixedClock>(now);
    testing_support::FixedClock *fixed = clock.get();
    platform::setClock(std::move(clock));
    for (int i = 0; i < 2000; ++i) {
        // Whole days back from now, in microseconds: bill 0 falls 285 days ago, bills 1986 to 1992
        // one day ago and 1993 to 1999 today.
        fixed->set(now - qint64((1999 - i) / 7) * 86400LL * 1000000);
        Repo::NewBill b;
        b.accountNo = account(i);
        b.amount = 5000 + i;
        // One bill in four is electronic, so any seven in a row hold both kinds and neither
        // sendBills call below is without new bills.
        b.pay = i % 4 == 0 ? models::PayKind::electronic : models::PayKind::cash;
        // Waits for each bill to finish before the next turn of the loop moves the clock.
        testing_support::waitFor(repo.addBill(std::move(b)));
        // Last true at i = 1987, so the twelve bills from 1988 on are never passed to a send.
        if (i % 7 == 6 && i < 1990) {
            repo.sendBills(false, models::PayKind::cash);
            repo.sendBills(false, models::PayKind::electronic);
        }
    }
    fixed->set(now);
    std::printf("stored %lld bills, %lld reader days\n", qint64(repo.bills().size()), qint64(repo.readerDays().size()));

    std::vector<double> opens, reloads, anchors, loads;
    for (int round = 0; round < 7; ++round) {
        QWidget win;
        win.setLayoutDirection(Qt::RightToLeft);
        win.resize(420, 860);
        auto *col = new QVBoxLayout(&win);
        col->setContentsMargins(0, 0, 0, 0);
        auto *anchor = new QLabel(QStringLiteral("0"), &win);
        col->addWidget(anchor);
        win.show();
        // The window is shown and its events handled before the timer starts, which keeps its own
        // creation out of the opening time.
        QCoreApplication::processEvents();

        QElapsedTimer t;
        t.start();
        auto *home = new ui::ReaderHome;
        // The layout makes the window the home's parent, so the home is destroyed with it at the
        // end of the round.
        col->addWidget(home, 1);
        PaintWatch watch;
        // The content is watched only once the data is there, so a paint of an earlier state can't
        // end the measurement.
        waitFor([&] { return home->builder()->state() == ui::RepoBuilder::State::Data; });
        home->builder()->content()->installEventFilter(&watch);
        waitFor([&] { return watch.painted; });
        opens.push_back(t.nsecsElapsed() / 1e6);
        // Lets work left over from the opening run out, so that it isn't charged to the reload.
        QTest::qWait(50);

        // One more bill: the store notifies and the home repaints its figures.
        QWidget *total = home->welcome()->todayTotal();
        PaintWatch changed;
        // Installed before the bill is added, since the repaint may come while addBill is still
        // being awaited.
        total->installEventFilter(&changed);
        t.restart();
        Repo::NewBill b;
        // Numbers 5000 to 5006 lie beyond the 2,000 stored ones and differ by round, so no account
        // repeats.
        b.accountNo = account(5000 + round);
        b.amount = 7000;
        testing_support::waitFor(repo.addBill(std::move(b)));
        waitFor([&] { return changed.painted; });
        reloads.push_back(t.nsecsElapsed() / 1e6);
        total->removeEventFilter(&changed);

        // Loads the figures once more on their own, to show how much of a reload is loading rather
        // than painting.
        QElapsedTimer l;
        l.start();
        (void)ui::ReaderFigures::load();
        loads.push_back(l.nsecsElapsed() / 1e6);

        PaintWatch anchorWatch;
        anchor->installEventFilter(&anchorWatch);
        t.restart();
        // Has to differ from the label's current text, because QLabel ignores an unchanged one and
        // the wait below would see no paint. The label starts at 0, hence round + 1.
        anchor->setText(QString::number(round + 1));
        waitFor([&] { return anchorWatch.painted; });
        anchors.push_back(t.nsecsElapsed() / 1e6);
        anchor->removeEventFilter(&anchorWatch);
    }
    // The count is taken after the rounds, so it includes the bill each of them added.
    std::printf("reader home at 420 x 860 over %lld bills (median of %zu)\n", qint64(repo.bills().size()), opens.size());
    std::printf("  opened (construction to first paint): %.1f ms (%.1f frames of 16 ms)\n", median(opens),
                median(opens) / 16.0);
    std::printf("  reloaded after one bill (entry to repaint): %.1f ms (%.1f frames), figures loaded in %.1f ms\n",
                median(reloads), median(reloads) / 16.0, median(loads));
    std::printf("  anchor: a label's repaint in the same window %.2f ms\n", median(anchors));
    return 0;
}
