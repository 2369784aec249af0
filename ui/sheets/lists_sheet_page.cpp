/*
 * Gathers the records of one sheet and turns them into the text its widgets show. load() fetches
 * the sheet, its payments and its costs, and costSheet() decides which of the two lists counts for
 * the channel. The static helpers depend on their arguments alone, so ListsSheetContent calls them
 * without a page object.
 */
#include "ui/sheets/lists_sheet_page.h"

#include "data/records/bills.h"
#include "core/format.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/locked_banner.h"
#include "ui/frame/page_body.h"
#include "ui/frame/show_more.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/wide_add_button.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/sheets/lists_sheet_content.h"
#include "ui/sheets/sheet_parts.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using models::AccountType;
using models::Channel;
using models::Cost;
using models::Payment;

namespace ui {

QString listClassLabel(AccountType t)
{
    return models::billTypeLabel(t);
}

// Payments and costs are both fetched whatever the channel; the choice between them is left to the
// display code.
ListsSheetData ListsSheetData::load(const QString &sheetId)
{
    Repo &repo = Repo::instance();
    ListsSheetData d;
    d.sheet = repo.sheet(sheetId);
    d.payments = repo.payments(sheetId);
    d.costs = repo.sheetCosts(sheetId);
    return d;
}

bool ListsSheetPage::costSheet(Channel c)
{
    return c == Channel::overrunCosts || c == Channel::eOverrunCosts;
}

// The closing figure is the stored sheet total, not a sum made here; only the count in its label
// comes from the loaded rows.
QList<QPair<QString, qint64>> ListsSheetPage::stripItems(const ListsSheetData &d)
{
    QList<QPair<QString, qint64>> items;
    if (costSheet(d.sheet.channel)) {
        items.append({QStringLiteral("المجموع (") + QString::number(d.costs.size()) + QStringLiteral(" كلفة)"),
                      d.sheet.total});
        return items;
    }
    // Amounts are summed by class, in the order of accountTypes(). Payments of 100 and 50 in one
    // class and 30 in another give items of 150 and 30, then the total labelled with 3. A class
    // whose sum is zero is left out.
    for (AccountType t : models::accountTypes()) {
        qint64 sum = 0;
        for (const Payment &p : d.payments)
            if (p.accountType == t)
                sum += p.amount;
        if (sum > 0)
            items.append({listClassLabel(t), sum});
    }
    items.append({QStringLiteral("المجموع (") + QString::number(d.payments.size()) + QStringLiteral(" قائمة)"),
                  d.sheet.total});
    return items;
}

QStringList ListsSheetPage::costCells(int position, const Cost &c)
{
    return {QString::number(position), models::CostType::of(c.type).label, c.accountNo, c.name,
            format::money(c.amount)};
}

// Empty fields are skipped before joining, so no separator is left dangling; a cost with neither
// field gives an empty string.
QString ListsSheetPage::costDetails(const Cost &c)
{
    QStringList parts;
    if (!c.accountNo.isEmpty())
        parts << QStringLiteral("حساب ") + c.accountNo;
    if (!c.name.isEmpty())
        parts << c.name;
    return parts.join(QStringLiteral("  •  "));
}

ListsSheetPage::ListsSheetPage(const QString &sheetId, QWidget *parent)
    : QWidget(parent)
    , m_sheetId(sheetId)
{
    setObjectName(QStringLiteral("ListsSheetPage"));
    m_builder = buildSheetPage<ListsSheetData, ListsSheetContent>(this, sheetId);
}

} // namespace ui
