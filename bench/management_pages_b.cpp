// The account pages and the director's governorates over the backend's
// answers on loopback (a small HTTP server in this program):
// - the accounts page of a department with 2,000 branch accounts, reloaded
//   after one shown account was disabled;
// - the sign-in log of 10,000 events, refreshed after one new event;
// - the governorates page over 18 governorates of 50 branches with a year of
//   months, reloaded after one branch's month changed;
// - the program administrator's reservations of a month over 900 branches
//   (5,000 and 20,000 of them), refreshed after one more reservation.
// Each from the reload to the list's repaint, and from the last answer
// written to the repaint; for the governorates also the longest stall of the
// UI thread meanwhile (a 1 ms timer's longest gap) beside the same timer over
// an idle loop. Every run is paired with a label repainted in the same
// window, the two taken in alternating order, after an idle pause as a person
// works (`pause=MS`, 200 unless named); medians of the runs.
//
//   bench_management_pages_b [accounts|signins|governorates|reservations] [pause=MS]
#include "core/format.h"
#include "core/platform/platform.h"
#include "core/platform/secure_store.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "fake_http.h"
#include "app/main.h"
#include "ui/account/sign_ins_page.h"
#include "ui/admin/accounts_page.h"
#include "ui/frame/loaded_view.h"
#include "ui/sysadmin/sys_reservations.h"
#include "ui/frame/app_bar.h"
#include "ui/management/gov_scope.h"
#include "ui/management/governorates.h"

#include "screen_bench.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using screen_bench::median;
using screen_bench::PaintWatch;
using screen_bench::waitFor;

// Each run builds its own window and page, so no run starts from what the one before left on
// screen. With runs 0 to 8 the anchor comes first in five and last in four.
constexpr int kRuns = 9;
// The idle time before each pair (pause=MS).
int g_pauseMs = 200;

QByteArray compact(const QJsonArray &a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); }

// The longest gap between the ticks of a 1 ms timer while it runs.
class StallWatch
{
public:
    StallWatch()
    {
        // A gap includes the timer's own 1 ms interval, so the figure is never read alone but
        // beside the same timer over an idle loop. The precise type asks for millisecond accuracy,
        // which the default coarse type does not.
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        // A blocked event loop delivers no ticks, so the next tick shows the whole block as one
        // gap: ticks at 1, 2 and 14 ms give 12 ms. The timer is a member, so the connection ends
        // with this object and the captured pointer cannot outlive it.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
    }
    // May be called again after stop(): the governorates measure uses one watch first idle and
    // then under load, and the longest gap of the first must not carry over.
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Returns milliseconds. The time since the last tick counts as a gap too; without it a block
    // that lasts right up to stop() would be lost, as its late tick has not been delivered yet.
    double stop()
    {
        m_timer.stop();
        m_longest = qMax(m_longest, m_clock.nsecsElapsed() - m_last);
        return m_longest / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    // Nanoseconds on m_clock at the last tick, 0 at the start, so the wait for the first tick is
    // measured as well.
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The first paint of `root` or any widget under it (whatever was made
// meanwhile), once armed; `exclude` and what is under it do not count.
class PaintsUnder : public QObject
{
public:
    // `root` and `exclude` are borrowed and must outlive this object; a null `exclude` leaves
    // nothing out.
    PaintsUnder(QWidget *root, QWidget *exclude = nullptr)
        : m_root(root)
        , m_exclude(exclude)
    {
        // The filter sits on the application, not on `root`, because a reload may make new
        // widgets, and a filter on one widget would not see their paints.
        qApp->installEventFilter(this);
    }
    ~PaintsUnder() override { qApp->removeEventFilter(this); }
    // Starts true, so paints count from construction. A measure that must skip the paints of the
    // loading state sets it false and arms it when the view settles.
    bool armed = true;
    // Set once and never cleared here, so a measure makes a new watch for itself.
    bool painted = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Runs for every event of the application, so the cheap tests come first and the walk up
        // the parents is left to paint events still of interest.
        if (armed && !painted && e->type() == QEvent::Paint && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            // isAncestorOf is false for the widget itself, hence the separate comparisons. It also
            // holds only within one window, so a popup opened from `root` does not count.
            if ((w == m_root || m_root->isAncestorOf(w)) && !(m_exclude && (w == m_exclude || m_exclude->isAncestorOf(w))))
                painted = true;
        }
        // The event always goes on to its widget; returning true would swallow the paint.
        return false;
    }

private:
    QWidget *m_root;
    QWidget *m_exclude;
};

// A label's repaint through the event loop, in the page's window.
double anchorRepaint(QLabel *anchor, int round)
{
    PaintWatch watch;
    anchor->installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    // The text has to differ from what the label shows: QLabel returns early on equal text, no
    // paint would follow and the wait would not be met.
    anchor->setText(QStringLiteral("مرساة %1").arg(round));
    waitFor([&] { return watch.painted; });
    const double ms = t.nsecsElapsed() / 1e6;
    // The time is already taken, so removing the filter is not part of the figure. The watch lives
    // on this stack frame, and the label lives on.
    anchor->removeEventFilter(&watch);
    return ms;
}

// One run's window: the anchor label on top and room for the page below. The label, the layout and
// a page added to the layout become children of `win`, so they are deleted with it at the end of
// the run.
struct Window
{
    QWidget win;
    QVBoxLayout *col;
    QLabel *anchor;

    explicit Window(int width)
    {
        win.setLayoutDirection(Qt::RightToLeft);
        win.resize(width, 860);
        col = new QVBoxLayout(&win);
        col->setContentsMargins(0, 0, 0, 0);
        anchor = new QLabel(QStringLiteral("مرساة"), &win);
        col->addWidget(anchor);
    }
};

// One sample per run in each list that a page fills, in milliseconds. A list left empty tells
// print() to leave its line out.
struct Figures
{
    // `whole` runs from the reload to the repaint and `afterAnswer` from the last answer to the
    // repaint. `toApplied` ends when the view settles; for the sign-in log, which has no server
    // answer, it is the time spent inside refresh().
    std::vector<double> whole, afterAnswer, toApplied, stalls, idleStalls, anchors;
};

// One page measure and the anchor, in the order of the round.
void paired(int round, Figures &f, QLabel *anchor, const std::function<void()> &measure)
{
    // The pause comes before the pair, not between its halves, so whichever is taken first carries
    // the cost of waking from idle. The alternating order shares that cost between anchor and
    // page.
    screen_bench::pause(g_pauseMs);
    if (round % 2 == 0) {
        f.anchors.push_back(anchorRepaint(anchor, round));
        // Lets what the first half left in the event loop finish before the second is timed.
        QTest::qWait(30);
        measure();
    } else {
        measure();
        QTest::qWait(30);
        f.anchors.push_back(anchorRepaint(anchor, round));
    }
}

void print(const char *what, const Figures &f)
{
    std::printf("%s (median of %zu pairs, %d ms idle before each)\n", what, f.anchors.size(), g_pauseMs);
    std::printf("  reload to repaint          %7.2f ms\n", median(f.whole));
    // Only the sign-in log takes this line: it has `toApplied` samples but no answer to count
    // from.
    if (f.afterAnswer.empty() && !f.toApplied.empty())
        std::printf("    of which the refresh's own work %.2f ms\n", median(f.toApplied));
    if (!f.afterAnswer.empty())
        std::printf("  last answer to repaint     %7.2f ms   (frame 16 ms; of which to the result applied %.2f ms)\n",
                    median(f.afterAnswer), median(f.toApplied));
    if (!f.stalls.empty())
        std::printf("  longest UI-thread stall    %7.2f ms   (the same timer idle: %.2f ms)\n", median(f.stalls),
                    median(f.idleStalls));
    // The ratio divides two medians; it is not a median of ratios. It uses the time after the last
    // answer where there is one, otherwise the whole time: 12 ms over an anchor of 0.5 ms prints
    // 24.0.
    std::printf("  anchor, a label's repaint  %7.3f ms   (ratio %.1f)\n", median(f.anchors),
                median(f.afterAnswer.empty() ? f.whole : f.afterAnswer) / median(f.anchors));
}

// ---- accounts ---------------------------------------------------------------------------

QJsonArray accounts(int disabledAt)
{
    // `disabledAt` is the index of the one disabled account; -1 matches no index, so all are
    // enabled. Nothing else depends on it, so two answers differ in that single field.
    QJsonArray a;
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("فرع مبيعات رقم %1").arg(i);
        a.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("acc-%1").arg(i, 5, 10, QLatin1Char('0'))},
                             {QStringLiteral("username"), QStringLiteral("branch_%1").arg(i)},
                             {QStringLiteral("role"), QStringLiteral("branch")},
                             {QStringLiteral("disabled"), i == disabledAt},
                             {QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00Z")},
                             {QStringLiteral("governorate"), QStringLiteral("ميسان")},
                             {QStringLiteral("branches"), QJsonObject{{QStringLiteral("name"), name},
                                                                      {QStringLiteral("governorate"),
                                                                       QStringLiteral("ميسان")}}}});
    }
    return a;
}

// The paged answers of a whole-table read of `rows`.
fake::Response page(const fake::Request &s, const QJsonArray &rows)
{
    // A missing or unreadable number reads as 0, which means from the first row for the offset and
    // no limit for the limit.
    const int limit = s.param(QStringLiteral("limit")).toInt();
    const int offset = s.param(QStringLiteral("offset")).toInt();
    QJsonArray out;
    // With 2,000 rows and a limit of 1,000, offset 0 gives rows 0 to 999, offset 1,000 the rest,
    // and offset 2,000 an empty array, which ends a read that goes on until a page comes back
    // empty.
    for (int i = offset; i < rows.size() && (limit <= 0 || i < offset + limit); ++i)
        out.append(rows.at(i));
    return {200, compact(out)};
}

void benchAccounts(fake::Http &fake)
{
    // The governorate saved here is the one accounts() gives its rows, so the rows belong to the
    // department that is signed in. It is saved before a page is made.
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("admin")},
                                   {QStringLiteral("governorate"), QStringLiteral("ميسان")}});
    Figures f;
    for (int round = 0; round < kRuns; ++round) {
        QJsonArray served = accounts(-1);
        QElapsedTimer answered;
        // Holds `served` by reference, so the measure changes the next answer just by assigning to
        // it.
        fake.handler = [&](const fake::Request &s) -> fake::Response {
            if (s.method == "GET" && s.path.endsWith(QLatin1String("/accounts"))) {
                // The answer is built before the clock starts, so making the JSON stays out of the
                // time after the answer. Each page of a read restarts the clock, which leaves it
                // counting from the last one.
                fake::Response a = page(s, served);
                answered.start();
                return a;
            }
            // Other requests get an empty list and do not touch the clock, so a side request
            // cannot shorten the figure.
            return {200, "[]"};
        };
        Window w(1360);
        auto *accountsPage = new ui::AccountsPage;
        w.col->addWidget(accountsPage, 1);
        w.win.show();
        waitFor([&] {
            return accountsPage->view()->state() == ui::LoadedView::State::Data && !accountsPage->view()->busy();
        });
        QTest::qWait(1200); // the cards' entrances are over
        paired(round, f, w.anchor, [&] {
            served = accounts(3); // the fourth card, on screen
            PaintsUnder watch(accountsPage->view());
            // Paints between the reload and the result, such as a busy sign, must not end the
            // measure, so the watch waits for the view to settle.
            watch.armed = false;
            // The watch is the connection's context object: it dies at the end of the measure and
            // takes the connection with it, so a later settling cannot reach locals that are gone.
            QObject::connect(accountsPage->view(), &ui::LoadedView::settled, &watch, [&] {
                watch.armed = true;
                f.toApplied.push_back(answered.nsecsElapsed() / 1e6);
            });
            QElapsedTimer t;
            t.start();
            accountsPage->reload();
            // Both conditions are needed: a paint alone does not show that the load is over, and
            // the end of the load does not show that its result reached the screen.
            waitFor([&] { return !accountsPage->view()->busy() && watch.painted; });
            f.whole.push_back(t.nsecsElapsed() / 1e6);
            f.afterAnswer.push_back(answered.nsecsElapsed() / 1e6);
        });
    }
    print("accounts page: a department's 2,000 branch accounts, one disabled, reloaded at 1360", f);
}

// ---- sign-in log --------------------------------------------------------------------------

// The log as the backend's rows read: times in UTC with their offset.
QList<SignInEvent> events(int count, qint64 newestMs)
{
    QList<SignInEvent> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Events lie ten minutes apart, newest first, so 10,000 of them reach back about 69 days.
        // The cast is needed: 9,999 times 600,000 is nearly 6 billion, too large for a 32-bit int.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(newestMs - qint64(i) * 600000, Qt::UTC);
        // The rows go through fromJson, so the events hold what parsing yields. Qt writes a UTC
        // time with a final Z, which is replaced by +00:00.
        out << SignInEvent::fromJson(QJsonObject{
            {QStringLiteral("action"), i % 2 == 0 ? QStringLiteral("sign_in") : QStringLiteral("sign_out")},
            {QStringLiteral("device"), i % 3 == 0 ? QStringLiteral("phone") : QStringLiteral("desktop")},
            {QStringLiteral("device_name"), QStringLiteral("حاسوب الفرع %1").arg(i % 40)},
            {QStringLiteral("accounts"), QJsonObject{{QStringLiteral("username"), QStringLiteral("branch_%1").arg(i % 200)}}},
            {QStringLiteral("app_version"), QStringLiteral("1.4.%1").arg(i % 7)},
            {QStringLiteral("at"), at.toString(Qt::ISODateWithMs).replace(QLatin1Char('Z'), QStringLiteral("+00:00"))}});
    }
    return out;
}

void benchSignIns()
{
    Figures f;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int round = 0; round < kRuns; ++round) {
        // Shared between the loader and the measure: an event prepended to this list is in the
        // next load, without a new loader or page.
        auto log = std::make_shared<QList<SignInEvent>>(events(10000, now));
        ui::SignInsPage::Loader load = [log](std::optional<QString>) -> QCoro::Task<QList<SignInEvent>> {
            // The loader copies the list and never suspends, so the figures hold no network time,
            // and there is no last answer to measure from.
            QList<SignInEvent> copy = *log;
            co_return copy;
        };
        Window w(1360);
        auto *signIns = new ui::SignInsPage(std::nullopt, std::nullopt, load);
        w.col->addWidget(signIns, 1);
        w.win.show();
        waitFor([&] { return signIns->state() == ui::SignInsPage::State::Events; });
        QTest::qWait(1200);
        paired(round, f, w.anchor, [&] {
            // The new event is the newest one with its action flipped and its time a minute later,
            // so prepending it keeps the list newest first.
            SignInEvent fresh = log->first();
            fresh.isSignIn = !fresh.isSignIn;
            fresh.at = fresh.at.addSecs(60);
            log->prepend(fresh);
            // The app bar is left out because its own repaint during a refresh would end the
            // measure before the list is drawn. This watch is armed from the start, as no settled
            // signal is used here.
            PaintsUnder watch(signIns, signIns->appBar());
            const int before = signIns->loadsStarted();
            QElapsedTimer t;
            t.start();
            signIns->refresh();
            // Taken as refresh() returns, before the event loop runs again, so it holds only the
            // work done inside the call.
            f.toApplied.push_back(t.nsecsElapsed() / 1e6);
            // The count of started loads proves that this refresh did begin one; a stray paint
            // alone is not enough.
            waitFor([&] { return signIns->loadsStarted() > before && watch.painted; });
            f.whole.push_back(t.nsecsElapsed() / 1e6);
        });
    }
    print("sign-in log: 10,000 events, one new, refreshed at 1360", f);
}

// ---- governorates -------------------------------------------------------------------------

struct GovAnswers
{
    QByteArray branches, pending;
    // Kept as an array, unlike the other two, because each run changes one row in a copy before
    // turning it into bytes.
    QJsonArray collection;
};

GovAnswers govAnswers()
{
    GovAnswers a;
    const int year = format::localNow().date().year();
    QJsonArray branches, pending;
    int n = 0;
    for (const QString &g : ui::governorates()) {
        // `n` runs on across the governorates while `i` starts again in each, so ids stay unique:
        // b-0060 is the eleventh branch of the second governorate.
        for (int i = 0; i < 50; ++i, ++n) {
            const QString id = QStringLiteral("b-%1").arg(n, 4, 10, QLatin1Char('0'));
            branches.append(QJsonObject{{QStringLiteral("id"), id},
                                        {QStringLiteral("name"), QStringLiteral("فرع مبيعات %1 %2").arg(g).arg(i)},
                                        {QStringLiteral("governorate"), g},
                                        {QStringLiteral("monthly_cycle"), 50000000},
                                        {QStringLiteral("accounts"), QJsonArray{QJsonObject{
                                                                         {QStringLiteral("disabled"), false},
                                                                         {QStringLiteral("role"), QStringLiteral("branch")}}}}});
            // The sums are worked out from `n` and `m`, so they repeat from one program run to the
            // next: branch 60 in month 3 has 423 % 40 = 23, a home sum of 23,000,000.
            for (int m = 1; m <= 12; ++m)
                a.collection.append(QJsonObject{
                    {QStringLiteral("branch_id"), id},
                    {QStringLiteral("month"), QStringLiteral("%1-%2").arg(year).arg(m, 2, 10, QLatin1Char('0'))},
                    {QStringLiteral("home"), 1000000LL * ((n * 7 + m) % 40)},
                    {QStringLiteral("commercial"), 300000LL * ((n + m) % 9)},
                    {QStringLiteral("agricultural"), 0},
                    {QStringLiteral("government"), 20000LL * (n % 5)},
                    {QStringLiteral("industrial"), 0},
                    {QStringLiteral("high_commercial"), 0}});
            // Every second branch has one open day, so the page has branches both with and without
            // pending work.
            if (n % 2 == 0)
                pending.append(QJsonObject{{QStringLiteral("branch_id"), id},
                                           {QStringLiteral("sheet_id"), QStringLiteral("s-%1").arg(n)},
                                           {QStringLiteral("channel"), QStringLiteral("cash")},
                                           {QStringLiteral("day"), format::todayKey()},
                                           {QStringLiteral("status"), QStringLiteral("open")},
                                           {QStringLiteral("amount"), 10000 + n},
                                           {QStringLiteral("work_age"), n % 9}});
        }
    }
    a.branches = compact(branches);
    a.pending = compact(pending);
    return a;
}

void benchGovernorates(fake::Http &fake)
{
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("director")},
                                   {QStringLiteral("governorate"), QString()},
                                   {QStringLiteral("director_gov"), QString()}});
    const GovAnswers answers = govAnswers();
    const QString month = format::monthKey(format::localNow());
    Figures f;
    for (int round = 0; round < kRuns; ++round) {
        // Each run starts again from the unchanged answers, so the changes of earlier runs do not
        // add up.
        QByteArray collection = compact(answers.collection);
        QElapsedTimer answered;
        fake.handler = [&](const fake::Request &s) -> fake::Response {
            fake::Response a{200, "[]"};
            // The first request gets all branches whatever its limit, so a later offset must get
            // an empty list; otherwise a paged read would receive the same branches again.
            if (s.path.endsWith(QLatin1String("/branches")))
                a = {200, s.param(QStringLiteral("offset")).toInt() > 0 ? QByteArray("[]") : answers.branches};
            else if (s.path.endsWith(QLatin1String("/collection_by_month")))
                a = {200, collection};
            else if (s.path.endsWith(QLatin1String("/pending_days")))
                a = {200, answers.pending};
            // Restarted on each request, whatever its path. The page reads several tables, and the
            // last answer is the one its result had to wait for.
            answered.start();
            return a;
        };
        Window w(1360);
        auto *govs = new ui::GovernoratesPage;
        w.col->addWidget(govs, 1);
        w.win.show();
        waitFor([&] { return govs->view()->state() == ui::LoadedView::State::Data && !govs->view()->busy(); });
        QTest::qWait(1500); // entrances and rings
        // The idle figure is taken in the same window once its motions are over, so the two stalls
        // differ by the reload and not by the setting.
        StallWatch stall;
        stall.start();
        QTest::qWait(300);
        f.idleStalls.push_back(stall.stop());
        paired(round, f, w.anchor, [&] {
            // One branch's month of this year moves.
            QJsonArray next = answers.collection;
            // Branch and month together occur once, so exactly one row changes. Run 2 adds
            // 9,000,002 to its home sum, so the served bytes also differ between runs.
            for (int i = 0; i < next.size(); ++i) {
                QJsonObject row = next.at(i).toObject();
                if (row.value(QStringLiteral("branch_id")).toString() == QLatin1String("b-0060")
                    && row.value(QStringLiteral("month")).toString() == month) {
                    row.insert(QStringLiteral("home"), row.value(QStringLiteral("home")).toDouble() + 9000000 + round);
                    next.replace(i, row);
                }
            }
            // Editing and serialising come before both clocks start, so neither shows up as reload
            // time or as a stall.
            collection = compact(next);
            PaintsUnder watch(govs->view());
            watch.armed = false;
            QObject::connect(govs->view(), &ui::LoadedView::settled, &watch, [&] {
                watch.armed = true;
                f.toApplied.push_back(answered.nsecsElapsed() / 1e6);
            });
            // Read before the reload, so that the wait can tell a load begun here from one that
            // was already counted.
            const int before = govs->view()->loadsStarted();
            stall.start();
            QElapsedTimer t;
            t.start();
            govs->view()->reload();
            waitFor([&] { return govs->view()->loadsStarted() > before && !govs->view()->busy() && watch.painted; });
            f.whole.push_back(t.nsecsElapsed() / 1e6);
            f.afterAnswer.push_back(answered.nsecsElapsed() / 1e6);
            // Stopped after the times are read; the stall therefore covers the whole span from
            // just before the reload to the repaint.
            f.stalls.push_back(stall.stop());
        });
    }
    print("director's governorates: 18 governorates x 50 branches, a year of months, one branch's month changed, "
          "reloaded at 1360",
          f);
}


// ---- reservations -----------------------------------------------------------------------

QJsonArray reservationBranches()
{
    // The ids are numbered as in reservationRows(), b-0000 upward, which is how a reservation
    // finds its branch.
    QJsonArray a;
    int n = 0;
    for (const QString &g : ui::governorates())
        for (int i = 0; i < 50; ++i, ++n)
            a.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("b-%1").arg(n, 4, 10, QLatin1Char('0'))},
                                 {QStringLiteral("name"), QStringLiteral("فرع مبيعات %1 %2").arg(g).arg(i)},
                                 {QStringLiteral("governorate"), g},
                                 {QStringLiteral("monthly_cycle"), 50000000},
                                 {QStringLiteral("accounts"), QJsonArray{QJsonObject{
                                                                  {QStringLiteral("disabled"), false},
                                                                  {QStringLiteral("role"), QStringLiteral("branch")}}}}});
    return a;
}

// `count` reservations of this month over the 900 branches, newest first.
QJsonArray reservationRows(int count)
{
    // Stepping back by the day of the month less one gives the first: on the 17th it adds -16
    // days.
    const QDate first = format::localNow().date().addDays(1 - format::localNow().date().day());
    QJsonArray a;
    for (int i = 0; i < count; ++i) {
        // Spreads the rows over the first 28 days, which every month has. With 5,000 rows the
        // first gets 4,999 * 28 / 5,000 = 27 and falls on the 28th, and the last gets 0 and falls
        // on the 1st.
        const QDate day = first.addDays(qMin(27, (count - 1 - i) * 28 / qMax(1, count)));
        // Account numbers fall by one from row to row, so asking for one more row puts a new
        // highest number on top. Holder and branch go by the place in the list, not by the account
        // number.
        a.append(QJsonObject{{QStringLiteral("account_no"), QString::number(444400000000LL + count - i)},
                             {QStringLiteral("holder"), i % 3 == 0 ? QString() : QStringLiteral("مشترك %1").arg(i)},
                             {QStringLiteral("reserved_on"), day.toString(Qt::ISODate)},
                             {QStringLiteral("overruns"), 0},
                             {QStringLiteral("source"), QStringLiteral("cost")},
                             {QStringLiteral("branch_id"), QStringLiteral("b-%1").arg(i % 900, 4, 10, QLatin1Char('0'))}});
    }
    return a;
}

void benchReservations(fake::Http &fake, int count)
{
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("sysadmin")},
                                   {QStringLiteral("governorate"), QString()}});
    // Made once for all runs, since only the reservations change between loads.
    const QJsonArray branches = reservationBranches();
    Figures f;
    for (int round = 0; round < kRuns; ++round) {
        QJsonArray served = reservationRows(count);
        QElapsedTimer answered;
        fake.handler = [&](const fake::Request &s) -> fake::Response {
            fake::Response a{200, "[]"};
            if (s.path.endsWith(QLatin1String("/branches")))
                a = page(s, branches);
            else if (s.path.endsWith(QLatin1String("/reserved_accounts")))
                a = page(s, served);
            answered.start();
            return a;
        };
        Window w(1360);
        auto *reservations = new ui::SysReservationsPage;
        w.col->addWidget(reservations, 1);
        w.win.show();
        // Switches to the month's reservations before the wait, so the load that the measure
        // repeats is the monthly one.
        reservations->setMonthly(true);
        waitFor([&] {
            return reservations->view()->state() == ui::LoadedView::State::Data && !reservations->view()->busy();
        });
        QTest::qWait(300);
        paired(round, f, w.anchor, [&] {
            // One more, the newest: it comes first and every number under it moves.
            QJsonArray next = reservationRows(count + 1);
            // The longer list is built before the clock starts, so making up to 20,001 rows is not
            // timed.
            served = next;
            PaintsUnder watch(reservations->view());
            watch.armed = false;
            QObject::connect(reservations->view(), &ui::LoadedView::settled, &watch, [&] {
                watch.armed = true;
                f.toApplied.push_back(answered.nsecsElapsed() / 1e6);
            });
            const int before = reservations->view()->loadsStarted();
            QElapsedTimer t;
            t.start();
            reservations->view()->reload();
            waitFor([&] {
                return reservations->view()->loadsStarted() > before && !reservations->view()->busy() && watch.painted;
            });
            f.whole.push_back(t.nsecsElapsed() / 1e6);
            f.afterAnswer.push_back(answered.nsecsElapsed() / 1e6);
        });
    }
    // The bytes are held in a named variable because print() takes a plain pointer, which must
    // stay valid during the call.
    const QByteArray what = QStringLiteral("program administrator's reservations: %1 in the month over 900 branches, "
                                           "one more, refreshed at 1360")
                                .arg(count)
                                .toUtf8();
    print(what.constData(), f);
}

} // namespace

int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    QTemporaryDir dir;
    // Keeps secrets in this process's memory. It is set before the store is opened and Cloud is
    // started, so both find it in place.
    platform::setSecureStore(std::make_unique<platform::MemorySecureStore>());
    screen_bench::openStore(dir);
    screen_bench::programLook();
    fake::Http fake;
    fake.keepAlive = true;
    BackendConfig config;
    config.url = fake.url();
    config.key = QStringLiteral("publishable-bench-key");
    config.signInDomain = QStringLiteral("example.test");
    Cloud::instance().init(config);
    // Lets the syncing that starting Cloud may begin come to an end first, so its requests do not
    // fall into the first measure.
    waitFor([] { return !Cloud::instance().syncing(); });

    g_pauseMs = screen_bench::pauseOf(argc, argv);
    QString only;
    // The last argument that is not a pause wins, and the order of name and pause is free. A name
    // that matches no page runs nothing.
    for (int i = 1; i < argc; ++i)
        if (!QByteArray(argv[i]).startsWith("pause="))
            only = QString::fromLocal8Bit(argv[i]);
    if (only.isEmpty() || only == QLatin1String("accounts"))
        benchAccounts(fake);
    if (only.isEmpty() || only == QLatin1String("signins"))
        benchSignIns();
    if (only.isEmpty() || only == QLatin1String("governorates"))
        benchGovernorates(fake);
    if (only.isEmpty() || only == QLatin1String("reservations")) {
        // Two sizes, so the figures show how the cost grows when the list is four times as long.
        benchReservations(fake, 5000);
        benchReservations(fake, 20000);
    }
    return 0;
}
