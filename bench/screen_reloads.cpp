// Every list screen over a year of a branch (300 days of cash, electronic and
// violations sheets of 25 readers, 30 lists a day on cash, a transfer of each
// book every third day, 2,000 costs, 48 closures, a reader sheet of 200
// readers) and a meter reader's year on the same store (6,000 bills in 600
// reader days, 300 of the auditor's edits, a few bills of today unsent),
// offscreen 1360 x 860: the time from the store's notification
// (the commit taken out) to the repaint of the screen, after a saved reader
// row on today's open sheet, a saved row of the sheet of 200, a new cost, an
// edited cost and a bill entered, paired
// run by run with a
// QLabel's repaint in the same window (the anchor), the two taken in turns
// (anchor first on even runs, the screen first on odd ones). Prints medians
// of the pairs and the ratio.
//
//   bench_screen_reloads [all] [years=N [single]] [runs=N] [pause=MS]
// `all` clears every builder's tables, so each notification reloads as
// before screens named them; `years=N` seeds 1 to 10 years of the branch
// (branch_year.h) and prints the figures at 1, 5 and 10 years up to N (`single`:
// at N alone); `runs=N` pairs per figure (7); `pause=MS` the idle time
// before every save (200, as a person types; 0 back to back).
#include "app/main.h"
#include "branch_year.h"
#include "core/format.h"
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/store/cost_writes.h"
#include "data/store/repo.h"
#include "screen_bench.h"
#include "ui/costs/costs_page.h"
#include "ui/frame/repo_builder.h"
#include "ui/home/home_page.h"
#include "ui/home/statements_page.h"
#include "ui/readers/reader_home.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/sheets_page.h"
#include "ui/transfers/closures.h"
#include "ui/transfers/completed_transfers.h"
#include "ui/transfers/new_transfer.h"
#include "wait_for.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using screen_bench::median;
using screen_bench::settle;

namespace {

// Every screen's figures over `years` of the branch in a fresh store in `dir`.
void measureAge(int years, bool everyTable, int runs, int pauseMs, const QTemporaryDir &dir)
{
    Repo &repo = screen_bench::openStore(dir);
    repo.saveSettings({{QStringLiteral("monthly_cycle"), QStringLiteral("60000000")}});

    QElapsedTimer fillTimer;
    fillTimer.start();
    const branch_year::Year year = branch_year::fill(repo, years);
    std::printf(
        "%d year(s) of a branch: %lld sheets, %lld reader rows, %lld lists, %lld transfers, %lld costs, %lld closures "
        "(filled in %.0f s)\n",
        years, static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM sheets"))),
        static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows"))),
        static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM payments"))),
        static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM transfers"))),
        static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM costs"))),
        static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM closures"))),
        fillTimer.elapsed() / 1000.0);
    // The meter reader's years: 20 bills a day over 300 days a year before
    // today, a quarter electronic, one in ten in the violations book, each
    // day sent; an auditor's edit a day.
    repo.saveSettings({{QStringLiteral("reader_id"), QStringLiteral("bench-reader")},
                       {QStringLiteral("reader_name"), QStringLiteral("قارئ المقياس")}});
    qint64 accounts = 0;
    const auto nextAccount = [&accounts] { return QString::number(590000000000LL + 7 * ++accounts); };
    {
        const QDateTime now = QDateTime::currentDateTime();
        Repo::Tx tx(repo);
        for (int d = 300 * years; d >= 1; --d) {
            const QDateTime day = now.addDays(-d);
            QString firstBill;
            for (int i = 0; i < 20; ++i) {
                const QDateTime taken = QDateTime(day.date(), QTime(8, 0)).addSecs(i * 600);
                const QString id = repo.upsert(
                    QStringLiteral("bills"), {},
                    {{QStringLiteral("reader_id"), QStringLiteral("bench-reader")},
                     {QStringLiteral("account_no"), nextAccount()},
                     {QStringLiteral("amount"), 5000 + 250 * i},
                     {QStringLiteral("partial"), 0},
                     {QStringLiteral("account_type"),
                      models::name(i % 5 == 0 ? models::AccountType::commercial : models::AccountType::home)},
                     {QStringLiteral("taken_at"), Repo::utc(taken)},
                     {QStringLiteral("half"), bills::halfOf(taken)},
                     {QStringLiteral("status"), QStringLiteral("new")},
                     {QStringLiteral("scanned"), 0},
                     {QStringLiteral("pay"), i % 4 == 0 ? QStringLiteral("electronic") : QStringLiteral("cash")},
                     {QStringLiteral("overrun"), i % 10 == 9 ? 1 : 0}});
                if (i == 1)
                    firstBill = id;
            }
            repo.upsert(QStringLiteral("bill_edits"), {},
                        {{QStringLiteral("bill_id"), firstBill},
                         {QStringLiteral("field"), QStringLiteral("amount")},
                         {QStringLiteral("old_value"), QStringLiteral("5250")},
                         {QStringLiteral("new_value"), QStringLiteral("5200")},
                         {QStringLiteral("edited_by_name"), QStringLiteral("مدقق")},
                         {QStringLiteral("editor_role"), QStringLiteral("auditor")}});
        }
        tx.commit();
    }
    for (const bool overrun : {false, true})
        for (const models::PayKind pay : {models::PayKind::cash, models::PayKind::electronic})
            try {
                repo.sendBills(overrun, pay);
            } catch (const RepoError &) {
                // none of that book and pay kind
            }
    const auto enterBill = [&](qint64 amount) {
        Repo::NewBill b;
        b.accountNo = nextAccount();
        b.amount = amount;
        testing_support::waitFor(repo.addBill(std::move(b)));
    };
    for (int i = 0; i < 5; ++i)
        enterBill(3000 + i);
    std::printf("a reader's %d year(s): %lld bills, %lld reader days, %lld edits\n", years,
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM bills"))),
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_days"))),
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM bill_edits"))));
    std::printf(
        "offscreen 1360x860, medians of %d alternating pairs, %d ms idle before each save; %s; load average %s\n", runs,
        pauseMs, everyTable ? "every builder reloads at every notification (before)" : "builders name their tables",
        screen_bench::loadAverage().constData());

    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1360, 860);
    auto *col = new QVBoxLayout(&window);
    col->setContentsMargins(0, 0, 0, 0);
    auto *anchor = new QLabel(QStringLiteral("0"), &window);
    col->addWidget(anchor);
    window.show();
    settle();

    // When the notification starts: the commit is over by then.
    QElapsedTimer clock;
    qint64 notifiedAt = 0;
    QObject::connect(&repo, &Repo::changed, &window, [&] { notifiedAt = clock.nsecsElapsed(); });
    clock.start();

    struct Screen
    {
        const char *name;
        std::function<QWidget *()> make;
    };
    const QString bigSheet = year.bigSheet;
    const std::vector<Screen> screens = {
        {"home", [] { return new ui::HomePage(); }},
        {"open sheet (25 readers)", [openSheet = year.openSheet] { return new ui::ReaderSheetPage(openSheet); }},
        {"sheets page (cash)", [] { return new ui::SheetsPage(models::Channel::cash); }},
        {"reader sheet of 200 readers", [bigSheet] { return new ui::ReaderSheetPage(bigSheet); }},
        {"costs page", [] { return new ui::CostsPage(models::TransferScope::cash); }},
        {"new transfer tab", [] { return new ui::NewTransfer(models::TransferScope::cash); }},
        {"completed transfers", [] { return new ui::Completed(models::TransferScope::cash); }},
        {"closures", [] { return new ui::Closures(models::TransferScope::cash); }},
        {"statements page", [] { return new ui::StatementsPage(); }},
        {"reader home", [] { return new ui::ReaderHome(); }},
    };
    struct Write
    {
        const char *name;
        std::function<void(int)> run;
    };
    QString costId = repo.costs(models::TransferScope::cash, false).constFirst().id;
    qint64 newCosts = 0;
    const std::vector<Write> writes = {
        {"a reader row saved",
         [&](int i) {
             repo.saveReaderRow(year.openSheet, year.openRow, year.reader,
                                models::LoadSums::of(models::AccountType::home, 200000 + i), 3);
         }},
        {"a row of the 200 saved",
         [&](int i) {
             repo.saveReaderRow(year.bigSheet, year.bigRow, year.bigReader,
                                models::LoadSums::of(models::AccountType::home, 300000 + i), 2);
         }},
        {"a new cost saved",
         [&](int i) {
             Repo::CostInput in;
             in.type = models::costTypes().at(i % 22);
             in.parts = {{models::CostPart::labor, 2000 + i}};
             in.accountNo = QString::number(595557000000LL + newCosts++);
             in.holder = QStringLiteral("مشترك جديد");
             in.date = format::todayKey();
             repo.saveCost(in);
         }},
        {"a cost saved",
         [&](int i) {
             const models::Cost c = repo.costsWhere(QStringLiteral("c.id = ?"), {costId}).constFirst();
             Repo::CostInput in;
             in.id = c.id;
             in.type = models::CostType::of(c.type);
             in.parts = {{models::CostPart::labor, 3000 + i}};
             in.accountNo = c.accountNo;
             in.holder = c.name;
             in.date = c.date;
             costId = repo.saveCost(in);
         }},
        {"a bill entered", [&](int i) { enterBill(4000 + i); }},
    };
    std::printf("%-34s %-20s %10s %10s %8s\n", "screen", "write", "project", "anchor", "ratio");
    // BENCH_SCREEN=text runs only the screens whose name holds it (for a
    // profiler); several texts are parted by commas.
    const QStringList only = qEnvironmentVariable("BENCH_SCREEN").split(u',', Qt::SkipEmptyParts);
    const QString onlyWrite = qEnvironmentVariable("BENCH_WRITE");
    for (const Screen &screen : screens) {
        const QString name = QString::fromUtf8(screen.name);
        if (!only.isEmpty() &&
            std::none_of(only.cbegin(), only.cend(), [&name](const QString &o) { return name.contains(o); }))
            continue;
        QWidget *page = screen.make();
        col->addWidget(page, 1);
        page->show();
        settle();
        if (everyTable)
            for (ui::RepoBuilder *b : page->findChildren<ui::RepoBuilder *>())
                b->setTables({});
        page->repaint();
        settle();
        for (const Write &write : writes) {
            // BENCH_WRITE=text runs only the writes whose name holds it (for a profiler).
            if (!onlyWrite.isEmpty() && !QString::fromUtf8(write.name).contains(onlyWrite))
                continue;
            std::vector<double> project, anchors;
            for (int run = 0; run < runs; ++run) {
                const auto anchorRun = [&] {
                    const qint64 start = clock.nsecsElapsed();
                    anchor->setText(QString::number(run));
                    anchor->repaint();
                    anchors.push_back((clock.nsecsElapsed() - start) / 1e6);
                };
                screen_bench::pause(pauseMs);
                if (run % 2 == 0)
                    anchorRun();
                // The reload, and the repaint of what it changed (the
                // window's update request), as the event loop runs them.
                write.run(run);
                settle();
                project.push_back((clock.nsecsElapsed() - notifiedAt) / 1e6);
                if (run % 2 == 1)
                    anchorRun();
            }
            const double p = median(project), a = median(anchors);
            std::printf("%-34s %-20s %7.2f ms %7.2f ms %7.0fx\n", screen.name, write.name, p, a, p / a);
        }
        if (qobject_cast<ui::CostsPage *>(page)) {
            // Of that, the list's read after a saved cost: the whole book
            // against the days of the costs written, in turns.
            std::vector<double> whole, since;
            const Write &costSaved = *std::find_if(
                writes.begin(), writes.end(), [](const Write &w) { return std::strcmp(w.name, "a cost saved") == 0; });
            const auto list = repo.costs(models::TransferScope::cash, false);
            for (int run = 0; run < runs; ++run) {
                // The page's list as read at its mark.
                cost_writes::Mark mark;
                const QList<models::Cost> kept = cost_writes::since(models::TransferScope::cash, false, {}, mark);
                costSaved.run(100 + run);
                const auto timeWhole = [&] {
                    const qint64 start = clock.nsecsElapsed();
                    (void)repo.costs(models::TransferScope::cash, false);
                    whole.push_back((clock.nsecsElapsed() - start) / 1e6);
                };
                if (run % 2 == 0)
                    timeWhole();
                const qint64 start = clock.nsecsElapsed();
                (void)cost_writes::since(models::TransferScope::cash, false, kept, mark);
                since.push_back((clock.nsecsElapsed() - start) / 1e6);
                if (run % 2 == 1)
                    timeWhole();
            }
            std::printf("%-34s %-20s %7.2f ms (the whole book %.2f ms, %lld costs)\n", screen.name, "(its list read)",
                        median(since), median(whole), static_cast<long long>(list.size()));
        }
        if (qobject_cast<ui::ReaderHome *>(page)) {
            // Of that, the figures' load alone.
            std::vector<double> loads;
            for (int run = 0; run < runs; ++run) {
                const qint64 start = clock.nsecsElapsed();
                (void)ui::ReaderFigures::load();
                loads.push_back((clock.nsecsElapsed() - start) / 1e6);
            }
            std::printf("%-34s %-20s %7.2f ms\n", screen.name, "(its figures loaded)", median(loads));
        }
        delete page;
        settle();
    }
    std::printf("load average at the end %s\n\n", screen_bench::loadAverage().constData());
}

} // namespace

int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    bool everyTable = false;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "all")
            everyTable = true;
        else if (a.startsWith("runs="))
            runs = std::max(1, a.mid(5).toInt());
    }
    const int pauseMs = screen_bench::pauseOf(argc, argv);
    screen_bench::programLook();
    // Each age in a store of its own, kept to the end (the store stays open
    // on the last one).
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    // `single` measures only at `years` (for a profiler).
    const bool single = std::any_of(argv + 1, argv + argc, [](const char *a) { return std::strcmp(a, "single") == 0; });
    const int asked = branch_year::yearsOf(argc, argv);
    for (const int years : single ? QList<int>{asked} : branch_year::agesUpTo(asked)) {
        dirs.push_back(std::make_unique<QTemporaryDir>());
        // VARNOD_BENCH_KEEP=1 leaves the stores behind (their folders printed), to read their plans.
        if (qEnvironmentVariableIsSet("VARNOD_BENCH_KEEP")) {
            dirs.back()->setAutoRemove(false);
            std::printf("store in %s\n", qPrintable(dirs.back()->path()));
        }
        measureAge(years, everyTable, runs, pauseMs, *dirs.back());
    }
    return 0;
}
