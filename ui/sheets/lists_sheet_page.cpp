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
#include "ui/sheets/list_editor.h"
#include "ui/costs/cost_editor.h"
#include "ui/sheets/reader_sheet_page.h"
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
using models::Sheet;
using models::SheetStatus;

namespace ui {

QString listClassLabel(AccountType t)
{
    return models::billTypeLabel(t);
}

namespace {

QLabel *emptyText(const QString &text, QWidget *parent)
{
    auto *l = plainLabel(text, 14, QFont::DemiBold, PaletteOf::pal().muted, parent);
    l->setObjectName(QStringLiteral("EmptyText"));
    l->setAlignment(Qt::AlignCenter);
    l->setContentsMargins(16, 18, 16, 18);
    return l;
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

// ---- ListsTable -----------------------------------------------------------------------------

QStringList ListsTable::headerCells()
{
    return {QStringLiteral("ت"),         QStringLiteral("أمين الصندوق"), QStringLiteral("اسم صاحب القائمة"),
            QStringLiteral("رقم الحساب"), QStringLiteral("نوع الحساب"),   QStringLiteral("المبلغ")};
}

const QList<int> &ListsTable::columnFlexes()
{
    static const QList<int> flexes{1, 3, 4, 3, 2, 3};
    return flexes;
}

QStringList ListsTable::paymentCells(int position, const Payment &p)
{
    return {QString::number(position), orDash(p.cashierName), orDash(p.ownerName), p.accountNo,
            listClassLabel(p.accountType), format::money(p.amount)};
}

QString ListsTable::phoneTitle(const Payment &p)
{
    return p.ownerName.isEmpty() ? QStringLiteral("حساب ") + p.accountNo : p.ownerName;
}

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
    if (payments.isEmpty())
        col->addWidget(emptyText(QStringLiteral("لا توجد قوائم في هذا اليوم"), this));
    QPointer<QWidget> screen(page);
    const bool open = sheet.status == SheetStatus::open;
    auto *rows = new ShowMore(
        int(payments.size()),
        [screen, sheet, payments, wide, open](QWidget *parent, int i) -> QWidget * {
            const Payment p = payments.at(i);
            auto *box = new QWidget(parent);
            auto *bcol = new QVBoxLayout(box);
            bcol->setContentsMargins(0, 0, 0, 0);
            bcol->setSpacing(0);
            if (i > 0)
                bcol->addWidget(lineDivider(wide ? 16 : 14, box));
            std::function<void()> edit, remove;
            if (open) {
                edit = [screen, sheet, p] {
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

void ListsTable::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

// ---- ListsCard ------------------------------------------------------------------------------

QPair<QList<Payment>, QList<Payment>> ListsCard::split(const QList<Payment> &payments)
{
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

// ---- page -----------------------------------------------------------------------------------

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

QList<QPair<QString, qint64>> ListsSheetPage::stripItems(const ListsSheetData &d)
{
    QList<QPair<QString, qint64>> items;
    if (costSheet(d.sheet.channel)) {
        items.append({QStringLiteral("المجموع (") + QString::number(d.costs.size()) + QStringLiteral(" كلفة)"),
                      d.sheet.total});
        return items;
    }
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
    setProperty("sheetPage", true);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new PageAppBar(QString(), this);
    col->addWidget(bar);
    m_builder = sheetBuilder<ListsSheetData, ListsSheetContent>(this, bar, sheetId);
    col->addWidget(new PageBody(m_builder, 1100, this), 1);
}

ListsSheetContent::ListsSheetContent(QWidget *page, const ListsSheetData &data, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_data(data)
{
    setObjectName(QStringLiteral("ListsSheetContent"));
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
    if (page)
        page->window()->installEventFilter(this);
    fill();
}

bool ListsSheetContent::update(const ListsSheetData &data)
{
    m_data = data;
    const int scroll = m_scroll->verticalScrollBar()->value();
    fill();
    m_scroll->verticalScrollBar()->setValue(scroll);
    return true;
}

bool ListsSheetContent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_page && watched == m_page->window()) {
        const bool wide = wideWindow(m_page);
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
    while (QLayoutItem *item = m_addSlot->layout()->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_addSlot->setVisible(sheet.status == SheetStatus::open);
    if (sheet.status == SheetStatus::open) {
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
                if (page)
                    sheets_page::editList(page, Sheet(copy));
            });
        add->setObjectName(QStringLiteral("AddButton"));
        m_addSlot->layout()->addWidget(add);
    }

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
        static const QList<int> flexes{1, 5, 3, 4, 3};
        if (m_wide) {
            ccol->addWidget(new SheetLine({QStringLiteral("ت"), QStringLiteral("نوع الكلفة"), QStringLiteral("رقم الحساب"),
                                           QStringLiteral("الاسم"), QStringLiteral("المبلغ")},
                                          flexes, true, false, nullptr, {}, card));
            ccol->addWidget(lineDivider(0, card));
        }
        if (m_data.costs.isEmpty())
            ccol->addWidget(emptyText(QStringLiteral("لا توجد كلف في هذا اليوم"), card));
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
                if (i > 0)
                    col->addWidget(lineDivider(wide ? 16 : 14, box));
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
    bcol->addStretch(1);
    m_scroll->setWidget(body); // deletes the previous column
    m_body = body;
}

} // namespace ui
