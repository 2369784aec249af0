// The branch home over a year of data (300 days of cash, electronic and
// violations sheets, 25 reader rows and 30 lists per sheet, a transfer of
// each book every third day): the time from building the page to its first
// paint, and from one saved reader row to the repaint of the home, against
// a 16 ms frame, with the share of the loaders (the home's and the two mode
// cards').
#include "core/format.h"
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "main.h"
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

const QString stamp = QStringLiteral("2026-01-01T08:00:00.000");

Row bookkeeping(Row r)
{
    r.insert(QStringLiteral("created_at"), stamp);
    r.insert(QStringLiteral("updated_at"), stamp);
    r.insert(QStringLiteral("deleted"), false);
    return r;
}

// A year of sheets, rows, lists and transfers, applied as a first
// synchronisation would (one transaction per table).
void seed(Repo &repo, const QList<models::Reader> &readers)
{
    const QString today = format::todayKey();
    const struct
    {
        models::Channel channel;
        models::TransferScope scope;
    } books[] = {{models::Channel::cash, models::TransferScope::cash},
                 {models::Channel::eReaders, models::TransferScope::electronic},
                 {models::Channel::overruns, models::TransferScope::overruns}};
    Rows sheets, rows, payments, transfers;
    for (const auto &b : books) {
        QString transferId;
        for (int i = 299; i >= 0; --i) {
            const QString day = format::addDays(today, -i);
            // Every third day a transfer moves the three days before it; the
            // last days stay untransferred.
            if (i % 3 == 2 && i >= 3) {
                transferId = Repo::newId();
                transfers << bookkeeping({{QStringLiteral("id"), transferId},
                                          {QStringLiteral("date"), format::addDays(day, 3)},
                                          {QStringLiteral("scope"), models::name(b.scope)},
                                          {QStringLiteral("notes"), QString()}});
            }
            const bool moved = i >= 3;
            const QString sheetId = Repo::newId();
            sheets << bookkeeping({{QStringLiteral("id"), sheetId},
                                   {QStringLiteral("channel"), models::code(b.channel)},
                                   {QStringLiteral("date"), day},
                                   {QStringLiteral("status"), moved ? QStringLiteral("transferred") : QStringLiteral("open")},
                                   {QStringLiteral("transfer_id"), moved ? QVariant(transferId) : QVariant()}});
            for (int r = 0; r < 25; ++r)
                rows << bookkeeping({{QStringLiteral("id"), Repo::newId()},
                                     {QStringLiteral("sheet_id"), sheetId},
                                     {QStringLiteral("reader_id"), readers[r].id},
                                     {QStringLiteral("reader_name"), readers[r].name},
                                     {QStringLiteral("seal_no"), readers[r].sealNo},
                                     {QStringLiteral("home_amount"), 125000 + r * 1000},
                                     {QStringLiteral("commercial_amount"), 40000},
                                     {QStringLiteral("high_amount"), 0},
                                     {QStringLiteral("agricultural_amount"), 0},
                                     {QStringLiteral("government_amount"), 1500},
                                     {QStringLiteral("high_commercial_amount"), 0},
                                     {QStringLiteral("receipts"), 12},
                                     {QStringLiteral("held"), 0}});
            for (int p = 0; p < 30; ++p)
                payments << bookkeeping({{QStringLiteral("id"), Repo::newId()},
                                         {QStringLiteral("sheet_id"), sheetId},
                                         {QStringLiteral("owner_name"), QStringLiteral("مشترك %1").arg(p)},
                                         {QStringLiteral("account_no"), QStringLiteral("10%1").arg(p, 5, 10, QLatin1Char('0'))},
                                         {QStringLiteral("account_type"), QStringLiteral("home")},
                                         {QStringLiteral("amount"), 25000 + p * 100}});
        }
    }
    repo.applyRemote(QStringLiteral("transfers"), transfers);
    repo.applyRemote(QStringLiteral("sheets"), sheets);
    repo.applyRemote(QStringLiteral("reader_rows"), rows);
    repo.applyRemote(QStringLiteral("payments"), payments);
    std::printf("seeded %lld sheets, %lld reader rows, %lld lists, %lld transfers\n", qint64(sheets.size()),
                qint64(rows.size()), qint64(payments.size()), qint64(transfers.size()));
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QTemporaryDir dir;
    platform::setSupportDir(dir.path());
    Repo &repo = Repo::instance();
    repo.open(QDir(dir.path()).filePath(QStringLiteral("varnod.db")));
    theme::loadFonts();
    VarnodApp::applyTheme(theme::buildTheme(theme::Brightness::Light, QStringLiteral("Tajawal"), false));

    QList<models::Reader> readers;
    for (int i = 0; i < 25; ++i) {
        models::Reader r;
        r.name = QStringLiteral("قارئ %1").arg(i + 1);
        r.sealNo = QString::number(i + 1);
        r.role = models::PersonRole::reader;
        r.active = true;
        r.id = repo.saveReader({}, r.name, r.sealNo, r.role, true);
        readers << r;
    }
    seed(repo, readers);
    const models::Sheet today = repo.openSheet(models::Channel::cash, format::todayKey());
    const QString rowId = repo.readerRows(today.id).value(0).id;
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
            repo.saveReaderRow(today.id, rowId, readers[0], models::LoadSums::of(models::AccountType::home, 5000 + round),
                               3);
            waitFor([&] { return watch.painted; });
            reloads.push_back(t.nsecsElapsed() / 1e6);
            loads.push_back(loaders());
            changed->removeEventFilter(&watch);
        }
        std::printf("home at %d x 860 over a year of data (median of %zu)\n", width, opens.size());
        std::printf("  opened (construction to first paint): %.1f ms (%.1f frames of 16 ms), loaders %.1f ms\n",
                    median(opens), median(opens) / 16.0, median(openLoads));
        std::printf("  reloaded after one saved reader row (notification to repaint): %.1f ms (%.1f frames), "
                    "loaders %.1f ms (%.0f %%)\n",
                    median(reloads), median(reloads) / 16.0, median(loads), 100.0 * median(loads) / median(reloads));
    }
    return 0;
}
