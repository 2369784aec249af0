// The report pipeline on a 30-page statement: painting one page, coding it,
// all pages to PNG, the PDF of them, against two anchors in turns (seven
// pairs each, the anchor first on odd pairs): the earlier road (Qt's PNG and
// PDF writers over the same page images) and a vector PDF (the same pages
// painted straight onto Qt's PDF writer, text and lines as vectors); and the
// preview scrolled through the document offscreen (time per frame).
//
//   bench_reports [file.pdf]   also writes the PDFs (file.pdf, then
//                              .earlier.pdf and .vector.pdf beside it)
#include "core/platform/platform.h"
#include "core/theme.h"
#include "printing/page_images.h"
#include "printing/report_printer.h"
#include "ui/reports/page_viewer.h"
#include "ui/reports/report_preview.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtConcurrent/QtConcurrentMap>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <numeric>

using namespace reports;

namespace {

Report statement(int rows)
{
    QList<QStringList> cells;
    // Amounts differ row by row as a real month's do (a repeated row would
    // code far smaller than any real statement).
    quint32 seed = 12345;
    const auto amount = [&seed](int most) {
        seed = seed * 1103515245u + 12345u;
        return QLocale(QLocale::English).toString(qlonglong((seed >> 8) % quint32(most)) * 250);
    };
    for (int i = 1; i <= rows; ++i)
        cells.append({QString::number(i), QStringLiteral("قارئ المقياس رقم ") + QString::number(i),
                      QString::number(100 + i), amount(8000), amount(600), i % 3 ? QString() : amount(300),
                      amount(100), amount(9000), QString::number(1 + (seed >> 9) % 40)});
    QList<ReportColumn> columns{{QStringLiteral("ت"), 0.45, true},      {QStringLiteral("الاسم"), 2.0, false},
                                {QStringLiteral("رقم الختم"), 0.9, true}, {QStringLiteral("المنزلي"), 1.5, true},
                                {QStringLiteral("التجاري"), 1.5, true},  {QStringLiteral("الزراعي"), 1.35, true},
                                {QStringLiteral("الحكومي"), 1.35, true}, {QStringLiteral("الكلي"), 1.7, true},
                                {QStringLiteral("عدد القوائم"), 0.8, true}};
    return Report(QStringLiteral("كشف الترحيل"), QStringLiteral("varnod_cash_transfer_bench"), QStringLiteral("الكرادة"),
                  QStringLiteral("بغداد"), QStringLiteral("ندرج لكم كشف الترحيل لمبيعات الكرادة"), {},
                  {ReportTable(QStringLiteral("قارئو المقياس"), columns, cells,
                               QStringList{QString(), QStringLiteral("المجموع")})},
                  {QStringLiteral("أمين الصندوق"), QStringLiteral("مسؤول المبيعات")});
}

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir support;
    platform::setSupportDir(support.path());
    theme::loadFonts();
    theme::setCurrent(theme::buildTheme(theme::Brightness::Light, QStringLiteral("Tajawal"), false));

    const Report report = statement(26 + 35 * 28 + 10); // 30 pages, signatures on the last
    const QImage logo = ReportPrinter::loadLogo();
    const ReportPage layout(report, logo);
    const QList<ReportPage::Page> pages = layout.paginate();
    std::printf("pages: %d\n", int(pages.size()));

    // One full later page (35 rows), painted and encoded.
    QElapsedTimer t;
    QImage image;
    t.start();
    for (int i = 0; i < 20; ++i)
        image = layout.paint(pages[1], 2, int(pages.size()), QDateTime::currentDateTime());
    std::printf("paint one 35-row page: %.2f ms\n", ms(t) / 20);
    {
        QByteArray png;
        t.restart();
        for (int i = 0; i < 5; ++i)
            png = page_images::encode(image);
        const page_images::Coding c = page_images::codingOf(png);
        std::printf("code one page: %.1f ms, %lld KiB (PNG colour type %d, %d bits, %d colours)\n", ms(t) / 5,
                    (long long)(png.size() / 1024), c.colourType, c.bitDepth, c.colours);
    }
    t.restart();
    const QByteArray one = layout.render(pages[1], 2, int(pages.size()), QDateTime::currentDateTime());
    const double onePage = ms(t);
    t.restart();
    const QList<QByteArray> pngs = ReportPrinter::pagesNow(report, logo);
    const double allPages = ms(t);
    t.restart();
    const QByteArray pdf = ReportPrinter::pdfNow(pngs);
    const double pdfTime = ms(t);
    std::printf("one page rendered: %.1f ms\n", onePage);
    QMap<QString, int> codings;
    for (const QByteArray &png : pngs) {
        const page_images::Coding c = page_images::codingOf(png);
        codings[c.colourType == 3 ? QStringLiteral("palette of %1").arg(c.colours)
                                  : QStringLiteral("type %1").arg(c.colourType)]++;
    }
    for (auto it = codings.cbegin(); it != codings.cend(); ++it)
        std::printf("  %d pages as %s\n", it.value(), qPrintable(it.key()));
    std::printf("30 pages to PNG: %.0f ms; PDF of them: %.0f ms, %lld KiB\n", allPages, pdfTime,
                (long long)(pdf.size() / 1024));
    std::printf("statement to PDF bytes: %.0f ms = %.2f x 30 single-page renders\n", allPages + pdfTime,
                (allPages + pdfTime) / (30 * onePage));

    // The same document by the earlier road, side by side: pages painted one
    // after another, encoded as colour PNG on the pool, decoded again in
    // colour for the writer. Five pairs, medians.
    const auto earlierRoad = [&] {
        QList<QImage> painted;
        for (int i = 0; i < pages.size(); ++i)
            painted.append(layout.paint(pages[i], i + 1, int(pages.size()), QDateTime::currentDateTime()));
        const QList<QByteArray> colour = QtConcurrent::blockingMapped(painted, [](const QImage &img) {
            QByteArray png;
            QBuffer b(&png);
            b.open(QIODevice::WriteOnly);
            QImageWriter w(&b, "PNG");
            w.setQuality(85);
            w.write(img);
            return png;
        });
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(150);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        const QList<QImage> decoded =
            QtConcurrent::blockingMapped(colour, [](const QByteArray &png) { return QImage::fromData(png, "PNG"); });
        QPainter painter(&writer);
        for (int i = 0; i < decoded.size(); ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawImage(QRectF(writer.pageLayout().fullRectPixels(writer.resolution())), decoded[i]);
        }
        painter.end();
        return out;
    };
    // The vector anchor: every page painted on Qt's PDF writer at the page
    // images' resolution (150 dpi on A4), one after another.
    const auto vectorPdf = [&] {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(150);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        const QRectF full = writer.pageLayout().fullRectPixels(writer.resolution());
        const QDateTime printedAt = QDateTime::currentDateTime();
        QPainter painter(&writer);
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            painter.save();
            painter.scale(full.width() / ReportPage::width, full.height() / ReportPage::height);
            painter.fillRect(QRectF(0, 0, ReportPage::width, ReportPage::height), Qt::white);
            layout.paintOn(painter, pages[i], i + 1, int(pages.size()), printedAt);
            painter.restore();
        }
        painter.end();
        return out;
    };
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v[v.size() / 2];
    };
    const auto now = [&] { return ReportPrinter::pdfNow(ReportPrinter::pagesNow(report, logo)).size(); };
    const struct
    {
        const char *name;
        std::function<qsizetype()> run;
    } anchors[] = {{"earlier road", [&] { return earlierRoad().size(); }},
                   {"vector PDF", [&] { return vectorPdf().size(); }}};
    for (const auto &a : anchors) {
        QList<double> nowRuns, anchorRuns;
        qsizetype nowBytes = 0, anchorBytes = 0;
        for (int pair = 0; pair < 7; ++pair) {
            const auto ours = [&] {
                t.restart();
                nowBytes = now();
                nowRuns.append(ms(t));
            };
            if (pair % 2 == 0)
                ours();
            t.restart();
            anchorBytes = a.run();
            anchorRuns.append(ms(t));
            if (pair % 2 == 1)
                ours();
        }
        std::printf("30-page statement to PDF bytes, 7 alternating pairs: now %.0f ms, %lld KiB; %s %.0f ms, "
                    "%lld KiB (%.2fx the time, %.2fx the bytes)\n",
                    median(nowRuns), (long long)(nowBytes / 1024), a.name, median(anchorRuns),
                    (long long)(anchorBytes / 1024), median(nowRuns) / median(anchorRuns),
                    double(nowBytes) / double(anchorBytes));
    }
    if (argc > 1) {
        QFile f(QString::fromLocal8Bit(argv[1]));
        if (f.open(QIODevice::WriteOnly))
            f.write(ReportPrinter::pdfNow(pngs));
        QFile g(QString::fromLocal8Bit(argv[1]) + QStringLiteral(".earlier.pdf"));
        if (g.open(QIODevice::WriteOnly))
            g.write(earlierRoad());
        QFile v(QString::fromLocal8Bit(argv[1]) + QStringLiteral(".vector.pdf"));
        if (v.open(QIODevice::WriteOnly))
            v.write(vectorPdf());
    }

    // The preview scrolled top to bottom in steps of 60 px, one frame each,
    // seven times on a new preview (pages decoded afresh); each frame paired
    // with the anchor, a label of the viewer's size repainted into the same
    // image (the anchor first on odd frames).
    PreviewOptions options;
    options.pages = [pngs]() -> QCoro::Task<QList<QByteArray>> { co_return pngs; };
    QList<double> worstRuns, p95Runs, meanRuns, anchorWorstRuns, anchorMeanRuns;
    int frameCount = 0;
    for (int run = 0; run < 7; ++run) {
        ReportPreviewPage preview(report, options);
        preview.resize(1360, 860);
        preview.show();
        while (preview.pages().isEmpty())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        PageViewer *viewer = preview.viewer();
        QLabel anchor(QStringLiteral("كشف الترحيل"));
        anchor.resize(viewer->size());
        QImage frame(viewer->size(), QImage::Format_ARGB32_Premultiplied);
        QList<double> frames, anchors;
        for (int step = 0; step < 1000; ++step) {
            QTransform moved = viewer->transform();
            moved.translate(0, -60 / std::max(1.0, viewer->scale()));
            const QTransform before = viewer->transform();
            viewer->setTransform(moved);
            if (viewer->transform() == before)
                break;
            const auto anchorFrame = [&] {
                t.restart();
                anchor.render(&frame);
                anchors.append(ms(t));
            };
            if (step % 2 == 1)
                anchorFrame();
            t.restart();
            viewer->render(&frame);
            frames.append(ms(t));
            if (step % 2 == 0)
                anchorFrame();
            // Between frames the decoded pages arrive, as they would between
            // two frames of the real loop.
            QCoreApplication::processEvents();
        }
        std::sort(frames.begin(), frames.end());
        std::sort(anchors.begin(), anchors.end());
        if (frames.isEmpty())
            continue;
        frameCount = int(frames.size());
        worstRuns << frames.last();
        p95Runs << frames[frames.size() * 95 / 100];
        meanRuns << std::accumulate(frames.begin(), frames.end(), 0.0) / frames.size();
        anchorWorstRuns << anchors.last();
        anchorMeanRuns << std::accumulate(anchors.begin(), anchors.end(), 0.0) / anchors.size();
    }
    std::printf("preview scroll, %d frames a run, medians of %lld runs: worst %.2f ms, p95 %.2f ms, mean %.2f ms; "
                "anchor (a label's repaint of the same size) worst %.2f ms, mean %.2f ms\n",
                frameCount, qsizetype(worstRuns.size()) * 1LL, median(worstRuns), median(p95Runs), median(meanRuns),
                median(anchorWorstRuns), median(anchorMeanRuns));
    return 0;
}
