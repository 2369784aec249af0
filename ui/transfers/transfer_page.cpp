/*
 * Builds one book's transfer screen and carries out its closures. A tab bar and a widget stack,
 * driven by the same index, switch between new transfers, completed ones and closures. Free
 * helpers answer questions about pending content and decide which closure kinds and dates a book
 * gets. A closure runs from closeRange, which waits for the date dialog and rejects a reversed
 * range, to a report preview whose save button ends in saveRange. The chosen range is passed by
 * value into both the report and the save, so what is stored is what was previewed.
 */
#include "ui/transfers/transfer_page.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/records/bills.h"
#include "data/store/repo.h"
#include "ui/costs/cost_summary.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/page_body.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/stat_grid.h"
#include "ui/frame/summary_box.h"
#include "ui/frame/summary_heading.h"

#include <QCoro/QCoroSignal>
#include "ui/frame/labels.h"
#include "ui/frame/scroll_body.h"
#include "ui/transfers/closures.h"
#include "ui/transfers/completed_transfers.h"
#include "printing/book_statements.h"
#include "ui/transfers/new_transfer.h"
#include "ui/transfers/transfer_statements.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QDataStream>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ui {

using models::Channel;
using models::ClosureKind;
using models::TransferScope;
using transfer_page::violations;

namespace {

// The widget dialogs cover: the program's routes, else the window.
QWidget *overlayHost(QWidget *context)
{
    // The walk starts at `context` itself, so a widget that carries the property is its own host,
    // and the nearest marked ancestor wins over farther ones. `context` must not be null, because
    // the fallback asks it for its window.
    for (QWidget *w = context; w; w = w->parentWidget())
        if (w->property("overlayHost").toBool())
            return w;
    return context->window();
}

} // namespace

// ---- pending content ------------------------------------------------------------------------------

namespace transfer_page {

bool readerSheetReady(TransferScope scope, const reports::TransferContent &content)
{
    // The channel depends on the book, so it is looked up once and every sheet is compared with
    // it. Content without sheets gives false, even if it has costs.
    const Channel readers = models::readersChannel(scope);
    return std::any_of(content.sheets.begin(), content.sheets.end(),
                       [readers](const models::Sheet &s) { return s.channel == readers; });
}

// Costs count on their own: content with no sheets but one cost is still something ready.
bool nothingReady(const reports::TransferContent &content) { return content.sheets.isEmpty() && content.costs.isEmpty(); }

QStringList readyDays(const reports::TransferContent &content)
{
    QStringList days;
    // Several sheets can share a day, for instance one per channel, so a day is added only the
    // first time it turns up.
    for (const models::Sheet &s : content.sheets)
        if (!days.contains(s.date))
            days.append(s.date);
    // The days are sorted as text, which matches calendar order as long as they are written year
    // first with padded months and days.
    std::sort(days.begin(), days.end());
    return days;
}

bool sameContent(const reports::TransferContent &a, const reports::TransferContent &b)
{
    // Everything the clerk was shown, not only its totals: money moved
    // between readers or classes by another device leaves the totals as they
    // were but changes what the statement prints.
    return a == b;
}

} // namespace transfer_page

// ---- TransferPage ---------------------------------------------------------------------------------

QString TransferPage::titleFor(TransferScope scope)
{
    return scope == TransferScope::cash ? u"الترحيل"_s : u"ترحيل "_s + models::label(scope);
}

QStringList TransferPage::tabLabels(TransferScope scope)
{
    // The order must match the order in which the constructor fills the stack, since the tab index
    // is used directly as the page index. The last label has to agree with closureKinds: monthly
    // only for the violations books, half-monthly and monthly for the others.
    return {u"ترحيل جديد"_s, u"الترحيل المكتمل"_s,
            violations(scope) ? u"الغلق الشهري"_s : u"الغلق النصف شهري والشهري"_s};
}

TransferPage::TransferPage(TransferScope scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("TransferPage"));
    setWindowTitle(titleFor(scope));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(titleFor(scope), this);
    QTabBar *tabs = m_bar->setTabs(tabLabels(scope));
    col->addWidget(m_bar);
    m_stack = new QStackedWidget(this);
    m_new = new NewTransfer(scope, m_stack);
    m_completed = new Completed(scope, m_stack);
    m_closures = new Closures(scope, m_stack);
    // Page indexes come from this order: 0 new, 1 completed, 2 closures. Changing it means
    // changing tabLabels and the showTab(1) call below as well.
    m_stack->addWidget(m_new);
    m_stack->addWidget(m_completed);
    m_stack->addWidget(m_closures);
    col->addWidget(m_stack, 1);
    connect(tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // A finished transfer takes the clerk to the completed tab.
    connect(m_new, &NewTransfer::transferred, this, [this] { showTab(1); });
}

QTabBar *TransferPage::tabBar() const { return m_bar->tabBar(); }

int TransferPage::currentTab() const { return m_stack->currentIndex(); }

void TransferPage::showTab(int index)
{
    // With a tab bar, changing its index already moves the stack through the signal, and the call
    // below then changes nothing. Without one, that call is what switches the page.
    if (QTabBar *tabs = tabBar())
        tabs->setCurrentIndex(index);
    m_stack->setCurrentIndex(index);
}

// ---- closures: kinds, ranges, saving ----------------------------------------------------------------

namespace transfer_page {

bool violations(TransferScope s) { return s == TransferScope::overruns || s == TransferScope::eOverruns; }

QList<ClosureKind> closureKinds(TransferScope scope)
{
    if (violations(scope))
        return {ClosureKind::month};
    return {ClosureKind::half, ClosureKind::month};
}

// Worked through for a month key of 2024-03: a half closure on the 10th runs from the month's
// first day to 2024-03-15, on the 20th from 2024-03-16 to the month's last day. A month closure
// takes the whole month on either day. The 15th still belongs to the first half.
Range defaultRange(ClosureKind kind, const QDate &today)
{
    const QString month = format::monthKey(today);
    const auto [first, last] = format::monthRange(month);
    const bool firstHalf = today.day() <= 15;
    Range r;
    r.from = (kind == ClosureKind::month || firstHalf) ? first : month + QStringLiteral("-16");
    r.to = (kind == ClosureKind::half && firstHalf) ? month + QStringLiteral("-15") : last;
    return r;
}

void saveRange(TransferScope scope, ClosureKind kind, const std::optional<models::Closure> &closure,
               const Range &range)
{
    Repo &repo = Repo::instance();
    // A new closure is sent with an empty id, an edited one with its own id and the new dates.
    QList<Repo::ClosureSave> saves{{closure ? closure->id : QString(), kind, scope, range.from, range.to}};
    if (scope == TransferScope::cash) {
        // The electronic book keeps the same closures; its twin is the one
        // that covers the range being replaced.
        const Range replaced = closure ? Range{closure->dateFrom, closure->dateTo} : range;
        // Stays empty when no electronic closure matches, and the electronic entry is then sent
        // like a new one. Kind and both dates must match exactly. Example: editing a cash closure
        // from 1–15 March to 1–14 March looks for the electronic 1–15 and gives both entries 1–14.
        QString twin;
        for (const models::Closure &c : repo.closures(TransferScope::electronic))
            if (c.kind == kind && c.dateFrom == replaced.from && c.dateTo == replaced.to) {
                twin = c.id;
                break;
            }
        saves.append({twin, kind, TransferScope::electronic, range.from, range.to});
    }
    // Both or neither: a retry after a failure never leaves a second cash closure.
    repo.saveClosures(saves);
}

QString savedText(const Range &range)
{
    // The first seven characters of the end date are its month key, 2024-03 from 2024-03-15. A
    // range that starts in February and ends in March is therefore reported under March.
    return u"حُفظ في حافظة "_s + format::monthLabel(range.to.left(7));
}

namespace {

// The dialog of closeRange; the fields write their picks into `range`.
OverlayDialog *rangeDialog(QWidget *context, const QString &title, Range *range)
{
    auto *dialog = new OverlayDialog(overlayHost(context), OverlayDialog::Kind::Dialog, title);
    dialog->setObjectName(QStringLiteral("RangeDialog"));
    dialog->panel()->setFixedWidth(420);
    auto *fields = new QWidget(dialog->panel());
    auto *fcol = new QVBoxLayout(fields);
    fcol->setContentsMargins(0, 0, 0, 0);
    fcol->setSpacing(12);
    // Both fields keep the raw `range` pointer, so the caller's Range must outlive any pick made
    // in the dialog.
    auto *fromField = new DateField(u"من"_s, range->from, [range](const QString &d) { range->from = d; }, fields);
    fromField->setObjectName(QStringLiteral("RangeFrom"));
    auto *toField = new DateField(u"إلى"_s, range->to, [range](const QString &d) { range->to = d; }, fields);
    toField->setObjectName(QStringLiteral("RangeTo"));
    fcol->addWidget(fromField);
    fcol->addWidget(toField);
    dialog->body()->addWidget(fields);
    dialog->body()->addSpacing(24);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = new QPushButton(u"إلغاء"_s, dialog->panel());
    cancel->setObjectName(QStringLiteral("RangeCancel"));
    cancel->setProperty("kind", QStringLiteral("text"));
    auto *go = new QPushButton(u"معاينة"_s, dialog->panel());
    go->setObjectName(QStringLiteral("RangePreview"));
    go->setDefault(true);
    for (QPushButton *b : {cancel, go})
        b->setCursor(Qt::PointingHandCursor);
    actions->addWidget(cancel);
    actions->addWidget(go);
    dialog->body()->addLayout(actions);
    dialog->setDefaultButton(go);
    // The value given to finish is what closeRange receives as `chosen`: false stops there, true
    // goes on to the preview.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(false); });
    QObject::connect(go, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    return dialog;
}

// The preview of the chosen range with its save button. Built outside the
// coroutine: GCC 12 mishandles lambdas that capture a coroutine's locals.
QCoro::Task<> openClosurePreview(QWidget *context, TransferScope scope, ClosureKind kind,
                                 const std::optional<models::Closure> &closure, const Range &range)
{
    statements::SaveAction save;
    save.label = closure ? u"حفظ التعديل"_s : u"حفظ"_s;
    save.icon = QStringLiteral("save");
    // Everything is captured by copy because the button is pressed long after this function has
    // returned. The copied `closure` still holds the old dates, which saveRange needs to find the
    // electronic twin.
    save.run = [scope, kind, closure, range] { saveRange(scope, kind, closure, range); };
    save.doneText = savedText(range);
    return statements::open(
        context, [scope, kind, range] { return reports::closureReport(scope, kind, range.from, range.to); }, {save});
}

} // namespace

QCoro::Task<> closeRange(QWidget *context, TransferScope scope, ClosureKind kind,
                         std::optional<models::Closure> closure)
{
    // The widget can be destroyed while the dialog is open; the guarded pointer then turns null
    // and the flow ends instead of using it.
    QPointer<QWidget> ctx(context);
    // Lives in the coroutine's frame, so the address handed to the dialog stays valid across the
    // wait.
    Range range = closure ? Range{closure->dateFrom, closure->dateTo}
                          : defaultRange(kind, format::localNow().date());
    const QString title = closure ? u"تعديل مدة "_s + models::label(kind) : models::label(kind);

    OverlayDialog *dialog = rangeDialog(context, title, &range);
    dialog->present();
    const bool chosen = co_await async::awaitSignal(dialog, &OverlayDialog::finished);
    // The fields' picks wrote into `range` while the dialog was open.
    if (!chosen || !ctx)
        co_return;
    // A text comparison, relying on year-first dates. Equal dates pass, so a closure of a single
    // day is allowed. A reversed range ends the flow, and the clerk starts again with a new
    // dialog.
    if (range.from > range.to) {
        showSnack(ctx, u"تاريخ البداية بعد تاريخ النهاية"_s, true);
        co_return;
    }
    co_await openClosurePreview(ctx, scope, kind, closure, range);
}

} // namespace transfer_page

} // namespace ui
