/*
 * Loads one period's figures and shows them as ranked cards, for a month or a year, by percent or
 * by amount. The page holds the choice; its body holds the last data loaded and the entries ranked
 * from it. A control calls a setter on the page, which changes the choice and calls rebuild; that
 * gives the view the period's key and refreshes the body over the data it has. New data enters
 * through Body::apply, which may first move the page's governorate. The printed report takes its
 * rows from the entries the body last ranked.
 */
#include "ui/management/ranking.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/reports/oversight.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/page_body.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/segments.h"
#include "ui/frame/show_more.h"
#include "ui/frame/widgets.h"
#include "ui/management/shared.h"
#include "ui/management/standing_card.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_select.h"
#include "ui/management/grow_bar.h"
#include "ui/frame/scroll_body.h"
#include "ui/management/tint_chip.h"
#include "ui/management/oversight_parts.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using namespace models;

namespace ui {

namespace ranking {

// Each call is made after the one before it has been awaited, and an exception from one of them
// ends the load without a partial result. For an account that is not a director, allLimits keeps
// its default value.
QCoro::Task<RankingData> load(QString firstDay, QString lastDay)
{
    RankingData data;
    Cloud &cloud = Cloud::instance();
    auto branches = cloud.management().branches();
    data.branches = co_await std::move(branches);
    const QList<TransferScope> scopes{TransferScope::cash, TransferScope::electronic};
    auto collection = cloud.management().collection(firstDay, lastDay, scopes);
    data.collection = co_await std::move(collection);
    auto limits = cloud.management().limits();
    data.limits = co_await std::move(limits);
    if (GovScope::director()) {
        auto all = cloud.management().allLimits();
        data.allLimits = co_await std::move(all);
    }
    RankingData out = data;
    co_return out;
}

QString gradeChipText(std::optional<double> percent, CycleGrade grade)
{
    // The grade decides before the percent is looked at: with no grade, a percent that is present
    // is not shown. Another grade without a percent gets a dash from admin_home::pct.
    if (grade == CycleGrade::none)
        return QStringLiteral("بلا دورة");
    return admin_home::pct(percent) + QStringLiteral("  ") + label(grade);
}

} // namespace ranking

// ---- the page's body ---------------------------------------------------------------------------

class RankingPage::Body : public QScrollArea
{
public:
    // Builds the controls once and without values; refresh fills them in. The list is not made
    // here, because its rows need data, so m_inner and m_col are kept for adding it later.
    Body(RankingPage *page, QWidget *parent)
        : QScrollArea(parent)
        , m_page(page)
    {
        setObjectName(QStringLiteral("RankingBody"));
        setUpScrollArea(this);
        auto *inner = new QWidget;
        auto *col = new QVBoxLayout(inner);
        col->setContentsMargins(16, 16, 16, 16 + barRoom(page));
        col->setSpacing(12);
        const bool director = GovScope::director();
        // For other accounts m_kind stays null, which is why refresh tests it before use.
        if (director) {
            m_kind = new Segments({{QStringLiteral("branches"), QStringLiteral("الأفرع"), QStringLiteral("storefront"), {}},
                                   {QStringLiteral("governorates"), QStringLiteral("المحافظات"), QStringLiteral("map"), {}}},
                                  inner);
            m_kind->setObjectName(QStringLiteral("RankingKind"));
            connect(m_kind, &Segments::chosen, this,
                    [page](const QString &v) { page->setGovernorates(v == QLatin1String("governorates")); });
            col->addWidget(m_kind);
        }
        auto *controls = new QWidget(inner);
        controls->setObjectName(QStringLiteral("RankingControls"));
        auto *flow = new FlowLayout(controls, 10, 10);
        m_basis = new Segments({{QStringLiteral("percent"), QStringLiteral("حسب النسبة"), QStringLiteral("donut_large"), {}},
                                {QStringLiteral("amount"), QStringLiteral("حسب المبلغ"), QStringLiteral("payments"), {}}},
                               controls);
        m_basis->setObjectName(QStringLiteral("RankingBasis"));
        connect(m_basis, &Segments::chosen, this,
                [page](const QString &v) { page->setByPercent(v == QLatin1String("percent")); });
        m_period = new Segments({{QStringLiteral("month"), QStringLiteral("شهري"), {}, {}},
                                 {QStringLiteral("year"), QStringLiteral("سنوي"), {}, {}}},
                                controls);
        m_period->setObjectName(QStringLiteral("RankingPeriod"));
        connect(m_period, &Segments::chosen, this,
                [page](const QString &v) { page->setYearly(v == QLatin1String("year")); });
        m_stepper = new MonthStepper(page->month(), [page](const QString &m) { page->setMonth(m); }, controls);
        m_stepper->setObjectName(QStringLiteral("RankingMonth"));
        m_yearBox = new QWidget(controls);
        m_yearBox->setObjectName(QStringLiteral("RankingYear"));
        auto *yr = new QHBoxLayout(m_yearBox);
        yr->setContentsMargins(0, 0, 0, 0);
        yr->setSpacing(4);
        // In a right-to-left row the first button added lies on the right, so the previous year
        // takes the right-hand chevron and the next year the left-hand one.
        m_prevYear = iconButton(QStringLiteral("chevron_right"), 24, m_yearBox);
        m_prevYear->setObjectName(QStringLiteral("previousYear"));
        m_prevYear->setToolTip(QStringLiteral("السنة السابقة"));
        m_prevYear->setAccessibleName(QStringLiteral("السنة السابقة"));
        m_prevYear->setFocusPolicy(Qt::StrongFocus);
        m_yearLabel = new QLabel(m_yearBox);
        m_yearLabel->setFont(sized(16, 800));
        tone(m_yearLabel, "ink");
        m_nextYear = iconButton(QStringLiteral("chevron_left"), 24, m_yearBox);
        m_nextYear->setObjectName(QStringLiteral("nextYear"));
        m_nextYear->setToolTip(QStringLiteral("السنة التالية"));
        m_nextYear->setAccessibleName(QStringLiteral("السنة التالية"));
        m_nextYear->setFocusPolicy(Qt::StrongFocus);
        yr->addWidget(m_prevYear);
        yr->addWidget(m_yearLabel);
        yr->addWidget(m_nextYear);
        connect(m_prevYear, &QPushButton::clicked, this, [page] { page->setYear(page->year() - 1); });
        // The current year is the last one offered. The same limit stands in refresh, which
        // disables the button, and in setYear, which refuses a later year; change them together.
        connect(m_nextYear, &QPushButton::clicked, this, [page] {
            if (page->year() < format::localNow().date().year())
                page->setYear(page->year() + 1);
        });
        m_print = oversight::controlButton(QStringLiteral("print"), QStringLiteral("معاينة وطباعة"), "tonal", controls);
        m_print->setObjectName(QStringLiteral("RankingPrint"));
        // The returned task is dropped here. A QCoro task starts at once and runs on without being
        // awaited.
        connect(m_print, &QPushButton::clicked, this, [page] { page->print(); });
        flow->addWidget(m_basis);
        flow->addWidget(m_period);
        flow->addWidget(m_stepper);
        flow->addWidget(m_yearBox);
        flow->addWidget(m_print);
        col->addWidget(controls);
        m_note = new QLabel(inner);
        m_note->setObjectName(QStringLiteral("RankingNote"));
        m_note->setWordWrap(true);
        m_note->setFont(sized(13));
        tone(m_note, "muted");
        col->addWidget(m_note);
        m_empty = new EmptyState(QStringLiteral("leaderboard"), QStringLiteral("لا توجد أفرع لعرضها"), {}, inner);
        col->addWidget(m_empty);
        // This stretch has to stay the last item of the column: refresh inserts the list at
        // count() - 1, which is the place just before it.
        col->addStretch(1);
        m_inner = inner;
        m_col = col;
        restyle(inner);
        setWidget(new PageBody(inner, 1000));
    }

    // The order matters. fitGovernorate may change the page's choice, and refresh reads that
    // choice; the other way round, the cards would be ranked for the governorate in view before
    // the fit.
    void apply(const RankingData &data)
    {
        m_data = data;
        m_page->fitGovernorate(data);
        refresh();
    }

    // Brings the controls, the note and the cards in line with the page's choice, using the data
    // already held. It starts no load, so it can be called after any change of choice.
    void refresh()
    {
        const Choice &c = m_page->choice();
        // Read once, so that the year limit, the note and the ranking all go by the same day even
        // around midnight.
        const QDate today = format::localNow().date();
        if (m_kind)
            m_kind->setSelected(c.governorates ? QStringLiteral("governorates") : QStringLiteral("branches"));
        m_basis->setSelected(c.byPercent ? QStringLiteral("percent") : QStringLiteral("amount"));
        m_period->setSelected(c.yearly ? QStringLiteral("year") : QStringLiteral("month"));
        m_stepper->setMonth(c.month);
        m_stepper->setVisible(!c.yearly);
        m_yearBox->setVisible(c.yearly);
        m_yearLabel->setText(QStringLiteral("سنة ") + QString::number(c.year));
        m_nextYear->setEnabled(c.year < today.year());
        const QString note = noteFor(c, today);
        m_note->setText(note);
        m_note->setVisible(!note.isEmpty());
        m_shown = standings(m_data, c, today, GovScope::director());
        m_empty->setVisible(m_shown.isEmpty());
        // The largest amount among the shown entries, handed to new and updated cards alike. It
        // starts at 0, so an empty list gives 0 and it is never negative.
        qint64 max = 0;
        for (const Standing &s : m_shown)
            max = std::max(max, s.amount);
        // Rows by place: a card takes its new entry in place (only its parts
        // differ by the basis and the kind of entry).
        QStringList keys;
        // A key is the place, then the basis and the kind: the first branch by percent is "0|pb",
        // by amount "0|ab", and the first governorate by percent "0|pg". Basis and kind belong in
        // the key because a card receives them in its constructor and set() has no argument for
        // them. A new month with the same number of entries leaves the keys as they were.
        const QString kind = QString(c.byPercent ? QLatin1Char('p') : QLatin1Char('a')) + (c.governorates ? QLatin1Char('g') : QLatin1Char('b'));
        for (qsizetype i = 0; i < m_shown.size(); ++i)
            keys << QString::number(i) + QLatin1Char('|') + kind;
        // The builder and the updater capture copies, since rows asked for later are built after
        // this function has returned and m_shown may have changed by then.
        const QList<Standing> list = m_shown;
        const bool byPercent = c.byPercent, govs = c.governorates;
        ItemBuilder item = [list, byPercent, govs, max](QWidget *parent, int i) -> QWidget * {
            auto *card = new StandingCard(i + 1, list.at(i), byPercent, max, govs, parent);
            // The index given to Entrance stops at 10, so the rows at index 10 and 24 get the same
            // one. cardOf relies on this nesting with static casts: a row must be an Entrance
            // whose child is a StandingCard.
            return new Entrance(qMin(i, 10), card, parent);
        };
        // The first refresh creates the list; later ones give the same list new keys, a new
        // builder and an updater that writes a row's place, entry and maximum into its card.
        if (!m_list) {
            m_list = new ShowMore(int(list.size()), item, 10, m_inner);
            m_list->setObjectName(QStringLiteral("RankingList"));
            m_list->setKeys(keys);
            m_col->insertWidget(m_col->count() - 1, m_list);
        } else {
            m_list->updateRows(keys, item, [list, max](QWidget *row, int i) {
                cardOf(row)->set(i + 1, list.at(i), max);
            });
        }
    }

    // The card a row of the list shows.
    static StandingCard *cardOf(QWidget *row) { return static_cast<StandingCard *>(static_cast<Entrance *>(row)->child()); }

    const QList<Standing> &shown() const { return m_shown; }
    ShowMore *list() const { return m_list; }
    MonthStepper *stepper() const { return m_stepper; }
    QPushButton *nextYear() const { return m_nextYear; }
    QPushButton *previousYear() const { return m_prevYear; }
    const RankingData &data() const { return m_data; }

private:
    RankingPage *m_page;
    // The last result loaded. It is kept whole, so a change of basis, kind or governorate can be
    // ranked from it without a new load.
    RankingData m_data;
    // The entries in the order last drawn; the page's shown() and report() read them from here.
    QList<Standing> m_shown;
    Segments *m_kind = nullptr;
    Segments *m_basis;
    Segments *m_period;
    MonthStepper *m_stepper;
    QWidget *m_yearBox;
    QPushButton *m_prevYear;
    QLabel *m_yearLabel;
    QPushButton *m_nextYear;
    QPushButton *m_print;
    QLabel *m_note;
    EmptyState *m_empty;
    QWidget *m_inner;
    QVBoxLayout *m_col;
    // Null until the first refresh.
    ShowMore *m_list = nullptr;
};

// ---- RankingPage -------------------------------------------------------------------------------

RankingPage::RankingPage(QWidget *parent)
    : RankingPage(ranking::Load(ranking::load), parent)
{
}

// Takes the load as an argument, so the page can run on another source of data; the other
// constructor passes ranking::load.
RankingPage::RankingPage(ranking::Load load, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RankingPage"));
    setWindowTitle(QStringLiteral("ترتيب المبيعات"));
    setProperty("ownAppBar", true);
    const QDate today = format::localNow().date();
    m_choice.month = format::monthKey(format::localNow());
    m_choice.year = today.year();
    m_choice.governorate = GovScope::selected().value_or(ui::governorates().first());
    m_governorateAsked = GovScope::selected().has_value();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(QStringLiteral("ترتيب المبيعات"), this);
    col->addWidget(m_bar);
    // One of the two widgets is made and the other pointer stays null. rebuild and fitGovernorate
    // take a null m_govSelect to mean that there is no picker to update.
    if (GovScope::director()) {
        // A pick without a value is ignored. An empty string is a value, though, and stands for
        // the branches that have no governorate.
        m_govSelect = new GovSelect(m_choice.governorate, [this](const std::optional<QString> &g) {
            if (g)
                setGovernorate(*g);
        }, {QString(), false, false}, m_bar);
        m_govSelect->setObjectName(QStringLiteral("RankingGovernorate"));
        m_bar->addActionWidget(m_govSelect);
    } else {
        m_chip = new GovChip(false, m_bar);
        m_bar->addActionWidget(m_chip);
    }
    QPointer<RankingPage> self(this);
    // The period is read from the choice when a load runs, not when the page is built, so one
    // function serves each later period. For the year 2024 the days are 2024-01-01 and 2024-12-31.
    // The captures are used before the co_await and only locals after it, because captures live in
    // the lambda object and not in the coroutine's frame.
    std::function<QCoro::Task<RankingData>()> run = [self, load]() -> QCoro::Task<RankingData> {
        QString first, last;
        if (self) {
            if (self->m_choice.yearly) {
                first = admin_home::yearFrom(self->m_choice.year);
                last = admin_home::yearTo(self->m_choice.year);
            } else {
                std::tie(first, last) = format::monthRange(self->m_choice.month);
            }
        }
        auto task = load(first, last);
        RankingData data = co_await std::move(task);
        co_return data;
    };
    m_view = LoadedView::ofBody<Body, RankingData>(
        run, [this](QWidget *parent) { return new Body(this, parent); }, key(), this);
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view);
    connect(&Repo::instance(), &Repo::changed, this, &RankingPage::follow);
    rebuild();
}

// Names the period to load: "m/" or "y/", then the month key, then the year. Basis, kind and
// governorate are left out because they need no other data; a new choice that does change what is
// loaded has to be added here.
QString RankingPage::key() const
{
    return (m_choice.yearly ? QStringLiteral("y/") : QStringLiteral("m/")) + m_choice.month + QLatin1Char('/')
         + QString::number(m_choice.year);
}

// The cast gives null when the view has no content or shows another kind of widget. The accessors
// below pass that null on, so callers have to expect it.
RankingPage::Body *RankingPage::bodyWidget() const { return dynamic_cast<Body *>(m_view->content()); }
QWidget *RankingPage::body() const { return bodyWidget(); }
ShowMore *RankingPage::list() const { return bodyWidget() ? bodyWidget()->list() : nullptr; }
MonthStepper *RankingPage::monthStepper() const { return bodyWidget() ? bodyWidget()->stepper() : nullptr; }
QPushButton *RankingPage::nextYearButton() const { return bodyWidget() ? bodyWidget()->nextYear() : nullptr; }
QPushButton *RankingPage::previousYearButton() const { return bodyWidget() ? bodyWidget()->previousYear() : nullptr; }

// Rows not placed yet are skipped, so the result can be shorter than visibleRows().
QList<StandingCard *> RankingPage::cards() const
{
    QList<StandingCard *> out;
    if (ShowMore *l = list())
        for (int i = 0; i < l->visibleRows(); ++i)
            // Rows asked for by "more" are placed on the next turn of the loop.
            if (QWidget *r = l->row(i))
                out << Body::cardOf(r);
    return out;
}

// For accounts without the picker, the refresh that follows reads GovScope::selected() anew. A
// director's governorate stays the one in the page's own choice.
void RankingPage::follow()
{
    // A governorate chosen through the chip: the last result re-cut.
    if (!Repo::instance().changedTables().contains(QStringLiteral("settings")))
        return;
    rebuild();
}

// The shared last step of the setters, to be called after m_choice has changed. The picker is
// hidden while governorates themselves are ranked. The body is looked up after setKey and may be
// missing, as before the first result; then only the picker and the key are set.
void RankingPage::rebuild()
{
    if (m_govSelect) {
        m_govSelect->setSelected(m_choice.governorate);
        m_govSelect->setVisible(!m_choice.governorates);
    }
    m_view->setKey(key());
    if (Body *b = bodyWidget())
        b->refresh();
}

void RankingPage::setYearly(bool on)
{
    // Apart from saving work, this ends a possible circle: refresh sets the segments, and if one
    // reported that value back, it would stop here.
    if (m_choice.yearly == on)
        return;
    m_choice.yearly = on;
    rebuild();
}

void RankingPage::setByPercent(bool on)
{
    if (m_choice.byPercent == on)
        return;
    m_choice.byPercent = on;
    rebuild();
}

void RankingPage::setGovernorates(bool on)
{
    // Turned off before the comparison, so that for other accounts the call changes nothing when
    // branches are already ranked.
    if (!GovScope::director())
        on = false;
    if (m_choice.governorates == on)
        return;
    m_choice.governorates = on;
    rebuild();
}

QString RankingPage::openingGovernorate(const RankingData &data, const QString &current)
{
    const auto holds = [&data](const QString &g) {
        return std::any_of(data.branches.begin(), data.branches.end(),
                           [&g](const BranchInfo &b) { return b.governorate == g; });
    };
    if (holds(current))
        return current;
    // The order of ui::governorates() decides, not that of the branches. If the current one has no
    // branch and the second and third of the list do, the second is returned.
    for (const QString &g : ui::governorates())
        if (holds(g))
            return g;
    // Qt treats a null and an empty string as equal, so this finds branches whose governorate is
    // empty. Without such a branch either, the current one stays.
    return holds(QString()) ? QString() : current;
}

// Called by Body::apply for each result. It writes m_choice directly and does not call rebuild,
// since apply refreshes the body right afterwards.
void RankingPage::fitGovernorate(const RankingData &data)
{
    if (!m_govSelect)
        return;
    const bool none = std::any_of(data.branches.begin(), data.branches.end(),
                                  [](const BranchInfo &b) { return b.governorate.isEmpty(); });
    // The look is set before the selection, so that the entry for branches without a governorate
    // is on offer when the empty one gets selected.
    m_govSelect->setLook({QString(), false, false, none});
    // The flag stays false after this, so a later load can move the governorate again until one is
    // picked. A governorate that was asked for is kept even when no branch is in it.
    if (!m_governorateAsked)
        m_choice.governorate = openingGovernorate(data, m_choice.governorate);
    m_govSelect->setSelected(m_choice.governorate);
}

void RankingPage::setGovernorate(const QString &governorate)
{
    // Set before the comparison: picking the governorate already in view changes nothing on
    // screen, but still keeps later loads from moving it.
    m_governorateAsked = true;
    if (m_choice.governorate == governorate)
        return;
    m_choice.governorate = governorate;
    rebuild();
}

void RankingPage::setMonth(const QString &month)
{
    // Month keys are compared as text, which follows the calendar only while they start with the
    // year and have a fixed width. A month after the current one is ignored.
    if (m_choice.month == month || month > format::monthKey(format::localNow()))
        return;
    m_choice.month = month;
    rebuild();
}

void RankingPage::setYear(int year)
{
    // Years after the current one are ignored; there is no lower limit.
    if (m_choice.year == year || year > format::localNow().date().year())
        return;
    m_choice.year = year;
    rebuild();
}

// The leading :: reaches the global namespace standings, which shares its name with this class's
// own method.
int RankingPage::doneMonths() const { return ::standings::doneMonths(m_choice.year, format::localNow().date()); }

bool RankingPage::sorter(const Standing &a, const Standing &b, bool byPercent)
{
    return ::standings::sorter(a, b, byPercent);
}

QList<Standing> RankingPage::standings(const RankingData &data, const Choice &choice, const QDate &today,
                                       bool director)
{
    // Works on a copy in which ranking by governorate survives only for a director; for another
    // account the same choice ranks branches.
    Choice c = choice;
    c.governorates = choice.governorates && director;
    // Although the method is static, its result does not depend on the arguments alone: for
    // accounts other than a director's it reads the scope in force at the time of the call.
    const std::optional<QString> scope = director ? std::optional<QString>(choice.governorate) : GovScope::selected();
    return ::standings::rank(data, c, today, scope);
}

QString RankingPage::noteFor(const Choice &choice, const QDate &today)
{
    if (!choice.yearly || !choice.byPercent)
        return {};
    // The sentence depends on this count. With 0 it says that no month is finished yet, with 1 it
    // ends in the singular word and with 5 in the plural one.
    const int done = ::standings::doneMonths(choice.year, today);
    if (done == 0)
        return QStringLiteral("لا يوجد شهر مكتمل بعد في هذه السنة لحساب النسبة السنوية.");
    return QStringLiteral("النسبة السنوية محسوبة على الأشهر المكتملة: ") + QString::number(done) + QLatin1Char(' ')
         + (done == 1 ? QStringLiteral("شهر") : QStringLiteral("أشهر")) + QLatin1Char('.');
}

// Returns a copy, which stays valid after the next refresh; it is empty while there is no body.
QList<Standing> RankingPage::shown() const { return bodyWidget() ? bodyWidget()->shown() : QList<Standing>{}; }

QString RankingPage::note() const { return noteFor(m_choice, format::localNow().date()); }

reports::Report RankingPage::report() const
{
    // The governorate the report is given: the scope's for other accounts, the picked one for a
    // director's branches. It stays empty when the scope has none or when governorates are ranked.
    QString governorate;
    if (!GovScope::director())
        governorate = GovScope::selected().value_or(QString());
    else if (!m_choice.governorates)
        governorate = m_choice.governorate;
    const QString period = m_choice.yearly ? QStringLiteral("سنة ") + QString::number(m_choice.year)
                                           : QStringLiteral("شهر ") + format::monthLabel(m_choice.month);
    QList<reports::RankingRow> rows;
    // Takes the entries already drawn and does not rank again, so rows and order are those of the
    // cards. Before the first result there are no rows.
    for (const Standing &s : shown())
        rows << reports::RankingRow{s.name, s.governorate, s.cycle, s.amount, s.pct,
                                    s.grade == CycleGrade::none ? QStringLiteral("بلا دورة") : label(s.grade)};
    return reports::rankingReport(m_choice.byPercent, governorate, m_choice.governorates, period, rows);
}

// Hands over a function and not a finished report, so the report is built from the page's state at
// the moment preview calls it.
QCoro::Task<> RankingPage::print()
{
    return oversight::preview(this, [this] { return report(); });
}

} // namespace ui
