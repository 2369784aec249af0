// A register workbook of 100,000 accounts as the program administrator
// uploads it: reading and parsing it on the worker (alone, and through the
// page from the file dialog to the confirmation), and the longest stall of
// the UI thread meanwhile, paired with the longest gap of the same timer
// over an idle loop of the same length.
#include "core/platform/file_dialogs.h"
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/records/registry.h"
#include "data/store/repo.h"
#include "main.h"
#include "ui/admin/accounts_data.h"
#include "ui/frame/dialogs.h"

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

#include <algorithm>
#include <cstdio>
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
    QCoro::Task<QStringList> openFiles(QString, platform::FileType) override { co_return QStringList{m_path}; }

private:
    QString m_path;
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
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start();
    waitFor([&] { return until() && clock.elapsed() >= atLeastMs; });
    tick.stop();
    return double(worst) / 1e6;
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
    repo.saveSettings({{QStringLiteral("account_role"), QStringLiteral("sysadmin")}});
    theme::loadFonts();
    VarnodApp::applyTheme(theme::buildTheme(theme::Brightness::Light, QStringLiteral("Tajawal"), false));

    const QByteArray bytes = workbook();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("سجل كبير.xlsx"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    std::printf("workbook: %d accounts, %.1f MB\n", accountCount, bytes.size() / 1e6);
    platform::setFileDialogs(std::make_unique<OneFile>(path));

    std::vector<double> parses, runs, stalls, idles;
    for (int round = 0; round < 5; ++round) {
        // The parse alone, on its worker.
        QElapsedTimer t;
        t.start();
        registry::RegisterFile file = QCoro::waitFor(ui::sysadmin::readRegisterApart(bytes));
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
        if (auto *d = asked())
            if (auto *cancel = d->findChild<QPushButton *>(QStringLiteral("CancelButton")))
                cancel->click();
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
    std::printf("anchor: longest gap of the same timer over an idle loop (median of 5): %.2f ms, worst %.2f ms\n",
                median(idles), *std::max_element(idles.begin(), idles.end()));
    return 0;
}
