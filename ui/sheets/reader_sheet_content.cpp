/*
 * Builds the body of a reader sheet as a column of slots and keeps it current as new data or a new
 * window width arrives. update() stores the data, lets fill() remake the slots around the reader
 * table whose content changed, and then refreshes the reader lines in place or has buildReaders()
 * make them anew. m_lines, m_keys and m_kinds run parallel to the totals in m_data, by index.
 * Presses carry a reader's key instead of an index, and look the reader up in the current data
 * before they edit, flip or delete.
 */
#include "ui/sheets/reader_sheet_content.h"


#include "ui/frame/keyboard.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/locked_banner.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/wide_add_button.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/sheets/held_note.h"
#include "ui/sheets/high_load_table.h"
#include "ui/sheets/list_editor.h"
#include "ui/sheets/lists_card.h"
#include "ui/sheets/lists_sheet_page.h"
#include "ui/sheets/phone_menu.h"
#include "ui/sheets/phone_row.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/row_menu.h"
#include "ui/sheets/section_title.h"
#include "ui/sheets/sheet_actions.h"
#include "ui/sheets/sheet_line.h"
#include "ui/sheets/sheet_parts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using models::ReaderRow;
using models::ReaderTotal;
using models::Sheet;
using models::SheetStatus;

namespace ui {

// ---- small pieces ---------------------------------------------------------------------------

// The "إدخال" button of a reader without a row, narrow layout.
class PhoneEnter : public QPushButton
{
    Q_OBJECT

public:
    explicit PhoneEnter(std::function<void()> onPressed, QWidget *parent = nullptr);
};

PhoneEnter::PhoneEnter(std::function<void()> onPressed, QWidget *parent)
    : QPushButton(QStringLiteral("إدخال"), parent)
{
    setObjectName(QStringLiteral("PhoneEnter"));
    setProperty("kind", QStringLiteral("text"));
    setMinimumSize(48, 40);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [onPressed] {
        if (onPressed)
            onPressed();
    });
}

namespace {

// Identifies a reader across reloads. The prefixes keep the two sources apart: the id 7 gives
// "id:7", a reader known only by the name 7 gives "name:7".
QString keyOf(const ReaderTotal &t)
{
    return t.readerId ? QStringLiteral("id:") + *t.readerId : QStringLiteral("name:") + t.name;
}

} // namespace

ReaderSheetContent::ReaderSheetContent(QWidget *page, const ReaderSheetData &data, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_data(data)
{
    setObjectName(QStringLiteral("ReaderSheetContent"));
    // Without a page the width is judged from this widget itself.
    m_wide = wideWindow(page ? page : this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Lies outside the scroll area, so the add button stays in view while the column scrolls.
    m_addSlot = new QWidget(this);
    new QVBoxLayout(m_addSlot);
    m_addSlot->layout()->setContentsMargins(20, 12, 20, 4);
    col->addWidget(m_addSlot);
    m_scroll = scrollingArea(this, QStringLiteral("SheetScroll"));
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("SheetColumn"));
    auto *icol = new QVBoxLayout(inner);
    icol->setContentsMargins(20, 8, 20, 0);
    icol->setSpacing(12);
    // A slot is a permanent container whose content fillSlot() swaps. The order of the calls below
    // is the order on screen, and it holds however often a slot is emptied and filled.
    const auto slot = [inner, icol](const char *name) {
        auto *w = new QWidget(inner);
        w->setObjectName(QLatin1String(name));
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        icol->addWidget(w);
        return w;
    };
    m_bannerSlot = slot("BannerSlot");
    m_heldSlot = slot("HeldSlot");
    m_stripSlot = slot("StripSlot");
    m_readersSlot = slot("ReadersSlot");
    m_highSlot = slot("HighSlot");
    m_listsSlot = slot("ListsSlot");
    m_actionsSlot = slot("ActionsSlot");
    m_foot = new QWidget(inner);
    icol->addWidget(m_foot);
    icol->addStretch(1);
    m_scroll->setWidget(inner);
    col->addWidget(m_scroll, 1);
    // The layout depends on the window's width, so it is the window that is watched; eventFilter()
    // takes it from there.
    if (page)
        page->window()->installEventFilter(this);
    // fill() leaves the readers slot alone, so the table needs its own call.
    fill(nullptr);
    buildReaders();
}

// Replaces the content of a slot and takes over the new child. A null child empties the slot and
// hides it, so the column leaves no gap for it.
void ReaderSheetContent::fillSlot(QWidget *slot, QWidget *child)
{
    auto *l = slot->layout();
    while (QLayoutItem *item = l->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deletion waits for the event loop, since the swap may come from a press inside the
            // old widget. Until then it must not show beside the new one.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, apart from the widget it holds.
        delete item;
    }
    if (child) {
        child->setParent(slot);
        l->addWidget(child);
        chainRows(QList<QWidget *>{child});
    }
    slot->setVisible(child != nullptr);
}

namespace {

// Order counts, and lists of different length are unequal. A field that HeldNote comes to show
// must be compared here too, or the note would go stale.
bool sameRows(const QList<ReaderRow> &a, const QList<ReaderRow> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const ReaderRow &x, const ReaderRow &y) {
        return x.id == y.id && x.sheetId == y.sheetId && x.readerId == y.readerId && x.readerName == y.readerName
               && x.sums == y.sums && x.receipts == y.receipts && x.held == y.held;
    });
}

} // namespace

void ReaderSheetContent::fill(const ReaderSheetData *was)
{
    // Each slot is made anew only when what it shows changed since `was`
    // (all of them at the first fill and at a change of width): a saved row
    // moves the totals in place and leaves the lists, buttons and banner.
    const bool all = !was || m_slotsWide != m_wide;
    // Stored only after `all` has compared it with the new width; from here on it tells for which
    // layout the slots were made.
    m_slotsWide = m_wide;
    const Sheet &sheet = m_data.sheet;
    // The buttons and the lists' rows act on the sheet's id, book, day and
    // status, which they keep from the data they were made from.
    const bool sameSheet = !all && was->sheet.id == sheet.id && was->sheet.channel == sheet.channel
                           && was->sheet.date == sheet.date && was->sheet.status == sheet.status;
    QPointer<QWidget> page = m_page;
    if (!sameSheet) {
        if (sheet.status == SheetStatus::open) {
            // The button lives on through reloads that leave id, book, day and status alone, so it
            // holds its own copy of the sheet.
            const Sheet copy = sheet;
            auto *add = new WideAddButton(QStringLiteral("إضافة قائمة إلى الصندوق"), QStringLiteral("point_of_sale"), [page, copy] {
                if (page)
                    sheets_page::editList(page, Sheet(copy));
            });
            add->setObjectName(QStringLiteral("AddListButton"));
            fillSlot(m_addSlot, add);
        } else {
            fillSlot(m_addSlot, nullptr);
        }
    }
    // No text means no banner, and the slot is then hidden.
    const std::optional<QString> banner = ReaderSheetPage::bannerText(sheet);
    if (all || banner != ReaderSheetPage::bannerText(was->sheet))
        fillSlot(m_bannerSlot, banner ? new LockedBanner(*banner) : nullptr);
    const QList<ReaderRow> held = m_data.heldRows();
    if (all || !sameRows(held, was->heldRows()))
        fillSlot(m_heldSlot, held.isEmpty() ? nullptr : new HeldNote(held));
    const QList<QPair<QString, qint64>> items = ReaderSheetPage::stripItems(sheet, m_data.listsTotal());
    // The strip is first offered the new figures; only when setItems() returns false is a new one
    // made. The order of the tests matters: a missing strip must not be called.
    if (all || !m_strip || !m_strip->setItems(items)) {
        m_strip = new TotalsStrip(items);
        fillSlot(m_stripSlot, m_strip);
    }

    const QList<ReaderTotal> high = m_data.highLoadReaders();
    if (all || high != was->highLoadReaders()) {
        // Only the wide layout has this table. A change of width sets `all`, so the table comes
        // and goes with it even when the readers are the same.
        if (m_wide && !high.isEmpty()) {
            auto *box = new QWidget;
            auto *bcol = new QVBoxLayout(box);
            bcol->setContentsMargins(0, 0, 0, 0);
            bcol->setSpacing(8);
            bcol->addWidget(new SectionTitle(QStringLiteral("bolt"), QStringLiteral("جدول الأحمال العالية"), {}, box));
            QList<HighLoadTable::Row> rows;
            for (const ReaderTotal &t : high)
                rows.append({QStringList{t.name, t.sealNo}, t.sums});
            bcol->addWidget(new HighLoadTable(rows, {QStringLiteral("الاسم"), QStringLiteral("رقم الختم")}, box));
            fillSlot(m_highSlot, box);
        } else {
            fillSlot(m_highSlot, nullptr);
        }
    }

    // Changed payments remake the whole block, because its title carries their number.
    if (!sameSheet || m_data.payments != was->payments) {
        auto *lists = new QWidget;
        auto *lcol = new QVBoxLayout(lists);
        lcol->setContentsMargins(0, 0, 0, 0);
        lcol->setSpacing(8);
        lcol->addWidget(new SectionTitle(QStringLiteral("point_of_sale"), QStringLiteral("قوائم أمناء الصندوق"),
                                         QString::number(m_data.payments.size()) + QStringLiteral(" قائمة"), lists));
        lcol->addWidget(new ListsCard(page, sheet, m_data.payments, m_wide, lists));
        fillSlot(m_listsSlot, lists);
    }
    if (!sameSheet)
        fillSlot(m_actionsSlot, new SheetActions(sheet));
    // The column's own spacing of 12 lies above the foot and is taken off here: with a bar room of
    // 60 the foot is 88 high, and 100 stay free below the last slot.
    m_foot->setFixedHeight(barRoom(this) + 40 - 12);
}

// Makes every reader line anew. The three parallel lists are emptied first, so that setLine()
// finds no earlier kind and gives each line its control.
void ReaderSheetContent::buildReaders()
{
    m_lines.clear();
    m_keys.clear();
    m_kinds.clear();
    m_linesWide = m_wide;
    m_linesStatus = m_data.sheet.status;
    // m_lines stays empty here, which makes updateReaders() refuse, so the next update comes back
    // to this function and can build the table.
    if (m_data.totals.isEmpty()) {
        fillSlot(m_readersSlot, new EmptyState(QStringLiteral("badge_outlined"), QStringLiteral("لا يوجد قارئو مقياس"),
                                               QStringLiteral("أضفهم من «قارئو المقياس» في شريط الأدوات")));
        return;
    }
    auto *card = new CardBox;
    card->setObjectName(QStringLiteral("ReaderTable"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    if (m_wide) {
        col->addWidget(new SheetLine(ReaderSheetPage::headerCells(), ReaderSheetPage::columnFlexes(), true, false,
                                     nullptr, {}, card));
        col->addWidget(lineDivider(0, card));
    }
    for (int i = 0; i < m_data.totals.size(); ++i) {
        // Dividers stand between lines only, so the first line has none above it.
        if (i > 0)
            col->addWidget(lineDivider(m_wide ? 16 : 14, card));
        // Lines are born blank and filled by setLine(), so a first build and a later refresh go
        // through the same code.
        QWidget *line = m_wide ? static_cast<QWidget *>(new SheetLine({}, ReaderSheetPage::columnFlexes(), false,
                                                                      false, nullptr, {}, card))
                               : new PhoneRow(i + 1, {}, {}, {}, false, nullptr, {}, card);
        // Line and key must be in their lists before setLine(i), which looks both up by index.
        m_lines << line;
        m_keys << keyOf(m_data.totals.at(i));
        col->addWidget(line);
        setLine(i);
    }
    fillSlot(m_readersSlot, card);
}

namespace {
enum class Trailing { none, enter, menu, box };
}

// What the line of reader `i` ends with on this sheet.
static Trailing trailingKind(const ReaderSheetData &data, int i)
{
    const bool hasRow = data.rowOf(data.totals.at(i)).has_value();
    // An open sheet offers the menu for a reader with a row and the enter button for one without.
    // On a ready sheet only readers with a row get a box, and a transferred sheet offers no
    // control.
    switch (data.sheet.status) {
    case SheetStatus::open:
        return hasRow ? Trailing::menu : Trailing::enter;
    case SheetStatus::ready:
        return hasRow ? Trailing::box : Trailing::none;
    case SheetStatus::transferred:
        break;
    }
    return Trailing::none;
}

// Brings line i in step with m_data: texts, muted look, control, tap and tick. It serves both
// layouts, since the line is a SheetLine in one and a PhoneRow in the other.
void ReaderSheetContent::setLine(int i)
{
    const ReaderTotal &t = m_data.totals.at(i);
    const std::optional<ReaderRow> row = m_data.rowOf(t);
    // Dimmed when there is nothing to transfer: no row yet, or a row that is held back.
    const bool muted = !row || row->held;
    const int kind = int(trailingKind(m_data, i));
    // The controls read the data at the time of the press, so a reload keeps
    // them (and the focus on them) as long as the line ends the same way.
    const bool keep = m_kinds.value(i, -1) == kind;
    // New places are filled with 0, which is also the value of Trailing::none. That is why `keep`
    // was worked out beforehand, with -1 standing for a line that has no kind yet.
    if (m_kinds.size() <= i)
        m_kinds.resize(i + 1);
    m_kinds[i] = kind;
    if (auto *line = qobject_cast<SheetLine *>(m_lines.at(i))) {
        line->setCells(ReaderSheetPage::readerCells(i + 1, t));
        line->setMuted(muted);
        if (!keep)
            line->setTrailing(trailingFor(i));
        line->setOnTap(tapFor(i));
        // Brings a kept box in line with the stored mark. setChecked() does not emit clicked, so
        // this writes nothing back to the store.
        if (auto *box = qobject_cast<QCheckBox *>(line->trailing()))
            box->setChecked(row && !row->held);
    } else if (auto *r = qobject_cast<PhoneRow *>(m_lines.at(i))) {
        r->set(i + 1, t.name, cellMoney(t.total()), ReaderSheetPage::phoneDetails(t), muted);
        if (!keep)
            r->setTrailing(trailingFor(i));
        r->setOnTap(tapFor(i));
        if (auto *box = qobject_cast<QCheckBox *>(r->trailing()))
            box->setChecked(row && !row->held);
    }
}

// The lookup happens at the press: a reader who has left the table since the line was made gives
// -1 and nothing opens.
void ReaderSheetContent::edit(const QString &key)
{
    const qsizetype i = m_keys.indexOf(key);
    if (i < 0 || !m_page)
        return;
    const ReaderTotal t = m_data.totals.at(i);
    if (m_data.sheet.status == SheetStatus::open)
        ReaderSheetPage::editRow(m_page, Sheet(m_data.sheet), ReaderTotal(t),
                                 std::optional<ReaderRow>(m_data.rowOf(t)));
}

// Only a ready sheet lets the mark change, and it is tested again here because the status may have
// moved on since the tap was set.
void ReaderSheetContent::flipHeld(const QString &key)
{
    const qsizetype i = m_keys.indexOf(key);
    if (i < 0 || !m_page)
        return;
    const std::optional<ReaderRow> row = m_data.rowOf(m_data.totals.at(i));
    if (m_data.sheet.status == SheetStatus::ready && row) {
        // The action gets its own copy, so new data in m_data cannot change which row it writes. A
        // held row is released, any other is held.
        const ReaderRow r = *row;
        attempt(m_page, action([r] { Repo::instance().setRowHeld(r, !r.held); }));
    }
}

void ReaderSheetContent::remove(const QString &key)
{
    const qsizetype i = m_keys.indexOf(key);
    if (i < 0 || !m_page)
        return;
    const std::optional<ReaderRow> row = m_data.rowOf(m_data.totals.at(i));
    // A reader without a row has no amounts to delete.
    if (!row)
        return;
    // The deletion is only handed to the confirmation here, so it carries its own copy of the row
    // instead of a reference into m_data.
    const ReaderRow r = *row;
    sheets_page::confirmDelete(m_page, action([r] { Repo::instance().deleteReaderRow(r); }),
                               QStringLiteral("تُفرَّغ مبالغ ") + format::isolate(r.readerName) + QStringLiteral(" في هذا الكشف."),
                               QStringLiteral("حذف المبلغ"));
}

// The tap does the main thing the line's control offers: entering or editing for the button and
// the menu, flipping the mark for the box. An empty function makes the line untappable.
std::function<void()> ReaderSheetContent::tapFor(int i)
{
    // The callbacks may outlive this widget; the guarded pointer turns a late press into nothing.
    QPointer<ReaderSheetContent> self(this);
    const QString key = m_keys.value(i);
    switch (trailingKind(m_data, i)) {
    case Trailing::enter:
    case Trailing::menu:
        return [self, key] {
            if (self)
                self->edit(key);
        };
    case Trailing::box:
        return [self, key] {
            if (self)
                self->flipHeld(key);
        };
    case Trailing::none:
        break;
    }
    return {};
}

// Makes the control for line i without a parent, for the line to take over, or null when the line
// has none. The callbacks hold the reader's key, so they stay right when a reload replaces m_data.
QWidget *ReaderSheetContent::trailingFor(int i)
{
    QPointer<ReaderSheetContent> self(this);
    const QString key = m_keys.value(i);
    const auto edit = [self, key] {
        if (self)
            self->edit(key);
    };
    const auto remove = [self, key] {
        if (self)
            self->remove(key);
    };
    switch (trailingKind(m_data, i)) {
    case Trailing::enter: {
        if (!m_wide)
            return new PhoneEnter(edit);
        auto *enter = new QPushButton(QStringLiteral("إدخال"));
        enter->setObjectName(QStringLiteral("EnterButton"));
        enter->setProperty("kind", QStringLiteral("text"));
        enter->setCursor(Qt::PointingHandCursor);
        QObject::connect(enter, &QPushButton::clicked, enter, edit);
        return enter;
    }
    case Trailing::menu:
        if (m_wide)
            return new RowMenu(edit, remove);
        return new PhoneMenu(edit, remove);
    case Trailing::box: {
        auto *box = new QCheckBox;
        box->setObjectName(QStringLiteral("TransferBox"));
        // The box has no text of its own, so the reader's name tells a screen reader whose mark it
        // is.
        box->setAccessibleName(m_data.totals.at(i).name);
        QPointer<QCheckBox> guard(box);
        // Ticked means "goes into the transfer". The box shows the stored
        // mark until the store has taken the change (a refusal does not
        // notify, so nothing else would put it back).
        QObject::connect(box, &QCheckBox::clicked, box, [self, guard, key] {
            if (!self)
                return;
            // The row is read afresh, since m_data may have been replaced since the box was made.
            const qsizetype at = self->m_keys.indexOf(key);
            const std::optional<ReaderRow> row =
                at >= 0 ? self->m_data.rowOf(self->m_data.totals.at(at)) : std::nullopt;
            if (guard)
                guard->setChecked(row && !row->held);
            // Example: a row not held shows a ticked box. The click unticks it, the line above
            // ticks it again, and this asks the store to hold the row; the box is unticked when
            // setLine() sees the new data.
            self->flipHeld(key);
        });
        return box;
    }
    case Trailing::none:
        break;
    }
    return nullptr;
}

// Refreshes the lines in place, which keeps their widgets. False means they cannot be reused, and
// the caller has to build the table anew.
bool ReaderSheetContent::updateReaders()
{
    if (m_wide != m_linesWide || m_data.totals.isEmpty() || m_lines.isEmpty())
        return false;
    QStringList keys;
    for (const ReaderTotal &t : m_data.totals)
        keys << keyOf(t);
    // Order counts as well: the same readers in another order need new lines, because line i must
    // belong to total i.
    if (keys != m_keys)
        return false;
    // A copy, because setLine() overwrites m_kinds while the loop runs.
    const QList<int> kinds = m_kinds;
    for (int i = 0; i < m_lines.size(); ++i)
        setLine(i);
    // A line that ends anew has its control at the end of the focus chain.
    if (kinds != m_kinds)
        chainRows(m_lines);
    m_linesStatus = m_data.sheet.status;
    return true;
}

bool ReaderSheetContent::update(const ReaderSheetData &data)
{
    // The slots around the reader table (buttons, banner, held rows, totals,
    // high loads, lists, actions) are left alone when nothing they show
    // changed (a reload after a write elsewhere keeps them, and the focus),
    // else each is updated in place or made anew by itself.
    const bool slotsKept = m_slotsWide == m_wide && data.sheet == m_data.sheet && data.payments == m_data.payments
                           && data.totals == m_data.totals && sameRows(data.heldRows(), m_data.heldRows());
    // A copy first: `data` may be m_data itself (a change of width).
    const ReaderSheetData was = m_data;
    m_data = data;
    // Taken before any slot is swapped and put back at the end, so that a reload does not lose the
    // reader's place in the column.
    const int scroll = m_scroll->verticalScrollBar()->value();
    if (!slotsKept)
        fill(&was);
    // The refresh in place is tried first; new lines are made only if it refuses.
    if (!updateReaders())
        buildReaders();
    m_scroll->verticalScrollBar()->setValue(scroll);
    return true;
}

// A position outside the table gives null, as does any position while the table is empty.
QWidget *ReaderSheetContent::readerLine(int position) const
{
    return position >= 0 && position < m_lines.size() ? m_lines.at(position) : nullptr;
}

// Only a resize of the page's window matters, and only when it crosses the limit between narrow
// and wide; other resizes cost one comparison. The event is passed on in every case.
bool ReaderSheetContent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_page && watched == m_page->window()) {
        const bool wide = wideWindow(m_page);
        if (wide != m_wide) {
            // Must be set before update(), which sees the change by comparing m_wide with the
            // widths the slots and lines were made for; the data itself is the same.
            m_wide = wide;
            update(m_data);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui

#include "reader_sheet_content.moc"
