/*
 * Lists the logged bill edits under the page's own title bar. A RepoBuilder takes the list from
 * Repo and hands it to a function that builds either an empty state or a list whose rows are made
 * by index. Nothing is sorted here, so the rows keep the order Repo returns.
 */
#include "ui/readers/edits_log_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/readers/chip.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/readers/audit_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using audit_parts::gap;

// ---- EditsLogPage ---------------------------------------------------------------------------

EditsLogPage::EditsLogPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EditsLogPage"));
    setProperty("ownAppBar", true);
    setWindowTitle(u"سجل التعديلات"_s);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Reads the window title, so it must come after setWindowTitle().
    col->addWidget(new PageAppBar(windowTitle(), this));
    // The build function is stored in the builder and runs on its schedule, so it holds the page
    // through a QPointer, which turns null once the page is destroyed.
    QPointer<EditsLogPage> self(this);
    m_builder = RepoBuilder::ofSync<QList<models::BillEdit>>(
        [] { return Repo::instance().billEdits(); },
        [self](QWidget *parent, const QList<models::BillEdit> &edits) -> QWidget * {
            if (edits.isEmpty())
                return new EmptyState(QStringLiteral("history"), u"لا توجد تعديلات بعد"_s, {}, parent);
            // The row function captures the list by value, as it outlives this call and the
            // reference passed in. QList shares its data, so the copy is cheap. Count and rows
            // come from the same list, which keeps each index in range.
            auto *list = new PagedListView(
                int(edits.size()), 0,
                [edits](QWidget *parent, int i) -> QWidget * { return audit_parts::editTile(edits.at(i), parent); },
                [](QWidget *parent, int) -> QWidget * { return gap(parent, 8); },
                QMargins(16, 12, 16, barRoom(self) + 40), parent);
            list->setObjectName(QStringLiteral("EditsList"));
            return new PageBody(list, 900, parent);
        },
        this);
    m_builder->setTables({QStringLiteral("bill_edits")});
    col->addWidget(m_builder, 1);
}

} // namespace ui
