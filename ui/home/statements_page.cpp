/*
 * Builds the statements page, a tab bar over a stack of pages, and the small helpers the tabs
 * share for cells and the print button. The bar leads: its current index is passed on to the
 * stack, and showTab() goes through the bar too. Pages must therefore be added in the order of the
 * tab labels.
 */
#include "ui/home/statements_page.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/page_body.h"
#include "ui/home/monthly_all.h"
#include "ui/home/monthly_reader.h"
#include "ui/home/reservations.h"
#include "ui/home/statement_parts.h"
#include "ui/home/statements_bar.h"
#include "ui/sheets/high_load_table.h"
#include "ui/sheets/sheet_list.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using models::LoadSums;

// ---- cells ---------------------------------------------------------------------------

namespace statements_page {

QString cell(qint64 amount)
{
    return cellMoney(amount);
}

QStringList ordinaryCells(const LoadSums &sums)
{
    // The order must match the table's columns; the last cell is a sum from statement_parts, not a
    // field of its own.
    return {cell(sums.home), cell(sums.commercial), cell(sums.agricultural), cell(sums.government),
            cell(statement_parts::ordinary(sums))};
}

QPushButton *printButton(QWidget *parent)
{
    auto *b = new QPushButton(u"معاينة وطباعة"_s, parent);
    b->setObjectName(QStringLiteral("PrintStatement"));
    b->setProperty("kind", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    auto paintIcon = [b] { b->setIcon(icons::icon(QStringLiteral("print"), PaletteOf::pal().accent, 20)); };
    paintIcon();
    // The icon holds the accent colour it was painted with, so it is painted again on a theme
    // change; with b as context the connection ends with the button.
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, b, paintIcon);
    return b;
}

} // namespace statements_page

// ---- the page ---------------------------------------------------------------------------------

StatementsPage::StatementsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StatementsPage"));
    setProperty("ownAppBar", true);
    setWindowTitle(u"الكشوفات"_s);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new StatementsBar(this);
    col->addWidget(m_bar);
    m_stack = new QStackedWidget(this);
    // The daily list isn't a StatementTab, so it gets its top margin and its 1100 page body here.
    auto *dailyBox = new QWidget(m_stack);
    auto *dcol = new QVBoxLayout(dailyBox);
    dcol->setContentsMargins(0, 12, 0, 0);
    m_daily = new SheetList(models::Channel::cash, std::nullopt, dailyBox);
    dcol->addWidget(new PageBody(m_daily, 1100, dailyBox));
    m_stack->addWidget(dailyBox);
    m_all = new MonthlyAll(m_stack);
    m_stack->addWidget(m_all);
    m_reader = new MonthlyReader(m_stack);
    m_stack->addWidget(m_reader);
    m_reservations = new Reservations(m_stack);
    m_stack->addWidget(m_reservations);
    col->addWidget(m_stack, 1);
    // Both sides start at index 0 once they have entries, so they agree without a first call.
    connect(m_bar->tabBar(), &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
}

void StatementsPage::showTab(int index)
{
    // Moving the stack alone would leave the bar marking the old tab; QTabBar ignores an index out
    // of range.
    m_bar->tabBar()->setCurrentIndex(index);
}

int StatementsPage::currentTab() const
{
    return m_stack->currentIndex();
}

} // namespace ui
