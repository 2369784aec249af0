// The auditor's page of one reader day of 300 bills: its opening, and its
// reload after one tick (the store's write and notification to the repaint
// of the page updated in place), paired run by run with a label's repaint
// in the same window. Against one 16 ms frame.
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/components.h"
#include "ui/readers/audit_pages.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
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
    const theme::Theme t = theme::buildTheme(theme::Brightness::Light, QStringLiteral("Tajawal"), false);
    theme::setCurrent(t);
    app.setStyleSheet(t.styleSheet);

    const QString reader = repo.saveReader({}, QStringLiteral("سعد كاظم"), QStringLiteral("14"),
                                           models::PersonRole::reader, true);
    repo.saveSettings({{QStringLiteral("reader_id"), reader}, {QStringLiteral("account_username"), QStringLiteral("auditor1")}});
    for (int i = 0; i < 300; ++i) {
        Repo::NewBill b;
        b.accountNo = QStringLiteral("1234567%1").arg(i, 5, 10, QLatin1Char('0'));
        b.amount = 5000 + i;
        QCoro::waitFor(repo.addBill(b));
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

    std::printf("auditor's day page: one reader day of %lld bills, 1360x860 offscreen, median of 15 runs\n",
                static_cast<long long>(bills.size()));
    QList<double> opens, ticks, labels, writes, paints;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto *page = new ui::AuditDayPage(day, QStringLiteral("سعد كاظم — ختم 14"));
        col->addWidget(page, 1);
        page->show();
        settle();
        page->repaint();
        opens << timer.nsecsElapsed() / 1e6;

        const int before = page->builder()->loadsStarted();
        timer.restart();
        repo.setBillChecked(bills.at(run % 10), run % 2 == 0);
        writes << timer.nsecsElapsed() / 1e6;
        settle();
        QElapsedTimer paint;
        paint.start();
        page->repaint();
        paints << paint.nsecsElapsed() / 1e6;
        ticks << timer.nsecsElapsed() / 1e6;
        if (page->builder()->loadsStarted() == before)
            std::printf("  (no reload ran)\n");

        timer.restart();
        anchor->setText(QString::number(run));
        anchor->repaint();
        labels << timer.nsecsElapsed() / 1e6;
        delete page;
        settle();
    }
    std::printf("  open              %7.2f ms\n", median(opens));
    std::printf("  tick to repaint   %7.2f ms   (frame 16 ms)\n", median(ticks));
    std::printf("    of which the write, its notification and the update in place %7.2f ms, the repaint %7.2f ms\n",
                median(writes), median(paints));
    std::printf("  anchor: a label's repaint %7.3f ms\n", median(labels));
    return 0;
}
