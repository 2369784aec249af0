#include "ui/home/statements_page.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/page_body.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/segments.h"
#include "ui/frame/shell.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/widgets.h"
#include "ui/reports/report_preview.h"
#include "ui/sheets/high_load_table.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sheets/sheet_list.h"
#include "ui/sheets/sheets_page.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using models::LoadSums;
using ::reports::PaySide;

namespace {

QLabel *mutedLine(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(theme::current().font(14));
    tone(l, "muted");
    return l;
}

qint64 high(const LoadSums &s)
{
    return s.industrial + s.highCommercial;
}
qint64 ordinary(const LoadSums &s)
{
    return s.home + s.commercial + s.agricultural + s.government;
}

// Two widgets at the two ends of a row; one under the other, both at the
// start, when the row is too narrow for both.
class EndsRow : public QWidget
{
public:
    EndsRow(QWidget *start, QWidget *end, QWidget *parent)
        : QWidget(parent)
        , m_start(start)
        , m_end(end)
    {
        start->setParent(this);
        end->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        const QSize a = hint(m_start), b = hint(m_end);
        return fits(w) ? qMax(a.height(), b.height()) : a.height() + gap + b.height();
    }
    QSize sizeHint() const override
    {
        const QSize a = hint(m_start), b = hint(m_end);
        return {a.width() + gap + b.width(), qMax(a.height(), b.height())};
    }
    QSize minimumSizeHint() const override
    {
        const QSize a = hint(m_start), b = hint(m_end);
        return {qMax(a.width(), b.width()), heightForWidth(qMax(a.width(), b.width()))};
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const QSize a = hint(m_start), b = hint(m_end);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        auto at = [&](QWidget *w, QSize s, bool atStart, int y) {
            const int x = (atStart == rtl) ? width() - s.width() : 0;
            w->setGeometry(x, y, s.width(), s.height());
        };
        if (fits(width())) {
            const int h = qMax(a.height(), b.height());
            at(m_start, a, true, (h - a.height()) / 2);
            at(m_end, b, false, (h - b.height()) / 2);
        } else {
            at(m_start, a, true, 0);
            at(m_end, b, true, a.height() + gap);
        }
    }

private:
    // A painted widget without a layout has no size hint: its minimum stands in.
    static QSize hint(const QWidget *w)
    {
        return w->sizeHint().expandedTo(w->minimumSizeHint()).expandedTo(w->minimumSize());
    }
    bool fits(int w) const { return hint(m_start).width() + gap + hint(m_end).width() <= w; }
    static constexpr int gap = 8;
    QWidget *m_start;
    QWidget *m_end;
};

// A table that scrolls sideways when the window is too narrow for its
// figures, so that the rest of the tab keeps the window's width.
class SideScroll : public QScrollArea
{
public:
    SideScroll(QWidget *content, QWidget *parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("SideScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea#SideScroll { background: transparent; }"));
        setWidget(content);
        content->installEventFilter(this);
        // Its figures show once whole in view: a scroll draws the rows anew.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, content, qOverload<>(&QWidget::update));
        fit();
    }
    QSize sizeHint() const override { return {widget()->sizeHint().width(), height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            fit();
        return QScrollArea::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        QWidget *w = widget();
        const bool sideways = w->minimumSizeHint().width() > maximumViewportSize().width();
        // The frame and margins the style gives a scroll area come on top.
        const int h = qMax(w->minimumSizeHint().height(), w->sizeHint().height()) +
                      (height() - maximumViewportSize().height()) +
                      (sideways ? horizontalScrollBar()->sizeHint().height() : 0);
        if (h != height())
            setFixedHeight(h);
    }
};

// A card of statement rows: the header, a divider, then the lines.
Card *tableCard(const QStringList &header, QWidget *parent)
{
    auto *card = new Card(0, parent);
    card->setObjectName(QStringLiteral("StatementTable"));
    card->column()->setContentsMargins(0, 0, 0, 6); // the last line clear of the rounded foot
    card->column()->addWidget(new StatementRow(header, true, false, card));
    card->column()->addWidget(divider(card));
    return card;
}

void space(QVBoxLayout *col, int px)
{
    col->addSpacing(px);
}

// `minWidth`: the ordinary table's, so that both show their figures whole
// and scroll sideways alike.
QWidget *highTable(const QList<HighLoadTable::Row> &rows, const QStringList &headers, int minWidth, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 16, 0, 0);
    col->setSpacing(0);
    col->addWidget(new HighTitle(box));
    auto *table = new HighLoadTable(rows, headers, box);
    table->setObjectName(QStringLiteral("HighLoadTable"));
    table->setMinimumWidth(minWidth + SheetLine::trailingWidth); // its lines keep an empty trailing slot
    col->addWidget(new SideScroll(table, box));
    return box;
}

// A data part: a column without margins.
QVBoxLayout *dataColumn(QWidget *w)
{
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return col;
}

} // namespace

// ---- cells ---------------------------------------------------------------------------

namespace statements_page {

QString cell(qint64 amount)
{
    return cellMoney(amount);
}

QStringList ordinaryCells(const LoadSums &sums)
{
    return {cell(sums.home), cell(sums.commercial), cell(sums.agricultural), cell(sums.government),
            cell(ordinary(sums))};
}

QPushButton *printButton(QWidget *parent)
{
    auto *b = new QPushButton(u"معاينة وطباعة"_s, parent);
    b->setObjectName(QStringLiteral("PrintStatement"));
    b->setProperty("kind", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    auto paintIcon = [b] { b->setIcon(icons::icon(QStringLiteral("print"), PaletteOf::pal().accent, 20)); };
    paintIcon();
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, b, paintIcon);
    return b;
}

} // namespace statements_page

// ---- bar, month bar, side picker ------------------------------------------------------

StatementsBar::StatementsBar(QWidget *parent)
    : PageAppBar(u"الكشوفات"_s, parent)
{
    setObjectName(QStringLiteral("StatementsBar"));
    setTabs(tabLabels())->setObjectName(QStringLiteral("StatementTabs"));
}

QStringList StatementsBar::tabLabels()
{
    return {u"الكشوفات اليومية"_s, u"الشهري لكل العدادين"_s, u"الشهري لكل عداد"_s, u"الحجوزات (01)"_s};
}

MonthBar::MonthBar(const QString &month, std::function<void(const QString &)> onChanged, QWidget *parent)
    : MonthStepper(month, std::move(onChanged), MonthStepper::bar(), parent)
{
    setObjectName(QStringLiteral("MonthBar"));
}

SidePicker::SidePicker(PaySide side, std::function<void(PaySide)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("SidePicker"));
    QList<Segments::Item> items;
    for (const PaySide s : ::reports::paySides())
        items << Segments::Item{::reports::name(s), ::reports::label(s), {}, {}};
    m_segments = new Segments(items, this);
    m_segments->setSelected(::reports::name(side));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_segments, 0, Qt::AlignLeading);
    row->addStretch(1);
    connect(m_segments, &Segments::chosen, this, [this](const QString &value) {
        for (const PaySide s : ::reports::paySides())
            if (::reports::name(s) == value && m_onChanged)
                m_onChanged(s);
    });
}

PaySide SidePicker::side() const
{
    for (const PaySide s : ::reports::paySides())
        if (::reports::name(s) == m_segments->selected())
            return s;
    return PaySide::all;
}

void SidePicker::choose(PaySide side)
{
    m_segments->choose(::reports::name(side));
}

// ---- row, strip, heading ---------------------------------------------------------------

namespace {
constexpr int rowSide = 16;
constexpr int rowPad = 10;
constexpr int cellPad = 6;
// A text wider than this gives way (elided) rather than widen the table.
constexpr int widestCell = 180;
} // namespace

StatementRow::StatementRow(const QStringList &cells, bool header, bool dim, QWidget *parent)
    : QWidget(parent)
    , m_cells(cells)
    , m_header(header)
    , m_dim(dim)
{
    setObjectName(header ? QStringLiteral("StatementHeader") : QStringLiteral("StatementRow"));
    setAccessibleName(cells.join(QStringLiteral("، ")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        updateGeometry();
        update();
    });
}

QFont StatementRow::textFont() const
{
    return m_header ? theme::current().font(13, QFont::Bold) : theme::current().font(15, QFont::Medium);
}

QSize StatementRow::sizeHint() const
{
    const QFontMetrics fm(textFont());
    return {minimumSizeHint().width(), fm.height() + 2 * rowPad};
}

QSize StatementRow::minimumSizeHint() const
{
    // The width at which every cell shows whole (names past widestCell give way).
    const QFontMetrics fm(textFont());
    int flexes = 0;
    for (int i = 0; i < m_cells.size(); ++i)
        flexes += flex(i);
    qreal unit = 0;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int need = qMin(fm.horizontalAdvance(m_cells[i]), widestCell) + 2 * cellPad + 2;
        unit = qMax(unit, qreal(need) / flex(i));
    }
    return {int(std::ceil(unit * flexes)) + 2 * rowSide, fm.height() + 2 * rowPad};
}

QRectF StatementRow::cellBox(int index) const
{
    int flexes = 0;
    for (int i = 0; i < m_cells.size(); ++i)
        flexes += flex(i);
    const qreal inner = width() - 2 * rowSide;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    qreal at = 0;
    for (int i = 0; i < index; ++i)
        at += inner * flex(i) / qMax(1, flexes);
    const qreal w = inner * flex(index) / qMax(1, flexes);
    const qreal x = rtl ? width() - rowSide - at - w : rowSide + at;
    return QRectF(x + cellPad, 0, w - 2 * cellPad, height());
}

Qt::Alignment StatementRow::alignment(int index) const
{
    // The name reads from the start; the position and the figures are centred.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    return (index == 1 ? (rtl ? Qt::AlignRight : Qt::AlignLeft) : Qt::AlignHCenter) | Qt::AlignVCenter;
}

QRectF StatementRow::textRect(int index) const
{
    // A text wider than its room is drawn shrunk to it (fitText).
    const QRectF box = cellBox(index);
    const qreal w = std::min<qreal>(QFontMetricsF(textFont()).horizontalAdvance(m_cells.value(index)), box.width());
    const Qt::Alignment a = alignment(index);
    const qreal x = a & Qt::AlignHCenter ? box.center().x() - w / 2
                    : a & Qt::AlignRight ? box.right() - w
                                         : box.left();
    return QRectF(x, box.top(), w, box.height());
}

bool StatementRow::drawn(int index) const
{
    return showsWhole(shownAcross(this), m_cells.value(index), textRect(index));
}

void StatementRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Palette &pal = PaletteOf::pal();
    p.setFont(textFont());
    p.setPen(m_header || m_dim ? pal.muted : pal.ink);
    const Span seen = shownAcross(this);
    for (int i = 0; i < m_cells.size(); ++i) {
        if (!showsWhole(seen, m_cells[i], textRect(i))) {
            drawHeldFigure(p, seen, cellBox(i), pal.muted);
            continue;
        }
        const FittedText fit = fitText(p.font(), m_cells[i], int(cellBox(i).width())); // money is never elided
        const QFont font = p.font();
        p.setFont(fit.font);
        p.drawText(cellBox(i), int(alignment(i) | Qt::AlignAbsolute), fit.text);
        p.setFont(font);
    }
}

QList<LabelledAmount> LoadsStrip::items(const LoadSums &sums)
{
    QList<LabelledAmount> out{{u"المنزلي"_s, sums.home}, {u"التجاري"_s, sums.commercial}};
    if (sums.agricultural != 0)
        out << LabelledAmount{u"الزراعي"_s, sums.agricultural};
    if (sums.government != 0)
        out << LabelledAmount{u"الحكومي"_s, sums.government};
    if (high(sums) != 0)
        out << LabelledAmount{u"الأحمال العالية"_s, high(sums)};
    out << LabelledAmount{u"الكلي"_s, sums.total()};
    return out;
}

LoadsStrip::LoadsStrip(const LoadSums &sums, QWidget *parent)
    : TotalsStrip(items(sums), {}, parent)
{
    setObjectName(QStringLiteral("LoadsStrip"));
}

HighTitle::HighTitle(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HighTitle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 10);
    row->setSpacing(8);
    auto *bolt = new IconLabel(QStringLiteral("bolt"), 20, this);
    bolt->setTone("warn");
    row->addWidget(bolt);
    auto *title = new QLabel(u"جدول الأحمال العالية"_s, this);
    title->setFont(theme::current().font(16, QFont::ExtraBold));
    tone(title, "ink");
    row->addWidget(title);
    row->addStretch(1);
}

// ---- the tabs' frame ---------------------------------------------------------------------

StatementTab::StatementTab(QWidget *parent)
    : QScrollArea(parent)
{
    setUpScrollArea(this);
    auto *inner = new QWidget;
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(20, 12, 20, barRoom(this) + 40);
    m_column->setSpacing(0);
    setWidget(new PageBody(inner, 1100));
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { restyle(this); });
}

void StatementTab::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // The phone bar's room is known once in a shell and changes with its layout.
    if (Shell *shell = ShellScope::of(this); shell && !m_followsShell) {
        m_followsShell = true;
        connect(shell, &Shell::layoutChanged, this, [this] { fitBarRoom(); });
    }
    fitBarRoom();
}

void StatementTab::fitBarRoom()
{
    m_column->setContentsMargins(20, 12, 20, barRoom(this) + 40);
}

void StatementTab::setBuilder(RepoBuilder *builder)
{
    m_builder = builder;
    m_column->addWidget(builder);
    m_column->addStretch(1);
}

void StatementTab::reload()
{
    setLoad();
    m_builder->reload();
}

QCoro::Task<bool> StatementTab::print()
{
    QPointer<StatementTab> self(this);
    // Named, not a temporary of the co_await: GCC 12 destroys those twice.
    const Action open = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        ::reports::Report report = self->report();
        QWidget *context = self;
        co_await reports::openPreview(context, std::move(report));
    };
    co_return co_await attempt(this, open);
}

// ---- every reader's month ---------------------------------------------------------------

MonthlyAll::MonthlyAll(QWidget *parent)
    : StatementTab(parent)
    , m_month(format::monthKey(format::localNow()))
{
    setObjectName(QStringLiteral("MonthlyAll"));
    QVBoxLayout *col = column();
    m_picker = new SidePicker(m_side, [this](PaySide s) { setSide(s); });
    col->addWidget(m_picker);
    space(col, 10);
    m_bar = new MonthBar(m_month, [this](const QString &m) { setMonth(m); });
    m_print = statements_page::printButton(nullptr);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    col->addWidget(new EndsRow(m_bar, m_print, this));
    space(col, 8);
    col->addWidget(mutedLine(u"مجموع ما رُحِّل لكل قارئ مقياس في ترحيلات هذا الشهر"_s, this));
    space(col, 12);
    setBuilder(RepoBuilder::ofSync<QList<models::ReaderTotal>>(
        [] { return QList<models::ReaderTotal>(); },
        [this](QWidget *parent, const QList<models::ReaderTotal> &totals) { return build(parent, totals); }, this));
    // Transferred sums of every listed reader.
    builder()->setTables({QStringLiteral("readers"), QString::fromLatin1(Repo::transferredFigures)});
    setLoad();
}

void MonthlyAll::setLoad()
{
    const auto [from, to] = format::monthRange(m_month);
    const QList<models::TransferScope> scopes = ::reports::scopes(m_side);
    builder()->setLoad<QList<models::ReaderTotal>>([from, to, scopes]() -> QCoro::Task<QList<models::ReaderTotal>> {
        co_return Repo::instance().rangeReaderTotals(from, to, models::TransferScope::cash, scopes);
    });
}

void MonthlyAll::setMonth(const QString &month)
{
    m_month = month;
    m_bar->setMonth(month);
    reload();
}

void MonthlyAll::setSide(PaySide side)
{
    m_side = side;
    m_picker->segments()->setSelected(::reports::name(side));
    reload();
}

::reports::Report MonthlyAll::report() const
{
    return ::reports::monthlyReadersReport(m_month, m_side);
}

QWidget *MonthlyAll::build(QWidget *parent, const QList<models::ReaderTotal> &totals)
{
    auto *w = new QWidget(parent);
    QVBoxLayout *col = dataColumn(w);
    QList<LoadSums> all;
    for (const models::ReaderTotal &t : totals)
        all << t.sums;
    col->addWidget(new LoadsStrip(LoadSums::sum(all), w));
    space(col, 12);
    Card *card = tableCard(
        {u"ت"_s, u"اسم قارئ المقياس"_s, u"المنزلي"_s, u"التجاري"_s, u"الزراعي"_s, u"الحكومي"_s, u"الكلي"_s}, w);
    QList<HighLoadTable::Row> highRows;
    for (int i = 0; i < totals.size(); ++i) {
        const models::ReaderTotal &t = totals[i];
        card->column()->addWidget(
            new StatementRow(QStringList{QString::number(i + 1), t.name} + statements_page::ordinaryCells(t.sums),
                             false, ordinary(t.sums) == 0, card));
        if (high(t.sums) != 0)
            highRows << HighLoadTable::Row{{t.name, t.sealNo}, t.sums};
    }
    col->addWidget(new SideScroll(card, w));
    if (!highRows.isEmpty())
        col->addWidget(highTable(highRows, {u"الاسم"_s, u"رقم الختم"_s}, card->minimumSizeHint().width(), w));
    return w;
}

// ---- one reader's month ------------------------------------------------------------------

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
    m_level = [row, boxField, holders, drop] {
        int needed = boxField->sizeHint().width();
        for (QWidget *h : holders)
            needed += 16 + h->sizeHint().width();
        const int top = row->width() >= needed ? drop : 0;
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
    setLoad();
}

bool MonthlyReader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row && event->type() == QEvent::Resize && m_level)
        m_level();
    return StatementTab::eventFilter(watched, event);
}

QString MonthlyReader::readerItem(const models::Reader &reader)
{
    return reader.name + u"  —  ختم "_s + reader.sealNo;
}

void MonthlyReader::setLoad()
{
    const auto [from, to] = format::monthRange(m_month);
    const QList<models::TransferScope> scopes = ::reports::scopes(m_side);
    const QString wanted = m_readerId;
    builder()->setLoad<ReaderMonth>([from, to, scopes, wanted]() -> QCoro::Task<ReaderMonth> {
        ReaderMonth data;
        Repo &repo = Repo::instance();
        data.readers = repo.readers();
        if (data.readers.isEmpty())
            co_return data;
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
    m_readerId = id;
    reload();
}

::reports::Report MonthlyReader::report() const
{
    // No button is shown without a reader; a click before the first load
    // finds none and reports it.
    if (!m_shown)
        throw RepoError(u"لا يوجد قارئو مقياس"_s);
    return ::reports::monthlyReaderReport(*m_shown, m_month, m_side);
}

QWidget *MonthlyReader::build(QWidget *parent, const ReaderMonth &data)
{
    // The choices stay (their focus with them); only their items follow the load.
    m_choices->setVisible(data.chosen >= 0);
    {
        const QSignalBlocker quiet(m_box);
        m_box->clear();
        for (const models::Reader &r : data.readers)
            m_box->addItem(readerItem(r), r.id);
        m_box->setCurrentIndex(data.chosen);
    }
    if (data.chosen < 0) {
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
        card->column()->addWidget(
            new StatementRow(QStringList{QString::number(i + 1), day} + statements_page::ordinaryCells(t.sums) +
                                 QStringList{t.receipts ? QString::number(t.receipts) : QString()},
                             false, t.sums.total() == 0, card));
        if (high(t.sums) != 0)
            highRows << HighLoadTable::Row{{day}, t.sums};
    }
    col->addWidget(new SideScroll(card, w));
    if (high(sum) != 0)
        col->addWidget(highTable(highRows, {u"تاريخ الترحيل"_s}, card->minimumSizeHint().width(), w));
    return w;
}

// ---- reserved accounts ---------------------------------------------------------------------

Reservations::Reservations(QWidget *parent)
    : StatementTab(parent)
    , m_overruns(Repo::instance().setting(QStringLiteral("branch_mode")) == QLatin1String("overruns"))
    , m_day(format::todayKey())
    , m_month(format::monthKey(format::localNow()))
{
    setObjectName(QStringLiteral("Reservations"));
    QVBoxLayout *col = column();
    auto startAligned = [this, col](Segments *s) {
        auto *holder = new QWidget(this);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(s, 0, Qt::AlignLeading);
        row->addStretch(1);
        col->addWidget(holder);
        space(col, 10);
    };
    m_book = new Segments(
        {{QStringLiteral("ordinary"), u"الأصولي"_s, {}, {}}, {QStringLiteral("overruns"), u"التجاوزات"_s, {}, {}}});
    m_book->setObjectName(QStringLiteral("BookPicker"));
    m_book->setSelected(m_overruns ? QStringLiteral("overruns") : QStringLiteral("ordinary"));
    connect(m_book, &Segments::chosen, this, [this](const QString &v) { setOverruns(v == QLatin1String("overruns")); });
    startAligned(m_book);
    m_span = new Segments({{QStringLiteral("day"), u"يومي"_s, QStringLiteral("today"), {}},
                           {QStringLiteral("month"), u"شهري"_s, QStringLiteral("calendar_month"), {}}});
    m_span->setObjectName(QStringLiteral("SpanPicker"));
    m_span->setSelected(QStringLiteral("day"));
    connect(m_span, &Segments::chosen, this, [this](const QString &v) { setMonthly(v == QLatin1String("month")); });
    startAligned(m_span);

    auto *when = new QWidget;
    auto *stack = new QStackedLayout(when);
    m_dayField = new DateField(
        u"اليوم"_s, m_day, [this](const QString &d) { setDay(d); }, when);
    m_dayField->setFixedWidth(260);
    m_bar = new MonthBar(
        m_month, [this](const QString &m) { setMonth(m); }, when);
    stack->addWidget(m_dayField);
    stack->addWidget(m_bar);
    m_print = statements_page::printButton(nullptr);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    col->addWidget(new EndsRow(when, m_print, this));
    space(col, 8);
    setBuilder(RepoBuilder::ofSync<QList<models::ReservedAccount>>(
        [] { return QList<models::ReservedAccount>(); },
        [this](QWidget *parent, const QList<models::ReservedAccount> &accounts) { return build(parent, accounts); },
        this));
    builder()->setTables({QStringLiteral("reserved_accounts"), QStringLiteral("costs")});
    setLoad();
}

QString Reservations::period() const
{
    return m_monthly ? u"شهر "_s + format::monthLabel(m_month) : format::dayLabel(m_day);
}

void Reservations::setLoad()
{
    const auto [from, to] = m_monthly ? format::monthRange(m_month) : std::pair<QString, QString>{m_day, m_day};
    const bool overruns = m_overruns;
    builder()->setLoad<QList<models::ReservedAccount>>(
        [from, to, overruns]() -> QCoro::Task<QList<models::ReservedAccount>> {
            co_return Repo::instance().newReservations(from, to, overruns);
        });
}

void Reservations::setOverruns(bool on)
{
    m_overruns = on;
    m_book->setSelected(on ? QStringLiteral("overruns") : QStringLiteral("ordinary"));
    reload();
}

void Reservations::setMonthly(bool on)
{
    m_monthly = on;
    m_span->setSelected(on ? QStringLiteral("month") : QStringLiteral("day"));
    auto *stack = qobject_cast<QStackedLayout *>(m_bar->parentWidget()->layout());
    stack->setCurrentWidget(on ? static_cast<QWidget *>(m_bar) : m_dayField);
    reload();
}

void Reservations::setDay(const QString &day)
{
    m_day = day;
    m_dayField->setValue(day);
    reload();
}

void Reservations::setMonth(const QString &month)
{
    m_month = month;
    m_bar->setMonth(month);
    reload();
}

::reports::Report Reservations::report() const
{
    return ::reports::reservationsReport(m_overruns, period(), m_accounts);
}

QWidget *Reservations::build(QWidget *parent, const QList<models::ReservedAccount> &accounts)
{
    m_accounts = accounts;
    auto *w = new QWidget(parent);
    QVBoxLayout *col = dataColumn(w);
    auto *count = mutedLine(u"الحسابات التي حُجزت بكلف الفرع — "_s + QString::number(accounts.size()) + u" حساب"_s, w);
    count->setObjectName(QStringLiteral("ReservedCount"));
    col->addWidget(count);
    space(col, 12);
    if (accounts.isEmpty()) {
        col->addWidget(new EmptyState(QStringLiteral("checklist"), u"لم يُحجز حساب في هذه المدة"_s, {}, w));
        return w;
    }
    Card *card = tableCard({u"ت"_s, u"رقم الحساب"_s, u"اسم صاحب الحساب"_s}, w);
    for (int i = 0; i < accounts.size(); ++i)
        card->column()->addWidget(
            new StatementRow({QString::number(i + 1), accounts[i].accountNo, accounts[i].holder}, false, false, card));
    col->addWidget(new SideScroll(card, w));
    return w;
}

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
    connect(m_bar->tabBar(), &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
}

void StatementsPage::showTab(int index)
{
    m_bar->tabBar()->setCurrentIndex(index);
}

int StatementsPage::currentTab() const
{
    return m_stack->currentIndex();
}

} // namespace ui
