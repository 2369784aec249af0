// The module varnod_print: the print dialog over Qt Print Support, loaded by
// the program's printing (native_printing.cpp) at the first print, so that a
// start does not load and relocate Qt Print Support before its first frame.
// It sits with the screens because the platform layer never includes
// widgets; it uses nothing of the program's libraries.
#include "core/await_signal.h"
#include "core/platform/platform.h"
#include "core/platform/printing.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

#include <memory>

namespace {

// Qt's field for the output file is a few words wide and shows a path's
// tail only: it takes the room of its whole path, up to most of the screen,
// and the dialog grows with it.
void fitOutputPath(QPrintDialog *dialog)
{
    auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    if (!file)
        return;
    const auto fit = [file] {
        const QScreen *screen = file->screen();
        const int most = screen ? screen->availableGeometry().width() * 3 / 5 : 800;
        // The frame's and the text's own margins around the path.
        const int room = file->fontMetrics().horizontalAdvance(file->text()) + 24;
        file->setMinimumWidth(qMin(most, qMax(room, file->sizeHint().width())));
    };
    QObject::connect(file, &QLineEdit::textChanged, file, fit);
    fit();
}

class QtDialogPrinting final : public platform::Printing
{
public:
    QCoro::Task<platform::Printed> print(platform::PrintJob job) override
    {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(job.name);
        printer->setFullPage(true);
        printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));

        auto *dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        // The output path reads left to right inside the Arabic dialog.
        if (file)
            file->setLayoutDirection(Qt::LeftToRight);
        fitOutputPath(dialog);
        auto finished = async::awaitSignal(dialog, &QDialog::finished);
        dialog->open();
        // Qt offers the home folder as the dialog shows; a print to a file
        // is offered where a save goes.
        if (file && !job.suggestedFile.isEmpty())
            file->setText(job.suggestedFile);
        // A dialog gone without finishing gives 0, QDialog::Rejected.
        if (co_await std::move(finished) != QDialog::Accepted)
            co_return platform::Printed();

        QPainter painter;
        for (int i = 0; i < job.pages.size(); ++i) {
            QImage page;
            if (!page.loadFromData(job.pages[i], "PNG"))
                throw platform::PlatformError(QStringLiteral("صفحة لا تُقرأ"));
            if (i == 0 ? !painter.begin(printer.get()) : !printer->newPage())
                throw platform::PlatformError(QStringLiteral("الطابعة لم تقبل المهمة"));
            // Each image over the whole sheet, edge to edge.
            painter.drawImage(QRectF(printer->pageLayout().fullRectPixels(printer->resolution())), page);
        }
        if (painter.isActive() && !painter.end())
            throw platform::PlatformError(QStringLiteral("الطابعة لم تقبل المهمة"));
        co_return platform::Printed(true, printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName()
                                                                                         : QString());
    }
};

} // namespace

extern "C" Q_DECL_EXPORT platform::Printing *varnod_print_module()
{
    static QtDialogPrinting printing;
    return &printing;
}
