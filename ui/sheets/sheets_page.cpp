/*
 * Builds a channel's daily-sheet screen and carries a sheet from being picked to being closed. The
 * add button starts a coroutine that asks for a day, has the repository open that day's sheet, and
 * pushes the matching editing screen. Once that screen is closed, the sheet is dropped if it
 * stayed empty. The two tabs and the two stacked lists are tied only by their index, so their
 * order must agree. Because the user can leave during a wait, the coroutines keep local copies and
 * check a guarded pointer before touching the page again.
 */
#include "ui/sheets/sheets_page.h"

#include <QHash>
#include <QSet>

#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/page_body.h"
#include "ui/frame/wide_add_button.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/motion.h"
#include "ui/frame/shell.h"
#include "ui/sheets/calc_transfers_banner.h"
#include "ui/sheets/lists_sheet_page.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/sheet_card.h"
#include "ui/sheets/sheet_list.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sheets/sheets_summary.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <cstdio>

using models::Channel;
using models::Sheet;
using models::SheetStatus;

namespace ui {

namespace sheets_page {

// Decides both which editing screen a sheet gets and whether the page carries the calculation
// banner.
bool readerChannel(Channel c)
{
    return c == Channel::cash || c == Channel::eReaders || c == Channel::overruns || c == Channel::eOverruns;
}

QCoro::Task<> openSheet(QWidget *context, const Sheet &sheetRef)
{
    // A copy before the first suspension: the card that asked may go.
    const Sheet sheet = sheetRef;
    // The cast gives the two unrelated page classes a common pointer type, which the conditional
    // expression needs.
    QWidget *page = readerChannel(sheet.channel) ? static_cast<QWidget *>(new ReaderSheetPage(sheet.id))
                                                 : new ListsSheetPage(sheet.id);
    // Resumes once the pushed screen is closed; dropping the sheet earlier could take it away
    // while it is being filled.
    co_await ShellScope::push(context, page);
    // Runs on the id whatever became of the card that opened it.
    try {
        Repo::instance().dropIfEmpty(sheet.id);
    } catch (const std::exception &e) {
        // The start-up clean-up takes the sheet next time.
        std::fprintf(stderr, "varnod: cannot drop the empty sheet %s: %s\n", qPrintable(sheet.id), e.what());
    }
}

// With no flag both kinds pass; with false only untransferred sheets remain, with true only
// transferred ones.
QList<Sheet> listed(const QList<Sheet> &sheets, std::optional<bool> transferred)
{
    QList<Sheet> out;
    for (const Sheet &s : sheets) {
        if (transferred && (s.status == SheetStatus::transferred) != *transferred)
            continue;
        // Only an open sheet is hidden for having no rows; an empty one in another status stays
        // listed.
        if (s.status == SheetStatus::open && s.rowCount == 0)
            continue;
        out << s;
    }
    return out;
}

QList<Sheet> ofMonth(const QList<Sheet> &sheets, const QString &monthKey)
{
    QList<Sheet> out;
    // The transfer date wins over the sheet's own date, so a sheet of one month transferred in the
    // next counts in the next.
    for (const Sheet &s : sheets)
        if (s.transferDate.value_or(s.date).startsWith(monthKey))
            out << s;
    return out;
}

} // namespace sheets_page

// ---- SheetsPage -----------------------------------------------------------------------------

SheetsPage::SheetsPage(Channel channel, QWidget *parent)
    : QWidget(parent)
    , m_channel(channel)
{
    setObjectName(QStringLiteral("SheetsPage"));
    setProperty("sheetPage", true);
    setProperty("ownAppBar", true);
    setWindowTitle(models::label(channel));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new PageAppBar(models::label(channel), this);
    m_tabs = bar->setTabs({QStringLiteral("الكشوفات غير المرحّلة"), QStringLiteral("الكشوفات المرحّلة")});
    m_tabs->setObjectName(QStringLiteral("SheetTabs"));
    col->addWidget(bar);

    auto *body = new QWidget(this);
    auto *bcol = new QVBoxLayout(body);
    bcol->setContentsMargins(0, 12, 0, 0);
    bcol->setSpacing(10);
    auto *top = new QWidget(body);
    auto *tcol = new QVBoxLayout(top);
    tcol->setContentsMargins(20, 0, 20, 0);
    tcol->setSpacing(10);
    QPointer<SheetsPage> self(this);
    auto *add = new WideAddButton(QStringLiteral("كشف يوم"), QStringLiteral("calendar_today"), [self] {
        if (self)
            self->newDay();
    }, top);
    add->setObjectName(QStringLiteral("NewDayButton"));
    tcol->addWidget(add);
    if (sheets_page::readerChannel(channel))
        tcol->addWidget(new CalcTransfersBanner(channel, top));
    bcol->addWidget(top);
    m_stack = new QStackedWidget(body);
    // Index 0 must be the untransferred list and index 1 the transferred one, matching the tab
    // labels set above.
    m_stack->addWidget(new SheetList(channel, false, m_stack));
    m_stack->addWidget(new SheetList(channel, true, m_stack));
    bcol->addWidget(m_stack, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    col->addWidget(new PageBody(body, 1100, this), 1);
}

SheetList *SheetsPage::list(int tab) const
{
    // Gives null for an index outside the stack, since the stacked widget then returns null and
    // the cast passes it on.
    return qobject_cast<SheetList *>(m_stack->widget(tab));
}

QCoro::Task<> SheetsPage::newDay()
{
    QPointer<SheetsPage> self(this);
    const std::optional<QDate> day = co_await pickDay(this);
    if (!day || !self)
        co_return;
    const Channel channel = m_channel;
    // Lives in the coroutine frame, so the action below may fill it by reference while this
    // coroutine is suspended.
    Sheet sheet;
    // A named action: GCC 12 destroys temporaries of a co_await twice.
    const Action open =
        action([&sheet, channel, day] { sheet = Repo::instance().openSheet(channel, format::dayKey(*day)); });
    const bool ok = co_await attempt(self, open);
    if (!ok || !self)
        co_return;
    co_await sheets_page::openSheet(self, sheet);
}

} // namespace ui
