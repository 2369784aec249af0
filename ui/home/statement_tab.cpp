/*
 * Keeps a scrolling column whose bottom margin follows the shell's bar, with a data builder at its
 * foot. The constructor makes the column, a subclass then adds its choices and hands over the
 * builder, and a changed choice goes through reload(). Since m_builder is null until setBuilder()
 * runs, no reload may come earlier.
 */
#include "ui/home/statement_tab.h"

#include "core/theme.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/page_body.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/shell.h"
#include "ui/frame/widgets.h"
#include "ui/reports/report_preview.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

StatementTab::StatementTab(QWidget *parent)
    : QScrollArea(parent)
{
    setUpScrollArea(this);
    auto *inner = new QWidget;
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(20, 12, 20, barRoom(this) + 40);
    m_column->setSpacing(0);
    setWidget(new PageBody(inner, 1100));
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { restyle(this); });
}

void StatementTab::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // The phone bar's room is known once in a shell and changes with its layout.
    if (Shell *shell = ShellScope::of(this); shell && !m_followsShell) {
        // Set once, so repeated shows don't stack up connections; while no shell is found it stays
        // false and the next show tries again.
        m_followsShell = true;
        connect(shell, &Shell::layoutChanged, this, [this] { fitBarRoom(); });
    }
    fitBarRoom();
}

void StatementTab::fitBarRoom()
{
    m_column->setContentsMargins(20, 12, 20, barRoom(this) + 40);
}

void StatementTab::setBuilder(RepoBuilder *builder)
{
    m_builder = builder;
    m_column->addWidget(builder);
    // The stretch takes the spare height, so a short builder isn't spread down the column.
    m_column->addStretch(1);
}

void StatementTab::reload()
{
    // The load must be set before the builder runs, or it would fetch for the previous choice.
    setLoad();
    m_builder->reload();
}

QCoro::Task<bool> StatementTab::print()
{
    // The tab may be destroyed before the action runs; the guarded pointer is then null and the
    // action ends without building a report.
    QPointer<StatementTab> self(this);
    // Named, not a temporary of the co_await: GCC 12 destroys those twice.
    const Action open = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        ::reports::Report report = self->report();
        QWidget *context = self;
        co_await reports::openPreview(context, std::move(report));
    };
    co_return co_await attempt(this, open);
}

} // namespace ui
