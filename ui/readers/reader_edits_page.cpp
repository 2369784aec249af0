/*
 * Shows bill edits in two tabs, split by who made them, and records the newest one as seen. The
 * builder loads every edit of the reader in one query, and the build callback sorts them into a
 * two-page stack whose page numbers match the tab bar. The chosen tab is kept in m_tab, outside
 * the built content, so it outlives a rebuild. setTab() is the one path that keeps m_tab, the bar
 * and the stack in step.
 */
#include "ui/readers/reader_edits_page.h"
#include "data/records/models.h"
#include "ui/readers/reader_page_parts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/floating_button.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/edit_tile.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_day_tile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using namespace reader_page_parts;

// ---- ReaderEditsPage ------------------------------------------------------------------------------

QString ReaderEditsPage::stamp(const models::BillEdit &edit)
{
    return edit.stamp();
}

ReaderEditsPage::ReaderEditsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReaderEditsPage"));
    setWindowTitle(u"القوائم المعدّلة"_s);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(u"القوائم المعدّلة"_s, this);
    // The order of these titles is the tab number used below: 0 for the reader's own edits, 1 for
    // the rest.
    QTabBar *tabs = m_bar->setTabs({u"تعديلاتك"_s, u"تعديلات مدقق الحاسبة"_s});
    col->addWidget(m_bar);
    m_builder = RepoBuilder::ofSync<QList<models::BillEdit>>(
        [] { return Repo::instance().billEdits(readerId()); },
        [this](QWidget *parent, const QList<models::BillEdit> &edits) -> QWidget * {
            // Seen once drawn: written after the frame, never in the load.
            if (!edits.isEmpty()) {
                // Takes the first edit as the newest, so this relies on billEdits() returning the
                // latest first. Stamps are compared as text and must therefore sort in time order.
                const QString newest = stamp(edits.first());
                if (newest > Repo::instance().setting(QStringLiteral("edits_seen")))
                    QTimer::singleShot(0, this, [newest] {
                        try {
                            // Checked again because several builds can queue this before the first
                            // one runs; the mark must only move forward. If a later stamp was
                            // saved meanwhile, this older one is skipped.
                            if (newest > Repo::instance().setting(QStringLiteral("edits_seen")))
                                Repo::instance().saveSettings({{QStringLiteral("edits_seen"), newest}});
                        } catch (...) {
                            (void)failureText(std::current_exception());
                        }
                    });
            }
            auto *stack = new QStackedWidget(parent);
            stack->setObjectName(QStringLiteral("EditTabs"));
            for (int tab = 0; tab < 2; ++tab) {
                QList<models::BillEdit> mine;
                for (const models::BillEdit &e : edits)
                    if (e.byReader == (tab == 0))
                        mine << e;
                if (mine.isEmpty()) {
                    // An empty tab still adds a page; skipping it would shift the stack's indexes
                    // away from the tab numbers.
                    stack->addWidget(new EmptyState(QStringLiteral("verified_outlined"),
                                                    tab == 0 ? u"لم تصحّح أي قائمة"_s
                                                             : u"لا توجد تعديلات من مدقق الحاسبة"_s,
                                                    QString(), stack));
                    continue;
                }
                // The row maker holds its own copy of the list, since it can be called after this
                // loop's variable is gone.
                auto *list = new PagedListView(
                    int(mine.size()), 0, [mine](QWidget *p, int i) -> QWidget * { return new EditTile(mine.at(i), p); },
                    [](QWidget *p, int) -> QWidget * {
                        auto *gap = new QWidget(p);
                        gap->setFixedHeight(10);
                        return gap;
                    },
                    QMargins(16, 12, 16, barRoom(this) + 30));
                stack->addWidget(new PageBody(list, 720, stack));
            }
            // A new stack starts on its first page, so the kept tab is put back.
            stack->setCurrentIndex(m_tab);
            return stack;
        },
        this);
    // Edits name their bill's account.
    m_builder->setTables({QStringLiteral("bill_edits"), QStringLiteral("bills")});
    col->addWidget(m_builder, 1);
    // Connected last: setTab() uses m_builder, which is not yet set when the tabs are added.
    connect(tabs, &QTabBar::currentChanged, this, [this](int i) { setTab(i); });
}

int ReaderEditsPage::tab() const { return m_tab; }

void ReaderEditsPage::setTab(int i)
{
    m_tab = i;
    // Moving the bar emits currentChanged, which calls setTab() again with the same index. The bar
    // then already matches, so the recursion ends after one step.
    if (m_bar->tabBar() && m_bar->tabBar()->currentIndex() != i)
        m_bar->tabBar()->setCurrentIndex(i);
    // The cast gives null when the content is not a stack; m_tab then waits for the next build.
    if (auto *stack = qobject_cast<QStackedWidget *>(m_builder->content()))
        stack->setCurrentIndex(i);
}

} // namespace ui
