// The pieces of the walk that the audit and the digits probe share.
#include "audit.h"

#include "ui/frame/dialogs.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/shell.h"

#include <QTabBar>

namespace layout_audit {

// The state found on entry is reported first, so the loop skips that tab. Bars are walked one
// after another, not in combination, and each gets its first tab back before the next one is
// looked at.
void eachTab(QWidget *window, const QString &where, const std::function<void(const QString &)> &at)
{
    at(where);
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        if (!bar->isVisible() || bar->count() < 2)
            continue;
        const int was = bar->currentIndex();
        for (int t = 0; t < bar->count(); ++t) {
            if (t == was || !bar->isTabEnabled(t))
                continue;
            bar->setCurrentIndex(t);
            at(where + QStringLiteral(" · tab ") + bar->tabText(t));
        }
        bar->setCurrentIndex(was);
        Screen::settle();
    }
}

void closeAll(QWidget *window, ui::Shell *shell)
{
    // Repeated with a settle between, so that a dialog which appears while another is finishing is
    // still caught, up to three rounds. The stacks are popped only after that.
    for (int round = 0; round < 3; ++round) {
        for (ui::OverlayDialog *d : window->findChildren<ui::OverlayDialog *>())
            if (!d->isFinished())
                d->finish(false);
        Screen::settle();
    }
    if (shell) {
        for (int i = 0; i < shell->items().size(); ++i)
            if (ui::PageStack *s = shell->stack(i))
                s->popToFirst();
        shell->home();
    }
    Screen::settle();
}

} // namespace layout_audit
