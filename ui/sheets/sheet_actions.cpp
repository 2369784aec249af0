/*
 * Offers the preview of a sheet and, depending on its status, one button that marks it ready or
 * takes the mark back. Each click starts a coroutine that works on the page rather than on this
 * widget, through a guarded pointer checked again after the wait. The status buttons write to the
 * store by sheet id, while the preview uses the record held at the time of the click.
 */
#include "ui/sheets/sheet_actions.h"

#include "ui/frame/flow_layout.h"
#include "ui/frame/motion.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "ui/reports/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// Builds the sheet's statement (a failing build shows its text) and
// previews it over the page.
QCoro::Task<> previewSheet(QPointer<QWidget> screen, models::Sheet sheet)
{
    std::optional<reports::Report> report;
    // The action writes into the local `report` by reference. That holds across the co_await
    // because both live in the coroutine's frame until it ends.
    const Action build = action([&report, sheet] { report = reports::sheetReport(sheet); });
    const bool ok = co_await attempt(screen, build);
    // Three ways to stop: the build failed, the page was destroyed during the wait, or no report
    // was produced. The last check must come before the dereference below.
    if (!ok || !screen || !report)
        co_return;
    const reports::Report pages = std::move(*report);
    co_await reports::openPreview(screen, pages);
}

} // namespace

SheetActions::SheetActions(const models::Sheet &sheet, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("SheetActions"));
    // The buttons wrap on a narrow card rather than push it past the window.
    auto *row = new FlowLayout(this, 8, 8);
    row->setContentsMargins(0, 0, 0, 0);
    const Palette &pal = PaletteOf::pal();
    const QString id = sheet.id;
    // A guarded pointer that turns null once this widget is destroyed; the click handlers test it
    // before use.
    QPointer<SheetActions> self(this);

    auto *preview = new QPushButton(QStringLiteral("معاينة وطباعة"), this);
    preview->setProperty("kind", QStringLiteral("text"));
    preview->setIcon(icons::icon(QStringLiteral("print_outlined"), pal.accent, 20));
    connect(preview, &QPushButton::clicked, this, [self] {
        // The sheet is read from m_sheet on each click, not captured when the button is made, so a
        // record given to setSheet() is the one printed. The returned task is dropped: a QCoro
        // task starts at once and runs on without it.
        if (self)
            previewSheet(QPointer<QWidget>(pageOf(self)), models::Sheet(self->m_sheet));
    });
    m_buttons << preview;

    // The status is looked at only here, so a sheet that changes status needs a new SheetActions.
    // For a status other than open or ready the preview stands alone.
    if (sheet.status == models::SheetStatus::open) {
        auto *ready = new QPushButton(QStringLiteral("تجهيز للترحيل"), this);
        ready->setProperty("kind", QStringLiteral("tonal"));
        ready->setIcon(icons::icon(QStringLiteral("outbox_outlined"), pal.accent, 20));
        connect(ready, &QPushButton::clicked, this, [self, id] {
            if (!self)
                return;
            QPointer<QWidget> screen(pageOf(self));
            // The lambda captures nothing and takes its values as parameters, which are copied
            // into the coroutine's frame. Captures would belong to the temporary lambda object,
            // which is gone after the first suspension, and the code after the co_await would read
            // freed memory.
            [](QPointer<QWidget> screen, QString id) -> QCoro::Task<> {
                // Named, not a temporary of the co_await expression: GCC 12
                // destroys such temporaries twice.
                const Action act = action([id] { Repo::instance().setSheetReady(id, true); });
                const bool ok = co_await attempt(screen, act);
                if (ok && screen)
                    showSnack(screen, QStringLiteral("جُهّز الكشف للترحيل"));
            }(screen, id);
        });
        m_buttons << ready;
    } else if (sheet.status == models::SheetStatus::ready) {
        auto *cancel = new QPushButton(QStringLiteral("إلغاء التجهيز"), this);
        cancel->setProperty("kind", QStringLiteral("text"));
        cancel->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; }").arg(pal.accent.name()));
        cancel->setIcon(icons::icon(QStringLiteral("undo"), pal.accent, 20));
        connect(cancel, &QPushButton::clicked, this, [self, id] {
            if (!self)
                return;
            QPointer<QWidget> screen(pageOf(self));
            // Same pattern as above, with parameters instead of captures and a named action, but
            // success shows no message.
            [](QPointer<QWidget> screen, QString id) -> QCoro::Task<> {
                const Action act = action([id] { Repo::instance().setSheetReady(id, false); });
                co_await attempt(screen, act);
            }(screen, id);
        });
        m_buttons << cancel;
    }
    // The order of m_buttons is both the order on screen and the order labels() returns.
    for (QPushButton *b : m_buttons) {
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
    }
}

QStringList SheetActions::labels() const
{
    QStringList out;
    for (QPushButton *b : m_buttons)
        out << b->text();
    return out;
}

// Finds a button by its exact visible text; a label not shown for the sheet's status gives
// nullptr.
QPushButton *SheetActions::button(const QString &label) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == label)
            return b;
    return nullptr;
}

} // namespace ui
