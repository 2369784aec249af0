// A register workbook of 100,000 accounts as the program administrator
// uploads it: reading and parsing it on the worker (alone, and through the
// page from the file dialog to the confirmation), sending it to a server on
// a thread of its own up to the result, and the longest stall of the UI
// thread in both stretches, paired with the longest gap of the same timer
// over an idle loop of the same length.
//
// VARNOD_TRACE_STALLS=1 also samples the UI thread's stack whenever its
// timer is late by more than 4 ms and prints the stacks of the stalls over
// 12 ms (module+offset; `addr2line -f -C -e <module> <offset>` names them).
#include "core/platform/file_dialogs.h"
#include "ui/frame/loaded_view.h"
#include "wait_for.h"
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/registry.h"
#include "fake_http.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/sysadmin/accounts_data.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/motion.h"

#include "screen_bench.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QEventLoop>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <map>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using screen_bench::median;
using screen_bench::waitFor;

constexpr int accountCount = 100'000;

QString withCheckDigit(const QString &body)
{
    for (int check = 0; check <= 9; ++check)
        if (registry::luhnValid(body + QString::number(check)))
            return body + QString::number(check);
    return {};
}

void addEntry(QuaZip &zip, const QString &name, const QByteArray &data)
{
    QuaZipFile f(&zip);
    f.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
    f.write(data);
    f.close();
}

// Two sheets, numbers as numeric cells, every twentieth one starred in the
// shared strings beside each account's name and address.
QByteArray workbook()
{
    QByteArray sheets[2];
    for (QByteArray &s : sheets)
        s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet><sheetData>";
    QByteArray shared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst>";
    int index = 0;
    for (int i = 0; i < accountCount; ++i) {
        // Two registers of 50,000, a gap every thousand serials.
        const int serial = i % 50000 + (i % 50000) / 1000;
        const QString account = withCheckDigit((i < 50000 ? QStringLiteral("595555") : QStringLiteral("595556"))
                                               + QStringLiteral("%1").arg(serial, 5, 10, QLatin1Char('0')));
        const QByteArray row = QByteArray::number(i + 2);
        QByteArray cell;
        if (i % 20 == 0) {
            shared += "<si><t>" + account.toUtf8() + " *</t></si>";
            cell = "<c r=\"A" + row + "\" t=\"s\"><v>" + QByteArray::number(index++) + "</v></c>";
        } else {
            cell = "<c r=\"A" + row + "\"><v>" + account.toUtf8() + "</v></c>";
        }
        shared += "<si><t>" + QStringLiteral("المشترك رقم %1 — حي السلام").arg(i).toUtf8() + "</t></si>";
        sheets[i % 2] += "<row r=\"" + row + "\">" + cell + "<c r=\"B" + row + "\" t=\"s\"><v>"
                       + QByteArray::number(index++) + "</v></c></row>";
    }
    for (QByteArray &s : sheets)
        s += "</sheetData></worksheet>";
    shared += "</sst>";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    addEntry(zip, QStringLiteral("[Content_Types].xml"), "<Types/>");
    addEntry(zip, QStringLiteral("xl/workbook.xml"), "<workbook/>");
    addEntry(zip, QStringLiteral("xl/sharedStrings.xml"), shared);
    addEntry(zip, QStringLiteral("xl/worksheets/sheet1.xml"), sheets[0]);
    addEntry(zip, QStringLiteral("xl/worksheets/sheet2.xml"), sheets[1]);
    zip.close();
    return bytes;
}

class OneFile : public platform::FileDialogs
{
public:
    explicit OneFile(QString path)
        : m_path(std::move(path))
    {
    }
    QCoro::Task<QString> pickFolder(QString, QString) override { co_return QString(); }
    QCoro::Task<QStringList> openFiles(QString, platform::FileType, QString) override { co_return QStringList{m_path}; }

private:
    QString m_path;
};

// ---- stall tracing ----

qint64 monoNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

constexpr int kFrames = 40;
constexpr int kSamples = 8192;
struct Sample
{
    qint64 beat = 0; // the tick the stall follows
    int frames = 0;
    void *stack[kFrames];
};
Sample g_samples[kSamples];
std::atomic<int> g_sampleCount{0};
std::atomic<qint64> g_beat{0};
std::atomic<bool> g_tracing{false};
pthread_t g_uiThread;

void onSample(int)
{
    const int i = g_sampleCount.fetch_add(1);
    if (i >= kSamples)
        return;
    g_samples[i].beat = g_beat.load();
    g_samples[i].frames = backtrace(g_samples[i].stack, kFrames);
}

void startTracing()
{
    g_uiThread = pthread_self();
    void *warm[4];
    backtrace(warm, 4); // loads the unwinder outside the handler
    struct sigaction sa = {};
    sa.sa_handler = onSample;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR2, &sa, nullptr);
    g_tracing = true;
    std::thread([] {
        qint64 lastSampled = 0;
        while (g_tracing) {
            std::this_thread::sleep_for(std::chrono::microseconds(1000));
            const qint64 beat = g_beat.load();
            const qint64 now = monoNs();
            if (beat && now - beat > 4'000'000 && now - lastSampled > 2'000'000) {
                lastSampled = now;
                pthread_kill(g_uiThread, SIGUSR2);
            }
        }
    }).detach();
}

std::string frameName(void *address)
{
    Dl_info info;
    if (dladdr(address, &info) && info.dli_fname) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%s+0x%lx%s%s", info.dli_fname,
                      (unsigned long)((char *)address - (char *)info.dli_fbase), info.dli_sname ? " " : "",
                      info.dli_sname ? info.dli_sname : "");
        return buf;
    }
    return "?";
}

// The stacks sampled during the stalls longer than `overMs`, one block per stall.
void printStalls(const std::map<qint64, double> &stalls, double overMs)
{
    const int n = std::min(g_sampleCount.load(), kSamples);
    for (const auto &[beat, ms] : stalls) {
        if (ms < overMs)
            continue;
        std::printf("stall of %.2f ms:\n", ms);
        std::set<std::string> seen;
        for (int i = 0; i < n; ++i) {
            if (g_samples[i].beat != beat)
                continue;
            std::string text;
            // Frame 0 and 1 are the handler and the signal trampoline.
            for (int f = 2; f < g_samples[i].frames && f < 16; ++f)
                text += "    " + frameName(g_samples[i].stack[f]) + "\n";
            if (seen.insert(text).second)
                std::printf("  sample:\n%s", text.c_str());
        }
    }
}

// Every stall of the UI timer over 4 ms: the tick it followed -> its length.
std::map<qint64, double> g_stalls;

// A fake backend on a thread of its own, so that answering costs the UI
// thread nothing: every procedure answers one object, every table nothing.
class ServerThread
{
public:
    ServerThread()
    {
        std::atomic<bool> up{false};
        m_thread = QThread::create([this, &up] {
            fake::Http server;
            server.keepAlive = true;
            server.handler = [](const fake::Request &s) {
                if (s.path.contains(QLatin1String("/rpc/")))
                    return fake::Response{200, R"({"numbers":100000,"ranges":102,"starred":5000,"reserved_new":5000,"strays":0})"};
                return fake::Response{200, "[]"};
            };
            m_url = server.url();
            QEventLoop loop;
            m_loop = &loop;
            up = true;
            loop.exec();
        });
        m_thread->start();
        while (!up)
            QThread::msleep(1);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
        m_thread->wait();
        delete m_thread;
    }
    QString url() const { return m_url; }

private:
    QThread *m_thread = nullptr;
    QEventLoop *m_loop = nullptr;
    QString m_url;
};

// The longest gap between two ticks of a 1 ms timer while `until` is false.
double longestGap(const std::function<bool()> &until, int atLeastMs = 0)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(1);
    g_beat = monoNs();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (now - last > 4'000'000)
            g_stalls[g_beat.load()] = double(now - last) / 1e6;
        worst = std::max(worst, now - last);
        last = now;
        g_beat = monoNs();
    });
    tick.start();
    waitFor([&] { return until() && clock.elapsed() >= atLeastMs; });
    tick.stop();
    g_beat = 0;
    return double(worst) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    screen_bench::BenchApp app(argc, argv);
    QTemporaryDir dir;
    Repo &repo = screen_bench::openStore(dir);
    repo.saveSettings({{QStringLiteral("account_role"), QStringLiteral("sysadmin")}});
    screen_bench::programLook();

    {
        // A dialog's shadow is blurred once per panel size: its cost for
        // twenty sizes never drawn before.
        QImage canvas(1360, 860, QImage::Format_ARGB32_Premultiplied);
        std::vector<double> shadows;
        for (int i = 0; i < 20; ++i) {
            QPainter p(&canvas);
            QElapsedTimer t;
            t.start();
            ui::drawShadow(p, QRectF(380, 200, 560 + i, 420 + i), 28, QColor(0, 0, 0, 70), 30, QPointF(0, 10));
            shadows.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("a dialog's shadow at a new size (median of 20): %.2f ms\n", median(shadows));
    }
    const QByteArray bytes = workbook();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("سجل كبير.xlsx"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    std::printf("workbook: %d accounts, %.1f MB\n", accountCount, bytes.size() / 1e6);
    platform::setFileDialogs(std::make_unique<OneFile>(path));
    ServerThread server;
    BackendConfig config;
    config.url = server.url();
    config.key = QStringLiteral("publishable-bench-key");
    config.signInDomain = QStringLiteral("example.test");
    Cloud::instance().init(config);
    const bool tracing = qEnvironmentVariableIntValue("VARNOD_TRACE_STALLS") == 1;
    if (tracing)
        startTracing();

    std::vector<double> parses, runs, stalls, idles, sends, sendStalls;
    for (int round = 0; round < 5; ++round) {
        // The parse alone, on its worker.
        QElapsedTimer t;
        t.start();
        registry::RegisterFile file = testing_support::waitFor(ui::sysadmin::readRegisterApart(bytes));
        parses.push_back(t.nsecsElapsed() / 1e6);
        if (file.accounts.size() != accountCount)
            std::printf("unexpected: %lld accounts\n", static_cast<long long>(file.accounts.size()));

        // Through the page: the dialog's file read and parsed, up to the question.
        QWidget win;
        win.setLayoutDirection(Qt::RightToLeft);
        win.setProperty("overlayHost", true);
        win.resize(1360, 860);
        auto *col = new QVBoxLayout(&win);
        col->setContentsMargins(0, 0, 0, 0);
        auto *page = new ui::AccountsDataPage(&win);
        col->addWidget(page);
        win.show();
        QCoreApplication::processEvents();
        // The page as the administrator finds it: its branches loaded and
        // drawn before he presses the button.
        waitFor([page] { return page->view()->loadsStarted() > 0 && !page->view()->busy(); });
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        models::BranchInfo branch;
        branch.id = QStringLiteral("b1");
        branch.name = QStringLiteral("فرع مبيعات العمارة");
        branch.governorate = QStringLiteral("ميسان");
        page->setGovernorate(branch.governorate);
        page->setBranch(branch);
        const auto asked = [&win] {
            for (ui::OverlayDialog *d : win.findChildren<ui::OverlayDialog *>())
                if (!d->isFinished() && d->isVisible())
                    return d;
            return static_cast<ui::OverlayDialog *>(nullptr);
        };
        t.restart();
        page->upload();
        const double stall = longestGap([&] { return asked() != nullptr; });
        runs.push_back(t.nsecsElapsed() / 1e6);
        stalls.push_back(stall);
        // "رفع": the register goes to the server, up to the result.
        if (auto *d = asked())
            if (auto *yes = d->findChild<QPushButton *>(QStringLiteral("ConfirmButton")))
                yes->click();
        const auto result = [&win] {
            for (QWidget *w : win.findChildren<QWidget *>(QStringLiteral("SayDialog")))
                if (w->isVisible())
                    return w;
            return static_cast<QWidget *>(nullptr);
        };
        t.restart();
        sendStalls.push_back(longestGap([&] { return result() != nullptr; }));
        sends.push_back(t.nsecsElapsed() / 1e6);
        if (QWidget *r = result())
            if (auto *ok = r->findChild<QPushButton *>(QStringLiteral("OkButton")))
                ok->click();
        waitFor([page] { return !page->busy(); });
        // The anchor: the same timer over an idle loop of the same length.
        idles.push_back(longestGap([] { return true; }, int(runs.back())));
    }
    std::printf("read and parse on the worker (median of 5): %.1f ms\n", median(parses));
    std::printf("from the dialog to the confirmation (median of 5): %.1f ms\n", median(runs));
    std::printf("longest UI-thread stall meanwhile (median of 5): %.2f ms, worst %.2f ms (aim under 16 ms)\n",
                median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    std::printf("stalls by round:");
    for (double v : stalls)
        std::printf(" %.2f", v);
    std::printf(" ms\n");
    std::printf("from \"رفع\" to the result (median of 5): %.1f ms\n", median(sends));
    std::printf("longest UI-thread stall while sending (median of 5): %.2f ms, worst %.2f ms\n", median(sendStalls),
                *std::max_element(sendStalls.begin(), sendStalls.end()));
    std::printf("send stalls by round:");
    for (double v : sendStalls)
        std::printf(" %.2f", v);
    std::printf(" ms\n");
    std::printf("anchor: longest gap of the same timer over an idle loop (median of 5): %.2f ms, worst %.2f ms\n",
                median(idles), *std::max_element(idles.begin(), idles.end()));
    if (tracing) {
        g_tracing = false;
        printStalls(g_stalls, 12.0);
    }
    return 0;
}
