/*
 * Shows payments as numbered rows on a painted card, as six-cell lines when wide and as phone rows
 * otherwise. The static helpers turn a payment into text, and the constructor gives ShowMore a
 * function that builds the row for an index. The layout is fixed at construction, so a change of
 * width or data needs a new table, which ListsSheetContent makes by rebuilding its column. Edit
 * and delete go through callbacks that hold their own copy of the payment.
 */
#include "ui/sheets/lists_table.h"

#include "data/records/bills.h"
#include "core/format.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/show_more.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/sheets/list_editor.h"
#include "ui/sheets/lists_sheet_page.h"
#include "ui/sheets/phone_menu.h"
#include "ui/sheets/phone_row.h"
#include "ui/sheets/row_menu.h"
#include "ui/sheets/sheet_line.h"
#include "ui/sheets/sheet_parts.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using models::Payment;
using models::Sheet;
using models::SheetStatus;

namespace ui {

namespace {

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

QStringList ListsTable::headerCells()
{
    return {QStringLiteral("ت"),         QStringLiteral("أمين الصندوق"), QStringLiteral("اسم صاحب القائمة"),
            QStringLiteral("رقم الحساب"), QStringLiteral("نوع الحساب"),   QStringLiteral("المبلغ")};
}

// The six entries line up with headerCells() and paymentCells(), so a new column has to be added
// to all three. The list is static because a reference to it is returned.
const QList<int> &ListsTable::columnFlexes()
{
    static const QList<int> flexes{1, 3, 4, 3, 2, 3};
    return flexes;
}

// Missing cashier and owner names become a dash, while the account number is shown as stored.
QStringList ListsTable::paymentCells(int position, const Payment &p)
{
    return {QString::number(position), orDash(p.cashierName), orDash(p.ownerName), p.accountNo,
            listClassLabel(p.accountType), format::money(p.amount)};
}

// Falls back to the account number so that a row without an owner still has a title.
QString ListsTable::phoneTitle(const Payment &p)
{
    return p.ownerName.isEmpty() ? QStringLiteral("حساب ") + p.accountNo : p.ownerName;
}

// Gives two parts, or three when a cashier is recorded, with the separator only between them.
QString ListsTable::phoneDetails(const Payment &p)
{
    QStringList parts{QStringLiteral("حساب ") + p.accountNo, listClassLabel(p.accountType)};
    if (!p.cashierName.isEmpty())
        parts << QStringLiteral("أمين الصندوق ") + p.cashierName;
    return parts.join(QStringLiteral("  •  "));
}

ListsTable::ListsTable(QWidget *page, const Sheet &sheet, const QList<Payment> &payments, bool wide, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListsTable"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    if (wide) {
        col->addWidget(new SheetLine(headerCells(), columnFlexes(), true, false, nullptr, {}, this));
        col->addWidget(lineDivider(0, this));
    }
    // The wide heading stays above this text, and ShowMore below is still created with a count of
    // 0.
    if (payments.isEmpty())
        col->addWidget(emptyText(QStringLiteral("لا توجد قوائم في هذا اليوم"), this));
    // The callbacks can outlive the page; the QPointer turns null when it is destroyed, and they
    // check it before opening a form.
    QPointer<QWidget> screen(page);
    const bool open = sheet.status == SheetStatus::open;
    auto *rows = new ShowMore(
        int(payments.size()),
        [screen, sheet, payments, wide, open](QWidget *parent, int i) -> QWidget * {
            // `payments` is the lambda's own copy, so the index stays valid after the
            // constructor's argument is gone.
            const Payment p = payments.at(i);
            auto *box = new QWidget(parent);
            auto *bcol = new QVBoxLayout(box);
            bcol->setContentsMargins(0, 0, 0, 0);
            bcol->setSpacing(0);
            if (i > 0)
                bcol->addWidget(lineDivider(wide ? 16 : 14, box));
            // Left empty unless the sheet is open, in which case the menu below gets both; a phone
            // row also takes `edit` directly.
            std::function<void()> edit, remove;
            if (open) {
                edit = [screen, sheet, p] {
                    // Passing the payment makes this an edit; the add button calls the same
                    // function without one.
                    if (screen)
                        sheets_page::editList(screen, Sheet(sheet), std::optional<Payment>(p));
                };
                remove = [screen, p] {
                    if (screen)
                        sheets_page::confirmDelete(screen, action([p] { Repo::instance().deletePayment(p); }),
                                                   QStringLiteral("تُحذف قائمة الحساب ") + format::isolate(p.accountNo) +
                                                       QStringLiteral("."),
                                                   QStringLiteral("حذف القائمة"));
                };
            }
            // Positions are shown from 1, so index 0 is row 1 in both layouts.
            if (wide)
                bcol->addWidget(new SheetLine(paymentCells(i + 1, p), columnFlexes(), false, false,
                                              open ? new RowMenu(edit, remove) : nullptr, {}, box));
            else
                bcol->addWidget(new PhoneRow(i + 1, phoneTitle(p), format::money(p.amount), phoneDetails(p), false,
                                             open ? new PhoneMenu(edit, remove) : nullptr, edit, box));
            return box;
        },
        0, this);
    col->addWidget(rows);
}

// Qt paints a parent before its children, so the rows appear on top of the card.
void ListsTable::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace ui
