/*
 * Builds the add button and the scrolling column of a sheet, and builds them again when new data
 * arrives or the window changes between wide and narrow. The constructor, update() and
 * eventFilter() all go through fill(), which reads m_data and m_wide, so both must be set before
 * it is called. The channel decides whether the column holds a ListsCard or a card of costs. Click
 * handlers own copies of their records and watch the page through a QPointer, so they outlive a
 * rebuild and do nothing once the page is gone.
 */
#include "ui/sheets/lists_sheet_content.h"

#include "data/records/bills.h"
#include "core/format.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/locked_banner.h"
#include "ui/frame/show_more.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/wide_add_button.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/sheets/list_editor.h"
#include "ui/sheets/lists_card.h"
#include "ui/sheets/lists_sheet_page.h"
#include "ui/costs/cost_editor.h"
#include "ui/sheets/phone_menu.h"
#include "ui/sheets/phone_row.h"
#include "ui/sheets/row_menu.h"
#include "ui/sheets/sheet_actions.h"
#include "ui/sheets/sheet_line.h"
#include "ui/sheets/sheet_parts.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using models::Cost;
using models::Sheet;
using models::SheetStatus;

namespace ui {

ListsSheetContent::ListsSheetContent(QWidget *page, const ListsSheetData &data, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_data(data)
{
    setObjectName(QStringLiteral("ListsSheetContent"));
    // Without a page the width is judged from this widget, and no window is watched below.
    m_wide = wideWindow(page ? page : this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_addSlot = new QWidget(this);
    auto *acol = new QVBoxLayout(m_addSlot);
    acol->setContentsMargins(20, 12, 20, 4);
    col->addWidget(m_addSlot);
    m_scroll = scrollingArea(this);
    m_body = nullptr;
    col->addWidget(m_scroll, 1);
    // Watches the window the page is in at this moment. Qt drops the filter by itself when this
    // object is destroyed.
    if (page)
        page->window()->installEventFilter(this);
    fill();
}

bool ListsSheetContent::update(const ListsSheetData &data)
{
    m_data = data;
    // Read before fill(), which swaps the scrolled widget. The scroll bar limits the restored
    // value to its range, so a shorter column cannot be scrolled past its end.
    const int scroll = m_scroll->verticalScrollBar()->value();
    fill();
    m_scroll->verticalScrollBar()->setValue(scroll);
    return true;
}

bool ListsSheetContent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_page && watched == m_page->window()) {
        const bool wide = wideWindow(m_page);
        // A resize within the same layout is ignored: dragging a window edge sends many of these
        // events, and a rebuild recreates the whole column.
        if (wide != m_wide) {
            m_wide = wide;
            fill();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ListsSheetContent::fill()
{
    const Sheet &sheet = m_data.sheet;
    QPointer<QWidget> page(m_page);
    const bool costs = ListsSheetPage::costSheet(sheet.channel);
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. deleteLater() keeps the button alive should this run inside its own click, and
    // hide() is needed because that deletion waits for the event loop.
    while (QLayoutItem *item = m_addSlot->layout()->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Hiding the slot, not just leaving it empty, also removes the space its margins would take.
    m_addSlot->setVisible(sheet.status == SheetStatus::open);
    if (sheet.status == SheetStatus::open) {
        // `sheet` refers into m_data, which update() overwrites, so the click handler needs a copy
        // of its own.
        const Sheet copy = sheet;
        WideAddButton *add = nullptr;
        if (costs)
            add = new WideAddButton(QStringLiteral("إضافة كلفة"), QStringLiteral("add"), [page, copy] {
                if (!page)
                    return;
                const std::optional<models::TransferScope> scope = models::scope(copy.channel);
                const std::optional<QString> sheetId = copy.id;
                costs_page::editCost(page, std::nullopt, scope, sheetId);
            });
        else
            add = new WideAddButton(QStringLiteral("إضافة قائمة"), QStringLiteral("add"), [page, copy] {
                // The returned task is dropped: a QCoro task starts at once and carries on without
                // its handle.
                if (page)
                    sheets_page::editList(page, Sheet(copy));
            });
        add->setObjectName(QStringLiteral("AddButton"));
        m_addSlot->layout()->addWidget(add);
    }

    // Created without a parent; setWidget() at the end takes ownership. The old column stays in
    // place until then.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("SheetColumn"));
    auto *bcol = new QVBoxLayout(body);
    bcol->setContentsMargins(20, 8, 20, barRoom(this) + 40);
    bcol->setSpacing(12);
    if (const std::optional<QString> lock = sheets_page::lockText(sheet))
        bcol->addWidget(new LockedBanner(*lock, body));
    bcol->addWidget(new TotalsStrip(ListsSheetPage::stripItems(m_data), {}, body));
    if (!costs) {
        bcol->addWidget(new ListsCard(page, sheet, m_data.payments, m_wide, body));
    } else {
        auto *card = new CardBox(body);
        card->setObjectName(QStringLiteral("CostsCard"));
        auto *ccol = new QVBoxLayout(card);
        ccol->setContentsMargins(0, 4, 0, 4);
        ccol->setSpacing(0);
        // Five entries, one for each cell of the heading below and of costCells(), so the three
        // must change together. Being static, the list can be used by the row builder without a
        // capture, even after fill() has returned.
        static const QList<int> flexes{1, 5, 3, 4, 3};
        if (m_wide) {
            ccol->addWidget(new SheetLine({QStringLiteral("ت"), QStringLiteral("نوع الكلفة"), QStringLiteral("رقم الحساب"),
                                           QStringLiteral("الاسم"), QStringLiteral("المبلغ")},
                                          flexes, true, false, nullptr, {}, card));
            ccol->addWidget(lineDivider(0, card));
        }
        if (m_data.costs.isEmpty())
            ccol->addWidget(emptyText(QStringLiteral("لا توجد كلف في هذا اليوم"), card));
        // The row builder keeps these copies, so a row built later still matches the data this
        // column was made from. Copying a QList is cheap, as its storage is shared until one side
        // changes.
        const QList<Cost> list = m_data.costs;
        const bool open = sheet.status == SheetStatus::open;
        const bool wide = m_wide;
        ccol->addWidget(new ShowMore(
            int(list.size()),
            [page, list, open, wide, sheetId = sheet.id, scope = models::scope(sheet.channel)](QWidget *parent,
                                                                                              int i) -> QWidget * {
                const Cost c = list.at(i);
                auto *box = new QWidget(parent);
                auto *col = new QVBoxLayout(box);
                col->setContentsMargins(0, 0, 0, 0);
                col->setSpacing(0);
                // The divider belongs to the row beneath it, so three rows get two dividers and
                // none trails the last.
                if (i > 0)
                    col->addWidget(lineDivider(wide ? 16 : 14, box));
                // On a sheet that is not open both stay empty and no menu is created; PhoneRow is
                // still passed the empty `edit`.
                std::function<void()> edit, remove;
                if (open) {
                    edit = [page, c, sheetId, scope] {
                        if (!page)
                            return;
                        const std::optional<models::Cost> cost = c;
                        const std::optional<models::TransferScope> book = scope;
                        const std::optional<QString> sheet = sheetId;
                        costs_page::editCost(page, cost, book, sheet);
                    };
                    // The cost is captured by value here and again in the inner callback, so the
                    // deletion does not depend on the row still existing.
                    remove = [page, c] {
                        if (page)
                            sheets_page::confirmDelete(page, action([c] { Repo::instance().deleteCost(c); }),
                                                       QStringLiteral("تُحذف كلفة «") +
                                                           models::CostType::of(c.type).label + QStringLiteral("»."),
                                                       QStringLiteral("حذف الكلفة"));
                    };
                }
                if (wide)
                    col->addWidget(new SheetLine(ListsSheetPage::costCells(i + 1, c), flexes, false, false,
                                                 open ? new RowMenu(edit, remove) : nullptr, {}, box));
                else
                    col->addWidget(new PhoneRow(i + 1, models::CostType::of(c.type).label, format::money(c.amount),
                                                ListsSheetPage::costDetails(c), false,
                                                open ? new PhoneMenu(edit, remove) : nullptr, edit, box));
                return box;
            },
            0, card));
        bcol->addWidget(card);
    }
    bcol->addWidget(new SheetActions(sheet, body));
    // Takes up spare height, keeping a short column at the top.
    bcol->addStretch(1);
    m_scroll->setWidget(body); // deletes the previous column
    m_body = body;
}

} // namespace ui
