/*
 * Shows one reader's transfers in a month, with the controls for reader, month, side and printing
 * above them. A change of any choice is stored in a member and followed by a reload; setLoad()
 * then gives the builder a query that fetches the readers, settles which one is shown and reads
 * that one's transfers. build() makes the table from the result, but also refills the drop-down
 * and records the shown reader in m_shown, which report() needs. The controls live outside the
 * rebuilt part and are made once.
 */
#include "ui/home/monthly_reader.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/card.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/segments.h"
#include "ui/frame/widgets.h"
#include "ui/home/loads_strip.h"
#include "ui/home/month_bar.h"
#include "ui/home/side_picker.h"
#include "ui/home/side_scroll.h"
#include "ui/home/statement_parts.h"
#include "ui/home/statement_row.h"
#include "ui/home/statements_page.h"
#include "ui/sheets/high_load_table.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using models::LoadSums;
using ::reports::PaySide;
using namespace statement_parts;

MonthlyReader::MonthlyReader(QWidget *parent)
    : StatementTab(parent)
    , m_month(format::monthKey(format::localNow()))
{
    setObjectName(QStringLiteral("MonthlyReader"));
    QVBoxLayout *col = column();
    m_choices = new QWidget(this);
    auto *ccol = dataColumn(m_choices);
    m_picker = new SidePicker(
        m_side, [this](PaySide s) { setSide(s); }, m_choices);
    ccol->addWidget(m_picker);
    ccol->addSpacing(10);
    auto *row = new QWidget(m_choices);
    auto *flow = new FlowLayout(row, 16, 8);
    m_box = new QComboBox(row);
    m_box->setObjectName(QStringLiteral("ReaderBox"));
    m_box->setAccessibleName(u"قارئ المقياس"_s);
    m_box->setToolTip(u"قارئ المقياس"_s);
    m_box->setFixedWidth(320);
    // activated comes only from the user's own choice, so setting the index from code in build()
    // does not start another load.
    connect(m_box, &QComboBox::activated, this, [this](int i) { setReaderId(m_box->itemData(i).toString()); });
    auto *boxField = new QWidget(row);
    auto *bcol = dataColumn(boxField);
    bcol->setSpacing(4);
    auto *caption = new QLabel(u"قارئ المقياس"_s, boxField);
    caption->setFont(theme::current().font(12.5));
    tone(caption, "muted");
    bcol->addWidget(caption);
    bcol->addWidget(m_box);
    flow->addWidget(boxField);
    // The month and the button stand level with the drop-down, under its caption.
    QList<QWidget *> holders;
    // Puts a control in a holder whose top margin can push it down without changing its height,
    // which is fixed to that of the drop-down.
    auto levelled = [&](QWidget *w) {
        auto *holder = new QWidget(row);
        auto *hcol = dataColumn(holder);
        holders << holder;
        w->setParent(holder);
        w->setFixedHeight(m_box->sizeHint().height());
        hcol->addWidget(w);
        flow->addWidget(holder);
    };
    m_bar = new MonthBar(m_month, [this](const QString &m) { setMonth(m); });
    levelled(m_bar);
    m_print = statements_page::printButton(nullptr);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    levelled(m_print);
    // Level only while all three share one line; wrapped, each line starts at its top.
    const int drop = caption->sizeHint().height() + bcol->spacing();
    // Called on each resize of the row. The 16 is the horizontal gap given to FlowLayout and has
    // to change with it. With widths of 320, 200 and 120 the line needs 320 + 216 + 136 = 672: a
    // row of 700 gets the drop, one of 600 gets 0.
    m_level = [row, boxField, holders, drop] {
        int needed = boxField->sizeHint().width();
        for (QWidget *h : holders)
            needed += 16 + h->sizeHint().width();
        const int top = row->width() >= needed ? drop : 0;
        // Margins are set only when they differ, because each setting invalidates the layout and
        // could lead to yet another resize.
        for (QWidget *h : holders)
            if (h->layout()->contentsMargins().top() != top)
                h->layout()->setContentsMargins(0, top, 0, 0);
    };
    row->installEventFilter(this);
    m_row = row;
    ccol->addWidget(row);
    ccol->addSpacing(12);
    m_choices->hide(); // until the first load says there are readers
    col->addWidget(m_choices);
    setBuilder(RepoBuilder::ofSync<ReaderMonth>(
        [] { return ReaderMonth(); }, [this](QWidget *parent, const ReaderMonth &data) { return build(parent, data); },
        this));
    builder()->setTables({QStringLiteral("readers"), QString::fromLatin1(Repo::transferredFigures)});
    // Comes after setBuilder(), because setLoad() works on that builder.
    setLoad();
}

bool MonthlyReader::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed: it still goes on to the base class, whose answer decides
    // whether the event is filtered out.
    if (watched == m_row && event->type() == QEvent::Resize && m_level)
        m_level();
    return StatementTab::eventFilter(watched, event);
}

QString MonthlyReader::readerItem(const models::Reader &reader)
{
    // The seal number lets readers of the same name be told apart in the drop-down.
    return reader.name + u"  —  ختم "_s + reader.sealNo;
}

void MonthlyReader::setLoad()
{
    const auto [from, to] = format::monthRange(m_month);
    const QList<models::TransferScope> scopes = ::reports::scopes(m_side);
    const QString wanted = m_readerId;
    // The query works on copies of the choices, so it does not depend on members that may change
    // before it has run.
    builder()->setLoad<ReaderMonth>([from, to, scopes, wanted]() -> QCoro::Task<ReaderMonth> {
        ReaderMonth data;
        Repo &repo = Repo::instance();
        data.readers = repo.readers();
        // Without readers chosen stays -1, which build() takes as the sign for the empty state.
        if (data.readers.isEmpty())
            co_return data;
        // Starts at the first reader, so an id that is not in the list, such as that of a removed
        // reader, still leaves a valid index for the query below.
        data.chosen = 0;
        for (int i = 0; i < data.readers.size(); ++i)
            if (data.readers[i].id == wanted)
                data.chosen = i;
        data.transfers = repo.readerByTransfer(data.readers[data.chosen].id, from, to, scopes);
        co_return data;
    });
}

void MonthlyReader::setMonth(const QString &month)
{
    m_month = month;
    m_bar->setMonth(month);
    reload();
}

void MonthlyReader::setSide(PaySide side)
{
    m_side = side;
    m_picker->segments()->setSelected(::reports::name(side));
    reload();
}

void MonthlyReader::setReaderId(const QString &id)
{
    // The drop-down is not touched here; build() sets its index from the loaded data. The id is a
    // wish: if it is not found, m_readerId keeps it while the first reader is shown.
    m_readerId = id;
    reload();
}

::reports::Report MonthlyReader::report() const
{
    // No button is shown without a reader; a click before the first load
    // finds none and reports it.
    if (!m_shown)
        throw RepoError(u"لا يوجد قارئو مقياس"_s);
    // Takes the reader from the last build rather than from m_readerId, so the report names a
    // reader that was really found; month and side are the current choices.
    return ::reports::monthlyReaderReport(*m_shown, m_month, m_side);
}

QWidget *MonthlyReader::build(QWidget *parent, const ReaderMonth &data)
{
    // The choices stay (their focus with them); only their items follow the load.
    m_choices->setVisible(data.chosen >= 0);
    {
        // Refilling changes the current index several times; the blocker keeps listeners of the
        // box from hearing of these steps. It ends with this block.
        const QSignalBlocker quiet(m_box);
        m_box->clear();
        for (const models::Reader &r : data.readers)
            m_box->addItem(readerItem(r), r.id);
        // Items were added in the order of data.readers, so chosen is also the index in the box;
        // -1 leaves nothing selected.
        m_box->setCurrentIndex(data.chosen);
    }
    if (data.chosen < 0) {
        // Forgets the reader of an earlier load, so that report() throws instead of printing one
        // that is no longer listed.
        m_shown.reset();
        return new EmptyState(QStringLiteral("badge"), u"لا يوجد قارئو مقياس"_s, {}, parent);
    }
    m_shown = data.readers[data.chosen];

    auto *w = new QWidget(parent);
    QVBoxLayout *col = dataColumn(w);
    QList<LoadSums> all;
    for (const Repo::ReaderInTransfer &t : data.transfers)
        all << t.sums;
    const LoadSums sum = LoadSums::sum(all);
    col->addWidget(new LoadsStrip(sum, w));
    space(col, 12);
    Card *card = tableCard({u"ت"_s, u"تاريخ الترحيل"_s, u"المنزلي"_s, u"التجاري"_s, u"الزراعي"_s, u"الحكومي"_s,
                            u"الكلي"_s, u"عدد القوائم"_s},
                           w);
    // A month without transfers keeps the strip and the table head, and this line takes the place
    // of the rows.
    if (data.transfers.isEmpty()) {
        auto *none = mutedLine(u"لا يوجد ترحيل في هذا الشهر"_s, card);
        none->setObjectName(QStringLiteral("NoTransfer"));
        none->setContentsMargins(24, 24, 24, 24);
        none->setAlignment(Qt::AlignCenter);
        card->column()->addWidget(none);
    }
    QList<HighLoadTable::Row> highRows;
    for (int i = 0; i < data.transfers.size(); ++i) {
        const Repo::ReaderInTransfer &t = data.transfers[i];
        const QString day = format::dayLabel(t.transfer.date);
        // The last cell is the count of receipts, left blank for 0 so that it does not read as a
        // figure.
        card->column()->addWidget(
            new StatementRow(QStringList{QString::number(i + 1), day} + statements_page::ordinaryCells(t.sums) +
                                 QStringList{t.receipts ? QString::number(t.receipts) : QString()},
                             false, t.sums.total() == 0, card));
        if (high(t.sums) != 0)
            highRows << HighLoadTable::Row{{day}, t.sums};
    }
    col->addWidget(new SideScroll(card, w));
    // Only transfers with high load were collected, each under its day, to match the single
    // caption here.
    if (high(sum) != 0)
        col->addWidget(highTable(highRows, {u"تاريخ الترحيل"_s}, card->minimumSizeHint().width(), w));
    return w;
}

} // namespace ui
