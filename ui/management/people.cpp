/*
 * Lists the branches in view with their active meter readers and cashiers, and holds the rules
 * that order people and join them with their amounts. A load fetches branches, then people, and
 * its result goes to Body::apply, which keeps it and calls refresh(). refresh() filters the
 * branches through GovScope and fills the list by keys. A change of the settings table runs
 * refresh() again on the kept data, without another load. A tap on a branch opens its people page,
 * which gets this page's own loaders.
 */
#include "ui/management/people.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/reports/oversight.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/tile_row.h"
#include "ui/home/load_table.h"
#include "ui/management/shared.h"
#include "ui/management/branch_people_page.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_select.h"
#include "ui/frame/scroll_body.h"
#include "ui/management/tint_chip.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/people_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace models;

namespace ui {

namespace admin_people {

// Counts back from the first of the current month, so every day of March gives February.
QString lastFullMonth()
{
    const QDate today = format::localNow().date();
    return format::monthKey(QDate(today.year(), today.month(), 1).addMonths(-1));
}

QString PeopleLine::label() const
{
    return sealNo.isEmpty() ? name : name + QStringLiteral(" — ختم ") + sealNo;
}

namespace {

// A seal that is a whole number: digits only and within 64 bits.
std::optional<quint64> wholeSeal(const QString &seal)
{
    if (seal.isEmpty())
        return std::nullopt;
    // toULongLong alone would also take a sign or surrounding spaces, as in "+12" or " 12"; those
    // count as not whole here.
    for (QChar c : seal)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    // Fails above 18446744073709551615, and such a seal is then sorted by name. Leading zeros
    // don't matter: "007" and "7" are both 7.
    const quint64 n = seal.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace

// Readers with seals "10", "A1" and "9" come out as 9, 10, A1: numbers compare as numbers, not as
// text.
bool personBefore(const Person &a, const Person &b)
{
    if (a.cashier != b.cashier)
        return !a.cashier;
    const auto sa = wholeSeal(a.sealNo), sb = wholeSeal(b.sealNo);
    // Numbered and other seals must be kept apart before anything else is compared. Ordering some
    // pairs by number and others by name could form a circle, and std::stable_sort needs a
    // consistent order.
    if (sa.has_value() != sb.has_value())
        return sa.has_value();
    if (sa && *sa != *sb)
        return *sa < *sb;
    return a.name < b.name;
}

// Both arguments are copies, so sorting the persons and emptying the map leave the caller's data
// alone.
QList<PeopleLine> peopleLines(QList<Person> persons, QMap<QString, std::pair<QString, LoadSums>> sums)
{
    std::stable_sort(persons.begin(), persons.end(), personBefore);
    QList<PeopleLine> out;
    for (const Person &p : persons) {
        // take() removes the entry, or gives a default one when the person has none. What is left
        // in `sums` after this loop is exactly the amounts whose key matches no person. It must
        // run for an inactive person too, or their entry would come up again below.
        const LoadSums amounts = sums.take(p.id).second;
        if (p.active || !(amounts == LoadSums::zero()))
            out << PeopleLine{p.name, p.sealNo, p.cashier, amounts};
    }
    // The left-over amounts follow in key order, so money without a known person still shows; zero
    // ones are dropped.
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
        if (it.value().second == LoadSums::zero())
            continue;
        QString name = it.value().first;
        // Without a stored name the key stands in, less its "name:" marker of 5 characters:
        // "name:X" becomes "X". A key without the marker is shown whole.
        if (name.isEmpty()) {
            name = it.key();
            const int at = int(name.indexOf(QStringLiteral("name:")));
            if (at >= 0)
                name.remove(at, 5);
        }
        out << PeopleLine{name, QString(), false, it.value().second};
    }
    return out;
}

} // namespace admin_people

namespace {

// The two calls run one after the other, and the page gets both results together or not at all.
QCoro::Task<PeoplePage::Data> cloudData()
{
    PeoplePage::Data d;
    auto b = Cloud::instance().management().branches();
    d.branches = co_await std::move(b);
    auto p = Cloud::instance().management().people();
    d.people = co_await std::move(p);
    co_return d;
}

} // namespace

// ---- PeoplePage --------------------------------------------------------------------------------

class PeoplePage::Body : public QWidget
{
public:
    // Only the empty state is made here; the list waits for the first refresh(), when there are
    // rows to give it.
    Body(PeoplePage *page, QWidget *parent)
        : QWidget(parent)
        , m_page(page)
    {
        setObjectName(QStringLiteral("PeopleBody"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        m_empty = new EmptyState(QStringLiteral("storefront"), QStringLiteral("لا توجد أفرع بعد"), {}, this);
        col->addWidget(m_empty);
        col->addStretch(0);
    }

    void apply(const Data &data)
    {
        m_data = data;
        refresh();
    }

    // Works only from m_data, so it can run at any time after a load, for new data or just a new
    // scope.
    void refresh()
    {
        m_shown = GovScope::filter(m_data.branches);
        m_empty->setVisible(m_shown.isEmpty());
        QStringList keys;
        // Name and counts are in the key because the card shows them: a branch going from 3
        // readers to 4 gets another key, so its old card isn't taken for current.
        for (const BranchInfo &b : m_shown)
            keys << b.id + QLatin1Char('|') + b.name + QLatin1Char('|') + countsText(b.id, m_data.people);
        // The builder holds its own copies and a guarded page pointer, so it relies on neither
        // this call nor a living page.
        const QList<BranchInfo> shown = m_shown;
        const QList<Person> people = m_data.people;
        QPointer<PeoplePage> page(m_page);
        ItemBuilder item = [shown, people, page](QWidget *parent, int i) -> QWidget * {
            const BranchInfo b = shown.at(i);
            auto *card = new Card(4, parent);
            card->setObjectName(QStringLiteral("PeopleBranchCard"));
            card->setProperty("branchId", b.id);
            auto *row = new TileRow(QStringLiteral("groups"), b.name, countsText(b.id, people), card);
            row->setObjectName(QStringLiteral("PeopleBranch"));
            row->titleLabel()->setTextFormat(Qt::PlainText);
            row->setOnTap([page, b] {
                if (page)
                    page->openBranch(b);
            });
            card->column()->addWidget(row);
            return new Entrance(qMin(i, 10), card, parent);
        };
        ItemBuilder gap = [](QWidget *parent, int) -> QWidget * {
            auto *w = new QWidget(parent);
            w->setFixedHeight(10);
            return w;
        };
        // The first call creates the list and puts it above the empty state with all the stretch;
        // later calls hand new keys and a new builder to the same list. The builder must be
        // replaced along with the keys, since the old one still holds the earlier branches. The
        // bottom margin adds the bar's room to the usual 16.
        if (!m_list) {
            m_list = new PagedListView(int(shown.size()), 0, item, gap,
                                       QMargins(16, 16, 16, 16 + barRoom(m_page)), this);
            m_list->setObjectName(QStringLiteral("PeopleList"));
            m_list->setKeys(keys);
            static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_list, 1);
        } else {
            m_list->updateRows(keys, item);
        }
        // The opposite of the empty state's visibility, so just one of the two shows.
        m_list->setVisible(!m_shown.isEmpty());
    }

    const QList<BranchInfo> &shown() const { return m_shown; }
    PagedListView *list() const { return m_list; }

private:
    PeoplePage *m_page;
    Data m_data;
    QList<BranchInfo> m_shown;
    EmptyState *m_empty;
    PagedListView *m_list = nullptr;
};

// The default loaders read from the cloud; the other constructor takes any functions of the same
// shape.
PeoplePage::PeoplePage(QWidget *parent)
    : PeoplePage(Load(cloudData), PeopleLoad(admin_people::cloudPeople), SumsLoad(admin_people::cloudSums), parent)
{
}

PeoplePage::PeoplePage(Load load, PeopleLoad people, SumsLoad sums, QWidget *parent)
    : QWidget(parent)
    , m_people(std::move(people))
    , m_sums(std::move(sums))
{
    setObjectName(QStringLiteral("PeoplePage"));
    setWindowTitle(QStringLiteral("قارئو المقياس وأمناء الصندوق"));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(QStringLiteral("قارئو المقياس وأمناء الصندوق"), this);
    admin_people::elidedTitle(m_bar, m_bar->title());
    m_bar->addActionWidget(new GovChip(false, m_bar));
    col->addWidget(m_bar);
    // `load` is used only before the co_await, and its task is a local of the coroutine, so
    // nothing captured is touched after the wait.
    std::function<QCoro::Task<Data>()> run = [load]() -> QCoro::Task<Data> {
        auto t = load();
        Data d = co_await std::move(t);
        co_return d;
    };
    m_view = LoadedView::ofBody<Body, Data>(
        run, [this](QWidget *parent) { return new Body(this, parent); }, {}, this);
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view);
    connect(&Repo::instance(), &Repo::changed, this, &PeoplePage::follow);
}

// Null until the view holds a Body, so callers must check; list() then gives null and
// shownBranches() an empty list.
PeoplePage::Body *PeoplePage::bodyWidget() const { return dynamic_cast<Body *>(m_view->content()); }
PagedListView *PeoplePage::list() const { return bodyWidget() ? bodyWidget()->list() : nullptr; }
QList<BranchInfo> PeoplePage::shownBranches() const { return bodyWidget() ? bodyWidget()->shown() : QList<BranchInfo>{}; }

// Repo::changed comes for any table, but only "settings" leads to a new filtering. Before the
// first load there is no body and nothing to do.
void PeoplePage::follow()
{
    if (!Repo::instance().changedTables().contains(QStringLiteral("settings")))
        return;
    if (Body *b = bodyWidget())
        b->refresh();
}

QString PeoplePage::countsText(const QString &branchId, const QList<Person> &people)
{
    int readers = 0, cashiers = 0;
    // The conditional picks which counter to raise. Inactive persons count in neither, so 3 active
    // readers, 1 inactive reader and 1 active cashier give 3 and 1.
    for (const Person &p : people)
        if (p.branchId == branchId && p.active)
            ++(p.cashier ? cashiers : readers);
    return QString::number(readers) + QStringLiteral(" قارئ مقياس  •  ") + QString::number(cashiers)
         + QStringLiteral(" أمين صندوق");
}

// Hands on the loaders this page was built with, so the branch page reads from the same source.
void PeoplePage::openBranch(const BranchInfo &branch)
{
    admin_home::open(this, new BranchPeoplePage(branch, m_people, m_sums));
}

} // namespace ui
