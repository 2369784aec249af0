// Memory of the program over a year of a branch: resident set after the
// branch home settles, after opening every destination of every role once
// (the branch office, the meter reader, the auditor, the booking unit, the
// department, the director, the program administrator: each role's home
// built in turn, its destinations opened one by one; the management's pages
// find no backend here and show what they show then), and after two more
// rounds (growth there is a leak: pages are kept, nothing should pile up),
// against a bare window (the anchor). Offscreen, 1360 x 860. Beside the
// resident set, the heap in use: memory freed but kept by the allocator
// shows in the first and not in the second.
//
//   bench_memory [rounds]   rounds through every role's destinations (3)
#include "branch_year.h"
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/frame/shell.h"
#include "screen_bench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <malloc.h>

namespace {

double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    return 0;
}

double heapMiB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    QTemporaryDir dir;
    Repo &repo = screen_bench::openStore(dir);

    {
        QWidget bare;
        bare.resize(1360, 860);
        bare.show();
        settle(500);
        std::printf("bare window: %.1f MiB\n", residentMiB());
    }

    branch_year::fill(repo);
    repo.saveSettings({{QStringLiteral("account_role"), QStringLiteral("branch")},
                       {QStringLiteral("theme"), QStringLiteral("light")},
                       {QStringLiteral("monthly_cycle"), QStringLiteral("60000000")}});
    const double filled = residentMiB();

    VarnodApp root;
    root.resize(1360, 860);
    root.show();
    settle(4500); // the intro ends, the home settles
    const double home = residentMiB();
    if (!root.findChild<ui::Shell *>()) {
        std::printf("no shell found\n");
        return 1;
    }
    std::printf("a year in the store: %.1f MiB; branch home shown: %.1f MiB, heap in use %.1f MiB\n", filled, home,
                heapMiB());
    const char *const roles[] = {"branch", "reader", "auditor", "booker", "admin", "director", "sysadmin"};
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    for (int round = 1; round <= rounds; ++round) {
        int opened = 0;
        for (const char *role : roles) {
            repo.saveSettings({{QStringLiteral("account_role"), QString::fromLatin1(role)}});
            settle(600); // the root builds the role's home
            auto *shell = root.findChild<ui::Shell *>();
            if (!shell) {
                std::printf("%s: no shell found\n", role);
                return 1;
            }
            const int count = int(shell->items().size());
            for (int i = 0; i < count; ++i) {
                shell->select(i);
                settle(300);
            }
            shell->select(0);
            settle(300);
            opened += count;
            if (round == 1)
                std::printf("  %-9s %2d destinations: %.1f MiB, heap in use %.1f MiB\n", role, count, residentMiB(),
                            heapMiB());
        }
        repo.saveSettings({{QStringLiteral("account_role"), QStringLiteral("branch")}});
        settle(600);
        std::printf("after round %d through %d destinations of %d roles: %.1f MiB, heap in use %.1f MiB\n", round,
                    opened, int(std::size(roles)), residentMiB(), heapMiB());
    }
    return 0;
}
