/*
 * Lists the accounts reserved in a chosen place and period, and previews them as a report. The
 * setters change one shared set of filters and then call reload(), which gives the view a new key
 * made from them. The view's loader runs load(), and the result goes either to update(), which
 * alters the shown content in place, or to build(), which makes it anew. build() leaves named
 * widgets, a builtFor property and the lists it used, and update() depends on these to judge what
 * it can keep. report() combines the view's loaded value with the current filters, so there is
 * nothing to print until a value has arrived.
 */
#include "ui/sysadmin/sys_reservations.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "printing/reports/period.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/page_body.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/show_more.h"
#include "ui/sysadmin/accounts_data.h"
#include "ui/sysadmin/choice.h"
#include "ui/sysadmin/where.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/labels.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/widgets.h"
#include "ui/frame/scroll_body.h"
#include "ui/reports/report_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using namespace models;

namespace ui {

namespace {

// Compares position by position, so the same branches in another order count as different.
// update() relies on this check before it keeps rows: an entry's key holds the branch's id and not
// its name, so a renamed branch has to force a new build.
bool sameBranches(const QList<BranchInfo> &a, const QList<BranchInfo> &b)
{
    // The form with both end iterators returns false for lists of different length instead of
    // reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const BranchInfo &x, const BranchInfo &y) {
        return x.id == y.id && x.name == y.name && x.governorate == y.governorate && x.monthlyCycle == y.monthlyCycle
            && x.disabled == y.disabled;
    });
}

// An entry's key: everything it shows but its number (each text after its
// length, so no two entries read alike). Made only for the entries shown.
RowKey entryKeys(const QList<ReservedAccount> &rows)
{
    // The lambda holds its own QList, which shares its data with the caller's, so the keys can
    // still be made after the caller's list is gone.
    return [rows](int i) {
        const ReservedAccount &r = rows.at(i);
        QString k;
        // Room for the four texts and their four length marks, with a little to spare, so the
        // appends below need not grow the string.
        k.reserve(r.accountNo.size() + r.holder.size() + r.reservedOn.size() + r.branchId.size() + 8);
        for (const QString *part : {&r.accountNo, &r.holder, &r.reservedOn, &r.branchId}) {
            // Without the length, account "12" with holder "3" and account "1" with holder "23"
            // would both read "123"; with it they start with 2 and 1. The cap keeps the length
            // within one UTF-16 unit.
            k += QChar(char16_t(qMin<qsizetype>(part->size(), 0xFFFF)));
            k += *part;
        }
        return k;
    };
}

// Both build() and update() take the line from here, so update() can compare the label's text with
// a fresh one to see whether it changed.
QString countText(qsizetype count, const QString &period)
{
    return QString::number(count) + u" حساب حُجز — "_s + period;
}

// If an id came twice, the later name would win. Looking up an id that is not in the map gives an
// empty string.
QMap<QString, QString> branchNames(const QList<BranchInfo> &branches)
{
    QMap<QString, QString> names;
    for (const BranchInfo &b : branches)
        names.insert(b.id, b.name);
    return names;
}

} // namespace

SysReservationsPage::SysReservationsPage(QWidget *parent)
    : QWidget(parent)
    , m_filters(std::make_shared<Filters>())
{
    setObjectName(QStringLiteral("SysReservationsPage"));
    setWindowTitle(u"تقارير الحجز"_s);
    setProperty("ownAppBar", true);
    // Both the day and the month get a value at once, so switching between daily and monthly has
    // one ready. This has to come before the view is created below, since its first key is made
    // from them.
    m_filters->day = format::todayKey();
    m_filters->month = format::monthKey(format::localNow());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(u"تقارير الحجز"_s, this);
    col->addWidget(m_bar);
    // The load reads the filters as they stand when it starts; it holds
    // them, never the page, which it may outlive.
    std::function<QCoro::Task<Loaded>()> loader = [filters = m_filters]() -> QCoro::Task<Loaded> {
        // load() takes the filters by value, so a setter that runs while the load waits cannot
        // change them halfway. Captures live in the lambda object and not in the coroutine's
        // frame, so keep any use of them ahead of the first co_await.
        auto task = load(*filters);
        co_return co_await std::move(task);
    };
    std::function<QWidget *(QWidget *, const Loaded &, LoadedView::Reload)> builder =
        [this](QWidget *parent, const Loaded &data, LoadedView::Reload) { return build(parent, data); };
    m_view = new LoadedView(loader, builder, key(*m_filters), this);
    // A false from update() makes the view fall back on the builder above.
    m_view->setUpdate<Loaded>([this](QWidget *content, const Loaded &data) { return update(content, data); });
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view);
}

// ---- the load ----------------------------------------------------------------------------------

QCoro::Task<SysReservationsPage::Loaded> SysReservationsPage::load(Filters f)
{
    Loaded out;
    auto branches = Cloud::instance().management().branches();
    // The branches are read whatever the filters say: the filter fields, the governorate's list of
    // ids and the names under the entries all come from them.
    out.branches = co_await std::move(branches);
    const auto [first, last] = range(f);
    // Three cases: no value means no limit on branches, a chosen branch gives a list of one id,
    // and a governorate alone gives the ids of its branches. The branch is tested first, so it
    // decides when both are set.
    std::optional<QStringList> ids;
    if (f.branch) {
        ids = QStringList{f.branch->id};
    } else if (f.governorate) {
        QStringList of;
        for (const BranchInfo &b : out.branches)
            if (b.governorate == *f.governorate)
                of.append(b.id);
        ids = of;
    }
    // The backend reads an empty list as every branch: a governorate
    // without branches has nothing to ask for.
    if (ids && ids->isEmpty())
        co_return out;
    // The overruns flag stands between the two ends of the range in this call. For a single day
    // both ends are the same key.
    auto reservations = Cloud::instance().management().reservations(ids, first, f.overruns, last);
    out.reservations = co_await std::move(reservations);
    co_return out;
}

// First and last day of the period, both as day keys. The value of the mode not in use is ignored:
// in daily mode the month plays no part.
std::pair<QString, QString> SysReservationsPage::range(const Filters &f)
{
    if (f.monthly)
        return format::monthRange(f.month);
    return {f.day, f.day};
}

QString SysReservationsPage::period(const Filters &f)
{
    if (f.monthly)
        return u"شهر "_s + format::monthLabel(f.month);
    return format::dayLabel(f.day);
}

// Both the day and the month are in the key, even the one not in use. With no place chosen,
// overruns off and monthly on it reads "//0/1/day/month". A missing governorate and an empty one
// give the same key.
QString SysReservationsPage::key(const Filters &f)
{
    return QStringList{f.governorate.value_or(QString()), f.branch ? f.branch->id : QString(),
                       f.overruns ? QStringLiteral("1") : QStringLiteral("0"),
                       f.monthly ? QStringLiteral("1") : QStringLiteral("0"), f.day, f.month}
        .join(QLatin1Char('/'));
}

// ---- filters -----------------------------------------------------------------------------------

void SysReservationsPage::reload() { m_view->setKey(key(*m_filters)); }

// Goes through setMonth() so that the step also reloads.
void SysReservationsPage::stepMonth(int step) { setMonth(MonthStepper::shift(m_filters->month, step)); }

void SysReservationsPage::setGovernorate(std::optional<QString> governorate)
{
    m_filters->governorate = std::move(governorate);
    // A branch stays chosen only while its own governorate is the chosen one: with a branch of A,
    // picking A again keeps it, while picking B or clearing the governorate drops it. This is done
    // before reload(), so the key sees both changes together and one load follows.
    if (m_filters->branch
        && (!m_filters->governorate || m_filters->branch->governorate != *m_filters->governorate))
        m_filters->branch.reset();
    reload();
}

void SysReservationsPage::setBranch(std::optional<BranchInfo> branch)
{
    // The governorate is left as it is; load() and report() put the branch first, so the two need
    // not be brought into line here.
    m_filters->branch = std::move(branch);
    reload();
}

void SysReservationsPage::setOverruns(bool overruns)
{
    m_filters->overruns = overruns;
    reload();
}

void SysReservationsPage::setMonthly(bool monthly)
{
    // The day and the month keep their values, so going back to the other mode returns to what was
    // chosen there.
    m_filters->monthly = monthly;
    reload();
}

void SysReservationsPage::setDay(const QString &day)
{
    m_filters->day = day;
    reload();
}

void SysReservationsPage::setMonth(const QString &month)
{
    m_filters->month = month;
    reload();
}

// ---- the screen --------------------------------------------------------------------------------

QWidget *SysReservationsPage::build(QWidget *parent, const Loaded &data)
{
    const Filters &f = *m_filters;
    // Kept for update(), which must build anew if the branches offered by the filter fields have
    // changed.
    m_builtBranches = data.branches;
    auto *scroll = scrollingArea(parent, QStringLiteral("ReservationsScroll"));
    // update() compares this with the current key to tell whether the content still belongs to the
    // filters.
    scroll->setProperty("builtFor", key(f));
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(16, 16, 16, 16 + barRoom(this));
    col->setSpacing(12);

    auto *card = new Card(16, inner);
    auto *cc = card->column();
    cc->setSpacing(10);
    auto *where = new Where(
        data.branches, f.governorate, f.branch, true, [this](std::optional<QString> g) { setGovernorate(std::move(g)); },
        [this](std::optional<BranchInfo> b) { setBranch(std::move(b)); }, card);
    cc->addWidget(where);
    auto *system = new Choice(f.overruns,
                              {{false, sysadmin::sideLabel(false), QStringLiteral("bolt_outlined")},
                               {true, sysadmin::sideLabel(true), QStringLiteral("report_outlined")}},
                              [this](bool v) { setOverruns(v); }, card);
    system->setObjectName(QStringLiteral("SystemChoice"));
    cc->addWidget(system);
    auto *kind = new Choice(f.monthly,
                            {{false, u"يومي"_s, QStringLiteral("today_outlined")},
                             {true, u"شهري"_s, QStringLiteral("calendar_month_outlined")}},
                            [this](bool v) { setMonthly(v); }, card);
    kind->setObjectName(QStringLiteral("PeriodChoice"));
    cc->addWidget(kind);
    if (f.monthly) {
        auto *stepper = new MonthStepper(f.month, [this](const QString &m) { setMonth(m); }, {false, 16, 0}, card);
        stepper->setObjectName(QStringLiteral("MonthStep"));
        cc->addWidget(stepper, 0, Qt::AlignHCenter);
    } else {
        auto *day = new DateField(u"اليوم"_s, f.day, [this](const QString &d) { setDay(d); }, card);
        day->setObjectName(QStringLiteral("DayField"));
        cc->addWidget(day);
    }
    col->addWidget(card);

    auto *line = new QHBoxLayout;
    auto *count = label(countText(data.reservations.size(), period(f)), 15, QFont::Bold, nullptr, inner);
    count->setObjectName(QStringLiteral("ReservationsCount"));
    count->setWordWrap(true);
    line->addWidget(count, 1);
    auto *print = new QPushButton(u"معاينة وطباعة"_s, inner);
    print->setObjectName(QStringLiteral("PrintButton"));
    print->setProperty("kind", QStringLiteral("text"));
    print->setIcon(icons::icon(QStringLiteral("print_outlined"), PaletteOf::pal().accent, 20));
    print->setCursor(Qt::PointingHandCursor);
    // The local button named print hides the method of the same name inside this function, hence
    // the explicit this.
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    line->addWidget(print);
    col->addLayout(line);

    // In the empty case no ReservationsRows widget is made, and update() reads its absence as a
    // sign that the content was built for an empty list.
    if (data.reservations.isEmpty()) {
        col->addWidget(new EmptyState(QStringLiteral("fact_check_outlined"), u"لم يُحجز حساب في هذه المدة"_s, {}, inner));
    } else {
        const QMap<QString, QString> names = branchNames(data.branches);
        auto *list = new Card(4, inner);
        list->setObjectName(QStringLiteral("ReservationsList"));
        // The entry builder below captures this list and the names by value, because it may be
        // called after data, which is only a reference, is gone. The copies share their data, so
        // they cost little.
        const QList<ReservedAccount> rows = data.reservations;
        m_shownRows = rows;
        auto *more = new ShowMore(
            int(rows.size()),
            [this, rows, names](QWidget *p, int i) { return entry(rows.at(i), i, names, p); }, 0, list);
        more->setObjectName(QStringLiteral("ReservationsRows"));
        more->setKeys(entryKeys(rows));
        list->column()->addWidget(more);
        col->addWidget(list);
    }
    col->addStretch(1);
    scroll->setWidget(new PageBody(inner, 900));
    restyle(scroll);
    return scroll;
}

bool SysReservationsPage::update(QWidget *content, const Loaded &data)
{
    // Other filters show other fields (a month or a day, a branch chosen):
    // those build anew, as does a list that becomes or stops being empty.
    if (content->property("builtFor").toString() != key(*m_filters) || !sameBranches(data.branches, m_builtBranches))
        return false;
    // These are found by the object names given in build(), so the names must match in both
    // places. A missing count label leads to a new build.
    auto *count = content->findChild<QLabel *>(QStringLiteral("ReservationsCount"));
    auto *more = content->findChild<ShowMore *>(QStringLiteral("ReservationsRows"));
    const bool empty = data.reservations.isEmpty();
    // The row widget must be missing exactly when the list is empty. Content built for no rows
    // that now gets five has no row widget, so true differs from false and the page is built anew.
    if (!count || (more == nullptr) != empty)
        return false;
    const QString text = countText(data.reservations.size(), period());
    if (count->text() != text)
        count->setText(text);
    // Empty before and empty now: the count line was all there was to refresh.
    if (!more)
        return true;
    const QMap<QString, QString> names = branchNames(data.branches);
    const QList<ReservedAccount> rows = data.reservations;
    // Holds on to the old list until the row builder has been replaced, so that it is released
    // below and not in the middle of the update. A list of 1000 entries is freed on return, one of
    // 1001 on a worker.
    QList<ReservedAccount> previous = std::exchange(m_shownRows, rows);
    // A kept entry may stand at another place: its number and the line
    // above it follow.
    more->updateRows(
        int(rows.size()), entryKeys(rows), [this, rows, names](QWidget *p, int i) { return entry(rows.at(i), i, names, p); },
        [](QWidget *row, int i) {
            if (auto *pos = row->findChild<QLabel *>(QStringLiteral("ReservationPos"))) {
                // Positions are counted from zero and shown from one, as in entry().
                const QString n = QString::number(i + 1);
                if (pos->text() != n)
                    pos->setText(n);
            }
            if (auto *line = row->findChild<QWidget *>(QStringLiteral("ReservationDivider")))
                line->setVisible(i > 0);
        });
    // The list's builders have let the last result go: tens of thousands of
    // entries are freed on a worker, not before the list's repaint.
    if (previous.size() > 1000)
        QThreadPool::globalInstance()->start([previous = std::move(previous)]() mutable { previous = {}; });
    return true;
}

// What an entry shows depends on the current filters as well as on the reservation, which is why
// update() keeps entries only under an unchanged key.
QWidget *SysReservationsPage::entry(const ReservedAccount &r, int index, const QMap<QString, QString> &names,
                                    QWidget *parent) const
{
    const Filters &f = *m_filters;
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("ReservationEntry"));
    auto *outer = new QVBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Hidden over the first entry; kept, as an entry may move down.
    QWidget *line = divider(w);
    line->setObjectName(QStringLiteral("ReservationDivider"));
    line->setVisible(index > 0);
    outer->addWidget(line);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto *pos = label(QString::number(index + 1), 13, QFont::Normal, "muted", w);
    pos->setObjectName(QStringLiteral("ReservationPos"));
    pos->setMinimumWidth(28);
    row->addWidget(pos, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *number = label(r.accountNo, 15.5, QFont::Bold, nullptr, w);
    number->setObjectName(QStringLiteral("ReservationAccount"));
    QFont nf = number->font();
    nf.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    number->setFont(nf);
    number->setLayoutDirection(Qt::LeftToRight);
    // Qt mirrors left and right alignment in right-to-left widgets; AlignAbsolute pins the number
    // to the right side, while the left-to-right direction set above keeps its characters in
    // reading order.
    number->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    texts->addWidget(number);
    // The second line leaves out what the filters already say. Across branches in a month it is
    // holder, branch and day; for one branch on one day it is the holder alone, or empty if there
    // is none.
    QStringList parts;
    if (!r.holder.isEmpty())
        parts.append(r.holder);
    if (!f.branch)
        parts.append(names.value(r.branchId));
    if (f.monthly)
        parts.append(format::dayLabel(r.reservedOn));
    auto *sub = label(parts.join(u" • "_s), 13, QFont::Normal, "muted", w);
    sub->setObjectName(QStringLiteral("ReservationLine"));
    sub->setWordWrap(true);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    outer->addLayout(row);
    restyle(w);
    return w;
}

std::optional<reports::Report> SysReservationsPage::report() const
{
    // A pointer into the view's own value, null until there is one, so it is used at once and not
    // stored.
    const Loaded *data = m_view->value<Loaded>();
    if (!data)
        return std::nullopt;
    const Filters &f = *m_filters;
    reports::ReservationsOptions options;
    options.branch = f.branch ? f.branch->name : QString();
    // The branch's own governorate comes first, as a branch can be set with no governorate chosen.
    options.governorate = f.branch ? f.branch->governorate : f.governorate.value_or(QString());
    // The names are passed only when the report may span several branches; with one chosen, its
    // name is already in the options.
    if (!f.branch) {
        QMap<QString, QString> names;
        for (const BranchInfo &b : data->branches)
            names.insert(b.id, b.name);
        options.branchNames = names;
    }
    options.signatures = QStringList{u"مسؤول البرنامج"_s};
    return reports::reservationsReport(f.overruns, period(f), data->reservations, options);
}

QCoro::Task<> SysReservationsPage::print()
{
    // Lives in the coroutine's frame, so the action below may fill it by reference while this
    // coroutine waits.
    std::optional<reports::Report> built;
    auto building = attempt(this, action([&] { built = report(); }));
    const bool done = co_await std::move(building);
    // Two separate cases: the building did not complete, or it completed but report() had no
    // loaded value to work from.
    if (!done || !built)
        co_return;
    auto preview = reports::openPreview(this, std::move(*built));
    co_await std::move(preview);
}

} // namespace ui
