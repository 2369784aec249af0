/*
 * Loads the branches with their collection, pending days, limits and notices, and shows a card for
 * each branch in the governorate scope. BranchesPage owns the load, the version that keys it and
 * the map of warnings being sent; BranchesBody joins the replies into one CardData per branch and
 * feeds them to the list. A late card carries a box that sends a warning through the page, which
 * then reloads, and the send counts as finished when that reload settles. A settings change
 * applies the loaded data again without a new load.
 */
#include "ui/management/branches.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/records/standings.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/labels.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/motion.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/show_more.h"
#include "ui/management/late_legend.h"
#include "ui/management/shared.h"
#include "ui/management/branch_page.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_select.h"
#include "ui/management/holiday_banner.h"
#include "ui/management/holidays.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/tint_chip.h"
#include "ui/management/warn_box.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace models;

namespace ui {

// ---- the page's body --------------------------------------------------------------------------

namespace {

// What one card needs, joined from the separate replies. apply fills it, stampOf turns it into the
// row's key and makeCard draws from it.
struct CardData
{
    BranchInfo branch;
    LoadSums month;
    LoadSums year;
    QList<PendingDay> pending;
    AdminLimits limits;
    QList<Notice> notices;
};

// Gives 0 for an empty list, so a branch with nothing pending is graded as age 0.
qint64 oldestOf(const QList<PendingDay> &days)
{
    qint64 oldest = 0;
    for (const PendingDay &d : days)
        oldest = qMax(oldest, d.ageDays());
    return oldest;
}

// Picks the days a warning will name, each judged by the branch's own limits. The card as a whole
// goes by its oldest day, so a late card can also hold pending days that are left out here.
QList<PendingDay> lateOf(const CardData &c)
{
    QList<PendingDay> late;
    for (const PendingDay &d : c.pending)
        if (admin_home::lateGrade(d.ageDays(), c.limits) != CycleGrade::none)
            late << d;
    return late;
}

// Builds the row's key from the card's data, so that changed figures give a changed key. Branch b1
// named X, not disabled, month 500, year 900, pending days D1 of 100 and D2 of 50 aged 3 and 1,
// limits 2 and 5 and no notices gives "b1|X|0|500|900|150|2|3|2/5||D1,D2,". A new value shown on
// the card belongs in here too. The sending state is left out, as refreshBoxes pushes it into the
// boxes directly.
QString stampOf(const CardData &c)
{
    qint64 held = 0;
    for (const PendingDay &d : c.pending)
        held += d.amount;
    QString notices;
    for (const Notice &n : c.notices)
        notices += n.id + QLatin1Char(':') + name(n.kind) + QLatin1Char(':') + n.follows.value_or(QString()) +
                   QLatin1Char(':') + n.createdAt.toString(Qt::ISODate) + QLatin1Char(';');
    QString days;
    for (const PendingDay &d : c.pending)
        days += d.day + QLatin1Char(',');
    return c.branch.id + QLatin1Char('|') + c.branch.name + QLatin1Char('|') + QString::number(c.branch.disabled) +
           QLatin1Char('|') + QString::number(c.month.total()) + QLatin1Char('|') + QString::number(c.year.total()) +
           QLatin1Char('|') + QString::number(held) + QLatin1Char('|') + QString::number(c.pending.size()) +
           QLatin1Char('|') + QString::number(oldestOf(c.pending)) + QLatin1Char('|') +
           QString::number(c.limits.warnDays) + QLatin1Char('/') + QString::number(c.limits.lateDays) +
           QLatin1Char('|') + notices + QLatin1Char('|') + days;
}

} // namespace

// The page's content. Its widgets are created once and apply can run on them repeatedly, with
// fresh data or with the same data under another scope. cards and calendar keep the last applied
// state for refreshBoxes.
class BranchesBody : public QWidget
{
public:
    BranchesBody(BranchesPage *page, QWidget *parent)
        : QWidget(parent)
        , m_page(page)
    {
        setObjectName(QStringLiteral("BranchesBody"));
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        oversight::Scroll s = oversight::scrollBody(this, 1000, QStringLiteral("BranchesScroll"));
        scroll = s.area;
        inner = s.inner;
        outer->addWidget(scroll);
        bannerHost = new QVBoxLayout;
        s.column->addLayout(bannerHost);
        legend = new LateLegend(AdminLimits::defaults(), inner);
        s.column->addWidget(legend);
        empty = new EmptyState(QStringLiteral("storefront"), QStringLiteral("لا توجد أفرع بعد"),
                               QStringLiteral("أنشئ حسابات الأفرع من «حسابات الأفرع»"), inner);
        s.column->addWidget(empty);
        list = oversight::rows(inner, 12, QStringLiteral("BranchList"));
        s.column->addWidget(list);
        s.column->addStretch(1);
    }

    // Reads the scope, the date and the month anew on each call, so the same data applied again
    // can give other cards. The banner, the legend and the empty state are updated in place; the
    // cards go to the list with their keys.
    void apply(const BranchesPage::Data &data)
    {
        const bool director = GovScope::director();
        const std::optional<QString> selected = GovScope::selected();
        const QDate today = format::localNow().date();
        const QString monthKey = format::monthKey(format::localNow());
        // The banner of a holiday in force.
        const std::optional<Holiday> holiday = data.calendar.holidayOn(today);
        // Three cases: a banner already there is updated, a missing one is created, and one whose
        // holiday is over is removed. Resetting the pointer to null lets a later apply create it
        // again.
        if (holiday && banner)
            banner->setHoliday(*holiday);
        else if (holiday) {
            banner = new HolidayBanner(*holiday, inner);
            bannerHost->addWidget(banner);
        } else if (banner) {
            bannerHost->removeWidget(banner);
            banner->deleteLater();
            banner = nullptr;
        }
        // The legend takes the limits of the selected governorate when there are some, and
        // otherwise the general ones.
        AdminLimits legendLimits = data.limits;
        if (selected && data.limitsByGov.contains(*selected))
            legendLimits = data.limitsByGov.value(*selected);
        legend->setLimits(legendLimits);
        // Limits can differ by governorate, so a director sees the legend once a governorate is
        // selected; anyone else always sees it.
        legend->setVisible(!director || selected);

        cards.clear();
        for (const BranchInfo &b : GovScope::filter(data.branches)) {
            CardData c;
            c.branch = b;
            // Months are keyed by month key. A branch without collection, or without the current
            // month, gets empty sums from value(), and the year is the sum of the months in the
            // reply.
            const QMap<QString, LoadSums> months = data.collection.value(b.id);
            c.month = months.value(monthKey);
            for (const LoadSums &m : months)
                c.year += m;
            for (const PendingDay &d : data.pending)
                if (d.branchId == b.id)
                    c.pending << d;
            // Limits are looked up for each branch's governorate, with the general limits passed
            // as the last argument. For a user who is not a director the map was not loaded and is
            // empty.
            c.limits = standings::limitsOf(data.limitsByGov, b.governorate, data.limits);
            // Notices without a branch are skipped, as they belong to no card.
            for (const Notice &n : data.notices)
                if (n.branchId && *n.branchId == b.id)
                    c.notices << n;
            cards << c;
        }
        calendar = data.calendar;
        empty->setVisible(cards.isEmpty());
        list->setVisible(!cards.isEmpty());
        QStringList keys;
        for (const CardData &c : cards)
            keys << stampOf(c);
        // The builder captures copies of the cards and the calendar, so it does not depend on the
        // members, which the next apply overwrites. The page is held through a QPointer that the
        // cards' handlers check.
        const QList<CardData> shown = cards;
        const WorkCalendar cal = calendar;
        QPointer<BranchesPage> page(m_page);
        // The index given to Entrance is capped at 10, so rows 10, 11 and 40 all pass 10.
        ItemBuilder item = [shown, cal, page, director](QWidget *p, int i) -> QWidget * {
            return new Entrance(qMin(i, 10), makeCard(p, shown.at(i), cal, page, director), p);
        };
        oversight::feed(list, keys, item);
    }

    // Static, so that a card cannot read the body's changing members and is drawn from the
    // arguments alone, apart from the palette, the current year and the page's sending state.
    static QWidget *makeCard(QWidget *parent, const CardData &c, const WorkCalendar &calendar,
                             QPointer<BranchesPage> page, bool director)
    {
        auto *card = new oversight::StripeCard(parent);
        card->setObjectName(QStringLiteral("BranchCard"));
        card->setProperty("branchId", c.branch.id);
        const qint64 oldest = oldestOf(c.pending);
        // The oldest pending day grades the whole card: stripe, late chip and warning box all
        // follow from this one grade.
        const CycleGrade grade = admin_home::lateGrade(oldest, c.limits);
        const bool late = grade != CycleGrade::none;
        const QColor gradeColor = admin_home::gradeColor(card, grade);
        card->setStripe(late ? std::optional<QColor>(gradeColor) : std::nullopt);
        card->setProperty("grade", int(grade));
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(oversight::glyph(QStringLiteral("storefront"), 22, PaletteOf::pal().accent2, card));
        auto *title = label(c.branch.name, 17, 800, c.branch.disabled ? "muted" : "ink", card, LabelFit::elide);
        title->setObjectName(QStringLiteral("BranchName"));
        head->addWidget(title, 1);
        if (c.branch.disabled) {
            auto *chip = new TintChip(QStringLiteral("موقوف"), PaletteOf::pal().danger, card);
            chip->setObjectName(QStringLiteral("DisabledChip"));
            head->addWidget(chip);
        }
        if (late) {
            auto *chip = new TintChip(QStringLiteral("تأخير ") + QString::number(oldest) + QStringLiteral(" يوم"),
                                      gradeColor, card);
            chip->setObjectName(QStringLiteral("LateChip"));
            head->addWidget(chip);
        }
        head->addWidget(oversight::glyph(QStringLiteral("chevron_left"), 22, PaletteOf::pal().muted, card));
        card->column()->addLayout(head);
        // Directors see the late chip but get no box, so they cannot send a warning from here. The
        // box's view is worked out from all pending days, while the send is given the late ones.
        if (late && !director) {
            const QList<PendingDay> lateDays = lateOf(c);
            const BranchInfo branch = c.branch;
            const bool sending = page && page->sending(branch.id);
            auto *box = new WarnBox(
                WarnBox::viewOf(c.notices, c.pending, calendar, sending),
                [page, branch, lateDays] {
                    if (page)
                        page->sendWarning(branch, lateDays);
                },
                card);
            // refreshBoxes uses this property to find the card data that belongs to the box.
            box->setProperty("branchId", branch.id);
            card->column()->addWidget(box);
        }
        auto *figures = new QWidget(card);
        auto *flow = new FlowLayout(figures, 28, 8);
        qint64 held = 0;
        for (const PendingDay &d : c.pending)
            held += d.amount;
        const int year = format::localNow().date().year();
        flow->addWidget(
            oversight::figure(QStringLiteral("جباية هذا الشهر"), format::moneyIqd(c.month.total()), true, figures));
        flow->addWidget(oversight::figure(QStringLiteral("جباية سنة ") + QString::number(year),
                                   format::moneyIqd(c.year.total()), false, figures));
        // Tests the held amount, not the number of days, so days that add up to 0 read as none.
        flow->addWidget(oversight::figure(QStringLiteral("غير مرحّلة"),
                                   held == 0 ? QStringLiteral("لا يوجد")
                                             : format::moneyIqd(held) + QStringLiteral(" — ") +
                                                   QString::number(c.pending.size()) + QStringLiteral(" يوم"),
                                   false, figures));
        card->column()->addWidget(figures);
        const BranchInfo branch = c.branch;
        // The page may be gone by the time of a tap, so the handler goes through the QPointer.
        card->setOnTap([page, branch] {
            if (page)
                admin_home::open(page, new BranchPage(branch));
        });
        return card;
    }

    // The boxes of the shown cards follow the page's sending state.
    void refreshBoxes()
    {
        // Stops at the first index without a row. Rows without a box, such as those of branches
        // that are not late, are passed over.
        for (int i = 0; list->row(i); ++i) {
            auto *box = list->row(i)->findChild<WarnBox *>();
            if (!box)
                continue;
            const QString id = box->property("branchId").toString();
            // Looks the branch up by id and not by row index, and uses the cards of the last
            // apply, so the box gets the latest notices along with the sending state.
            for (const CardData &c : cards)
                if (c.branch.id == id)
                    box->setView(WarnBox::viewOf(c.notices, c.pending, calendar, m_page->sending(id)));
        }
    }

    BranchesPage *m_page;
    QScrollArea *scroll = nullptr;
    QWidget *inner = nullptr;
    QVBoxLayout *bannerHost = nullptr;
    HolidayBanner *banner = nullptr;
    LateLegend *legend = nullptr;
    EmptyState *empty = nullptr;
    ShowMore *list = nullptr;
    QList<CardData> cards;
    WorkCalendar calendar;
};

namespace {
// Null until the view's content is a BranchesBody, so each caller checks the result.
BranchesBody *bodyOf(LoadedView *v)
{
    return dynamic_cast<BranchesBody *>(v->content());
}
} // namespace

// ---- BranchesPage -----------------------------------------------------------------------------

BranchesPage::BranchesPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BranchesPage"));
    setWindowTitle(QStringLiteral("فروع المبيعات"));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(QStringLiteral("فروع المبيعات"), this);
    col->addWidget(m_bar);
    m_bar->addActionWidget(new GovChip(false, m_bar));
    QPointer<BranchesPage> self(this);
    // Directors get neither the holiday action nor the late-days action, in line with the load,
    // which skips the holidays for them.
    if (!GovScope::director()) {
        m_bar->addAction(QStringLiteral("beach_access"), QStringLiteral("وضع العطلة"), [self] {
            if (!self)
                return;
            // The page is passed as a parameter and not captured. Parameters are copied into the
            // coroutine frame, while the captures of this temporary lambda would be gone after the
            // first suspension.
            [](QPointer<BranchesPage> page) -> QCoro::Task<> {
                auto t = admin_home::open(page, new HolidaysPage);
                co_await std::move(t);
                // The page can be closed or hidden while the holidays page is open. It is reloaded
                // if it still exists and is showing.
                if (page && page->isVisible())
                    page->bump();
            }(self);
        });
        m_bar->addAction(QStringLiteral("notifications_active"), QStringLiteral("إعداد تنبيه التأخير"), [self] {
            if (!self)
                return;
            [](QPointer<BranchesPage> page) -> QCoro::Task<> {
                auto t = admin_home::editLateDays(page);
                const bool saved = co_await std::move(t);
                // Reloads after a save and not after a cancelled dialog, and checks that the page
                // outlived the wait.
                if (saved && page)
                    page->bump();
            }(self);
        });
    }
    // Captures nothing and returns plain data, so it can finish without the page. A failure to
    // fetch notices leaves them empty; an exception from another management call ends the load
    // without data.
    std::function<QCoro::Task<Data>()> load = []() -> QCoro::Task<Data> {
        Cloud &cloud = Cloud::instance();
        // Read once, so a role change during the load cannot mix the two paths: a director gets
        // limits by governorate, others the holidays.
        const bool director = GovScope::director();
        Data data;
        auto escalate = cloud.escalate();
        co_await std::move(escalate);
        try {
            auto notices = cloud.management().sentNotices();
            data.notices = co_await std::move(notices);
        } catch (...) {
            data.notices.clear();
        }
        if (director) {
            auto all = cloud.management().allLimits();
            data.limitsByGov = co_await std::move(all);
        }
        auto branches = cloud.management().branches();
        data.branches = co_await std::move(branches);
        // Asks for the whole year in one call; apply takes both the year's and the current month's
        // figure from this reply.
        const int year = format::localNow().date().year();
        auto collection = cloud.management().collection(admin_home::yearFrom(year), admin_home::yearTo(year));
        data.collection = co_await std::move(collection);
        auto pending = cloud.management().pendingDays();
        data.pending = co_await std::move(pending);
        auto limits = cloud.management().limits();
        data.limits = co_await std::move(limits);
        if (!director) {
            auto holidays = cloud.management().holidays();
            data.calendar.holidays = co_await std::move(holidays);
        }
        co_return data;
    };
    std::function<QWidget *(QWidget *, const Data &, LoadedView::Reload)> build =
        [this](QWidget *parent, const Data &data, LoadedView::Reload) -> QWidget * {
        // The page keeps its own copy of the limits by governorate, so both the build here and the
        // update below have to set it.
        m_limitsByGov = data.limitsByGov;
        auto *body = new BranchesBody(this, parent);
        body->apply(data);
        return body;
    };
    m_view = new LoadedView(load, build, m_version, this);
    // Puts a reload into the existing body instead of building a new one. Returning false reports
    // that the content is not a BranchesBody and did not take the data.
    m_view->setUpdate<Data>([this](QWidget *content, const Data &data) {
        auto *body = dynamic_cast<BranchesBody *>(content);
        if (!body)
            return false;
        m_limitsByGov = data.limitsByGov;
        body->apply(data);
        return true;
    });
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view, [this] { bump(); });
    // A send is done once the reload after it is in: only then does the box
    // show the warning in force, so a second tap cannot send it again.
    connect(m_view, &LoadedView::settled, this, [this] {
        // Drops the entries marked true, whose warning went out before this reload, and keeps
        // those marked false, whose call is still running. With A at true and B at false, A is
        // released and B stays blocked. erase returns the next iterator, which keeps the loop
        // valid.
        for (auto it = m_sending.begin(); it != m_sending.end();)
            it = it.value() ? m_sending.erase(it) : std::next(it);
        refreshBoxes();
    });
    oversight::followTheme(this);
    connect(&Repo::instance(), &Repo::changed, this, &BranchesPage::follow);
}

// The version grows with each call, so the view gets a new key each time; setting an equal key
// would not ask for anything new.
void BranchesPage::bump()
{
    ++m_version;
    m_view->setKey(m_version);
}

// A change in another table is ignored. For settings the loaded data is applied again, which reads
// the governorate scope afresh and needs no backend call; before the first load there is no data
// and nothing happens.
void BranchesPage::follow()
{
    if (!Repo::instance().changedTables().contains(QStringLiteral("settings")))
        return;
    if (BranchesBody *b = bodyOf(m_view))
        if (const Data *data = m_view->value<Data>())
            b->apply(*data);
}

void BranchesPage::refreshBoxes()
{
    if (BranchesBody *b = bodyOf(m_view))
        b->refreshBoxes();
}

// Null until the first load has built the body.
ShowMore *BranchesPage::list() const
{
    BranchesBody *b = bodyOf(m_view);
    return b ? b->list : nullptr;
}

// Collects the cards of the rows the list has built, in row order. The card is searched by object
// name because it sits inside its Entrance wrapper.
QList<QWidget *> BranchesPage::cards() const
{
    QList<QWidget *> out;
    if (ShowMore *l = list())
        for (int i = 0; l->row(i); ++i)
            if (QWidget *c = l->row(i)->findChild<oversight::StripeCard *>(QStringLiteral("BranchCard")))
                out << c;
    return out;
}

// Null for an unknown branch, and also for one out of scope or whose row is not built.
QWidget *BranchesPage::card(const QString &branchId) const
{
    for (QWidget *c : cards())
        if (c->property("branchId").toString() == branchId)
            return c;
    return nullptr;
}

// Null when the card is missing or has no box, as for a branch that is not late or when a director
// is signed in.
WarnBox *BranchesPage::warnBox(const QString &branchId) const
{
    QWidget *c = card(branchId);
    return c ? c->findChild<WarnBox *>() : nullptr;
}

// Sends one warning per branch at a time. m_sending holds the branch from the tap on: false while
// the call runs, true once it is sent and awaiting the reload. Branch and days are taken by value
// because the coroutine outlives the caller's arguments.
QCoro::Task<> BranchesPage::sendWarning(BranchInfo branch, QList<PendingDay> late)
{
    // A second tap is dropped in either state, so it cannot send the same warning twice.
    if (m_sending.contains(branch.id))
        co_return;
    QPointer<BranchesPage> self(this);
    m_sending.insert(branch.id, false);
    refreshBoxes();
    // The error is turned into text inside the catch and handled after it, since co_await is not
    // allowed in a handler and the page must be checked first.
    std::optional<QString> failure;
    try {
        auto t = Cloud::instance().management().sendWarning(branch.id, late);
        co_await std::move(t);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // The page may have been closed during the call. Its members must not be touched before this
    // check, and from here on they are reached through self.
    if (!self)
        co_return;
    // On failure the entry is removed at once, without waiting for a reload, so the user can try
    // again.
    if (failure) {
        showSnack(self, *failure, true);
        self->m_sending.remove(branch.id);
        self->refreshBoxes();
        co_return;
    }
    showSnack(self, QStringLiteral("أُرسل التحذير إلى ") + format::isolate(branch.name));
    // Held until the reload that shows the warning has settled.
    self->m_sending.insert(branch.id, true);
    // Comes after the entry is set to true; a reload that settled while it was still false would
    // leave the branch blocked until a later one.
    self->bump();
}

} // namespace ui
