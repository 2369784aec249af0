/*
 * Shows one branch's meter readers and cashiers with their sums for a month, and prints the same
 * lines. The page owns the month and a LoadedView keyed by it; the load fetches the people, keeps
 * this branch's, fetches the month's sums and joins both into lines. The nested Body draws the
 * lines and sends month steps back to the page through setMonth. Both loads are passed in as
 * functions, with the cloud ones as the default, and the report takes its lines from the body.
 */
#include "ui/management/branch_people_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/reports/oversight.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/page_body.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/show_more.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/widgets.h"
#include "ui/home/load_card.h"
#include "ui/home/load_table.h"
#include "ui/management/shared.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_select.h"
#include "ui/frame/scroll_body.h"
#include "ui/management/tint_chip.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/people_parts.h"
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

// The scrolled content. The controls on top are built once and adjusted in place, while everything
// under m_lower is discarded and rebuilt by fill, so a pointer into that part must not be kept
// across a fill.
class BranchPeoplePage::Body : public QScrollArea
{
public:
    Body(BranchPeoplePage *page, QWidget *parent)
        : QScrollArea(parent)
        , m_page(page)
    {
        setObjectName(QStringLiteral("BranchPeopleBody"));
        setUpScrollArea(this);
        auto *inner = new QWidget;
        auto *col = new QVBoxLayout(inner);
        col->setContentsMargins(16, 16, 16, 16 + barRoom(page));
        col->setSpacing(14);
        auto *top = new QWidget(inner);
        top->setObjectName(QStringLiteral("BranchPeopleControls"));
        auto *flow = new FlowLayout(top, 10, 10);
        m_stepper = new MonthStepper(page->month(), [page](const QString &m) { page->setMonth(m); }, top);
        m_stepper->setObjectName(QStringLiteral("PeopleMonth"));
        m_full = new TintChip(QStringLiteral("الشهر المكتمل"), PaletteOf::pal().success, top);
        m_full->setObjectName(QStringLiteral("FullMonth"));
        auto *print = oversight::controlButton(QStringLiteral("print"), QStringLiteral("معاينة وطباعة"), "tonal", top);
        print->setObjectName(QStringLiteral("PeoplePrint"));
        connect(print, &QPushButton::clicked, this, [page] { page->print(); });
        flow->addWidget(m_stepper);
        flow->addWidget(m_full);
        flow->addWidget(print);
        col->addWidget(top);
        m_lower = new QWidget(inner);
        m_lower->setObjectName(QStringLiteral("PeopleGroups"));
        m_lowerCol = new QVBoxLayout(m_lower);
        m_lowerCol->setContentsMargins(0, 0, 0, 0);
        m_lowerCol->setSpacing(14);
        col->addWidget(m_lower);
        col->addStretch(1);
        restyle(inner);
        setWidget(new PageBody(inner, 1100));
        // The chip outlives fill and has to be recoloured by hand on a theme change; the lower
        // part picks up the new palette by being rebuilt.
        connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
            m_full->setColor(PaletteOf::pal().success);
            fill();
        });
    }

    void apply(const QList<admin_people::PeopleLine> &lines)
    {
        m_lines = lines;
        m_stepper->setMonth(m_page->month());
        m_full->setVisible(m_page->month() == admin_people::lastFullMonth());
        fill();
    }

    // Moves the stepper and the chip to the page's month without waiting for data. The groups
    // below are left to apply, which runs with the new lines.
    void refreshTop()
    {
        m_stepper->setMonth(m_page->month());
        m_full->setVisible(m_page->month() == admin_people::lastFullMonth());
    }

    const QList<admin_people::PeopleLine> &lines() const { return m_lines; }

protected:
    // Rebuilds when the width crosses the threshold and not on every resize, as fill recreates all
    // the rows.
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        if (wide() != m_wide)
            fill();
    }

private:
    // Measures the top-level window, not this area: 700 gives the table, 699 the cards.
    bool wide() const { return window()->width() >= 700; }

    void fill()
    {
        m_wide = wide();
        // An item taken from the layout belongs to the caller, and deleting it does not delete its
        // widget, so both are freed here.
        while (QLayoutItem *it = m_lowerCol->takeAt(0)) {
            delete it->widget();
            delete it;
        }
        QList<admin_people::PeopleLine> readers, cashiers;
        for (const auto &l : m_lines)
            (l.cashier ? cashiers : readers) << l;
        // The money in the strip is the readers' alone: readers at 300 and 200 with a cashier at
        // 500 show 500, not 1000. Cashiers enter the strip as a count.
        LoadSums readersTotal;
        for (const auto &l : readers)
            readersTotal += l.sums;
        auto *strip = new TotalsStrip({{QStringLiteral("قارئو المقياس"), qint64(readers.size())},
                                       {QStringLiteral("أمناء الصندوق"), qint64(cashiers.size())},
                                       {QStringLiteral("المرحّل بحساب القرّاء"), readersTotal.total()}},
                                      {0, 1}, m_lower);
        strip->setObjectName(QStringLiteral("PeopleTotals"));
        m_lowerCol->addWidget(strip);
        if (m_lines.isEmpty()) {
            m_lowerCol->addWidget(new EmptyState(QStringLiteral("badge"), QStringLiteral("لا يوجد قارئو مقياس لهذا الفرع"),
                                                 QStringLiteral("يضيفهم الفرع من «قارئو المقياس» ويصلون هنا بالمزامنة"),
                                                 m_lower));
        }
        group(QStringLiteral("قارئو المقياس"), QStringLiteral("PeopleReaders"), readers);
        group(QStringLiteral("أمناء الصندوق"), QStringLiteral("PeopleCashiers"), cashiers);
        restyle(m_lower);
    }

    // Adds nothing for an empty group, so no bare heading appears. It relies on m_wide, which fill
    // sets first, to choose between the table, with its total row, and the cards.
    void group(const QString &title, const QString &name, const QList<admin_people::PeopleLine> &lines)
    {
        if (lines.isEmpty())
            return;
        auto *box = new QWidget(m_lower);
        box->setObjectName(name);
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        auto *heading = new QLabel(title, box);
        heading->setFont(sized(16, 800));
        tone(heading, "ink");
        col->addWidget(heading);
        if (m_wide) {
            QList<LoadTable::Row> rows;
            LoadSums total;
            for (const auto &l : lines) {
                rows << LoadTable::Row{l.label(), l.sums};
                total += l.sums;
            }
            col->addWidget(new LoadTable(rows, total, QStringLiteral("الاسم"), {}, box));
        } else {
            // The builder copies the lines, because the list it is given is a local of fill and is
            // gone when ShowMore builds further rows.
            ItemBuilder item = [lines](QWidget *parent, int i) -> QWidget * {
                return new LoadCard(lines.at(i).label(), lines.at(i).sums, nullptr, parent);
            };
            col->addWidget(new ShowMore(int(lines.size()), item, 10, box));
        }
        m_lowerCol->addWidget(box);
    }

    BranchPeoplePage *m_page;
    QList<admin_people::PeopleLine> m_lines;
    MonthStepper *m_stepper;
    TintChip *m_full;
    QWidget *m_lower;
    QVBoxLayout *m_lowerCol;
    bool m_wide = true;
};

// Delegates with the cloud loads, so both ways of construction run the same body.
BranchPeoplePage::BranchPeoplePage(BranchInfo branch, QWidget *parent)
    : BranchPeoplePage(std::move(branch), PeoplePage::PeopleLoad(admin_people::cloudPeople),
                       PeoplePage::SumsLoad(admin_people::cloudSums), parent)
{
}

BranchPeoplePage::BranchPeoplePage(BranchInfo branch, PeoplePage::PeopleLoad people, PeoplePage::SumsLoad sums,
                                   QWidget *parent)
    : QWidget(parent)
    , m_branch(std::move(branch))
    , m_month(admin_people::lastFullMonth())
{
    setObjectName(QStringLiteral("BranchPeoplePage"));
    const QString title = QStringLiteral("قارئو المقياس وأمناء الصندوق — ") + m_branch.name;
    setWindowTitle(title);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(title, this);
    admin_people::elidedTitle(m_bar, title);
    col->addWidget(m_bar);
    // A load can still be running when the page is destroyed, so it holds a QPointer and its own
    // copy of the id.
    QPointer<BranchPeoplePage> self(this);
    const QString id = m_branch.id;
    std::function<QCoro::Task<QList<admin_people::PeopleLine>>()> run =
        [self, id, people, sums]() -> QCoro::Task<QList<admin_people::PeopleLine>> {
        // Read from the page on each run, so a reload follows the month chosen by then; without a
        // page it falls back to the last full month.
        const QString month = self ? self->m_month : admin_people::lastFullMonth();
        auto p = people();
        const QList<Person> all = co_await std::move(p);
        QList<Person> mine;
        // The people load takes no branch argument, so the list is narrowed to this branch here.
        for (const Person &x : all)
            if (x.branchId == id)
                mine << x;
        const auto [first, last] = format::monthRange(month);
        auto s = sums(first, last);
        const ManagementCalls::PeopleSums bySum = co_await std::move(s);
        // value() gives an empty entry for a branch without sums, so its people are still passed
        // on to peopleLines.
        co_return admin_people::peopleLines(mine, bySum.value(id));
    };
    m_view = LoadedView::ofBody<Body, QList<admin_people::PeopleLine>>(
        run, [this](QWidget *parent) { return new Body(this, parent); }, m_month, this);
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view);
}

// Null while the view's content is not a Body, for instance before there is any content, so
// callers have to check.
BranchPeoplePage::Body *BranchPeoplePage::bodyWidget() const { return dynamic_cast<Body *>(m_view->content()); }
QWidget *BranchPeoplePage::body() const { return bodyWidget(); }

QList<admin_people::PeopleLine> BranchPeoplePage::lines() const
{
    return bodyWidget() ? bodyWidget()->lines() : QList<admin_people::PeopleLine>{};
}

// Ignores the month already set and any month after the current one. The keys are compared as
// text, so this relies on them sorting in calendar order.
void BranchPeoplePage::setMonth(const QString &month)
{
    if (month == m_month || month > format::monthKey(format::localNow()))
        return;
    // Changes before the key does, because a load started by setKey reads the month back from the
    // page.
    m_month = month;
    m_view->setKey(m_month);
    if (Body *b = bodyWidget())
        b->refreshTop();
}

reports::Report BranchPeoplePage::report() const
{
    QList<reports::PersonRow> readers, cashiers;
    for (const auto &l : lines())
        (l.cashier ? cashiers : readers) << reports::PersonRow{l.name, l.sealNo, l.sums};
    // Cashiers go before readers. Both lists have the same type, so swapping them would compile
    // and print each group in the other's place.
    return reports::peopleReport(m_branch.shortName(), cashiers, m_branch.governorate,
                                 QStringLiteral("شهر ") + format::monthLabel(m_month), readers);
}

// Hands on the preview's own task. The report is built when the preview calls the function, from
// the lines held at that moment.
QCoro::Task<> BranchPeoplePage::print()
{
    return oversight::preview(this, [this] { return report(); });
}

} // namespace ui
