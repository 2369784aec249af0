/*
 * Works out and shows what each branch has transferred in overruns and what it still holds, for
 * one chosen month. linesOf() joins the loaded branches, monthly sums, waiting days and limits
 * into one Line per branch, and the tiles, cards, late list and month report are made from those
 * lines. OverrunsAdminPage keeps the month and a LoadedView whose data covers one year: a month of
 * the same year is only computed again, while another year changes the view's key and loads.
 * OverrunsBody::apply() puts the result into widgets that are built once.
 */
#include "ui/management/overruns.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/names.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/standings.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/show_more.h"
#include "ui/frame/widgets.h"
#include "ui/home/overruns_monthly_page.h"
#include "ui/management/shared.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_select.h"
#include "ui/management/branch_overruns_page.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/overruns_hero.h"
#include "ui/management/tint_chip.h"
#include "ui/reports/report_preview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace models;

namespace ui {

namespace admin_overruns {

// Added up on each call and not stored, so it is right as soon as linesOf() has filled pending. No
// waiting days give 0.
qint64 Line::heldAmount() const
{
    qint64 sum = 0;
    for (const PendingDay &d : pending)
        sum += d.amount;
    return sum;
}

// The greatest age among the waiting days, counted in working days as lateRow() words it. Ages of
// 2, 7 and 4 give 7; the start value makes an empty list give 0.
qint64 Line::oldest() const
{
    qint64 oldest = 0;
    for (const PendingDay &d : pending)
        oldest = qMax(oldest, d.ageDays());
    return oldest;
}

// Grades each waiting day on its own and counts those that match, so one line can add to both
// totals in apply(), which takes low as the red days and minimum as the orange ones.
int Line::lateDays(CycleGrade g) const
{
    return int(std::count_if(pending.begin(), pending.end(),
                             [&](const PendingDay &d) { return admin_home::lateGrade(d.ageDays(), limits) == g; }));
}

// The oldest day alone decides the grade; how many days wait and what they amount to play no part.
CycleGrade Line::grade() const
{
    return admin_home::lateGrade(oldest(), limits);
}

// Makes a line for each branch in scope, then adds the months and the waiting days to it through
// the index in at. A branch without figures keeps its line. The sort of the lines must come last,
// because at holds positions in the list that moving the lines would make wrong.
QList<Line> linesOf(const Loaded &loaded, const QString &month)
{
    QList<Line> lines;
    QHash<QString, int> at;
    for (const BranchInfo &b : GovScope::filter(loaded.branches)) {
        Line l;
        l.branch = b;
        // allLimits is filled by the load for a director only. For others it is empty, so
        // loaded.limits is passed along as well.
        l.limits = standings::limitsOf(loaded.allLimits, b.governorate, loaded.limits);
        at.insert(b.id, int(lines.size()));
        lines << l;
    }
    // Months are texts of the form "2024-03", with a two-digit month, so comparing them as text
    // gives their order in time. With "2024-03" chosen, a row of "2024-01" adds to yearTotal only,
    // one of "2024-03" adds to yearTotal and to the month's figures, and one of "2024-05" is
    // skipped. Rows of branches outside the scope are skipped too.
    for (const OverrunMonth &m : loaded.months) {
        const auto i = at.constFind(m.branchId);
        if (i == at.constEnd() || m.month > month)
            continue;
        Line &l = lines[*i];
        l.yearTotal += m.collected + m.costs;
        if (m.month != month)
            continue;
        // Any scope other than eOverruns counts as cash, so the rows given here must be overruns
        // rows.
        if (m.scope == TransferScope::eOverruns)
            l.electronic += m.collected;
        else
            l.cash += m.collected;
        l.costs += m.costs;
        l.costCount += m.costCount;
        l.transfers += m.transfers;
        // A month can bring more than one row for a branch, so the later day is kept. The
        // comparison is between texts and relies on day keys that sort by date.
        if (m.lastTransfer > l.lastTransfer)
            l.lastTransfer = m.lastTransfer;
    }
    // Waiting days are not cut to the chosen month: whichever month is shown, a line carries every
    // loaded day of its branch that is still waiting.
    for (const PendingDay &d : loaded.pending)
        if (const auto i = at.constFind(d.branchId); i != at.constEnd())
            lines[*i].pending << d;
    // Oldest day first, because lateRow() takes pending.first() as the oldest one. Entries of the
    // same day keep the order in which they were loaded.
    for (Line &l : lines)
        std::stable_sort(l.pending.begin(), l.pending.end(),
                         [](const PendingDay &a, const PendingDay &b) { return a.day < b.day; });
    // Largest month total first, then largest held amount. Month totals of 500, 0 and 0 with 0, 20
    // and 90 held come out as the 500, the one holding 90 and the one holding 20. Lines equal in
    // both keep the order of the branches.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        if (a.monthTotal() != b.monthTotal())
            return a.monthTotal() > b.monthTotal();
        return a.heldAmount() > b.heldAmount();
    });
    return lines;
}

// Picks the lines whose oldest day has reached the warning limit or gone past the late one, and
// puts the longest wait on top. Equal ages keep the order that linesOf() gave them.
QList<Line> lateLines(const QList<Line> &lines)
{
    QList<Line> late;
    // With warnDays 3 and lateDays 5, an oldest age of 2 is left out and 3 gets in by the second
    // test. The first test only matters when lateDays is set well below warnDays: with 3 late and
    // 6 warn, an age of 4 gets in by it alone.
    for (const Line &l : lines)
        if (l.oldest() > l.limits.lateDays || l.oldest() >= l.limits.warnDays)
            late << l;
    std::stable_sort(late.begin(), late.end(), [](const Line &a, const Line &b) { return a.oldest() > b.oldest(); });
    return late;
}

// Gives a row for each month in calendar order, also for months without any entry, so that a table
// has no gaps. A past year has twelve rows; the current one stops at the present month, so April
// gives four. Entries are not told apart by branch: to get one branch's rows, pass only its
// months, as openBranch() collects them.
QList<MonthRow> monthRows(const QList<OverrunMonth> &months, int year)
{
    const QDate today = format::localNow().date();
    const int last = year < today.year() ? 12 : today.month();
    QList<MonthRow> rows;
    for (int m = 1; m <= last; ++m) {
        MonthRow r;
        // The month is padded to two digits so that it equals the key in the entries: 3 becomes
        // "2024-03", where "2024-3" would match nothing.
        r.month = QStringLiteral("%1-%2").arg(year).arg(m, 2, 10, QLatin1Char('0'));
        for (const OverrunMonth &o : months) {
            if (o.month != r.month)
                continue;
            if (o.scope == TransferScope::eOverruns)
                r.electronic += o.collected;
            else
                r.cash += o.collected;
            r.costs += o.costs;
            r.transfers += o.transfers;
        }
        rows << r;
    }
    return rows;
}

// Turns the lines into print rows in the order given, which is the order on screen when they come
// from the page. With one governorate chosen, it is passed once for the whole report and the rows
// name the branch alone; otherwise that argument is empty and each row carries its governorate
// after a dash.
reports::Report monthReport(const QList<Line> &lines, const QString &month)
{
    const std::optional<QString> selected = GovScope::selected();
    QList<reports::OverrunsRow> rows;
    for (const Line &l : lines)
        rows << reports::OverrunsRow{selected ? l.branch.name
                                              : l.branch.name + QStringLiteral(" — ") + names::bare(l.branch.governorate),
                                     l.cash,
                                     l.electronic,
                                     l.costs,
                                     l.heldAmount(),
                                     l.late()};
    return reports::overrunsReport(selected.value_or(QString()), QStringLiteral("شهر ") + format::monthLabel(month),
                                   rows);
}

// Prints one branch's year: its waiting days and its month rows, each in the order given. The two
// lists are independent, so either may be empty.
reports::Report yearReport(const BranchInfo &branch, const QList<PendingDay> &pending, const QList<MonthRow> &rows,
                           int year)
{
    QList<reports::OverrunsMonthRow> months;
    for (const MonthRow &r : rows)
        months << reports::OverrunsMonthRow{format::monthLabel(r.month), r.cash, r.electronic, r.costs,
                                            int(r.transfers)};
    QList<reports::OverrunsDayRow> days;
    // Any status other than ready is printed as open. The age is cast because it is a 64-bit
    // number and braces do not accept a narrowing conversion.
    for (const PendingDay &d : pending)
        days << reports::OverrunsDayRow{format::dayLabel(d.day), d.section(),
                                        d.status == SheetStatus::ready ? QStringLiteral("مجهّز للترحيل")
                                                                       : QStringLiteral("مفتوح"),
                                        d.amount, int(d.ageDays())};
    return reports::branchOverrunsReport(branch.shortName(), branch.governorate, days, months, year);
}

} // namespace admin_overruns

using admin_overruns::Hero;
using admin_overruns::Line;

namespace {

QColor red()
{
    return PaletteOf::overrun();
}
// Asked for each time a widget is made and not kept, so that widgets made after a change of theme
// take the new palette.
QColor accent2()
{
    return PaletteOf::pal().accent2;
}

// A card with a fixed icon and title and two texts that change. The texts start empty and are
// filled by set() on each apply(), so the same tile serves every month.
class Tile : public oversight::StripeCard
{
public:
    Tile(const QString &icon, const QString &titleText, QWidget *parent)
        : StripeCard(parent)
    {
        setObjectName(QStringLiteral("OverrunsTile"));
        auto *head = new QHBoxLayout;
        head->addWidget(oversight::glyph(icon, 22, red(), this));
        auto *t = label(titleText, 13.5, QFont::DemiBold, "muted", this, LabelFit::elide);
        head->addWidget(t, 1);
        column()->addLayout(head);
        value = label({}, 18, 800, "ink", this, LabelFit::elide);
        value->setObjectName(QStringLiteral("TileValue"));
        column()->addWidget(value);
        under = label({}, 12.5, QFont::Normal, "muted", this, LabelFit::elide);
        under->setObjectName(QStringLiteral("TileUnder"));
        column()->addWidget(under);
    }
    // The tint has to be passed on each call, also as no tint: the tile is reused, and a red one
    // must turn plain again when the next month has no alert.
    void set(const QString &v, const QString &u, bool alert)
    {
        value->setText(v);
        under->setText(u);
        setTint(alert ? std::optional<QColor>(red()) : std::nullopt);
        setProperty("alert", alert);
    }
    QLabel *value, *under;
};

// Writes a line's figures as one text that serves as its row's key in oversight::feed(), so a
// change in any of them gives another key. A figure newly shown on a card belongs here too. The
// limits are part of it because they decide the grade's colour, and the ages because they grow
// while the amounts stay the same.
QString lineKey(const Line &l)
{
    QString days;
    // A day "D" with an amount of 500 and an age of 2 adds "D:500:2,". Without the separators 1
    // and 23 would read the same as 12 and 3.
    for (const PendingDay &d : l.pending)
        days += d.day + QLatin1Char(':') + QString::number(d.amount) + QLatin1Char(':') + QString::number(d.ageDays()) +
                QLatin1Char(',');
    return l.branch.id + QLatin1Char('|') + l.branch.name + QLatin1Char('|') +
           QStringList{QString::number(l.cash),
                       QString::number(l.electronic),
                       QString::number(l.costs),
                       QString::number(l.costCount),
                       QString::number(l.transfers),
                       l.lastTransfer,
                       QString::number(l.yearTotal),
                       QString::number(l.limits.warnDays),
                       QString::number(l.limits.lateDays),
                       days}
               .join(QLatin1Char('|'));
}

// Everything shown is read from the line while the card is built. Only the open function is kept,
// so the line need not outlive the call.
QWidget *branchCard(QWidget *parent, const Line &l, std::function<void()> open)
{
    auto *card = new oversight::StripeCard(parent);
    card->setObjectName(QStringLiteral("OverrunsBranchCard"));
    card->setProperty("branchId", l.branch.id);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(oversight::glyph(QStringLiteral("report"), 22, red(), card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = label(l.branch.name, 15.5, 800, "ink", card, LabelFit::elide);
    name->setObjectName(QStringLiteral("LineName"));
    texts->addWidget(name);
    // The last transfer's day is formatted only when the month has a transfer; without one the
    // words say so instead.
    auto *sub = label(l.transfers > 0 ? QString::number(l.transfers) + QStringLiteral(" ترحيل • آخر ترحيل ") +
                                            format::dayLabel(l.lastTransfer)
                                      : QStringLiteral("لم يرحّل تجاوزات هذا الشهر"),
                      12.5, QFont::Normal, "muted", card, LabelFit::elide);
    sub->setObjectName(QStringLiteral("LineSub"));
    texts->addWidget(sub);
    head->addLayout(texts, 1);
    // A month without money shows a muted dash, so that red is kept for real amounts.
    auto *total = l.monthTotal() ? label(format::moneyIqd(l.monthTotal()), 15.5, 800, red(), card, LabelFit::elide)
                                 : label(QStringLiteral("—"), 15.5, 800, "muted", card, LabelFit::elide);
    total->setObjectName(QStringLiteral("LineTotal"));
    head->addWidget(total);
    card->column()->addLayout(head);
    auto *chips = new QWidget(card);
    auto *flow = new FlowLayout(chips, 6, 6);
    flow->addWidget(new TintChip(QStringLiteral("نقدية ") + format::money(l.cash), red(), chips));
    flow->addWidget(new TintChip(QStringLiteral("إلكترونية ") + format::money(l.electronic), red(), chips));
    // The number of costs follows in brackets only when there is one: three costs add " (3)" and
    // none add nothing.
    flow->addWidget(new TintChip(
        QStringLiteral("الكلف ") + format::money(l.costs) +
            (l.costCount ? QStringLiteral(" (") + QString::number(l.costCount) + QLatin1Char(')') : QString()),
        accent2(), chips));
    flow->addWidget(new TintChip(QStringLiteral("السنة ") + format::money(l.yearTotal), accent2(), chips));
    // Present only when days are waiting. As these are not tied to the chosen month, a card with a
    // dash for its total can still carry this chip.
    if (!l.pending.isEmpty()) {
        const CycleGrade g = l.grade();
        flow->addWidget(new TintChip(QStringLiteral("غير مرحّلة ") + format::money(l.heldAmount()) +
                                         QStringLiteral(" • ") + QString::number(l.pending.size()) +
                                         QStringLiteral(" يوم"),
                                     g == CycleGrade::none ? accent2() : admin_home::gradeColor(card, g), chips));
    }
    card->column()->addWidget(chips);
    card->setOnTap(std::move(open));
    return card;
}

QWidget *lateRow(QWidget *parent, const Line &l, std::function<void()> open)
{
    auto *row = new oversight::StripeCard(parent);
    row->setObjectName(QStringLiteral("LateRow"));
    row->setProperty("branchId", l.branch.id);
    // One colour for the badge and the reason text, taken from the oldest day's grade.
    const QColor c = admin_home::gradeColor(row, l.grade());
    auto *h = new QHBoxLayout;
    h->setSpacing(10);
    auto *badge = oversight::glyph(QStringLiteral("priority_high"), 18, c, row);
    badge->setFixedSize(30, 30);
    // The radius of 15 is half the fixed size of 30, which makes the badge a circle, so the two
    // must change together. HexArgb keeps the alpha in the text; the plain colour name would drop
    // it and give a solid background.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 15px;")
                             .arg(c.name(QColor::HexArgb), theme::alpha(c, 0.14).name(QColor::HexArgb)));
    h->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(l.branch.name, 14.5, 800, "ink", row, LabelFit::elide));
    // Needs a line with at least one waiting day, sorted as linesOf() leaves it, so that the first
    // entry is the day whose age oldest() gives.
    auto *why = label(QStringLiteral("أقدم يوم ") + format::dayLabel(l.pending.first().day) +
                          QStringLiteral(" — ينتظر ") + QString::number(l.oldest()) + QStringLiteral(" يوم دوام • ") +
                          QString::number(l.pending.size()) + QStringLiteral(" يوم غير مرحّل"),
                      12.5, QFont::DemiBold, c, row, LabelFit::elide);
    why->setObjectName(QStringLiteral("LateText"));
    texts->addWidget(why);
    h->addLayout(texts, 1);
    h->addWidget(label(format::moneyIqd(l.heldAmount()), 14.5, 800, "ink", row, LabelFit::elide));
    row->column()->addLayout(h);
    row->setOnTap(std::move(open));
    return row;
}

// The lines of one governorate, grouped by apply() and kept in the order of linesOf(). An empty
// name stands for the branches without a governorate.
struct GovFigures
{
    QString governorate;
    QList<Line> lines;
};

// A governorate's card; a tap takes it into view. The branches without a
// governorate (the first administrator's, until one is set) have a card of
// their own, "بلا محافظة", that no scope can show: a tap opens its branch when
// it holds one.
QWidget *govCard(QWidget *parent, const GovFigures &g, const std::function<void(const Line &)> &openBranch)
{
    auto *card = new oversight::StripeCard(parent);
    card->setObjectName(QStringLiteral("OverrunsGovCard"));
    card->setProperty("governorate", g.governorate);
    // Summed from the lines and not from the loaded months, so that the card agrees with the cards
    // of its branches.
    qint64 total = 0, cash = 0, e = 0, costs = 0, held = 0;
    int late = 0;
    for (const Line &l : g.lines) {
        total += l.monthTotal();
        cash += l.cash;
        e += l.electronic;
        costs += l.costs;
        held += l.heldAmount();
        late += l.late();
    }
    auto *head = new QHBoxLayout;
    head->addWidget(oversight::glyph(QStringLiteral("location_on"), 22, red(), card));
    head->addWidget(label(names::governorate(g.governorate), 16, 800, "ink", card, LabelFit::elide), 1);
    auto *sum = label(format::moneyIqd(total), 16, 800, red(), card, LabelFit::elide);
    sum->setObjectName(QStringLiteral("GovTotal"));
    head->addWidget(sum);
    card->column()->addLayout(head);
    auto *chips = new QWidget(card);
    auto *flow = new FlowLayout(chips, 6, 6);
    flow->addWidget(new TintChip(QString::number(g.lines.size()) + QStringLiteral(" فرع"), accent2(), chips));
    flow->addWidget(new TintChip(QStringLiteral("نقدية ") + format::money(cash), red(), chips));
    flow->addWidget(new TintChip(QStringLiteral("إلكترونية ") + format::money(e), red(), chips));
    flow->addWidget(new TintChip(QStringLiteral("الكلف ") + format::money(costs), accent2(), chips));
    flow->addWidget(new TintChip(QStringLiteral("غير مرحّلة ") + format::money(held), accent2(), chips));
    flow->addWidget(
        late ? new TintChip(QStringLiteral("متأخرة ") + QString::number(late) + QStringLiteral(" يوم"), red(), chips)
             : new TintChip(QStringLiteral("لا تأخير"), PaletteOf::pal().success, chips));
    card->column()->addWidget(chips);
    const QString gov = g.governorate;
    // The name is copied because the handler outlives g. A card of several branches without a
    // governorate gets no handler, as there is neither one scope nor one branch for a tap to go
    // to.
    if (!gov.isEmpty())
        card->setOnTap([card, gov] { attempt(card, action([gov] { GovScope::choose(gov); })); });
    else if (g.lines.size() == 1)
        card->setOnTap([openBranch, l = g.lines.first()] { openBranch(l); });
    return card;
}

} // namespace

// The violations page's body: built once, each month, load or scope put
// into its widgets in place.
class OverrunsBody : public QWidget
{
public:
    // Builds the widgets from top to bottom without figures. Until apply() has run, the tiles are
    // blank and lines is empty.
    OverrunsBody(OverrunsAdminPage *page, QWidget *parent)
        : QWidget(parent)
        , m_page(page)
    {
        setObjectName(QStringLiteral("OverrunsBody"));
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        oversight::Scroll s = oversight::scrollBody(this, 1100, QStringLiteral("OverrunsScroll"));
        scroll = s.area;
        inner = s.inner;
        outer->addWidget(scroll);
        auto *top = new QWidget(inner);
        auto *topRow = new FlowLayout(top, 12, 8);
        // The stepper and the print button call the page through this guarded pointer, so a click
        // does nothing once the page is gone.
        QPointer<OverrunsAdminPage> p(page);
        stepper = new MonthStepper(
            page->month(),
            [p](const QString &m) {
                if (p)
                    p->setMonth(m);
            },
            top);
        topRow->addWidget(stepper);
        print = new QPushButton(icons::icon(QStringLiteral("print"), red(), 18), QStringLiteral("معاينة وطباعة"), top);
        print->setObjectName(QStringLiteral("PrintOverruns"));
        print->setProperty("kind", QStringLiteral("tonal"));
        print->setStyleSheet(QStringLiteral("color: %1;").arg(red().name()));
        QObject::connect(print, &QPushButton::clicked, print, [p] {
            if (p)
                p->print();
        });
        topRow->addWidget(print);
        s.column->addWidget(top);
        hero = new Hero(inner);
        s.column->addWidget(hero);
        tilesBox = new QWidget(inner);
        tilesGrid = new QGridLayout(tilesBox);
        tilesGrid->setContentsMargins(0, 0, 0, 0);
        tilesGrid->setSpacing(12);
        tiles[0] = new Tile(QStringLiteral("account_balance_wallet"), QStringLiteral("غير مرحّلة الآن"), tilesBox);
        tiles[1] = new Tile(QStringLiteral("running_with_errors"), QStringLiteral("تأخير الترحيل"), tilesBox);
        tiles[2] = new Tile(QStringLiteral("storefront"), QStringLiteral("أفرع لديها تجاوزات"), tilesBox);
        tiles[3] = new Tile(QStringLiteral("outbox"), QStringLiteral("الترحيلات"), tilesBox);
        s.column->addWidget(tilesBox);
        empty = new EmptyState(QStringLiteral("storefront"), QStringLiteral("لا توجد أفرع بعد"), {}, inner);
        s.column->addWidget(empty);
        govHeading = oversight::heading(QStringLiteral("map"), QStringLiteral("حسب المحافظة"), red(), inner);
        s.column->addWidget(govHeading);
        govList = oversight::rows(inner, 12, QStringLiteral("GovList"));
        s.column->addWidget(govList);
        lateHeading = oversight::heading(QStringLiteral("running_with_errors"), QStringLiteral("تأخير ترحيل التجاوزات"),
                                         red(), inner);
        s.column->addWidget(lateHeading);
        lateList = oversight::rows(inner, 8, QStringLiteral("LateList"));
        s.column->addWidget(lateList);
        branchHeading = oversight::heading(QStringLiteral("storefront"), QString(), red(), inner);
        s.column->addWidget(branchHeading);
        branchList = oversight::rows(inner, 12, QStringLiteral("OverrunsBranchList"));
        s.column->addWidget(branchList);
        note = new QLabel(QStringLiteral("الكلف هنا كلف التجاوزات المرحّلة، النقدية والإلكترونية. الأيام غير المرحّلة "
                                         "تُحسب بأيام الدوام."),
                          inner);
        note->setObjectName(QStringLiteral("OverrunsNote"));
        note->setWordWrap(true);
        note->setFont(sized(12.5));
        tone(note, "muted");
        s.column->addWidget(note);
        s.column->addStretch(1);
        // So far the tiles are only children of the box; this first call puts them into the grid,
        // without waiting for a resize.
        placeTiles();
    }

    // Lays the four tiles in one row from a width of 860 up, and in two rows of two below it. The
    // last tile goes to row 0, column 3 or to row 1, column 1. m_perRow starts at 0, so the first
    // call does the work, while later ones return early unless the number per row changes.
    void placeTiles()
    {
        const int per = width() >= 860 ? 4 : 2;
        if (per == m_perRow)
            return;
        m_perRow = per;
        for (int i = 0; i < 4; ++i)
            tilesGrid->addWidget(tiles[i], i / per, i % per);
        // A grid keeps its columns once they have been used. After going from four to two, the
        // last two must lose their stretch or they would take up width while empty.
        for (int c = 0; c < 4; ++c)
            tilesGrid->setColumnStretch(c, c < per ? 1 : 0);
    }

    // Computes the lines and sets every widget from them. A director without a chosen governorate
    // gets the governorate cards; otherwise the late list and the branch cards are shown. All
    // three lists are fed on each call, those not in use with no rows, so that nothing of an
    // earlier view stays behind.
    void apply(const admin_overruns::Loaded &loaded, const QString &month)
    {
        lines = admin_overruns::linesOf(loaded, month);
        stepper->setMonth(month);
        const bool all = GovScope::director() && !GovScope::selected();
        qint64 cash = 0, e = 0, costs = 0, held = 0, year = 0, transfers = 0, costCount = 0;
        int days = 0, redDays = 0, orangeDays = 0, active = 0;
        for (const Line &l : lines) {
            cash += l.cash;
            e += l.electronic;
            costs += l.costs;
            held += l.heldAmount();
            days += int(l.pending.size());
            redDays += l.lateDays(CycleGrade::low);
            orangeDays += l.lateDays(CycleGrade::minimum);
            year += l.yearTotal;
            // The comparison counts as 0 or 1, so active ends up as the number of lines with money
            // in this month.
            active += l.monthTotal() > 0;
            transfers += l.transfers;
            costCount += l.costCount;
        }
        const QString label = format::monthLabel(month);
        const bool current = month == format::monthKey(format::localNow());
        // linesOf() leaves out the months after the chosen one, so the year's sum ends there. The
        // caption therefore names that month, or says "until today" when it is the current one.
        hero->set(QStringLiteral("تجاوزات ") + label, GovScope::label(), cash + e + costs,
                  (current ? QStringLiteral("السنة لغاية اليوم") : QStringLiteral("السنة لغاية ") + label) +
                      QStringLiteral("  ") + format::moneyIqd(year),
                  cash, e, costs);
        // The amount and the day count are tested separately: waiting days whose amounts add up to
        // 0 show no amount but are still counted below.
        tiles[0]->set(held ? format::moneyIqd(held) : QStringLiteral("لا يوجد"),
                      days ? QString::number(days) + QStringLiteral(" يوم مستلم في الأفرع")
                           : QStringLiteral("كل التجاوزات مرحّلة"),
                      false);
        // Three red and two orange days show 5 above and the split below. Only red days tint the
        // tile, so orange ones alone leave it plain.
        tiles[1]->set(redDays + orangeDays ? QString::number(redDays + orangeDays) + QStringLiteral(" يوم")
                                           : QStringLiteral("لا يوجد"),
                      QString::number(redDays) + QStringLiteral(" أحمر • ") + QString::number(orangeDays) +
                          QStringLiteral(" برتقالي"),
                      redDays > 0);
        tiles[2]->set(QString::number(active) + QStringLiteral(" من ") + QString::number(lines.size()),
                      QStringLiteral("رحّلت تجاوزات في ") + label, false);
        tiles[3]->set(QString::number(transfers), QString::number(costCount) + QStringLiteral(" كلفة مرحّلة"), false);

        const bool none = lines.isEmpty();
        empty->setVisible(none);
        QPointer<OverrunsAdminPage> page(m_page);
        // By governorate, when all of them are in view; the branches of none
        // after the four.
        QList<GovFigures> govs;
        QStringList groups = governorates();
        groups << QString();
        if (!none && all)
            for (const QString &g : std::as_const(groups)) {
                // A group without branches gets no card. The cards follow the order of groups and
                // not of the sums, so a governorate keeps its place from month to month.
                GovFigures f{g, {}};
                for (const Line &l : lines)
                    if (l.branch.governorate == g)
                        f.lines << l;
                if (!f.lines.isEmpty())
                    govs << f;
            }
        govHeading->setVisible(!none && all);
        govList->setVisible(!none && all);
        {
            // The key holds the key of each line in the card, so a change in a single branch
            // changes the key of its governorate.
            QStringList keys;
            for (const GovFigures &g : govs) {
                QString k = g.governorate;
                for (const Line &l : g.lines)
                    k += QLatin1Char('#') + lineKey(l);
                keys << k;
            }
            // The groups are copied into the function because it is handed to the list, which may
            // ask for a row after apply() has returned. The same holds for the two lists below.
            oversight::feed(govList, keys, [govs, page](QWidget *p, int i) {
                return govCard(p, govs.at(i), [page](const Line &l) {
                    if (page)
                        page->openBranch(l);
                });
            });
        }
        // One governorate: the late list and the branch cards.
        const QList<Line> late = !none && !all ? admin_overruns::lateLines(lines) : QList<Line>();
        // late is also empty while all governorates are in view, so these two tests hide the
        // section in that case as well as when nothing is late.
        lateHeading->setVisible(!late.isEmpty());
        lateList->setVisible(!late.isEmpty());
        {
            QStringList keys;
            for (const Line &l : late)
                keys << lineKey(l);
            oversight::feed(lateList, keys, [late, page](QWidget *p, int i) {
                const Line l = late.at(i);
                return lateRow(p, l, [page, l] {
                    if (page)
                        page->openBranch(l);
                });
            });
        }
        const QList<Line> shown = !none && !all ? lines : QList<Line>();
        branchHeading->setVisible(!shown.isEmpty());
        // The title label is found by its object name and used without a test, so
        // oversight::heading() has to keep giving it this name.
        branchHeading->findChild<QLabel *>(QStringLiteral("HeadingTitle"))
            ->setText(QStringLiteral("الأفرع — ") + label);
        branchList->setVisible(!shown.isEmpty());
        note->setVisible(!shown.isEmpty());
        {
            QStringList keys;
            for (const Line &l : shown)
                keys << lineKey(l);
            oversight::feed(branchList, keys, [shown, page](QWidget *p, int i) {
                const Line l = shown.at(i);
                // The index stops at 10, so every card from there on is given the same one.
                return new Entrance(qMin(i, 10),
                                    branchCard(p, l,
                                               [page, l] {
                                                   if (page)
                                                       page->openBranch(l);
                                               }),
                                    p);
            });
        }
    }

    // The result of the last apply(), in the order shown. The page's lines() and through it
    // print() read it from here.
    QList<Line> lines;
    OverrunsAdminPage *m_page;
    QScrollArea *scroll;
    QWidget *inner;
    MonthStepper *stepper;
    QPushButton *print;
    Hero *hero;
    QWidget *tilesBox;
    QGridLayout *tilesGrid;
    Tile *tiles[4];
    EmptyState *empty;
    QWidget *govHeading, *lateHeading, *branchHeading;
    ShowMore *govList, *lateList, *branchList;
    QLabel *note;
    int m_perRow = 0;

protected:
    // The number of tiles per row depends on the width alone, so this is the one event that has to
    // check it again.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        placeTiles();
    }
};

namespace {
// Gives null while the view shows something other than the body, so callers test the result or
// pass the null on. A dynamic_cast is needed because OverrunsBody has no Q_OBJECT, which
// qobject_cast requires.
OverrunsBody *bodyOf(LoadedView *v)
{
    return dynamic_cast<OverrunsBody *>(v->content());
}

// Lets through the cash and the electronic overruns. The load filters with it, so linesOf() can
// add any waiting day it finds without looking at the channel.
bool violationsDay(const PendingDay &d)
{
    const TransferScope s = scope(d.channel);
    return s == TransferScope::overruns || s == TransferScope::eOverruns;
}
} // namespace

// ---- OverrunsAdminPage ------------------------------------------------------------------------

OverrunsAdminPage::OverrunsAdminPage(QWidget *parent)
    : QWidget(parent)
    , m_month(format::monthKey(format::localNow()))
{
    setObjectName(QStringLiteral("OverrunsAdminPage"));
    setWindowTitle(QStringLiteral("التجاوزات"));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(QStringLiteral("التجاوزات"), this);
    m_bar->setTitleColor(PaletteOf::overrun(), true);
    m_bar->addActionWidget(new GovChip(false, m_bar));
    col->addWidget(m_bar);
    // The load holds the year it reads, never the page.
    m_loadYear = std::make_shared<int>(year());
    std::function<QCoro::Task<admin_overruns::Loaded>()> load =
        [yearOf = m_loadYear]() -> QCoro::Task<admin_overruns::Loaded> {
        // Copied once before the first wait: setMonth() may write another year into the shared int
        // while the load is suspended, and both ends of the range below must belong to the same
        // year.
        const int y = *yearOf;
        Cloud &cloud = Cloud::instance();
        admin_overruns::Loaded data;
        // The reads follow one another and the data is returned only after the last, so the view
        // is never given branches without their months.
        auto branches = cloud.management().branches();
        data.branches = co_await std::move(branches);
        auto months = cloud.management().overrunsByMonth(admin_home::yearFrom(y), admin_home::yearTo(y));
        data.months = co_await std::move(months);
        auto pending = cloud.management().pendingDays();
        const QList<PendingDay> all = co_await std::move(pending);
        for (const PendingDay &d : all)
            if (violationsDay(d))
                data.pending << d;
        auto limits = cloud.management().limits();
        data.limits = co_await std::move(limits);
        if (GovScope::director()) {
            auto every = cloud.management().allLimits();
            data.allLimits = co_await std::move(every);
        }
        co_return data;
    };
    std::function<QWidget *(QWidget *, const admin_overruns::Loaded &, LoadedView::Reload)> build =
        [this](QWidget *parent, const admin_overruns::Loaded &data, LoadedView::Reload) -> QWidget * {
        auto *body = new OverrunsBody(this, parent);
        // The month is read now and not when the load began, so stepping to another month while
        // waiting is taken into account.
        body->apply(data, m_month);
        return body;
    };
    // The key joins the year and the version, as in "2024/0". Either part changing asks for a
    // load: another year gives "2025/0" and a refresh gives "2024/1".
    m_view = new LoadedView(load, build, QVariant(QStringLiteral("%1/%2").arg(year()).arg(m_version)), this);
    // A later load fills the present body, which keeps the stepper and the scroll area in place.
    // False reports that the content was no body and nothing was filled.
    m_view->setUpdate<admin_overruns::Loaded>([this](QWidget *content, const admin_overruns::Loaded &data) {
        auto *body = dynamic_cast<OverrunsBody *>(content);
        if (!body)
            return false;
        body->apply(data, m_month);
        return true;
    });
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view, [this] {
        ++m_version;
        m_view->setKey(QStringLiteral("%1/%2").arg(year()).arg(m_version));
    });
    oversight::followTheme(this);
    connect(&Repo::instance(), &Repo::changed, this, &OverrunsAdminPage::follow);
}

void OverrunsAdminPage::setMonth(const QString &month)
{
    if (month == m_month)
        return;
    // Has to be taken before m_month is written, because year() follows it. The shared year must
    // in turn be written before setKey(), since the load started by the new key reads it.
    const int before = year();
    m_month = month;
    *m_loadYear = year();
    if (year() != before) {
        // Another year: load it (the stepper shows the month meanwhile).
        if (OverrunsBody *b = bodyOf(m_view))
            b->stepper->setMonth(month);
        m_view->setKey(QStringLiteral("%1/%2").arg(year()).arg(m_version));
        // The loaded rows are still those of the other year. Going on to apply() would let
        // linesOf() count all of 2024's rows into yearTotal for "2025-01", as they sort before it.
        return;
    }
    apply();
}

// Draws again from the data already loaded. Without a body or a value there is nothing to do, as
// the builder calls the body's apply() itself when the load arrives.
void OverrunsAdminPage::apply()
{
    if (OverrunsBody *b = bodyOf(m_view))
        if (const auto *data = m_view->value<admin_overruns::Loaded>())
            b->apply(*data, m_month);
}

// Only a change that touches the settings table draws the page again. No load is needed, because
// apply() asks GovScope for the scope each time and filters the loaded branches by it.
void OverrunsAdminPage::follow()
{
    if (Repo::instance().changedTables().contains(QStringLiteral("settings")))
        apply();
}

// Empty until a body exists, which print() rules out before it calls this.
QList<Line> OverrunsAdminPage::lines() const
{
    OverrunsBody *b = bodyOf(m_view);
    return b ? b->lines : QList<Line>();
}

QWidget *OverrunsAdminPage::body() const
{
    return bodyOf(m_view);
}

// Null until a body exists, so callers have to test it.
MonthStepper *OverrunsAdminPage::stepper() const
{
    OverrunsBody *b = bodyOf(m_view);
    return b ? b->stepper : nullptr;
}

QCoro::Task<> OverrunsAdminPage::print()
{
    if (!bodyOf(m_view))
        co_return;
    // The lines and the month are copied before the wait, so the report holds what was on screen
    // at the click even if the month is changed while the preview is open.
    const QList<Line> shown = lines();
    const QString month = m_month;
    auto t = oversight::preview(this, [shown, month] { return admin_overruns::monthReport(shown, month); });
    co_await std::move(t);
}

void OverrunsAdminPage::openBranch(const Line &line)
{
    const auto *data = m_view->value<admin_overruns::Loaded>();
    if (!data)
        return;
    QList<OverrunMonth> months;
    // Takes the branch's rows from the whole loaded year, where the line itself stops at the
    // chosen month. The waiting days and limits come from the line, as linesOf() has already
    // matched them to the branch.
    for (const OverrunMonth &m : data->months)
        if (m.branchId == line.branch.id)
            months << m;
    admin_home::open(this, new BranchOverrunsPage(line.branch, year(), months, line.pending, line.limits));
}

} // namespace ui
