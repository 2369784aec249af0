// The reservation book page over the largest registers: a book of 100,000
// one-serial slots, and a full 20/4 register (5,000 slots) with 20,000
// reservations, stored plot widths and two blocks. Printed: construction to
// first paint; scrolling the whole list a frame (one viewport) at a time,
// mean and worst; the jump to the last serial, worst frame; a booking
// applied, from the write to the repaint, with the book built afresh and with
// the page's book taking the booked row in place; the free-slot count
// by a scan of the stored widths and by the plot index. Each frame and each
// booking is paired with a QLabel repaint in the same window, the two in
// alternating order; the budget is a 16 ms frame.
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/records/reservation_book.h"
#include "app/main.h"
#include "testsupport.h"
#include "ui/book/book_page.h"
#include "screen_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

const QString prefix = QStringLiteral("595555");

double ms(qint64 ns) { return double(ns) / 1e6; }

// The idle time before each booking (pause=MS).
int pauseMs = 200;

struct Spread
{
    double mean = 0, median = 0, worst = 0;
};

Spread spread(std::vector<double> v)
{
    Spread s;
    if (v.empty())
        return s;
    for (double x : v)
        s.mean += x;
    s.mean /= double(v.size());
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.worst = v.back();
    return s;
}

QList<QVariantMap> rows(int count, int last, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> serial(0, last);
    std::uniform_int_distribution<int> plot(1, 3);
    QList<QVariantMap> out;
    for (int i = 0; i < count; ++i)
        out.append({{QStringLiteral("account_no"), reservation_book::accountOf(prefix, serial(gen))},
                    {QStringLiteral("source"), i % 3 ? QStringLiteral("cost") : QStringLiteral("book")},
                    {QStringLiteral("cost_id"), QVariant()},
                    {QStringLiteral("plot_slots"), i % 4 ? 1 : plot(gen)}});
    return out;
}

// The count as the book gave it before the index: every slot scans the
// stored widths.
int scanFreeSlots(const RegisterBook &b)
{
    int n = 0;
    for (int s = 0; s < b.slotCount(); ++s) {
        bool plot = false;
        for (const auto &[k, w] : b.widths())
            if (k <= s && s < k + w && b.slotSegments()[size_t(s)] == b.slotSegments()[size_t(k)]) {
                plot = true;
                break;
            }
        if (!plot)
            for (int x = b.slotStart(s); x <= b.slotEnd(s) && !plot; ++x)
                plot = b.isReserved(x);
        n += !plot;
    }
    return n;
}

void run(const char *name, const RegisterBook &book, const reservation_book::SlotSettings &settings,
         const QList<QVariantMap> &bookRows)
{
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1360, 860);
    auto *col = new QVBoxLayout(&window);
    col->setContentsMargins(0, 0, 0, 0);
    auto *anchor = new QLabel(QStringLiteral("الحصص الشاغرة 4,900 من 5,000"), &window);
    col->addWidget(anchor);
    window.show();
    QCoreApplication::processEvents();

    QElapsedTimer t;
    t.start();
    ui::ReservationBookPage::Inputs in{book, settings, {}, {}, {{prefix, false}}, {}, [](ui::BookRequest) -> QCoro::Task<> { co_return; },
                                      nullptr};
    auto *page = new ui::ReservationBookPage(std::move(in), &window);
    col->addWidget(page, 1);
    page->show();
    QCoreApplication::processEvents();
    page->list()->viewport()->repaint();
    const qint64 firstPaint = t.nsecsElapsed();

    // Scrolling, one viewport per frame.
    ui::SlotList *list = page->list();
    QScrollBar *bar = list->verticalScrollBar();
    const int pageStep = std::max(1, list->viewport()->height());
    // Each frame is paired with a repaint of the anchor, the two in
    // alternating order frame by frame.
    int anchorText = 0;
    const auto anchorFrame = [&](std::vector<double> &into) {
        QElapsedTimer a;
        a.start();
        anchor->setText(QStringLiteral("الحصص الشاغرة %1 من 5,000").arg(4900 + (++anchorText % 50)));
        anchor->repaint();
        into.push_back(ms(a.nsecsElapsed()));
    };
    std::vector<double> scroll, scrollPaint, scrollAnchor;
    int frameNo = 0;
    for (int v = 0; v <= bar->maximum(); v += pageStep, ++frameNo) {
        if (frameNo % 2 == 0)
            anchorFrame(scrollAnchor);
        t.restart();
        bar->setValue(v);
        list->viewport()->repaint();
        scroll.push_back(ms(t.nsecsElapsed()));
        scrollPaint.push_back(ms(list->lastPaintNanos()));
        if (frameNo % 2 == 1)
            anchorFrame(scrollAnchor);
    }

    // The jump to the last serial: every frame of the 380 ms scroll.
    bar->setValue(0);
    list->viewport()->repaint();
    std::vector<double> jump, jumpAnchor;
    t.restart();
    page->jumpTo(book.to());
    QElapsedTimer frame;
    while (list->animation()->state() == QAbstractAnimation::Running && t.elapsed() < 2000) {
        if (jump.size() % 2 == 0)
            anchorFrame(jumpAnchor);
        frame.restart();
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        jump.push_back(ms(frame.nsecsElapsed()));
        if (jump.size() % 2 == 0)
            anchorFrame(jumpAnchor);
    }
    // Offscreen there is no vertical sync; the jump's own work per frame is
    // what counts, measured once more as the call and one repaint.
    t.restart();
    page->jumpTo(book.to());
    list->viewport()->repaint();
    jump.push_back(ms(t.nsecsElapsed()));

    // A booking applied, seven times each way, medians: the next book (one
    // more row each time) built afresh from every row and handed over, as
    // before; and the page's own book taking the row in place.
    std::vector<double> freshBuild, freshHand, freshPaint, freshAll, inBuild, inHand, inPaint, inAll, bookingAnchor;
    QList<QVariantMap> more = bookRows;
    for (int i = 0; i < 14; ++i) {
        const bool inPlace = i % 2;
        // Idle as between two bookings of a person (pause=MS).
        screen_bench::pause(pauseMs);
        // Each way's runs take the anchor first and last by turns.
        const bool anchorFirst = (i / 2) % 2 == 0;
        if (anchorFirst)
            anchorFrame(bookingAnchor);
        const int serial = book.to() - 4 * (i + 1);
        const QVariantMap booked{{QStringLiteral("account_no"), reservation_book::accountOf(prefix, serial)},
                                 {QStringLiteral("source"), QStringLiteral("book")},
                                 {QStringLiteral("cost_id"), QVariant()},
                                 {QStringLiteral("plot_slots"), 2}};
        more.append(booked);
        RegisterBook held = page->current(); // the loader's own copy, outside the timing
        t.restart();
        if (inPlace)
            held.replaceRows({}, {booked});
        else
            held = reservation_book::bookFromRows(book.from(), prefix, more, settings, book.to());
        const qint64 built = t.nsecsElapsed();
        page->setBook(std::move(held));
        const qint64 handed = t.nsecsElapsed();
        list->viewport()->repaint();
        const qint64 painted = t.nsecsElapsed();
        (inPlace ? inBuild : freshBuild).push_back(ms(built));
        (inPlace ? inHand : freshHand).push_back(ms(handed - built));
        (inPlace ? inPaint : freshPaint).push_back(ms(painted - handed));
        (inPlace ? inAll : freshAll).push_back(ms(painted));
        if (!anchorFirst)
            anchorFrame(bookingAnchor);
    }

    t.restart();
    const int scanned = scanFreeSlots(book);
    const qint64 scanNs = t.nsecsElapsed();
    t.restart();
    const int indexed = book.freeSlots();
    const qint64 indexNs = t.nsecsElapsed();


    std::printf("%s: %d slots, %d reservations\n", name, book.slotCount(), book.reservedCount());
    std::printf("  construction to first paint   %8.2f ms\n", ms(firstPaint));
    const Spread sc = spread(scroll), sp = spread(scrollPaint), j = spread(jump);
    std::printf("  scroll, %5zu frames: mean      %8.3f ms, median %.3f ms, worst %.3f ms (paint alone: median %.3f, "
                "worst %.3f)\n",
                scroll.size(), sc.mean, sc.median, sc.worst, sp.median, sp.worst);
    const Spread sa = spread(scrollAnchor), ja = spread(jumpAnchor);
    std::printf("    anchor paired per frame:    median %.3f ms, worst %.3f ms (ratio of medians %.1f)\n", sa.median,
                sa.worst, sc.median / sa.median);
    std::printf("  jump to the last serial, %3zu frames: median %.3f ms, worst %.3f ms\n", jump.size(), j.median,
                j.worst);
    std::printf("    anchor paired per frame:    median %.3f ms, worst %.3f ms\n", ja.median, ja.worst);
    std::printf("  booking applied to repaint, fresh build, median of %zu: %6.2f ms (build %.2f, page %.2f, "
                "repaint %.2f; worst %.2f)\n",
                freshAll.size(), spread(freshAll).median, spread(freshBuild).median, spread(freshHand).median,
                spread(freshPaint).median, spread(freshAll).worst);
    std::printf("  booking applied to repaint, in place,    median of %zu: %6.2f ms (update %.2f, page %.2f, "
                "repaint %.2f; worst %.2f)\n",
                inAll.size(), spread(inAll).median, spread(inBuild).median, spread(inHand).median,
                spread(inPaint).median, spread(inAll).worst);
    std::printf("  free slots, scan              %8.2f ms (%d)\n", ms(scanNs), scanned);
    std::printf("  free slots, index             %8.4f ms (%d)\n", ms(indexNs), indexed);
    std::printf("  anchor beside each booking: QLabel repaint %.3f ms; frame budget 16 ms\n",
                spread(bookingAnchor).median);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    screen_bench::programLook();
    platform::setMotion(nullptr);
    pauseMs = screen_bench::pauseOf(argc, argv);

    {
        // 100,000 one-serial slots, one in four hundred reserved.
        reservation_book::SlotSettings s = reservation_book::SlotSettings::decode(
            QStringLiteral(R"({"all":{"size":1,"step":1}})"));
        const QList<QVariantMap> r = rows(250, 99'999, 3u);
        run("100,000-slot book", reservation_book::bookFromRows(0, prefix, r, s, 99'999), s, r);
    }
    {
        reservation_book::SlotSettings s = reservation_book::SlotSettings::decode(QStringLiteral(
            R"({"blocks":[{"prefix":"595555","name":"A","from":20000,"to":39999,"shops":[{"from":25000,"to":26999}]},)"
            R"({"prefix":"595555","name":"B","from":60000,"to":64999}]})"));
        const QList<QVariantMap> r = rows(20'000, 99'999, 7u);
        run("full 20/4 register", reservation_book::bookFromRows(0, prefix, r, s, 99'999), s, r);
    }
    return 0;
}
