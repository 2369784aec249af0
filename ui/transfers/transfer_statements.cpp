#include "ui/transfers/transfer_statements.h"

#include "ui/frame/dialogs.h"
#include "ui/reports/report_preview.h"

#include <optional>

namespace ui::statements {

namespace {

Presenter &presenterSlot()
{
    static Presenter p;
    return p;
}

// A save button of the preview: saves once, then closes the preview.
QCoro::Task<> saveAndClose(std::shared_ptr<SaveGuard> guard, reports::ReportPreviewPage *preview)
{
    QPointer<reports::ReportPreviewPage> page(preview);
    co_await guard->press(preview);
    if (guard->saved() && page && page->isVisible())
        page->close();
}

QList<reports::PreviewAction> previewActions(const QList<std::shared_ptr<SaveGuard>> &guards)
{
    QList<reports::PreviewAction> out;
    for (const std::shared_ptr<SaveGuard> &g : guards)
        // The action holds its guard for as long as the preview lives.
        out.append({g->action().icon, g->action().label,
                    [g](reports::ReportPreviewPage *preview) { saveAndClose(g, preview); }});
    return out;
}

QCoro::Task<> present(QWidget *context, reports::Report report, QList<std::shared_ptr<SaveGuard>> actions)
{
    if (const Presenter &p = presenterSlot()) {
        co_await p(context, std::move(report), std::move(actions));
        co_return;
    }
    const QList<reports::PreviewAction> buttons = previewActions(actions);
    co_await reports::openPreview(context, std::move(report), buttons);
}

} // namespace

SaveGuard::SaveGuard(SaveAction action, QObject *parent)
    : QObject(parent)
    , m_action(std::move(action))
{
}

QCoro::Task<> SaveGuard::press(QWidget *preview)
{
    // One save at a time, and none after it went through: nothing is stored twice.
    if (m_running || m_saved)
        co_return;
    m_running = true;
    QPointer<SaveGuard> self(this);
    QPointer<QWidget> page(preview);
    // Named before the await: GCC 12 destroys a lambda built inside a
    // co_await expression twice.
    const Action act = ui::action(m_action.run);
    const bool ok = co_await attempt(preview, act);
    if (!self)
        co_return;
    m_running = false;
    if (!ok)
        co_return;
    m_saved = true;
    if (page && page->isVisible() && !m_action.doneText.isEmpty())
        showSnack(page, m_action.doneText);
    Q_EMIT savedNow();
}

QCoro::Task<> open(QWidget *context, Builder build, QList<SaveAction> actions)
{
    QPointer<QWidget> ctx(context);
    std::optional<reports::Report> report;
    const Action act = action([&report, &build] { report = build(); });
    const bool ok = co_await attempt(context, act);
    if (!ok || !ctx || !report)
        co_return;
    QList<std::shared_ptr<SaveGuard>> guards;
    for (SaveAction &a : actions)
        guards << std::make_shared<SaveGuard>(std::move(a));
    QWidget *at = ctx;
    co_await present(at, *report, guards);
}

void setPresenterForTests(Presenter presenter) { presenterSlot() = std::move(presenter); }

} // namespace ui::statements
