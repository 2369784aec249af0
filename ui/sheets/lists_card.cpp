/*
 * Splits a sheet's payments between one or two ListsTable widgets stacked in a column. If split()
 * finds no payment of a separate account type, a single table gets the whole list; otherwise the
 * ordinary table comes first and the second one follows under a heading with its count.
 */
#include "ui/sheets/lists_card.h"

#include "data/records/bills.h"
#include "core/format.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/sheets/lists_table.h"
#include "ui/sheets/section_title.h"
#include "ui/sheets/sheet_parts.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using models::Payment;
using models::Sheet;

namespace ui {

QPair<QList<Payment>, QList<Payment>> ListsCard::split(const QList<Payment> &payments)
{
    // Both halves together hold the whole input: for A, B, C with only B separate, the result is
    // {A, C} and {B}.
    QPair<QList<Payment>, QList<Payment>> out;
    for (const Payment &p : payments)
        (models::separate(p.accountType) ? out.second : out.first) << p;
    return out;
}

ListsCard::ListsCard(QWidget *page, const Sheet &sheet, const QList<Payment> &payments, bool wide, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListsCard"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const auto [ordinary, high] = split(payments);
    // A sheet without payments also ends here, with one table showing its empty text. Row numbers
    // restart at 1 in the second table.
    if (high.isEmpty()) {
        col->addWidget(new ListsTable(page, sheet, payments, wide, this));
        return;
    }
    col->addWidget(new ListsTable(page, sheet, ordinary, wide, this));
    col->addSpacing(14);
    col->addWidget(new SectionTitle(QStringLiteral("bolt"), QStringLiteral("جدول الأحمال العالية"),
                                    QString::number(high.size()) + QStringLiteral(" قائمة"), this));
    col->addSpacing(8);
    col->addWidget(new ListsTable(page, sheet, high, wide, this));
}

} // namespace ui
