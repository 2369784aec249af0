/*
 * Lists inventory years as cards, each opening its year's page when tapped. The page works only
 * through the loaders of an InventorySource: load() awaits the years, then each year's loads, and
 * sums them. The RepoBuilder passes the result either to build(), which sets up a list of cards,
 * or to the update callback, which refreshes the cards if the years are the same. Both paths share
 * m_years: build() creates it, the card maker reads it as cards are made, and an update overwrites
 * its contents. branchInventory() supplies a source that reads the store.
 */
#include "ui/home/inventory_page.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/reports/period.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/count_up.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/entrance.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/shell.h"
#include "ui/frame/totals_strip.h"
#include "ui/home/inventory_builder.h"
#include "ui/home/year_card.h"
#include "ui/home/year_inventory_page.h"
#include "ui/reports/report_preview.h"

#include <QVBoxLayout>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

using models::LoadSums;
using models::TransferScope;

namespace ui {

namespace {

int currentYear()
{
    return format::localNow().date().year();
}

// Free coroutines with their arguments by value: the frame owns what it reads.
QCoro::Task<QList<int>> storeYears(QList<TransferScope> books)
{
    co_return Repo::instance().transferYears(books);
}

// Gives the loads of one year over the given books, keyed by month.
QCoro::Task<MonthLoads> storeLoads(QList<TransferScope> books, int year)
{
    co_return Repo::instance().yearLoads(books, year);
}

QCoro::Task<reports::Report> overrunsMonth(QString month)
{
    co_return reports::overrunsMonthReport(month, Repo::instance().overrunsMonth(month));
}

} // namespace

// ---- sources ------------------------------------------------------------------------------

namespace inventory_page {

InventorySource branchInventory(bool overruns)
{
    const QList<TransferScope> books = overruns
                                           ? QList<TransferScope>{TransferScope::overruns, TransferScope::eOverruns}
                                           : QList<TransferScope>{TransferScope::cash, TransferScope::electronic};
    InventorySource source;
    source.title = overruns ? u"التجاوزات"_s : u"الجباية"_s;
    // The loaders outlive this function inside the source, so they capture the book list by value.
    source.years = [books] { return storeYears(books); };
    source.loads = [books](int year) { return storeLoads(books, year); };
    // For the collection books monthReport stays an empty function, which marks the months as
    // having no report.
    if (overruns)
        source.monthReport = [](QString month) { return overrunsMonth(std::move(month)); };
    return source;
}

QStringList monthKeys(int year)
{
    QStringList keys;
    // The month is written with two digits, so 2024 gives 2024-01 to 2024-12, matching the keys of
    // MonthLoads.
    for (int m = 1; m <= 12; ++m)
        keys << QString::number(year) + u'-' + format::two(m);
    return keys;
}

LoadSums yearSums(const MonthLoads &loads)
{
    return LoadSums::sum(loads.values());
}

} // namespace inventory_page

// ---- InventoryPage ------------------------------------------------------------------------

RepoBuilder::Source inventory_page::sourceOf(const InventorySource &source)
{
    return source.fromServer ? RepoBuilder::Source::Request : RepoBuilder::Source::Store;
}

InventoryPage::InventoryPage(InventorySource source, bool embedded, QWidget *parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_embedded(embedded)
{
    setObjectName(QStringLiteral("InventoryPage"));
    // The window title is the destination's name; the bar says what is counted.
    setWindowTitle(u"الجرد السنوي"_s);
    const QString title = u"الجرد السنوي — "_s + m_source.title;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // An embedded page leaves the bar to the screen that hosts it.
    if (!embedded) {
        setProperty("ownAppBar", true);
        col->addWidget(new PageAppBar(title, this));
    }
    QPointer<InventoryPage> self(this);
    // The loader holds its own copy of the source and calls a static function, so a load under way
    // does not depend on the page.
    const InventorySource src = m_source;
    std::function<QCoro::Task<QList<Year>>()> loader = [src] { return load(src); };
    m_builder = new RepoBuilder(inventory_page::sourceOf(src), loader,
                                std::function<QWidget *(QWidget *, const QList<Year> &)>(
                                    [self](QWidget *parent, const QList<Year> &years) -> QWidget * {
                                        // The guarded pointer turns null once the page is
                                        // destroyed; the callback then yields an empty widget
                                        // instead of touching the page.
                                        return self ? self->build(parent, years) : new QWidget(parent);
                                    }),
                                this);
    // The same years again: the cards take their new totals in place.
    m_builder->setUpdate<QList<Year>>([self](QWidget *, const QList<Year> &years) {
        if (!self)
            return false;
        const QList<YearCard *> shown = self->cards();
        if (!self->m_years)
            return false;
        const QList<Year> &before = *self->m_years;
        // The update is declined unless both lists hold the same years in the same order. Going
        // from 2024, 2023 to 2025, 2024, 2023 differs in size, and a mere reordering fails the
        // loop below, since cards stand at their index in the list.
        if (before.size() != years.size())
            return false;
        for (qsizetype i = 0; i < years.size(); ++i)
            if (before[i].year != years[i].year)
                return false;
        *self->m_years = years;
        // Only cards already made are found here; later ones read the new sums from the shared
        // list. Cards are matched by year, not by position.
        for (YearCard *card : shown)
            for (const Year &y : years)
                if (y.year == card->year())
                    card->setSums(y.sums);
        return true;
    });
    col->addWidget(m_builder, 1);
}

// Takes the source by value so that its loaders live in the coroutine's frame across each wait.
QCoro::Task<QList<InventoryPage::Year>> InventoryPage::load(InventorySource source)
{
    QCoro::Task<QList<int>> asking = source.years();
    const QList<int> years = co_await asking;
    QList<Year> out;
    // One year after the other, in the order the source lists them.
    for (int year : years) {
        QCoro::Task<MonthLoads> reading = source.loads(year);
        const MonthLoads loads = co_await reading;
        out << Year{year, inventory_page::yearSums(loads)};
    }
    co_return out;
}

QList<YearCard *> InventoryPage::cards() const
{
    // Searches the builder's whole subtree, so cards of rows not made yet are missing from the
    // result.
    return m_builder->findChildren<YearCard *>();
}

void InventoryPage::openYear(int year)
{
    ShellScope::push(this, new YearInventoryPage(m_source, year));
}

QWidget *InventoryPage::build(QWidget *parent, const QList<Year> &years)
{
    // The cards are made ten at a time from the list the page holds, which an
    // update in place replaces.
    auto held = std::make_shared<QList<Year>>(years);
    // Each build starts a new list, and the card maker below shares ownership of it, so it stays
    // valid for as long as the maker does.
    m_years = held;
    const int thisYear = currentYear();
    QPointer<InventoryPage> self(this);
    ItemBuilder item = [held, thisYear, self](QWidget *parent, int i) -> QWidget * {
        // Read when the card is made, not when the page is built, so sums replaced in the meantime
        // are used.
        const Year y = held->value(i);
        auto *card = new YearCard(y.year, y.sums, y.year == thisYear, [self, year = y.year] {
            if (self)
                self->openYear(year);
        });
        // The index given to the entrance stops at 10: card 3 passes 3, card 25 passes 10.
        return new Entrance(qMin(i, 10), card, parent);
    };
    ItemBuilder gap = [](QWidget *parent, int) -> QWidget * {
        auto *w = new QWidget(parent);
        w->setFixedHeight(12);
        return w;
    };
    // The bottom margin adds the room for the bar to 40 pixels of its own.
    auto *list = new PagedListView(int(years.size()), 0, item, gap, QMargins(20, 12, 20, barRoom(this) + 40));
    return new PageBody(list, 900, parent);
}

} // namespace ui
