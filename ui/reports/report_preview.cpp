/*
 * Shows a report as page images below an app bar and lets the reader zoom, print or share it as a
 * PDF. The first show event starts the rendering, which then switches a stack from the spinner to
 * either the viewer or an error text; the bottom bar appears only with the pages. Printing and
 * sharing both build their PDF from those same page images, and one busy flag keeps the two from
 * overlapping. All three coroutines can outlast the page, so each checks a guarded pointer after
 * its waits before it touches a member again.
 */
#include "ui/reports/report_preview.h"

#include "core/format.h"
#include "core/path_text.h"
#include "core/icons.h"
#include "core/platform/platform.h"
#include "core/platform/printing.h"
#include "core/platform/sharing.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "printing/file_names.h"
#include "printing/report_printer.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/shell.h"
#include "ui/frame/spinner.h"
#include "ui/reports/page_viewer.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace reports {

// ---- ReportPreviewPage -----------------------------------------------------------------------

ReportPreviewPage::ReportPreviewPage(Report report, Options options, QWidget *parent)
    : QWidget(parent)
    , m_report(std::move(report))
    , m_options(std::move(options))
{
    setProperty("ownAppBar", true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new ui::PageAppBar(QStringLiteral("معاينة: ") + m_report.title, this);
    for (const PreviewAction &a : m_options.actions) {
        // The callback is copied into the click handler. A click does nothing once the page is
        // gone or when the action has no callback.
        const auto run = a.run;
        QPointer<ReportPreviewPage> self(this);
        m_bar->addAction(a.icon, a.tooltip, [self, run] {
            if (self && run)
                run(self);
        });
    }
    auto *space = new QWidget(m_bar);
    space->setFixedWidth(16);
    m_bar->addActionWidget(space);
    column->addWidget(m_bar);

    // The first widget added to a stacked layout is the current one, so the spinner shows until
    // render() picks the error label or the viewer.
    auto *body = new QWidget(this);
    m_body = new QStackedLayout(body);
    auto *waiting = new QWidget(body);
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addStretch();
    waitingLayout->addWidget(new ui::Spinner(waiting), 0, Qt::AlignCenter);
    waitingLayout->addStretch();
    m_body->addWidget(waiting);
    m_error = new QLabel(body);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(24, 24, 24, 24);
    m_body->addWidget(m_error);
    m_viewer = new PageViewer(body);
    m_body->addWidget(m_viewer);
    column->addWidget(body, 1);

    // Must come after m_viewer is made, because the zoom buttons connect to it. The bar stays
    // hidden until render() has pages, and for good if it fails.
    m_bottom = makeBar();
    m_bottom->hide();
    column->addWidget(m_bottom);

    // Two steps in from 100% give a scale of 1.5625, shown as 156%. Panning sends the same signal
    // and just sets the same text again.
    connect(m_viewer, &PageViewer::transformChanged, this, [this] {
        m_zoom->setText(QString::number(qRound(m_viewer->scale() * 100)) + QStringLiteral("%"));
    });
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &ReportPreviewPage::restyle);
    // The connection covers later theme changes only, so the first colours are set here, once
    // m_error and m_viewer exist.
    restyle();
}

// Builds the bottom bar in reading order: print and share, or a note when the report is not
// printable, then the page count and the zoom row. Without printing the two buttons are not made,
// which is why fitBarRoom() tests them first.
QWidget *ReportPreviewPage::makeBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    // The background is tied to the object name so that it stays on the bar and does not spread to
    // the widgets inside it.
    bar->setStyleSheet(QStringLiteral("#PreviewBar { background: #336699; } #PreviewBar QLabel { color: white; }"
                                      "#PreviewBar QPushButton[kind=\"text\"] { color: white; }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(0);

    const auto iconText = [](const QString &icon, const QString &text) {
        return icons::glyph(icon) + QStringLiteral("  ") + text;
    };
    if (m_options.printable) {
        m_print = new QPushButton(iconText(QStringLiteral("print"), QStringLiteral("طباعة")), bar);
        m_print->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #336699; border: none;"
                                              " border-radius: 8px; padding: 8px 16px; font-weight: 700; }"
                                              "QPushButton:focus { border: 2px solid #FFD54F; }"));
        m_print->setCursor(Qt::PointingHandCursor);
        row->addWidget(m_print);
        row->addSpacing(8);
        m_share = new QPushButton(iconText(QStringLiteral("share"), QStringLiteral("مشاركة / حفظ PDF")), bar);
        m_share->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: white; border: none;"
                                              " padding: 8px 12px; font-weight: 600; }"
                                              "QPushButton:focus { border: 2px solid #FFD54F; border-radius: 8px; }"));
        m_share->setCursor(Qt::PointingHandCursor);
        row->addWidget(m_share);
        // The icon font's glyph and the Arabic label in one text: the glyph
        // is drawn by the icon font, which Qt falls back to per character.
        for (QPushButton *b : {m_print, m_share}) {
            QFont f = theme::current().font(14, QFont::Bold);
            // Only the family of the icon font is used here, so the 18 has no effect on the size
            // of the glyph.
            f.setFamilies({f.family(), icons::font(QStringLiteral("print"), 18).family()});
            b->setFont(f);
        }
        connect(m_print, &QPushButton::clicked, this, [this] { print(); });
        connect(m_share, &QPushButton::clicked, this, [this] { share(); });
    } else {
        m_note = new QLabel(m_options.note.value_or(QStringLiteral("معاينة فقط")), bar);
        m_note->setWordWrap(true);
        // Holds a long note to two lines: with a line spacing of 20 the limit is 44 pixels.
        m_note->setMaximumHeight(m_note->fontMetrics().lineSpacing() * 2 + 4);
        QFont f = m_note->font();
        f.setBold(true);
        m_note->setFont(f);
        row->addWidget(m_note, 1);
    }
    // With buttons, this stretch takes the spare width and pushes the count and zoom row to the
    // far end. With a note, the note has the stretch and this one adds nothing.
    row->addStretch(m_options.printable ? 1 : 0);

    m_count = new QLabel(bar);
    row->addWidget(m_count);
    row->addSpacing(16);
    const auto zoomButton = [&](const QString &icon, const QString &tip) {
        QPushButton *b = ui::iconButton(icon, 22, bar);
        b->setToolTip(tip);
        b->setStyleSheet(QStringLiteral("padding: 0; color: white;"));
        row->addWidget(b);
        return b;
    };
    QPushButton *out = zoomButton(QStringLiteral("zoom_out"), QStringLiteral("تصغير"));
    m_zoom = new QLabel(QStringLiteral("100%"), bar);
    // A fixed width keeps the buttons beside it from moving as the text goes from 50% to 500%.
    m_zoom->setFixedWidth(56);
    m_zoom->setAlignment(Qt::AlignCenter);
    QFont bold = m_zoom->font();
    bold.setBold(true);
    m_zoom->setFont(bold);
    row->addWidget(m_zoom);
    QPushButton *in = zoomButton(QStringLiteral("zoom_in"), QStringLiteral("تكبير"));
    QPushButton *fit = zoomButton(QStringLiteral("fit_screen"), QStringLiteral("الصفحة كاملة"));
    // The factors 0.8 and 1.25 undo each other, so one step out after one step in returns to the
    // same scale. At the limits they do not: a step in from 4.5 stops at 5.0, and a step out then
    // gives 4.0.
    connect(out, &QPushButton::clicked, m_viewer, [this] { m_viewer->zoom(0.8); });
    connect(in, &QPushButton::clicked, m_viewer, [this] { m_viewer->zoom(1.25); });
    connect(fit, &QPushButton::clicked, m_viewer, [this] { m_viewer->reset(); });
    return bar;
}

// The viewer reads its desk colour from the theme while painting, so a repaint is enough for it.
// The bottom bar's colours are fixed and need nothing here.
void ReportPreviewPage::restyle()
{
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(theme::current().pal.danger.name()));
    m_viewer->update();
}

void ReportPreviewPage::fitBarRoom()
{
    // On a phone-wide window the two labels leave no room for the zoom row:
    // the buttons keep their icons and say their names in tool tips.
    if (m_print && m_share) {
        // The window's width decides, not the page's own: 599 shows icons only, 600 shows the
        // labels.
        const bool narrow = (window() ? window()->width() : width()) < 600;
        const auto label = [narrow](const QString &icon, const QString &text) {
            return narrow ? icons::glyph(icon) : icons::glyph(icon) + QStringLiteral("  ") + text;
        };
        m_print->setText(label(QStringLiteral("print"), QStringLiteral("طباعة")));
        m_share->setText(label(QStringLiteral("share"), QStringLiteral("مشاركة / حفظ PDF")));
        m_print->setToolTip(QStringLiteral("طباعة"));
        m_share->setToolTip(QStringLiteral("مشاركة / حفظ PDF"));
    }
    // The margin is worked out from the base of 8 each time, so repeated calls on show and resize
    // do not add up.
    if (auto *row = m_bottom ? qobject_cast<QHBoxLayout *>(m_bottom->layout()) : nullptr)
        row->setContentsMargins(16, 8, 16, 8 + ui::barRoom(this));
}

void ReportPreviewPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitBarRoom();
    // Rendering starts once; showing the page again keeps the pages or the error it already has.
    if (!m_started) {
        m_started = true;
        // The task is dropped on purpose: a QCoro coroutine starts at once and runs on without its
        // Task object. Nobody awaits the result, so render() has to turn a failure into text
        // itself.
        render();
    }
}

void ReportPreviewPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitBarRoom();
}

// Makes the pages and ends with either pagesReady or pagesFailed, or with no signal if the page
// was destroyed meanwhile. An empty list is not a failure: the count says 0, and print() and
// share() then return at once.
QCoro::Task<> ReportPreviewPage::render()
{
    QPointer<ReportPreviewPage> self(this);
    QList<QByteArray> pages;
    QString failure;
    try {
        // A page source given in the options takes the place of ReportPrinter. The result stays in
        // locals until the page is known to be alive.
        QCoro::Task<QList<QByteArray>> making =
            m_options.pages ? m_options.pages() : ReportPrinter::pages(m_report);
        pages = co_await making;
    } catch (...) {
        failure = ui::failureText(std::current_exception());
    }
    // The page may have been destroyed during the wait, so no member may be used before this
    // check.
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        m_error->setText(QStringLiteral("تعذّر تجهيز الكشف: ") + failure);
        m_body->setCurrentWidget(m_error);
        Q_EMIT pagesFailed();
        co_return;
    }
    m_pages = pages;
    m_viewer->setPages(pages);
    m_count->setText(QString::number(pages.size()) + QStringLiteral(" صفحة"));
    m_body->setCurrentWidget(m_viewer);
    m_bottom->show();
    fitBarRoom();
    Q_EMIT pagesReady();
}

// Turns the pages into a PDF, hands the job to the platform's printing and reports the outcome in
// a snack bar. A job that is neither done nor failed, such as a cancelled dialog, ends without a
// message.
QCoro::Task<> ReportPreviewPage::print()
{
    if (m_busy || m_pages.isEmpty())
        co_return;
    m_busy = true;
    QPointer<ReportPreviewPage> self(this);
    // Copied before the first wait, so the later steps do not read members of a page that may be
    // gone. The list is implicitly shared, so the image bytes are not duplicated.
    const QList<QByteArray> pages = m_pages;
    // The job keeps the report's name as it is; only the offered path goes through safeFileName().
    const QString job = m_report.fileName;
    // A print to a file is offered where the save goes.
    const QString offered =
        QDir(platform::documentsDir()).filePath(safeFileName(m_report.fileName) + QStringLiteral(".pdf"));
    QString failure;
    platform::Printed printed;
    try {
        // Named tasks and arguments: GCC destroys temporaries in an awaited
        // call's arguments twice.
        QCoro::Task<QByteArray> making = ReportPrinter::pdfOf(pages);
        QByteArray pdf = co_await making;
        // The job carries the PDF and the page images together, and the implementation chooses:
        // QtDialogPrinting draws the images.
        platform::PrintJob printJob{job, std::move(pdf), pages, offered};
        QCoro::Task<platform::Printed> printing = platform::printing().print(std::move(printJob));
        printed = co_await printing;
    } catch (const RepoError &e) {
        failure = e.message();
    } catch (const platform::PlatformError &) {
        // The platform's own message is left out here, while share() adds it to its text.
        failure = QStringLiteral("تعذّرت الطباعة");
    } catch (...) {
        failure = QStringLiteral("تعذّرت الطباعة");
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, since every exception is caught above; otherwise
    // the buttons would stay dead.
    m_busy = false;
    if (!failure.isEmpty())
        ui::showSnack(this, failure, true);
    else if (printed.done && !printed.file.isEmpty())
        ui::showSnack(this, QStringLiteral("حُفظ الملف في ") + format::isolatePath(printed.file));
    else if (printed.done)
        ui::showSnack(this, QStringLiteral("أُرسل التقرير إلى الطابعة"));
}

// Works like print() and uses the same busy flag, so a click on either button is ignored while the
// other's work runs. An empty path without a failure ends silently.
QCoro::Task<> ReportPreviewPage::share()
{
    if (m_busy || m_pages.isEmpty())
        co_return;
    m_busy = true;
    QPointer<ReportPreviewPage> self(this);
    const QList<QByteArray> pages = m_pages;
    const QString fileName = safeFileName(m_report.fileName) + QStringLiteral(".pdf");
    QString failure;
    QString savedAt;
    try {
        QCoro::Task<QByteArray> making = ReportPrinter::pdfOf(pages);
        QByteArray pdf = co_await making;
        QCoro::Task<QString> sharing = platform::sharing().share(std::move(pdf), fileName);
        savedAt = co_await sharing;
    } catch (const RepoError &e) {
        failure = e.message();
    } catch (const platform::PlatformError &e) {
        failure = QStringLiteral("تعذّر حفظ الملف: ") + e.message();
    } catch (...) {
        failure = QStringLiteral("تعذّر حفظ الملف: ") + ui::failureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!failure.isEmpty())
        ui::showSnack(this, failure, true);
    else if (!savedAt.isEmpty())
        ui::showSnack(this, QStringLiteral("حُفظ الملف في ") + format::isolatePath(savedAt));
}

// Hides QWidget::close(), which is not virtual: a call through a QWidget pointer does not come
// here.
void ReportPreviewPage::close() { m_bar->goBack(); }

// Opens a preview from the given page and completes when the shell's push does; a null page opens
// nothing. The arguments are taken by value because a coroutine's reference parameters could
// dangle once it suspends.
QCoro::Task<> openPreview(QWidget *page, Report report, QList<PreviewAction> actions, bool printable,
                          std::optional<QString> note)
{
    QPointer<QWidget> caller(page);
    if (!caller)
        co_return;
    ReportPreviewPage::Options options;
    options.actions = std::move(actions);
    options.printable = printable;
    options.note = std::move(note);
    // Made without a parent and handed straight to the shell. No page source is set in the
    // options, so render() falls back to ReportPrinter.
    auto *preview = new ReportPreviewPage(std::move(report), std::move(options));
    QWidget *from = caller.data();
    QCoro::Task<> shown = ui::ShellScope::push(from, preview);
    co_await shown;
}

} // namespace reports
