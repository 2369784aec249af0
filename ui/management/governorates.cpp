/*
 * Loads the branches, this year's collection, the pending days and the limits, groups them by
 * governorate and shows one card for each, ranked by the month's percent of the cycle.
 * GovernoratesPage sets up the request and its version; the LoadedView gets the load and build
 * functions, and the GovBody it holds can take later Data in place through apply. group does the
 * arithmetic with no widgets involved. sumBranches and governorateSource offer the collection of
 * one governorate as a yearly inventory.
 */
#include "ui/management/governorates.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/names.h"
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/records/standings.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/entrance.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/motion.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/widgets.h"
#include "ui/management/shared.h"
#include "ui/management/branch_page.h"
#include "ui/management/gov_card.h"
#include "ui/management/gov_scope.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/tint_chip.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using namespace models;

namespace ui {

namespace {

// A governorate is graded by its own limits, else the defaults (not the
// director's own).
models::AdminLimits limitsOf(const governorates_page::Data &data, const QString &governorate)
{
    return standings::limitsOf(data.allLimits, governorate, models::AdminLimits::defaults());
}

} // namespace

std::optional<double> Gov::percent() const
{
    // Only the collection of branches that have a cycle is set against the cycles; monthAmount
    // would count money with no cycle behind it.
    return standings::percentOf(cycledAmount, cycle);
}

namespace governorates_page {

QList<Gov> group(const Data &data, const QString &monthKey)
{
    QList<Gov> govs;
    // The known governorates get their entries first, so one without branches still has a card and
    // ties keep this order.
    for (const QString &g : governorates()) {
        Gov one;
        one.governorate = g;
        govs << one;
    }
    // Finds a governorate's entry or appends one, the empty name included. The reference points
    // into govs, so a later append may invalidate it; the loop below takes it anew for each
    // branch.
    const auto of = [&](const QString &name) -> Gov & {
        for (Gov &g : govs)
            if (g.governorate == name)
                return g;
        Gov one;
        one.governorate = name;
        govs << one;
        return govs.last();
    };
    // The pending days by branch, read once rather than once per branch.
    QHash<QString, QList<const PendingDay *>> pendingOf;
    for (const PendingDay &d : data.pending)
        pendingOf[d.branchId] << &d;
    for (const BranchInfo &b : data.branches) {
        Gov &g = of(b.governorate);
        ++g.branchCount;
        g.branchIds << b.id;
        qint64 month = 0;
        // A branch absent from the reply still counts as a branch but adds no money; a month
        // absent from its map gives a default LoadSums.
        if (const auto months = data.collection.constFind(b.id); months != data.collection.constEnd()) {
            month = months->value(monthKey).total();
            for (const LoadSums &m : *months)
                g.yearAmount += m.total();
        }
        g.monthAmount += month;
        // cycle and cycledAmount cover the same branches. With A at cycle 100 and month 50, and B
        // at cycle 0 and month 30, monthAmount is 80, cycle 100 and cycledAmount 50.
        if (b.monthlyCycle > 0) {
            g.cycle += b.monthlyCycle;
            g.cycledAmount += month;
        }
        if (const auto days = pendingOf.constFind(b.id); days != pendingOf.constEnd()) {
            const AdminLimits limits = limitsOf(data, b.governorate);
            for (const PendingDay *d : *days)
                if (standings::lateGrade(d->ageDays(), limits) != CycleGrade::none)
                    ++g.lateDays;
        }
    }
    std::stable_sort(govs.begin(), govs.end(),
                     [](const Gov &a, const Gov &b) { return standings::percentBefore(a.percent(), b.percent()); });
    return govs;
}

MonthLoads sumBranches(const ManagementCalls::CollectionMap &reply, const QStringList &branchIds)
{
    MonthLoads out;
    for (const QString &id : branchIds) {
        const auto b = reply.constFind(id);
        if (b == reply.constEnd())
            continue;
        // A month seen for the first time starts from a default LoadSums; an id listed twice would
        // be added twice.
        for (auto m = b->constBegin(); m != b->constEnd(); ++m)
            out[m.key()] += m.value();
    }
    return out;
}

InventorySource governorateSource(const QString &governorate, const QStringList &branchIds)
{
    InventorySource s;
    s.title = QStringLiteral("الجباية");
    s.subject = names::governorate(governorate);
    s.fromServer = true;
    s.years = []() -> QCoro::Task<QList<int>> {
        auto t = Cloud::instance().management().collectionYears();
        co_return co_await std::move(t);
    };
    s.loads = [branchIds](int year) -> QCoro::Task<MonthLoads> {
        // A lambda's captures live in the lambda object, not in the coroutine frame, so the list
        // is copied into the frame before the co_await; the lambda may be gone on resumption.
        const QStringList ids = branchIds;
        auto t = Cloud::instance().management().collection(admin_home::yearFrom(year), admin_home::yearTo(year));
        const ManagementCalls::CollectionMap reply = co_await std::move(t);
        co_return sumBranches(reply, ids);
    };
    return s;
}

} // namespace governorates_page

// ---- GovernoratesPage -------------------------------------------------------------------------

namespace {

// The page's scrolling content. apply matches cards to governorates and place arranges them in the
// grid; each card sits there inside its Entrance, so the grid is handled through holders.
class GovBody : public QWidget
{
public:
    GovBody(const QString &monthKey, QWidget *parent)
        : QWidget(parent)
        , m_monthKey(monthKey)
    {
        setObjectName(QStringLiteral("GovernoratesBody"));
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        oversight::Scroll s = oversight::scrollBody(this, 1100, QStringLiteral("GovernoratesScroll"));
        scroll = s.area;
        outer->addWidget(scroll);
        auto *line = new QLabel(QStringLiteral("مرتبة حسب نسبة جباية ") + format::monthLabel(monthKey) +
                                    QStringLiteral(" من الدورة الشهرية"),
                                s.inner);
        line->setObjectName(QStringLiteral("GovernoratesLine"));
        line->setWordWrap(true);
        line->setFont(sized(13.5));
        tone(line, "muted");
        s.column->addWidget(line);
        auto *box = new QWidget(s.inner);
        grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(14);
        s.column->addWidget(box);
        s.column->addStretch(1);
    }

    void apply(const governorates_page::Data &data)
    {
        const QList<Gov> govs = governorates_page::group(data, m_monthKey);
        QList<GovCard *> next;
        for (int i = 0; i < govs.size(); ++i) {
            const Gov &g = govs[i];
            GovCard *card = nullptr;
            // A card is reused by governorate name, so after a refresh it keeps its widget and
            // only takes new figures, rank and limits.
            for (GovCard *c : cards)
                if (c->gov().governorate == g.governorate)
                    card = c;
            const AdminLimits limits = limitsOf(data, g.governorate);
            if (card) {
                card->set(g, i + 1, limits);
            } else {
                card = new GovCard(g, i + 1, limits, nullptr);
                holders.insert(card, new Entrance(qMin(i, 10), card, grid->parentWidget()));
            }
            next << card;
        }
        // Cards whose governorate is gone leave with their holder; take also drops the map entry,
        // before cards is replaced below.
        for (GovCard *c : cards)
            if (!next.contains(c))
                holders.take(c)->deleteLater();
        // The grid is laid out again only when the order moved.
        const bool moved = next != cards;
        cards = next;
        if (moved)
            m_columns = 0;
        place();
    }

    void place()
    {
        const int w = width() > 0 ? width() : 1100;
        const int columns = w >= 860 ? 2 : 1;
        // Called on every resize, so it goes on only when the 860 threshold is crossed or apply
        // has reset m_columns to 0.
        if (columns == m_columns)
            return;
        m_columns = columns;
        for (GovCard *c : cards)
            grid->removeWidget(holders.value(c));
        // With two columns, index 3 goes to row 1, column 1; with one, to row 3, column 0.
        for (int i = 0; i < cards.size(); ++i)
            grid->addWidget(holders.value(cards[i]), i / columns, i % columns);
        // The second column's stretch must go back to 0 for a single column, or it would keep half
        // the width empty.
        for (int c = 0; c < 2; ++c)
            grid->setColumnStretch(c, c < columns ? 1 : 0);
    }

    QScrollArea *scroll;
    QGridLayout *grid;
    QList<GovCard *> cards;
    QHash<GovCard *, QWidget *> holders; // each card's entrance
    QString m_monthKey;
    int m_columns = 0;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
};

// Null while the view's content is something other than a GovBody.
GovBody *bodyOf(LoadedView *v)
{
    return dynamic_cast<GovBody *>(v->content());
}

} // namespace

// Year and month key are taken once at construction and copied into the load and build functions,
// so every refresh asks for the same year and ranks by the same month.
GovernoratesPage::GovernoratesPage(QWidget *parent)
    : QWidget(parent)
    , m_year(format::localNow().date().year())
    , m_monthKey(format::monthKey(format::localNow()))
{
    setObjectName(QStringLiteral("GovernoratesPage"));
    setWindowTitle(QStringLiteral("المحافظات"));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(QStringLiteral("المحافظات"), this);
    col->addWidget(m_bar);
    const int year = m_year;
    std::function<QCoro::Task<governorates_page::Data>()> load = [year]() -> QCoro::Task<governorates_page::Data> {
        // Copied into the coroutine frame before the first co_await, as the captured year belongs
        // to the lambda object.
        const int y = year;
        Cloud &cloud = Cloud::instance();
        governorates_page::Data data;
        auto branches = cloud.management().branches();
        // The requests run one after another, and an exception from any of them leaves the task,
        // so Data is returned only with all four parts.
        data.branches = co_await std::move(branches);
        auto collection = cloud.management().collection(admin_home::yearFrom(y), admin_home::yearTo(y));
        data.collection = co_await std::move(collection);
        auto pending = cloud.management().pendingDays();
        data.pending = co_await std::move(pending);
        auto limits = cloud.management().allLimits();
        data.allLimits = co_await std::move(limits);
        co_return data;
    };
    const QString monthKey = m_monthKey;
    std::function<QWidget *(QWidget *, const governorates_page::Data &, LoadedView::Reload)> build =
        [monthKey](QWidget *parent, const governorates_page::Data &data, LoadedView::Reload) -> QWidget * {
        auto *body = new GovBody(monthKey, parent);
        body->apply(data);
        return body;
    };
    m_view = new LoadedView(load, build, m_version, this);
    // Updates the standing body, which keeps its scroll area and matching cards; false says that
    // the content is not a GovBody.
    m_view->setUpdate<governorates_page::Data>([](QWidget *content, const governorates_page::Data &data) {
        auto *body = dynamic_cast<GovBody *>(content);
        if (!body)
            return false;
        body->apply(data);
        return true;
    });
    oversight::followTheme(this);
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view, [this] {
        ++m_version;
        m_view->setKey(m_version);
    });
}

QList<GovCard *> GovernoratesPage::cards() const
{
    GovBody *b = bodyOf(m_view);
    return b ? b->cards : QList<GovCard *>();
}

int GovernoratesPage::columns() const
{
    GovBody *b = bodyOf(m_view);
    return b ? b->m_columns : 0;
}

} // namespace ui
