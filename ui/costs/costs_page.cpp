/*
 * Lists one book's costs under a filter and lets the user select them, mark them ready for
 * transfer, edit, delete and print them. The builder calls readCosts(), and its result goes to
 * build() for new content or to update() for content that can be kept; both store it in m_costs
 * before rows or counts are made. The tiles, the figure and the selection bar are all drawn from
 * m_costs, m_selected and m_counts. A change of selection therefore has to be followed by a
 * recount and a refresh of the tiles already built. Writes run as awaited actions, after which the
 * page may be gone and is checked again.
 */
#include "ui/costs/costs_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/figure.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/segments.h"
#include "ui/frame/status_chip.h"
#include "ui/frame/transferred_tag.h"
#include "ui/frame/wide_add_button.h"
#include "ui/reports/report_preview.h"
#include "ui/costs/cost_editor.h"
#include "ui/costs/cost_labels.h"
#include "ui/costs/cost_settings_page.h"
#include "ui/costs/cost_tile.h"
#include "ui/costs/ready_costs_page.h"
#include "ui/frame/app_bar.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"
#include "ui/frame/shell.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace ui {

using models::Cost;
using models::TransferScope;

namespace {

using cost_labels::colour;

// Plain text is forced so that a text that happens to look like markup is shown as it stands
// instead of being rendered.
QLabel *plain(const QFont &font, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    return l;
}

// These strings are the keys of the segments, not their captions. The constructor turns a chosen
// key back into its filter by comparing it with this function's result, so each filter needs a key
// of its own.
QString filterValue(CostsFilter f)
{
    switch (f) {
    case CostsFilter::open:
        return QStringLiteral("open");
    case CostsFilter::done:
        return QStringLiteral("done");
    case CostsFilter::all:
        break;
    }
    return QStringLiteral("all");
}

} // namespace

QString filterText(CostsFilter f)
{
    switch (f) {
    case CostsFilter::open:
        return u"غير مرحّلة"_s;
    case CostsFilter::done:
        return u"مرحّلة"_s;
    case CostsFilter::all:
        break;
    }
    return u"الكل"_s;
}

// The answer has three states: false asks for untransferred costs, true for transferred ones, and
// nullopt sets no condition, so both kinds are listed.
std::optional<bool> transferredOf(CostsFilter f)
{
    switch (f) {
    case CostsFilter::open:
        return false;
    case CostsFilter::done:
        return true;
    case CostsFilter::all:
        break;
    }
    return std::nullopt;
}

// ---- CostsPage ----------------------------------------------------------------------------

CostsPage::Sets CostsPage::setsOf(const QList<Cost> &listed, QSet<QString> &selected)
{
    Sets s;
    // The ids are kept beside the copied costs so that the pruning below looks each one up instead
    // of scanning the list for every selected id.
    QSet<QString> untransferred;
    for (const Cost &c : listed) {
        if (!c.transferId) {
            s.untransferred.append(c);
            untransferred.insert(c.id);
        }
        // Ready is tested apart from the transfer, so a cost that is both ready and transferred is
        // in `ready` but can't reach any of the selected lists.
        if (c.ready)
            s.ready.append(c);
    }
    // A cost transferred, deleted or filtered away drops out of the selection.
    for (auto it = selected.begin(); it != selected.end();)
        it = untransferred.contains(*it) ? std::next(it) : selected.erase(it);
    // Walking the list and not the set keeps list order, as a QSet has none. With A ready, B open
    // and C transferred, and A and C selected, C is pruned, selectedReady holds A, selectedOpen is
    // empty, and allSelected is false because 1 of 2 is selected.
    for (const Cost &c : s.untransferred) {
        if (!selected.contains(c.id))
            continue;
        s.selected.append(c);
        (c.ready ? s.selectedReady : s.selectedOpen).append(c);
    }
    // Without the empty test, a list with nothing to select would compare 0 with 0 and count as
    // fully selected.
    s.allSelected = !s.untransferred.isEmpty() && s.selected.size() == s.untransferred.size();
    return s;
}

// The header widgets are made once, here; their texts and visibility come later from showChrome().
// They stand before the builder because its build() ends in showChrome(), which uses the figure's
// slot and the whole selection bar.
CostsPage::CostsPage(TransferScope scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("CostsPage"));
    setWindowTitle(scope == TransferScope::electronic ? u"الكلف الإلكترونية"_s : u"الكلف"_s);
    const theme::Theme &t = theme::current();
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new PageAppBar(windowTitle(), this);
    // The settings action exists twice, as a text button and as an icon; fitActions() shows one of
    // them according to the window's width.
    m_settingsText = new QPushButton(u"إعدادات الكلف"_s, bar);
    m_settingsText->setObjectName(QStringLiteral("CostSettingsText"));
    m_settingsText->setProperty("kind", QStringLiteral("text"));
    m_settingsText->setIcon(icons::icon(QStringLiteral("tune"), t.pal.accent, 20));
    m_settingsText->setCursor(Qt::PointingHandCursor);
    connect(m_settingsText, &QPushButton::clicked, this, [this] { openSettings(); });
    bar->addActionWidget(m_settingsText);
    m_settingsIcon = bar->addAction(QStringLiteral("tune"), u"إعدادات الكلف"_s, [this] { openSettings(); });
    m_settingsIcon->setObjectName(QStringLiteral("CostSettingsIcon"));
    // The local button has the same name as the method, so the lambda has to write this->print()
    // to reach the method.
    QPushButton *print = bar->addAction(QStringLiteral("print"), u"معاينة وطباعة الجدول"_s, [this] { this->print(); });
    print->setObjectName(QStringLiteral("PrintCosts"));
    col->addWidget(bar);

    auto *head = new QWidget(this);
    auto *headCol = new QVBoxLayout(head);
    headCol->setContentsMargins(20, 12, 20, 8);
    headCol->setSpacing(12);

    // The filter and the figure; they wrap onto two rows when narrow.
    auto *filterRow = new QWidget(head);
    auto *flow = new FlowLayout(filterRow, 16, 10);
    QList<Segments::Item> items;
    for (CostsFilter f : {CostsFilter::open, CostsFilter::done, CostsFilter::all})
        items.append({filterValue(f), filterText(f), {}, {}});
    auto *segments = new Segments(items, filterRow);
    segments->setMinimumWidth(300);
    segments->setSelected(filterValue(m_filter));
    // A key that matches no filter changes nothing. Setting the filter from code goes through
    // setFilter() too, which moves the segments itself.
    connect(segments, &Segments::chosen, this, [this](const QString &v) {
        for (CostsFilter f : {CostsFilter::open, CostsFilter::done, CostsFilter::all})
            if (filterValue(f) == v)
                setFilter(f);
    });
    m_segments = segments;
    flow->addWidget(segments);
    // Starts as an empty box: the figure is put into its layout by showChrome() once there are
    // counts to show.
    auto *figureBox = new QWidget(filterRow);
    m_figureSlot = new QHBoxLayout(figureBox);
    m_figureSlot->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(figureBox);
    headCol->addWidget(filterRow);

    // No cost is passed but the page's scope is, whereas a tile's onOpen passes its cost and no
    // scope.
    auto *add = new WideAddButton(u"إضافة كلفة"_s, QStringLiteral("add_card"), [this] {
        costs_page::editCost(this, std::nullopt, m_scope, std::nullopt);
    }, head);
    add->setObjectName(QStringLiteral("AddCost"));
    add->installEventFilter(this);
    m_add = add;
    headCol->addWidget(add);

    // The selection bar: its items show and hide, so focus stays on them.
    m_bar = new Card(10, head);
    m_bar->setObjectName(QStringLiteral("SelectionBar"));
    auto *barFlow = new FlowLayout(nullptr, 12, 8);
    static_cast<Card *>(m_bar)->column()->addLayout(barFlow);
    m_all = new QCheckBox(u"تحديد الكل"_s, m_bar);
    m_all->setObjectName(QStringLiteral("SelectAll"));
    m_all->setTristate(true);
    m_all->setFont(t.font(14, QFont::DemiBold));
    // The box moves to its next state by itself on a click. toggleAll() doesn't read that state
    // but decides from the selection, and showChrome() then sets the box again. clicked is not
    // emitted by setCheckState(), so that correction doesn't come back here.
    connect(m_all, &QCheckBox::clicked, this, [this] { toggleAll(); });
    barFlow->addWidget(m_all);
    m_selLabel = plain(t.font(13.5), m_bar);
    m_selLabel->setObjectName(QStringLiteral("SelectionSum"));
    barFlow->addWidget(m_selLabel);
    m_prepare = new QPushButton(m_bar);
    m_prepare->setObjectName(QStringLiteral("Prepare"));
    m_prepare->setIcon(icons::icon(QStringLiteral("outbox"), Qt::white, 18));
    m_prepare->setCursor(Qt::PointingHandCursor);
    connect(m_prepare, &QPushButton::clicked, this, [this] {
        // setsOf() prunes the set it is given, so it works on a copy and the page's selection
        // stays as it is until prepare() succeeds. The open costs are picked at the click, from
        // the list held then.
        QSet<QString> sel = m_selected;
        prepare(setsOf(m_costs, sel).selectedOpen, true);
    });
    barFlow->addWidget(m_prepare);
    m_unprepare = new QPushButton(m_bar);
    m_unprepare->setObjectName(QStringLiteral("Unprepare"));
    m_unprepare->setProperty("kind", QStringLiteral("outlined"));
    m_unprepare->setIcon(icons::icon(QStringLiteral("undo"), t.pal.accent, 18));
    m_unprepare->setCursor(Qt::PointingHandCursor);
    // The first arg() call fills %1 and %2 together and the second fills %3. HexArgb keeps the
    // alpha of the theme's colours, which a plain name() would drop.
    m_unprepare->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                              " border-radius: %3px; padding: 6px 14px; }")
                                   .arg(t.pal.accent.name(QColor::HexArgb), t.pal.line.name(QColor::HexArgb))
                                   .arg(qRound(theme::rr(20))));
    connect(m_unprepare, &QPushButton::clicked, this, [this] {
        QSet<QString> sel = m_selected;
        prepare(setsOf(m_costs, sel).selectedReady, false);
    });
    barFlow->addWidget(m_unprepare);
    m_details = new QPushButton(m_bar);
    m_details->setObjectName(QStringLiteral("ReadyDetails"));
    m_details->setProperty("kind", QStringLiteral("text"));
    m_details->setIcon(icons::icon(QStringLiteral("summarize"), t.pal.accent, 18));
    m_details->setCursor(Qt::PointingHandCursor);
    connect(m_details, &QPushButton::clicked, this,
            [this] { ShellScope::push(this, new ReadyCostsPage(m_scope)); });
    barFlow->addWidget(m_details);
    m_bar->hide();
    headCol->addWidget(m_bar);
    col->addWidget(new PageBody(head, 1100));

    // The three callbacks read the list, build new content and bring kept content up to date. When
    // update() returns false the content is to be built again.
    m_builder = RepoBuilder::ofSync<QList<Cost>>(
        [this] { return readCosts(); },
        [this](QWidget *parent, const QList<Cost> &costs) { return build(parent, costs); },
        [this](QWidget *content, const QList<Cost> &costs) { return update(content, costs); }, this);
    // A cost shows its transfer's date.
    m_builder->setTables({QStringLiteral("costs"), QStringLiteral("transfers")});
    col->addWidget(m_builder, 1);
    fitActions();
}

// Called at the end of the constructor and on each resize, so the two settings buttons take turns:
// at 600 pixels the text button shows, at 599 the icon.
void CostsPage::fitActions()
{
    const bool wide = wideWindow();
    m_settingsText->setVisible(wide);
    m_settingsIcon->setVisible(!wide);
}

// The width is that of the top-level window, not of the page, so the page may be narrower than 600
// and still count as wide.
bool CostsPage::wideWindow() const { return !window() || window()->width() >= 600; }

// The new filter has to be in place before reload(), since readCosts() takes it from m_filter.
// m_fresh makes the next update() refuse the old rows, so the new list starts at its top.
void CostsPage::setFilter(CostsFilter f)
{
    m_filter = f;
    m_selected.clear();
    m_fresh = true;
    // When the call came from the segments they already show this filter, and the test skips
    // setting it again.
    if (auto *s = static_cast<Segments *>(m_segments); s->selected() != filterValue(f))
        s->setSelected(filterValue(f));
    // The mark belongs to the list read under the old filter. Kept, it would let the next read
    // take that list as a starting point for the new filter.
    m_readMark = {};
    m_builder->reload();
}

QList<Cost> CostsPage::readCosts()
{
    // A saved cost reads its day again, not the whole book. The page lets go
    // of the list it shows, which shares the last read's records, so the read
    // edits them where they stand (build or update takes the result back).
    const bool shared = m_costs.isSharedWith(m_read);
    // Sharing is asked before this line because afterwards m_costs is empty. A shared list is let
    // go altogether: a second holder would make the first edit of m_read copy every record. An
    // unshared one is held in `shown`, as the catch below has no other source for it.
    QList<Cost> shown = std::exchange(m_costs, {});
    if (shared)
        shown = {};
    try {
        // m_reads moves only after a successful read. update() compares it with m_counted to tell
        // whether m_change is the single step between the counts and the new list.
        cost_writes::bringUp(m_scope, transferredOf(m_filter), m_read, m_readMark, &m_change);
        ++m_reads;
    } catch (...) {
        // A failed read left the last read as it was.
        m_costs = shared ? m_read : shown;
        throw;
    }
    // The returned list shares its records with m_read. Once build() or update() has stored it in
    // m_costs, the sharing test of the next read finds it so.
    return m_read;
}

// Only rows already built are returned: the loop ends at the first index without a row. Without a
// list, as when the empty state is shown, the result is empty.
QList<CostTile *> CostsPage::tiles() const
{
    // In the order shown.
    QList<CostTile *> out;
    auto *list = m_builder->content() ? m_builder->content()->findChild<PagedListView *>() : nullptr;
    for (int i = 0; list && list->row(i); ++i)
        if (auto *tile = list->row(i)->findChild<CostTile *>())
            out << tile;
    return out;
}

QWidget *CostsPage::tileAt(QWidget *parent, int index)
{
    if (index < 0 || index >= m_costs.size())
        return nullptr;
    const Cost &c = m_costs.at(index);
    // A transferred cost can't be selected, so it leaves this as nullopt, which is different from
    // false, an untransferred cost that isn't selected.
    std::optional<bool> sel;
    if (!c.transferId)
        sel = m_selected.contains(c.id);
    auto *tile = new CostTile(c, sel, m_wide);
    // The id is copied because `c` refers into m_costs, which the next read empties and replaces
    // while the tile may live on.
    const QString id = c.id;
    QPointer<CostsPage> page(this);
    tile->onSelect = [page, id](bool on) {
        if (page)
            page->select(id, on);
    };
    // The tile is asked for its cost at the time of the click, since fillTile() may have given it
    // a newer one than it was made with.
    tile->onOpen = [page, tile] {
        if (page)
            costs_page::editCost(page, tile->cost(), std::nullopt, std::nullopt);
    };
    tile->onDelete = [page, tile] {
        if (page)
            page->confirmDelete(tile->cost());
    };
    auto *holder = new QWidget(parent);
    auto *hc = new QVBoxLayout(holder);
    hc->setContentsMargins(0, 0, 0, index + 1 < m_costs.size() ? 10 : 0);
    // The index given to the entrance stops at 10, so row 40 gets the same one as row 10.
    hc->addWidget(new Entrance(qMin(index, 10), tile, holder));
    return holder;
}

// The function reads m_costs at each call, so the one handed over in build() answers for whatever
// list the page holds by then. An index outside the list gets an empty key.
RowKey CostsPage::tileKey() const
{
    // A tile is its cost: what it shows comes through fillTile. Asked only
    // for the tiles placed, not for every cost of the book.
    return [this](int index) { return index >= 0 && index < m_costs.size() ? m_costs.at(index).id : QString(); };
}

// The selection state is worked out as in tileAt(), so a kept row and a newly built one show the
// same. The gap is set again because a row's place can change: when a fourth cost joins three, row
// 2 is no longer last and its margin goes from 0 to 10.
void CostsPage::fillTile(QWidget *row, int index)
{
    auto *tile = row->findChild<CostTile *>();
    if (!tile || index < 0 || index >= m_costs.size())
        return;
    const Cost &c = m_costs.at(index);
    std::optional<bool> sel;
    if (!c.transferId)
        sel = m_selected.contains(c.id);
    tile->setCost(c, sel);
    // The last one has no gap below.
    if (QLayout *hc = row->layout())
        hc->setContentsMargins(0, 0, 0, index + 1 < m_costs.size() ? 10 : 0);
}

QWidget *CostsPage::build(QWidget *parent, const QList<Cost> &costs)
{
    m_costs = costs;
    m_loaded = true;
    // Remembers the layout the tiles are built for; update() and resizeEvent() compare the window
    // with it to see whether they have to be built anew.
    m_wide = wideWindow();
    if (m_figure) {
        // A rebuild (a new look, say) makes the figure anew.
        m_figureSlot->removeWidget(m_figure);
        m_figure->deleteLater();
        // The null is what tells showChrome() to make a new figure; otherwise it would set texts
        // on the one about to be deleted.
        m_figure = nullptr;
    }
    refreshChrome();
    // The counts were just made from the whole list, so they stand on the latest read and the next
    // one may move them by its change alone.
    m_counted = m_reads;
    if (costs.isEmpty())
        return new EmptyState(QStringLiteral("receipt_long"), u"لا توجد كلف هنا"_s,
                              u"أضف كلفة واختر نوعها بالبحث باسمها"_s, parent);
    auto *list = new PagedListView(int(costs.size()), 0, [this](QWidget *p, int i) { return tileAt(p, i); }, {},
                                   QMargins(20, 4, 20, barRoom(this) + 40), nullptr);
    list->setKeys(tileKey());
    auto *body = new PageBody(list, 1100, parent);
    return body;
}

bool CostsPage::update(QWidget *content, const QList<Cost> &costs)
{
    // A new filter starts afresh; a list of the same filter is kept, with
    // its scroll position, the rows shown so far and the focus.
    auto *list = content->findChild<PagedListView *>();
    // m_fresh is taken first so that it is cleared whichever of the other tests would also refuse.
    // A missing list means the empty state is on screen, an empty result needs that state built,
    // and a crossed width limit needs other tiles.
    if (std::exchange(m_fresh, false) || !list || costs.isEmpty() || wideWindow() != m_wide)
        return false;
    m_costs = costs;
    // The counts move by the costs that came and went, unless they stand on
    // another list than the read before this one.
    if (!m_change.whole && m_counted + 1 == m_reads && costs.isSharedWith(m_read))
        countChange();
    else
        recount();
    // Example: with the counts on read 4 and m_reads at 5, m_change is exactly the step missing.
    // At 6 the change of read 5 would never have been counted, so recount() is used instead.
    m_counted = m_reads;
    showChrome();
    // Each kept tile is offered its cost again (the unchanged ones skip it);
    // a cost added or gone builds or drops its tile alone.
    list->updateRows(
        int(m_costs.size()), tileKey(), [this](QWidget *p, int i) { return tileAt(p, i); },
        [this](QWidget *row, int i) { fillTile(row, i); });
    return true;
}

// For changes that no read describes, such as a new selection: m_change says nothing about them,
// so the counts are made again from the list.
void CostsPage::refreshChrome()
{
    recount();
    showChrome();
}

void CostsPage::recount()
{
    // The sets' sizes and sums in one pass over the list (setsOf copies
    // every cost).
    m_counts = {};
    // Ids are gathered here and not removed from m_selected during the pass. As the kept ids are a
    // subset of the selection, equal sizes at the end mean that nothing dropped out.
    QSet<QString> kept; // the selection still listed and untransferred
    for (const Cost &c : std::as_const(m_costs)) {
        m_counts.total += c.amount;
        if (c.ready)
            ++m_counts.ready;
        if (c.transferId)
            continue;
        // Example: 5000 ready and selected, 3000 open, and 2000 transferred and not ready give a
        // total of 10000, 1 ready, 2 untransferred, 1 selected and a selected sum of 5000.
        ++m_counts.untransferred;
        if (m_selected.isEmpty() || !m_selected.contains(c.id))
            continue;
        kept.insert(c.id);
        ++m_counts.selected;
        m_counts.selectedSum += c.amount;
        if (c.ready)
            ++m_counts.selectedReady;
    }
    // A cost transferred, deleted or filtered away drops out of the selection.
    if (kept.size() != m_selected.size())
        m_selected = kept;
}

// Has to follow the same rules as recount(), or the counts would drift from the list with each
// read. Example: a selected cost edited from 4000 to 4500 is counted with -1 and then +1, so both
// sums rise by 500 and the numbers of costs stay put.
void CostsPage::count(const Cost &c, int sign)
{
    m_counts.total += sign * c.amount;
    if (c.ready)
        m_counts.ready += sign;
    if (c.transferId)
        return;
    m_counts.untransferred += sign;
    if (!m_selected.contains(c.id))
        return;
    m_counts.selected += sign;
    m_counts.selectedSum += sign * c.amount;
    if (c.ready)
        m_counts.selectedReady += sign;
}

// Both sides are counted before the selection is touched. Were a vanished cost unselected first,
// count() would no longer see it as selected and would leave it in the selected number and sum.
void CostsPage::countChange()
{
    // A saved cost moves the counts by its day's records, not by a pass over
    // the book.
    for (const Cost &c : std::as_const(m_change.gone))
        count(c, -1);
    for (const Cost &c : std::as_const(m_change.came))
        count(c, 1);
    if (m_selected.isEmpty())
        return;
    // A cost transferred, deleted or filtered away drops out of the selection.
    QSet<QString> still;
    // A cost can be on both sides, gone in its old form and come in its new one. It stays selected
    // if the new form is still untransferred.
    for (const Cost &c : std::as_const(m_change.came))
        if (!c.transferId)
            still.insert(c.id);
    for (const QList<Cost> *side : {&m_change.gone, &m_change.came})
        for (const Cost &c : *side)
            if (!still.contains(c.id))
                m_selected.remove(c.id);
}

// Only draws what m_counts holds, so recount() or countChange() has to run first.
void CostsPage::showChrome()
{
    const theme::Theme &t = theme::current();
    const Counts &n = m_counts;
    // Example: 5 selected, 2 of them ready, offers preparing 3 and taking back 2; a button whose
    // number is 0 is hidden.
    const int selectedOpen = n.selected - n.selectedReady;
    const bool allSelected = n.untransferred > 0 && n.selected == n.untransferred;
    const QString count = QString::number(m_costs.size()) + u" كلفة"_s;
    const QString sum = format::moneyIqd(n.total);
    // Made once per build; a reload that moves the figures changes its texts.
    if (!m_figure) {
        m_figure = new Figure(count, sum, true, m_figureSlot->parentWidget());
        m_figure->setObjectName(QStringLiteral("ListedFigure"));
        m_figureSlot->addWidget(m_figure);
    } else {
        m_figure->setTexts(count, sum);
    }

    m_bar->setVisible(n.untransferred > 0);
    // Of 4 untransferred costs, 0 selected leaves the box unchecked, 1 to 3 check it partially and
    // 4 check it.
    m_all->setCheckState(allSelected ? Qt::Checked : n.selected == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
    m_selLabel->setVisible(n.selected > 0);
    m_selLabel->setText(u"محدّد "_s + QString::number(n.selected) + u" — "_s + format::moneyIqd(n.selectedSum));
    colour(m_selLabel, t.pal.muted);
    m_prepare->setVisible(selectedOpen > 0);
    m_prepare->setText(u"تجهيز للترحيل ("_s + QString::number(selectedOpen) + QLatin1Char(')'));
    m_unprepare->setVisible(n.selectedReady > 0);
    m_unprepare->setText(u"إلغاء التجهيز ("_s + QString::number(n.selectedReady) + QLatin1Char(')'));
    // This number covers the costs listed under the filter, while the page behind the button reads
    // the ready costs of the scope itself.
    m_details->setVisible(n.ready > 0);
    m_details->setText(u"تفاصيل الكلف المجهّزة ("_s + QString::number(n.ready) + QLatin1Char(')'));
}

// Only the tile of this id is redrawn, but the counts are made over the whole list. A row not
// built yet finds its state in m_selected when tileAt() makes it.
void CostsPage::select(const QString &id, bool on)
{
    if (on)
        m_selected.insert(id);
    else
        m_selected.remove(id);
    refreshChrome();
    for (CostTile *tile : tiles())
        if (tile->cost().id == id)
            tile->setCost(tile->cost(), on);
}

void CostsPage::toggleAll()
{
    // Here setsOf() prunes the page's own selection on purpose. A partial selection is completed
    // and only a full one is cleared: with 2 of 4 selected, one click selects all 4 and the next
    // clears them.
    Sets s = setsOf(m_costs, m_selected);
    if (s.allSelected) {
        m_selected.clear();
    } else {
        for (const Cost &c : s.untransferred)
            m_selected.insert(c.id);
    }
    refreshChrome();
    for (CostTile *tile : tiles())
        if (!tile->cost().transferId)
            tile->setCost(tile->cost(), m_selected.contains(tile->cost().id));
}

// The costs are taken by value because the coroutine outlives the call: a reference to the
// caller's temporary list would dangle after the first wait.
QCoro::Task<> CostsPage::prepare(QList<Cost> costs, bool ready)
{
    QPointer<CostsPage> page(this);
    QStringList ids;
    for (const Cost &c : costs)
        ids << c.id;
    // Shared because the action holds its own copy of the lambda; both the lambda and this
    // coroutine have to reach the same number.
    auto changed = std::make_shared<int>(0);
    const Action act = action([ids, ready, changed] { *changed = Repo::instance().setCostsReady(ids, ready); });
    const bool ok = co_await attempt(this, act);
    // On failure the selection stays, so the same costs can be tried again. From here on members
    // are reached through `page`, as the widget may have been deleted during the wait.
    if (!ok || !page)
        co_return;
    page->m_selected.clear();
    page->refreshChrome();
    for (CostTile *tile : page->tiles())
        if (!tile->cost().transferId)
            tile->setCost(tile->cost(), false);
    // The message gives the number the repo reports, not the number asked for: 5 ids of which 3
    // changed are announced as 3.
    const QString n = QString::number(*changed);
    if (*changed == 0)
        showSnack(page, u"لم تتغيّر حالة أي كلفة — تغيّرت على جهاز آخر"_s, true);
    else if (ready)
        showSnack(page, u"جُهّزت "_s + n + u" كلفة للترحيل — تجدها في "_s +
                            (page->m_scope == TransferScope::electronic ? u"ترحيل الجباية الإلكترونية"_s
                                                                        : u"خانة الترحيل"_s));
    else
        showSnack(page, u"أُلغي تجهيز "_s + n + u" كلفة"_s);
}

// The cost is a copy, because the dialog may stay open while a reload deletes the tile it came
// from or gives that tile another cost.
QCoro::Task<> CostsPage::confirmDelete(Cost cost)
{
    QPointer<CostsPage> page(this);
    const QString confirm = u"حذف"_s;
    const QString message = u"تُحذف كلفة «"_s + models::CostType::of(cost.type).label + u"»."_s;
    const QString title = u"حذف الكلفة"_s;
    const bool yes = co_await confirmDialog(this, confirm, message, title, true);
    // The tile may have been replaced by a reload meanwhile; the page decides.
    if (!yes || !page)
        co_return;
    const Action act = action([cost] { Repo::instance().deleteCost(cost); });
    QWidget *context = page;
    co_await attempt(context, act);
}

bool CostsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the add button opens the form, as Space does.
    if (watched == m_add && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. Returning true ends the
        // event here, so the button doesn't handle the press as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_add->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CostsPage::openSettings() { costs_page::openCostSettings(this); }

void CostsPage::print()
{
    // The list as it stands now, in list order, under the filter's caption.
    const PrintJob job = printJob();
    QPointer<CostsPage> page(this);
    attempt(this, [page, job]() -> QCoro::Task<> {
        if (!page)
            co_return;
        QWidget *context = page;
        co_await reports::openPreview(context, ::reports::costsReport(job.costs, job.filterLabel));
    });
}

void CostsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitActions();
    // Only crossing the 600 pixel limit reloads: 700 to 650 does nothing, 650 to 590 does, and
    // update() then refuses the old rows. Before the first build there are no tiles to replace,
    // and build() reads the width itself.
    if (m_loaded && wideWindow() != m_wide)
        m_builder->reload();
}

} // namespace ui
