/*
 * Shows the costs of one scope that are ready for transfer, as counts, sums and a printable
 * statement. The builder reads them from the repo and passes them to build(), which lays out the
 * whole page from that one list. The print button keeps the same list, so the paper agrees with
 * the screen even if the data changes afterwards.
 */
#include "ui/costs/ready_costs_page.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "ui/costs/cost_summary.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/stat_grid.h"
#include "ui/frame/summary_box.h"
#include "ui/frame/summary_heading.h"
#include <QPointer>
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/reports/report_preview.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

namespace {
} // namespace

// Static, so the title can be had without making a page; the constructor uses it for both the
// window and the app bar.
QString ReadyCostsPage::titleFor(models::TransferScope scope)
{
    return scope == models::TransferScope::electronic ? u"الكلف الإلكترونية المجهّزة للترحيل"_s
                                                      : u"الكلف المجهّزة للترحيل"_s;
}

ReadyCostsPage::ReadyCostsPage(models::TransferScope scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("ReadyCostsPage"));
    setWindowTitle(titleFor(scope));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new PageAppBar(titleFor(scope), this));
    // No update callback is given, unlike on the costs page, so new data means new content from
    // build(). The read captures the scope by value and needs nothing of the page.
    m_builder = RepoBuilder::ofSync<QList<models::Cost>>(
        [scope] { return Repo::instance().readyCosts(scope); },
        [this](QWidget *parent, const QList<models::Cost> &costs) { return build(parent, costs); }, this);
    m_builder->setTables({QStringLiteral("costs"), QStringLiteral("transfers")});
    col->addWidget(m_builder);
}

QWidget *ReadyCostsPage::build(QWidget *parent, const QList<models::Cost> &costs)
{
    // The hint names the page where costs are made ready, which differs by scope.
    if (costs.isEmpty())
        return new EmptyState(QStringLiteral("outbox"), u"لا توجد كلف مجهّزة للترحيل"_s,
                              m_scope == models::TransferScope::electronic
                                  ? u"حدّد الكلف وجهّزها من «الكلف الإلكترونية»"_s
                                  : u"حدّد الكلف وجهّزها من خانة «الكلف»"_s,
                              parent);
    const auto [scroll, column, col] = scrollBody(parent, QStringLiteral("ReadyCostsScroll"),
                                                  {20, 12, 20, barRoom(this) + 40}, 16, ScrollGround::filled, 1100);

    col->addWidget(new CostKindsCard(costs, u"أعداد أنواع الكلف"_s, u"لا توجد كلف"_s, false, column));
    col->addWidget(new SummaryHeading(u"المجاميع المالية"_s, column));
    col->addWidget(new StatGrid(cost_summary::costFieldStats(costs), column));
    // Summed in 64 bits, as large amounts added over many costs could pass the range of an int.
    // Costs of 5000 and 3000 give 8000, shown beside a count of 2.
    qint64 total = 0;
    for (const models::Cost &c : costs)
        total += c.amount;
    col->addWidget(new SummaryBox(u"مجموع الكلف الكلي"_s, QStringLiteral("summarize"),
                                  {{u"عدد الكلف"_s, QString::number(costs.size()) + u" كلفة"_s}},
                                  {u"المبلغ الكلي"_s, total}, true, column));
    auto *print = new QPushButton(u"معاينة وطباعة"_s, column);
    print->setObjectName(QStringLiteral("PrintReady"));
    print->setIcon(icons::icon(QStringLiteral("print"), Qt::white, 20));
    print->setFixedHeight(52);
    print->setCursor(Qt::PointingHandCursor);
    print->setFont(theme::current().font(16, QFont::Bold));
    print->setStyleSheet(QStringLiteral("text-align: center;"));
    // The statement is built from the very list on screen.
    connect(print, &QPushButton::clicked, this, [this, costs] { this->print(costs); });
    col->addWidget(print);
    // Takes up the spare height, so a short page keeps its cards at the top instead of spreading
    // them out.
    col->addStretch(1);

    return scroll;
}

// The list and the scope are copied into the task, so the report needs nothing from the page. The
// page serves only as the preview's parent widget, and if it is gone when the task starts, no
// preview opens.
void ReadyCostsPage::print(const QList<models::Cost> &costs)
{
    QPointer<ReadyCostsPage> page(this);
    const models::TransferScope scope = m_scope;
    attempt(this, [page, costs, scope]() -> QCoro::Task<> {
        if (!page)
            co_return;
        QWidget *context = page;
        co_await reports::openPreview(context, ::reports::readyCostsReport(costs, scope));
    });
}

} // namespace ui
