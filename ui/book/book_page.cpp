/*
 * Shows a register as a scrolling list of slots, with a side panel for booking or, when onSave is
 * given, access to the settings instead. m_book holds the register, m_picks the serials chosen by
 * tapping or by suggest(), and m_message a problem that blocks booking. The refresh methods copy
 * this state into the widgets, so code that changes it must call the matching one. A booking runs
 * from the picks through request() and a confirmation to the onBook callback, then to a slip
 * preview. Changed settings go through apply(), which rebuilds the book before handing them to
 * onSave.
 */
#include "ui/book/book_figure.h"
#include "ui/book/book_guide.h"
#include "ui/book/book_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "data/cloud/cloud.h"
#include "data/records/registry.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "printing/reports/reader_day.h"
#include "ui/book/book_picker.h"
#include "ui/book/book_rules_dialogs.h"
#include "ui/book/legend.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/segments.h"
#include "ui/frame/widgets.h"
#include "ui/frame/branch_modes.h"
#include "ui/frame/scroll_body.h"
#include "ui/reports/report_preview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ui {
namespace {

QString accountsWord(qsizetype n) { return n == 1 ? u"حساب"_s : u"حسابات"_s; }

QLineEdit *field(const QString &hint, const QString &name, QWidget *parent, bool ltr = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->setMinimumHeight(42);
    if (ltr) {
        e->setLayoutDirection(Qt::LeftToRight);
        e->setAlignment(Qt::AlignLeft);
    }
    return e;
}

QLabel *text(const QString &t, QWidget *parent, qreal px = 13, int weight = QFont::Normal, const char *role = "ink")
{
    auto *l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(px, weight));
    tone(l, role);
    return l;
}

} // namespace

// ---- pure parts -------------------------------------------------------------------

QString ReservationBookPage::outsideMarker() { return QStringLiteral("\x01outside"); }

// Rounds up to lines of ten numbers: a difference of 19 between end and start gives 29 / 10 = 2
// lines, and a difference of 20 gives 3.
int ReservationBookPage::lines(const RegisterBook &book, int slot)
{
    return (book.slotEnd(slot) - book.slotStart(slot) + 10) / 10;
}

// refreshList() hands these heights to the list alongside the rows. A slot with two lines takes 38
// * 2 + 18 + 6 = 100 pixels. A block heading after other rows gets 28 pixels more than one at the
// top of the list.
int ReservationBookPage::height(const BookRow &row, const RegisterBook &book)
{
    switch (row.kind) {
    case BookRow::SlotRow: {
        const int n = lines(book, row.slot);
        return 38 * n + 18 + 6 * (n - 1);
    }
    case BookRow::PartHead:
        return 40;
    case BookRow::BlockHead:
        return row.first ? 58 : 86;
    }
    return 0;
}

// Walks the slots in order, drops those outside the block or the filter, and puts headings in
// front of the ones that remain. The heading checks compare with the last kept slot, not the
// previous slot, so a block or part whose slots are all dropped gets no heading.
QList<BookRow> ReservationBookPage::rows(const RegisterBook &book, const std::optional<QString> &block,
                                         BookFilter filter)
{
    const bool anyBlock =
        std::any_of(book.segments().begin(), book.segments().end(), [](const BookSegment &g) { return g.block.has_value(); });
    QList<BookRow> out;
    out.reserve(book.slotCount() + 8);
    bool haveKept = false;
    std::optional<QString> lastBlock;
    int lastSegment = -1;
    for (int s = 0; s < book.slotCount(); ++s) {
        const int segIndex = book.slotSegments()[size_t(s)];
        const BookSegment &seg = book.segments().at(segIndex);
        // A segment without a block counts as outsideMarker(), which starts with a control
        // character and so cannot be mistaken for an ordinary block name.
        if (block && seg.block.value_or(outsideMarker()) != *block)
            continue;
        const bool plot = book.plotOf(s).has_value();
        if ((filter == BookFilter::free && plot) || (filter == BookFilter::taken && !plot))
            continue;
        bool headed = false;
        // haveKept is needed beside lastBlock: the first kept slot may lie outside the blocks,
        // where its empty block equals the initial lastBlock and the heading would be missed.
        if (anyBlock && (!haveKept || seg.block != lastBlock)) {
            BookRow head;
            head.kind = BookRow::BlockHead;
            head.title = seg.block.value_or(book_rows::outsideBlocks());
            head.first = out.isEmpty();
            out.append(head);
            headed = true;
        }
        if (seg.block && (headed || segIndex != lastSegment)) {
            BookRow part;
            part.kind = BookRow::PartHead;
            part.segment = segIndex;
            out.append(part);
        }
        BookRow r;
        r.kind = BookRow::SlotRow;
        r.slot = s;
        out.append(r);
        haveKept = true;
        lastBlock = seg.block;
        lastSegment = segIndex;
    }
    return out;
}

// A full account must pass the check digit test and belong to this register, otherwise the result
// is nullopt; one to five digits are taken as the serial itself. With prefix 594060, a typed 40
// gives 40, and so does the valid twelve-digit account that begins with 59406000040.
std::optional<int> ReservationBookPage::serialOf(const QString &typed, const QString &prefix)
{
    const QString digits = format::digitsOnly(typed); // Arabic-Indic digits read too
    if (digits.size() == 12) {
        if (registry::luhnValid(digits) && digits.startsWith(prefix) && prefix.size() == 6)
            return digits.mid(6, 5).toInt();
        return std::nullopt;
    }
    if (digits.size() >= 1 && digits.size() <= 5)
        return digits.toInt();
    return std::nullopt;
}

// ---- the page ------------------------------------------------------------------------

ReservationBookPage::ReservationBookPage(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_book(std::make_unique<RegisterBook>(m_in.registerBook))
    , m_settings(m_in.settings)
{
    setObjectName(QStringLiteral("ReservationBookPage"));
    setProperty("ownAppBar", true);
    setWindowTitle(u"دفتر الحجز"_s);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(u"دفتر الحجز"_s, this);
    col->addWidget(m_bar);
    auto *holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    col->addWidget(holder, 1);
    m_narrow = new EmptyState(QStringLiteral("desktop_windows"), u"دفتر الحجز يُفتح على الحاسبة"_s,
                              u"السجل كاملاً يحتاج شاشة عريضة"_s, holder);
    m_narrow->setObjectName(QStringLiteral("BookNarrow"));
    m_stack->addWidget(m_narrow);
    // updateNarrow() chooses between the two stack pages, so both must exist before it runs.
    buildWide();
    m_stack->addWidget(m_wide);
    updateNarrow();
}

ReservationBookPage::~ReservationBookPage() = default;

// Decides whether the bar offers the settings, which legend is shown and whether a tap on a
// reserved account opens its spares. It is also true when neither callback is given; buildWide()
// tests onSave alone, so such a page still has the request panel, with its booking button
// disabled.
bool ReservationBookPage::his() const { return bool(m_in.onSave) || !m_in.onBook; }

bool ReservationBookPage::narrow() const { return m_stack->currentWidget() == m_narrow; }

// Switches the stack by the width of the whole window, not of the page, and rebuilds the bar's
// actions to match. The narrow view keeps just the caller's title widget in the bar.
void ReservationBookPage::updateNarrow()
{
    const int w = window() ? window()->width() : width();
    const bool wide = w >= minWidth;
    m_stack->setCurrentWidget(wide ? m_wide : m_narrow);
    // The bar deletes the actions it clears: the caller's title widget moves
    // out of its holder first and into a new one.
    if (m_in.title) {
        m_in.title->hide();
        m_in.title->setParent(this);
    }
    m_bar->clearActions();
    if (m_in.title) {
        auto *holder = new QWidget(m_bar);
        auto *titleRow = new QHBoxLayout(holder);
        titleRow->setContentsMargins(0, 0, 0, 0);
        titleRow->addWidget(m_in.title);
        m_in.title->show();
        m_bar->addActionWidget(holder);
    }
    if (!wide)
        return;
    // Reads the step when clicked, so it follows a book that was swapped in later.
    m_bar->addAction(QStringLiteral("palette_outlined"), u"دليل الألوان"_s, [this] {
        reservation_book_page::showBookGuide(this, m_book->rule().step);
    });
    if (his()) {
        m_bar->addAction(QStringLiteral("tune"), u"الحصص والبلوكات"_s, [this] { openSettings(); });
    } else {
        const reservation_book::SlotRule &r = m_book->rule();
        auto *rule = text(u"الحصة "_s + QString::number(r.size) + u" • الخطوة "_s + QString::number(r.step) + u" • "_s +
                              QString::number(r.sparesPerAccount()) + u" شواغر للحساب"_s,
                          m_bar, 13, QFont::Bold, "muted");
        rule->setObjectName(QStringLiteral("ruleText"));
        m_bar->addActionWidget(rule);
    }
}

// Acts when the width crosses minWidth, since updateNarrow() rebuilds the bar and would otherwise
// do so at each step of a drag.
void ReservationBookPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wasNarrow = narrow();
    const int w = window() ? window()->width() : width();
    if (wasNarrow != (w < minWidth))
        updateNarrow();
}

// In the constructor the page may not be inside its window yet, and window() is then the page
// itself; the choice is made again here with the real width.
void ReservationBookPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateNarrow();
}

void ReservationBookPage::buildWide()
{
    m_wide = new QWidget(this);
    m_wide->setObjectName(QStringLiteral("BookWide"));
    auto *row = new QHBoxLayout(m_wide);
    row->setContentsMargins(16, 8, 16, 12);
    row->setSpacing(14);
    auto *bookColumn = new QVBoxLayout;
    bookColumn->setSpacing(8);
    m_topHolder = new QVBoxLayout;
    m_topHolder->setContentsMargins(0, 0, 0, 0);
    bookColumn->addLayout(m_topHolder);
    m_list = new SlotList(m_wide);
    m_list->setOnTap([this](int serial) { toggle(serial); });
    bookColumn->addWidget(m_list, 1);
    bookColumn->addWidget(new Legend(his(), m_wide));
    row->addLayout(bookColumn, 1);
    // buildPanel() is what sets m_panel, and refreshPanel() does nothing without it, so it can be
    // called on either kind of page.
    if (!m_in.onSave)
        row->addWidget(buildPanel());
    refreshTop();
    refreshList();
    refreshPanel();
}

// Makes a fresh bar with new pickers and figures, yet moves the one search field and filter
// control into it, so the typed text and the chosen filter survive. refreshTop() has to take those
// two out of the old bar before it is deleted.
QWidget *ReservationBookPage::buildTopBar()
{
    auto *bar = new QWidget(m_wide);
    bar->setObjectName(QStringLiteral("BookTopBar"));
    // Wraps onto a second run where the window is narrow.
    auto *row = new FlowLayout(bar, 18, 8);
    row->setContentsMargins(0, 0, 0, 0);
    row->setCentredAcross(true);
    const RegisterBook &b = *m_book;
    if (m_in.registers.size() < 2) {
        auto *f = new BookFigure(u"السجل"_s, b.prefix(), true, bar);
        f->setObjectName(QStringLiteral("registerFigure"));
        row->addWidget(f);
    } else {
        QStringList items;
        int current = 0;
        for (int i = 0; i < m_in.registers.size(); ++i) {
            items << m_in.registers.at(i).first + (m_in.registers.at(i).second ? u"  (تجاوز)"_s : QString());
            if (m_in.registers.at(i).first == b.prefix() && current == 0 &&
                m_in.registers.at(0).first != b.prefix())
                current = i;
        }
        auto *p = new BookPicker(u"السجل"_s, items, current, [this](int i) {
            if (m_in.onSwitch && i >= 0 && i < m_in.registers.size())
                m_in.onSwitch(m_in.registers.at(i));
        }, bar);
        p->setObjectName(QStringLiteral("registerPicker"));
        p->combo()->setLayoutDirection(Qt::LeftToRight);
        row->addWidget(p);
    }
    const QStringList blockNames = this->blockNames();
    m_shownBlocks = blockNames;
    if (!blockNames.isEmpty()) {
        QStringList items{u"كل البلوكات"_s};
        items << blockNames << book_rows::outsideBlocks();
        int current = 0;
        // Index 0 stands for all blocks, the names follow from 1, and the entry for outside the
        // blocks comes last: two names give 0, 1, 2 and 3. The handler below reverses this
        // mapping, so both must change together.
        if (m_block)
            current = *m_block == outsideMarker() ? int(items.size()) - 1 : int(blockNames.indexOf(*m_block)) + 1;
        // The names are captured by value, so an index is read against the list that this picker
        // shows.
        auto *p = new BookPicker(u"البلوك"_s, items, current, [this, blockNames](int i) {
            if (i <= 0)
                setBlock(std::nullopt);
            else if (i > blockNames.size())
                setBlock(outsideMarker());
            else
                setBlock(blockNames.at(i - 1));
        }, bar);
        p->setObjectName(QStringLiteral("blockPicker"));
        row->addWidget(p);
    }
    m_reservedFigure = new BookFigure(u"المحجوز"_s, QString(), false, bar);
    m_reservedFigure->setObjectName(QStringLiteral("reservedFigure"));
    m_freeFigure = new BookFigure(u"الحصص الشاغرة"_s, QString(), false, bar);
    m_freeFigure->setObjectName(QStringLiteral("freeFigure"));
    m_fillFigure = new BookFigure(u"الامتلاء"_s, QString(), false, bar);
    m_fillFigure->setObjectName(QStringLiteral("fillFigure"));
    row->addWidget(m_reservedFigure);
    row->addWidget(m_freeFigure);
    row->addWidget(m_fillFigure);
    refreshFigures();
    if (!m_search) {
        m_search = field(u"ابحث برقم الحساب"_s, QStringLiteral("bookSearch"), this, true);
        m_search->setInputMethodHints(Qt::ImhDigitsOnly);
        latinDigits(m_search);
        m_search->setFixedWidth(230);
        connect(m_search, &QLineEdit::returnPressed, this, [this] { search(m_search->text()); });
    }
    m_search->setParent(bar);
    row->addWidget(m_search);
    if (!m_filterChoice) {
        m_filterChoice = new Segments({{QStringLiteral("all"), u"الكل"_s, {}, {}},
                                       {QStringLiteral("free"), u"الشاغرة"_s, {}, {}},
                                       {QStringLiteral("taken"), u"المحجوزة"_s, {}, {}}},
                                      this);
        m_filterChoice->setObjectName(QStringLiteral("statusFilter"));
        m_filterChoice->setSelected(QStringLiteral("all"));
        connect(m_filterChoice, &Segments::chosen, this, [this](const QString &v) {
            setFilter(v == QLatin1String("free") ? BookFilter::free
                      : v == QLatin1String("taken") ? BookFilter::taken
                                                    : BookFilter::all);
        });
    }
    m_filterChoice->setParent(bar);
    row->addWidget(m_filterChoice);
    return bar;
}

// Several segments can share one block, so a name is taken once, at its first appearance.
QStringList ReservationBookPage::blockNames() const
{
    QStringList names;
    for (const BookSegment &g : m_book->segments())
        if (g.block && !names.contains(*g.block))
            names << *g.block;
    return names;
}

void ReservationBookPage::refreshFigures()
{
    const RegisterBook &b = *m_book;
    const int slotTotal = b.slotCount();
    const int freeSlots = b.freeSlots();
    m_reservedFigure->setValue(format::money(b.reservedCount()));
    m_freeFigure->setValue(format::money(freeSlots) + u" من "_s + format::money(slotTotal));
    // Fill is the share of slots that are not free: 3 free of 12 gives 75. It counts slots, not
    // accounts, and max() keeps a book without slots from dividing by zero.
    const int fill = int(std::lround((1.0 - double(freeSlots) / std::max(1, slotTotal)) * 100));
    m_fillFigure->setValue(QString::number(fill) + QStringLiteral("%"));
}

// The old bar goes through deleteLater() because a picker inside it may be the one whose signal
// led here, by way of setBlock().
void ReservationBookPage::refreshTop()
{
    QWidget *old = m_topBar;
    if (m_search)
        m_search->setParent(this);
    if (m_filterChoice)
        m_filterChoice->setParent(this);
    m_topBar = buildTopBar();
    m_topHolder->addWidget(m_topBar);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    // A change of parent hides a widget, so both are shown again.
    m_search->show();
    m_filterChoice->show();
}

// Heights are built in the order of the rows, one for each. The list gets a raw pointer while the
// page keeps ownership, so a replaced book must be passed on here or through swapBook(). The marks
// are sent again after the rows.
void ReservationBookPage::refreshList()
{
    const QList<BookRow> list = rows(*m_book, m_block, m_filter);
    QList<int> heights;
    heights.reserve(list.size());
    for (const BookRow &r : list)
        heights.append(height(r, *m_book));
    m_list->setBook(m_book.get(), list, heights);
    refreshMarks();
}

// Picks go over as serials, planned places as slot indexes.
void ReservationBookPage::refreshMarks()
{
    QSet<int> picked;
    for (const Pick &p : m_picks)
        picked.insert(p.serial);
    m_list->setPicked(picked);
    m_list->setPlanned(m_planned);
}

// Swaps in a new state of the register while keeping the scroll position and the view. A filter
// closes the short way, because a booking can then move a slot in or out of the rows.
void ReservationBookPage::setBook(RegisterBook book)
{
    // Unfiltered rows depend on the slots alone: a write to the reservations
    // keeps them, and only the painted state changes.
    const bool sameRows = m_book && m_topBar && m_filter == BookFilter::all && m_book->sameLayout(book);
    // The list is pointed at the new book before the assignment to m_book destroys the old one it
    // was using.
    auto next = std::make_unique<RegisterBook>(std::move(book));
    if (sameRows)
        m_list->swapBook(next.get());
    m_book = std::move(next);
    // Picks that another device booked meanwhile are dropped.
    m_picks.removeIf([this](const Pick &p) { return m_book->isReserved(p.serial); });
    if (sameRows) {
        refreshFigures();
        refreshMarks();
        refreshPanel();
        return;
    }
    const int scroll = m_list->verticalScrollBar()->value();
    // The same blocks: only the figures change, the bar stays as it is.
    if (m_topBar && blockNames() == m_shownBlocks)
        refreshFigures();
    else
        refreshTop();
    refreshList();
    // Set after refreshList(), since the scroll bar limits the value to the range of the rows it
    // has.
    m_list->verticalScrollBar()->setValue(scroll);
    refreshPanel();
}

void ReservationBookPage::setBlock(const std::optional<QString> &block)
{
    m_block = block;
    refreshTop();
    refreshList();
}

void ReservationBookPage::setFilter(BookFilter filter)
{
    m_filter = filter;
    if (m_filterChoice)
        m_filterChoice->setSelected(filter == BookFilter::free    ? QStringLiteral("free")
                                    : filter == BookFilter::taken ? QStringLiteral("taken")
                                                                  : QStringLiteral("all"));
    refreshList();
}

// Text that gives no serial is ignored. A block selection that hides the account is lifted first,
// and the jump waits for a zero timer so that pending layout work is handled before the list's
// offsets and scroll range are read.
void ReservationBookPage::search(const QString &typed)
{
    const std::optional<int> serial = serialOf(typed, m_book->prefix());
    if (!serial)
        return;
    if (m_block) {
        const BookSegment &seg = m_book->segments().at(m_book->slotSegments()[size_t(m_book->slotOf(*serial))]);
        if (seg.block.value_or(outsideMarker()) != *m_block)
            setBlock(std::nullopt);
    }
    if (*serial >= m_book->from() && *serial <= m_book->to())
        m_list->setCursor(*serial);
    const int s = *serial;
    QTimer::singleShot(0, this, [this, s] { jumpTo(s); });
}

// Leaves 120 pixels above the target row, which is negative for the topmost rows until jumpTo()
// clamps it to 0. A slot that the filter hides has no row, and the offset past the last row is
// used instead.
qint64 ReservationBookPage::jumpOffset(int serial) const
{
    const int row = m_list->rowOfSlot(m_book->slotOf(serial));
    return m_list->offsetOf(row >= 0 ? row : int(m_list->rows().size())) - 120;
}

void ReservationBookPage::jumpTo(int serial)
{
    if (!m_list->isVisible())
        return;
    const qint64 offset = jumpOffset(serial);
    m_list->animateTo(int(std::clamp<qint64>(offset, 0, m_list->verticalScrollBar()->maximum())));
}

// Empty for a new property, on a page without the panel, or when the typed text gives no serial. A
// serial returned here need not be reserved; suggest() and book() test that.
std::optional<int> ReservationBookPage::parentSerial() const
{
    if (!m_addToPlot || !m_parent)
        return std::nullopt;
    return serialOf(m_parent->text(), m_book->prefix());
}

// A tap on a free account adds it to the picks or, the second time, takes it out; the remove
// button of a pick comes through here too. Numbers off the step are ignored. Clearing m_message
// lets booking go ahead again.
void ReservationBookPage::toggle(int serial)
{
    if (m_book->isReserved(serial)) {
        if (his())
            ownSpares(serial);
        return;
    }
    if (!m_book->onStep(serial))
        return;
    const auto it = std::find_if(m_picks.begin(), m_picks.end(), [serial](const Pick &p) { return p.serial == serial; });
    if (it != m_picks.end())
        m_picks.erase(it);
    else
        m_picks.append(m_book->pickOf(serial, parentSerial()));
    m_message.reset();
    refreshMarks();
    refreshPanel();
}

// Slots the new property would fill, counted from the slot of the first pick: slot 3 with 2 slots
// needed gives 3 and 4. The end of the book cuts the range short, and a further meter plans none.
QSet<int> ReservationBookPage::plannedFor() const
{
    QSet<int> out;
    if (m_addToPlot || m_picks.isEmpty())
        return out;
    const int s = m_book->slotOf(m_picks.first().serial);
    const int n = m_book->slotsNeeded(s, m_settings.extrasFor(m_kind));
    for (int t = s; t < s + n && t < m_book->slotCount(); ++t)
        out.insert(t);
    return out;
}

// Replaces the picks with ones chosen by the book. When it finds fewer than m_count they are still
// shown, but the message set with them keeps book() from running until it is cleared.
void ReservationBookPage::suggest()
{
    std::optional<int> parent;
    if (m_addToPlot) {
        parent = parentSerial();
        if (!parent || !m_book->isReserved(*parent)) {
            setMessage(u"اكتب حساباً محجوزاً من سجل "_s + m_book->prefix());
            return;
        }
    }
    m_picks = m_book->suggest(m_count, m_settings.extrasFor(m_kind), m_kind, parent);
    m_message = m_picks.size() < m_count ? std::optional<QString>(u"لا تكفي الحسابات الشاغرة في هذا السجل"_s)
                                         : std::nullopt;
    m_planned = plannedFor();
    refreshMarks();
    refreshPanel();
    if (!m_picks.isEmpty()) {
        const int target = parent ? *parent : m_picks.first().serial;
        QTimer::singleShot(0, this, [this, target] { jumpTo(target); });
    }
}

// The order of the picks is kept, and the first decides how many slots a new property needs. A
// further meter asks for 1, as does an empty list, where there is no first pick to go by.
BookRequest ReservationBookPage::request() const
{
    BookRequest r;
    for (const Pick &p : m_picks)
        r.accounts << reservation_book::accountOf(m_book->prefix(), p.serial);
    r.holder = m_holder ? m_holder->text().trimmed() : QString();
    r.kind = m_kind;
    r.kindLabel = reservation_book::propertyKindLabel(m_kind);
    const std::optional<int> parent = parentSerial();
    r.parent = parent ? reservation_book::accountOf(m_book->prefix(), *parent) : QString();
    if (m_addToPlot || m_picks.isEmpty())
        r.plotSlots = 1;
    else
        r.plotSlots = m_book->slotsNeeded(m_book->slotOf(m_picks.first().serial), m_settings.extrasFor(m_kind));
    r.phone = m_phone ? format::latinDigits(m_phone->text()) : QString();
    return r;
}

QCoro::Task<> ReservationBookPage::book()
{
    if (m_picks.isEmpty() || !m_in.onBook || m_busy || m_message)
        co_return;
    // A later meter is booked only onto a reserved parent: tapped picks under
    // an unreadable or free parent would make a permanent booking of another
    // shape than the one asked for.
    if (m_addToPlot) {
        const std::optional<int> parent = parentSerial();
        if (!parent || !m_book->isReserved(*parent)) {
            setMessage(u"اكتب حساباً محجوزاً من سجل "_s + m_book->prefix());
            co_return;
        }
    }
    // Built before the dialog opens, so what is confirmed is what is sent, even if the panel
    // changes meanwhile.
    const BookRequest req = request();
    if (req.holder.isEmpty()) {
        setMessage(u"اكتب اسم صاحب المعاملة"_s);
        co_return;
    }
    const QString title = u"حجز "_s + QString::number(req.accounts.size()) + QLatin1Char(' ') +
                          accountsWord(req.accounts.size());
    const QString body = u"لـ "_s + req.holder + u" — "_s + req.kindLabel + u"\n\n"_s + req.accounts.join(QLatin1Char('\n')) +
                         u"\n\nالحجز دائم ولا يُرفع."_s;
    // The page can be destroyed while a co_await is pending, so self is tested after the wait
    // before members are touched.
    QPointer<ReservationBookPage> self(this);
    const bool ok = co_await confirmDialog(this, u"احجز"_s, body, title);
    if (!self || !ok)
        co_return;
    // Set before the call and shown by refreshPanel() as a disabled button, which stops a second
    // booking while the first is running. Both the success and the failure path must clear it.
    m_busy = true;
    refreshPanel();
    std::exception_ptr failure;
    try {
        co_await m_in.onBook(req);
        if (!self)
            co_return;
        m_busy = false;
        // Picks are cleared once onBook has returned, so a failed booking keeps them on screen for
        // another try.
        m_picks.clear();
        m_planned.clear();
        m_message.reset();
        refreshMarks();
        refreshPanel();
        const bool overruns = registry::isOverrunsAccount(req.accounts.value(0));
        reports::Report slip =
            reports::bookingSlip(req.accounts, req.holder, req.kindLabel, overruns, req.parent, req.phone);
        co_await reports::openPreview(this, std::move(slip));
    } catch (...) {
        // Also reached when the slip or its preview throws, at which point the booking is done and
        // the picks are gone.
        failure = std::current_exception();
    }
    if (failure && self) {
        m_busy = false;
        setMessage(failureText(failure));
    }
}

// Settings are stored first because onRebuild derives the new book from them; without onRebuild
// the present book stays. Picks and planned slots belong to the old layout and are dropped. onSave
// comes last, when the page already shows the result.
void ReservationBookPage::apply(reservation_book::SlotSettings settings)
{
    m_settings = std::move(settings);
    if (m_in.onRebuild)
        m_book = std::make_unique<RegisterBook>(m_in.onRebuild(m_settings));
    m_picks.clear();
    m_planned.clear();
    // The selected block may be gone under the new settings, and the list would then be empty. The
    // marker for outside the blocks is no block name, so it is kept.
    if (m_block && *m_block != outsideMarker()) {
        const bool still = std::any_of(m_book->segments().begin(), m_book->segments().end(),
                                       [this](const BookSegment &g) { return g.block == m_block; });
        if (!still)
            m_block.reset();
    }
    refreshTop();
    refreshList();
    refreshPanel();
    updateNarrow();
    if (m_in.onSave)
        m_in.onSave(m_settings);
}

// The dialog is called through a replaceable function, which gets its default on first use. An
// empty result means nothing is applied.
QCoro::Task<> ReservationBookPage::openSettings()
{
    if (!openSettingsDialog)
        openSettingsDialog = [](QWidget *context, reservation_book::SlotSettings settings, QString prefix) {
            return SlotSettingsDialog::open(context, std::move(settings), prefix);
        };
    QPointer<ReservationBookPage> self(this);
    const std::optional<reservation_book::SlotSettings> result =
        co_await openSettingsDialog(this, m_settings, m_book->prefix());
    if (self && result)
        apply(*result);
}

void ReservationBookPage::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    refreshPanel();
}

// Picks made for one mode do not fit the other, so a switch drops them. The early return keeps a
// repeated choice of the same mode from doing that.
void ReservationBookPage::setAddToPlot(bool on)
{
    if (m_addToPlot == on)
        return;
    m_addToPlot = on;
    m_picks.clear();
    m_planned.clear();
    if (m_modeChoice)
        m_modeChoice->setSelected(on ? QStringLiteral("plot") : QStringLiteral("new"));
    refreshMarks();
    refreshPanel();
}

void ReservationBookPage::setCount(int count)
{
    m_count = std::clamp(count, 1, 30);
    refreshPanel();
}

void ReservationBookPage::setKind(const QString &kind)
{
    m_kind = kind;
    refreshPanel();
}

// ---- the request panel ----------------------------------------------------------------

QWidget *ReservationBookPage::buildPanel()
{
    auto *scroll = scrollingArea(m_wide, QStringLiteral("RequestPanel"));
    scroll->setFixedWidth(340);
    auto *card = new Card(16);
    auto *col = card->column();
    col->setSpacing(10);
    col->addWidget(text(u"حجز جديد"_s, card, 17, QFont::Bold));

    m_modeChoice = new Segments({{QStringLiteral("new"), u"عقار جديد"_s, QStringLiteral("add_home_outlined"), {}},
                                 {QStringLiteral("plot"), u"عداد إضافي"_s, QStringLiteral("call_split"), {}}},
                                card);
    m_modeChoice->setObjectName(QStringLiteral("modeChoice"));
    m_modeChoice->setSelected(QStringLiteral("new"));
    connect(m_modeChoice, &Segments::chosen, this, [this](const QString &v) { setAddToPlot(v == QLatin1String("plot")); });
    col->addWidget(m_modeChoice);

    m_parentRow = new QWidget(card);
    auto *pr = new QVBoxLayout(m_parentRow);
    pr->setContentsMargins(0, 0, 0, 0);
    pr->setSpacing(4);
    pr->addWidget(text(u"الحساب الأصلي"_s, m_parentRow, 12, QFont::Normal, "muted"));
    m_parent = field(u"الحساب الأصلي"_s, QStringLiteral("parentField"), m_parentRow, true);
    m_parent->setInputMethodHints(Qt::ImhDigitsOnly);
    latinDigits(m_parent);
    // Typing a correction clears the message, which enables the booking button again.
    connect(m_parent, &QLineEdit::textEdited, this, [this] {
        if (m_message) {
            m_message.reset();
            refreshPanel();
        }
    });
    pr->addWidget(m_parent);
    col->addWidget(m_parentRow);

    col->addWidget(text(u"النوع"_s, card, 12, QFont::Normal, "muted"));
    m_kindBox = new QComboBox(card);
    m_kindBox->setObjectName(QStringLiteral("kindBox"));
    // Texts are left empty here because they quote the spares in the settings; refreshPanel()
    // writes them. setKind() goes by the key in the item data.
    for (const reservation_book::PropertyKind &k : reservation_book::propertyKinds())
        m_kindBox->addItem(QString(), k.key);
    // activated comes from the user alone. refreshPanel() sets the index itself, so with
    // currentIndexChanged it would call setKind() and through it refreshPanel() again.
    connect(m_kindBox, &QComboBox::activated, this, [this](int i) { setKind(m_kindBox->itemData(i).toString()); });
    col->addWidget(m_kindBox);

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(text(u"عدد الحسابات"_s, card, 13));
    countRow->addStretch(1);
    m_minus = iconButton(QStringLiteral("remove_circle_outline"), 22, card);
    m_minus->setObjectName(QStringLiteral("countMinus"));
    m_countLabel = text(QStringLiteral("1"), card, 16, QFont::Bold);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_countLabel->setMinimumWidth(28);
    m_countLabel->setAlignment(Qt::AlignCenter);
    m_plus = iconButton(QStringLiteral("add_circle_outline"), 22, card);
    m_plus->setObjectName(QStringLiteral("countPlus"));
    connect(m_minus, &QPushButton::clicked, this, [this] { setCount(m_count - 1); });
    connect(m_plus, &QPushButton::clicked, this, [this] { setCount(m_count + 1); });
    countRow->addWidget(m_plus);
    countRow->addWidget(m_countLabel);
    countRow->addWidget(m_minus);
    col->addLayout(countRow);

    m_holder = field(u"اسم صاحب المعاملة"_s, QStringLiteral("holderField"), card);
    connect(m_holder, &QLineEdit::textEdited, this, [this] {
        if (m_message) {
            m_message.reset();
            refreshPanel();
        }
    });
    col->addWidget(m_holder);
    m_phone = field(u"رقم هاتفه (اختياري)"_s, QStringLiteral("phoneField"), card, true);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    latinDigits(m_phone);
    col->addWidget(m_phone);

    auto *suggestButton = new QPushButton(u"اقترح الحسابات"_s, card);
    suggestButton->setObjectName(QStringLiteral("suggestButton"));
    suggestButton->setProperty("kind", "tonal");
    suggestButton->setIcon(icons::icon(QStringLiteral("auto_awesome"), PaletteOf::pal().accent, 18));
    suggestButton->setMinimumHeight(42);
    connect(suggestButton, &QPushButton::clicked, this, [this] { suggest(); });
    col->addWidget(suggestButton);

    m_tapHint = text(u"أو اضغط الحسابات الشاغرة في الدفتر لتختارها بنفسك."_s, card, 12.5, QFont::Normal, "muted");
    m_tapHint->setWordWrap(true);
    col->addWidget(m_tapHint);
    m_messageLabel = text(QString(), card, 13.5, QFont::Bold, "danger");
    m_messageLabel->setObjectName(QStringLiteral("panelMessage"));
    m_messageLabel->setWordWrap(true);
    col->addWidget(m_messageLabel);

    m_picksBox = new QWidget(card);
    m_picksBox->setObjectName(QStringLiteral("picksBox"));
    m_picksColumn = new QVBoxLayout(m_picksBox);
    m_picksColumn->setContentsMargins(0, 0, 0, 0);
    m_picksColumn->setSpacing(6);
    col->addWidget(m_picksBox);

    m_bookButton = new QPushButton(card);
    m_bookButton->setObjectName(QStringLiteral("bookButton"));
    m_bookButton->setIcon(icons::icon(QStringLiteral("bookmark"), Qt::white, 18));
    m_bookButton->setMinimumHeight(46);
    connect(m_bookButton, &QPushButton::clicked, this, [this] { book(); });
    col->addWidget(m_bookButton);
    col->addStretch(1);
    scroll->setWidget(card);
    m_panel = scroll;
    return scroll;
}

// Copies the request state into the panel, on a page that has one. The button limits match
// setCount(): minus works from 2 and plus up to 29, which keeps the count within 1 to 30.
void ReservationBookPage::refreshPanel()
{
    if (!m_panel)
        return;
    m_parentRow->setVisible(m_addToPlot);
    for (int i = 0; i < m_kindBox->count(); ++i) {
        const QString key = m_kindBox->itemData(i).toString();
        m_kindBox->setItemText(i, reservation_book::propertyKindLabel(key) + u" — "_s +
                                      QString::number(m_settings.extrasFor(key)) + u" شواغر"_s);
        if (key == m_kind)
            m_kindBox->setCurrentIndex(i);
    }
    m_countLabel->setText(QString::number(m_count));
    m_minus->setEnabled(m_count >= 2);
    m_plus->setEnabled(m_count <= 29);
    m_tapHint->setVisible(m_picks.isEmpty());
    m_messageLabel->setText(m_message.value_or(QString()));
    m_messageLabel->setVisible(m_message.has_value());
    refreshPicks();
    m_bookButton->setVisible(!m_picks.isEmpty());
    m_bookButton->setText(u"احجز "_s + QString::number(m_picks.size()) + QLatin1Char(' ') + accountsWord(m_picks.size()));
    m_bookButton->setEnabled(bool(m_in.onBook) && !m_busy && !m_message);
}

void ReservationBookPage::refreshPicks()
{
    // takeAt() hands over the layout item but not its widget, so both are disposed of. The widget
    // waits for deleteLater() because the remove button of a pick may be the sender of the click
    // that led here through toggle().
    while (QLayoutItem *item = m_picksColumn->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_picksBox->setVisible(!m_picks.isEmpty());
    if (m_picks.isEmpty())
        return;
    const QString heading = m_addToPlot ? u"الحسابات المختارة — لهذا الحساب الأصلي"_s
                                        : u"عقار "_s + reservation_book::propertyKindLabel(m_kind) +
                                              u" جديد — الأصلي أولاً"_s;
    auto *h = text(heading, m_picksBox, 13.5, QFont::Bold);
    h->setObjectName(QStringLiteral("picksHeading"));
    h->setWordWrap(true);
    m_picksColumn->addWidget(h);
    for (int i = 0; i < m_picks.size(); ++i) {
        const Pick p = m_picks.at(i);
        auto *line = new QWidget(m_picksBox);
        line->setObjectName(QStringLiteral("pickLine"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(text(QString::number(i + 1), line, 13, QFont::Bold, "muted"));
        auto *acc = text(reservation_book::accountOf(m_book->prefix(), p.serial), line, 14, QFont::Bold, "success");
        acc->setObjectName(QStringLiteral("pickAccount"));
        acc->setLayoutDirection(Qt::LeftToRight);
        row->addWidget(acc);
        QString source;
        const char *role = "muted";
        switch (p.source) {
        case PickFrom::own:
            source = u"من شواغره"_s;
            break;
        case PickFrom::neighbour:
            source = u"من شواغر "_s +
                     reservation_book::accountOf(m_book->prefix(), p.owner.value_or(0)).right(6);
            role = "warn";
            break;
        case PickFrom::free:
            // Slot indexes start at 0, while the panel numbers them from 1.
            source = u"حصة "_s + QString::number(m_book->slotOf(p.serial) + 1);
            break;
        }
        auto *src = text(source, line, 12.5, QFont::Normal, role);
        src->setObjectName(QStringLiteral("pickSource"));
        row->addWidget(src, 1);
        auto *remove = iconButton(QStringLiteral("close"), 18, line);
        remove->setObjectName(QStringLiteral("removePick"));
        remove->setToolTip(u"إزالة"_s);
        // The serial is captured rather than the row index; toggle() finds the pick by it and
        // removes it.
        connect(remove, &QPushButton::clicked, this, [this, serial = p.serial] { toggle(serial); });
        row->addWidget(remove);
        m_picksColumn->addWidget(line);
    }
    auto *hint = text(u"اضغط أي حساب شاغر في الدفتر لإضافته، أو على المختار لإزالته."_s, m_picksBox, 12,
                      QFont::Normal, "muted");
    hint->setWordWrap(true);
    m_picksColumn->addWidget(hint);
    restyle(m_picksBox);
}

// Edits the number of spares of the plot that holds the tapped account. It is stored under the
// plot's original account, so a tap on a later meter reaches the same entry; if the plot has no
// original, the tapped account is the key.
QCoro::Task<> ReservationBookPage::ownSpares(int serial)
{
    const std::optional<int> plot = m_book->plotOf(m_book->slotOf(serial));
    if (!plot)
        co_return;
    const QString account = reservation_book::accountOf(m_book->prefix(), m_book->originalOf(*plot).value_or(serial));
    // Copied, not referenced, because m_book can be replaced while the dialog is open.
    const BookSegment segment = m_book->segments().at(m_book->slotSegments()[size_t(*plot)]);
    QPointer<ReservationBookPage> self(this);
    const std::optional<int> result = co_await book_rules_dialogs::sparesDialog(
        this, account, segment, m_book->sparesOf(*plot), m_settings.spares.contains(account));
    if (!self || !result)
        co_return;
    // Read after the dialog has closed, so changes made to the settings meanwhile are kept. A
    // result of -1 removes the plot's own number, and another value replaces it.
    reservation_book::KeyedList<int> spares = m_settings.spares;
    if (*result == -1)
        spares.remove(account);
    else
        spares.insert(account, *result);
    apply(m_settings.copyWith(spares));
}

} // namespace ui
