/*
 * Lays out one branch's overruns for a year from values handed in at construction: buttons, a hero
 * with the totals, the pending days and a table of months. The month rows are computed once in the
 * constructor, and the hero, the table and the printed report are all given those same rows.
 * Tapping a month, or the monthly button, opens the monthly page with a loader that calls the
 * backend; the page itself loads nothing.
 */
#include "ui/management/branch_overruns_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/names.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/standings.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/show_more.h"
#include "ui/frame/widgets.h"
#include "ui/home/overruns_monthly_page.h"
#include "ui/management/shared.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_select.h"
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

using admin_overruns::Hero;

namespace {

QColor red()
{
    return PaletteOf::overrun();
}

} // namespace

// Members are initialised in the order the class declares them, so m_rows can read m_months. The
// months parameter has been moved from by then and must not be used in its place; m_months has to
// stay declared before m_rows.
BranchOverrunsPage::BranchOverrunsPage(BranchInfo branch, int year, QList<OverrunMonth> months,
                                       QList<PendingDay> pending, AdminLimits limits, QWidget *parent)
    : QWidget(parent)
    , m_branch(std::move(branch))
    , m_year(year)
    , m_months(std::move(months))
    , m_pending(std::move(pending))
    , m_limits(limits)
    , m_rows(admin_overruns::monthRows(m_months, year))
{
    setObjectName(QStringLiteral("BranchOverrunsPage"));
    setWindowTitle(QStringLiteral("تجاوزات ") + m_branch.name);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(QStringLiteral("تجاوزات ") + m_branch.name, this);
    oversight::longTitle(m_bar, QStringLiteral("تجاوزات ") + m_branch.name, red());
    oversight::followTheme(this);
    col->addWidget(m_bar);
    oversight::Scroll s = oversight::scrollBody(this, 1000, QStringLiteral("BranchOverrunsScroll"));
    col->addWidget(s.area, 1);
    auto *buttons = new QWidget(s.inner);
    auto *flow = new FlowLayout(buttons, 10, 8);
    auto *monthly = new QPushButton(icons::icon(QStringLiteral("summarize"), Qt::white, 18),
                                    QStringLiteral("التقرير الشهري"), buttons);
    monthly->setObjectName(QStringLiteral("MonthlyReport"));
    monthly->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; "
                       "padding: 8px 16px; }")
            .arg(red().name()));
    // Passes no month, so the monthly page gets an empty optional, unlike a tap on a row of the
    // table.
    connect(monthly, &QPushButton::clicked, this, [this] { this->monthly(); });
    flow->addWidget(monthly);
    auto *print =
        new QPushButton(icons::icon(QStringLiteral("print"), red(), 18), QStringLiteral("معاينة وطباعة"), buttons);
    print->setObjectName(QStringLiteral("PrintYear"));
    print->setProperty("kind", QStringLiteral("tonal"));
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    flow->addWidget(print);
    s.column->addWidget(buttons);

    // Sums for the hero. The first three come from the transferred months and make up its total;
    // held comes from the pending days and stays out of it. Cash 500, electronic 200 and costs 50
    // give 750, whatever is still pending.
    qint64 cash = 0, e = 0, costs = 0, held = 0;
    for (const admin_overruns::MonthRow &r : m_rows) {
        cash += r.cash;
        e += r.electronic;
        costs += r.costs;
    }
    for (const PendingDay &d : m_pending)
        held += d.amount;
    auto *hero = new Hero(s.inner);
    hero->set(QStringLiteral("تجاوزات سنة ") + QString::number(year), names::governorate(m_branch.governorate),
              cash + e + costs,
              (m_pending.isEmpty()
                   ? QStringLiteral("لا توجد تجاوزات غير مرحّلة")
                   : QStringLiteral("غير مرحّلة الآن (") + QString::number(m_pending.size()) + QStringLiteral(" يوم)")) +
                  QStringLiteral("  ") + format::moneyIqd(held),
              cash, e, costs);
    s.column->addWidget(hero);

    s.column->addWidget(oversight::heading(QStringLiteral("pending_actions"),
                                           QStringLiteral("أيام التجاوزات غير المرحّلة"), red(), s.inner));
    if (m_pending.isEmpty()) {
        s.column->addWidget(
            new EmptyState(QStringLiteral("task_alt"), QStringLiteral("كل التجاوزات مرحّلة"), {}, s.inner));
    } else {
        // The row builder keeps its own copies of the days and limits, so it does not read the
        // page's members when ShowMore calls it.
        const QList<PendingDay> days = m_pending;
        const AdminLimits lim = m_limits;
        auto *list = new ShowMore(
            int(days.size()),
            [days, lim](QWidget *p, int i) -> QWidget * {
                const PendingDay d = days.at(i);
                // The grade picks the colour. A day that is not late keeps the overrun red on its
                // glyph and a muted status line; a late one takes the grade's colour for both,
                // with the line in bold.
                const CycleGrade g = admin_home::lateGrade(d.ageDays(), lim);
                const QColor c = g == CycleGrade::none ? red() : admin_home::gradeColor(p, g);
                auto *row = new oversight::StripeCard(p);
                row->setObjectName(QStringLiteral("OverrunDayRow"));
                auto *h = new QHBoxLayout;
                h->setSpacing(10);
                // overrunCosts and eOverrunCosts share the receipt glyph; any other channel gets
                // the report glyph.
                const bool cost = d.channel == Channel::overrunCosts || d.channel == Channel::eOverrunCosts;
                h->addWidget(
                    oversight::glyph(cost ? QStringLiteral("receipt_long") : QStringLiteral("report"), 22, c, row));
                auto *texts = new QVBoxLayout;
                texts->setSpacing(2);
                texts->addWidget(label(format::dayLabel(d.day) + QStringLiteral(" — ") + d.section(), 14.5,
                                       QFont::DemiBold, "ink", row, LabelFit::elide));
                // Any status other than ready reads as open. The wait is ageDays, worded as
                // working days.
                const QString state =
                    (d.status == SheetStatus::ready ? QStringLiteral("مجهّز للترحيل") : QStringLiteral("مفتوح")) +
                    QStringLiteral(" • ينتظر ") + QString::number(d.ageDays()) + QStringLiteral(" يوم دوام");
                texts->addWidget(g == CycleGrade::none
                                     ? label(state, 12.5, QFont::Normal, "muted", row, LabelFit::elide)
                                     : label(state, 12.5, QFont::Bold, c, row, LabelFit::elide));
                h->addLayout(texts, 1);
                h->addWidget(label(format::moneyIqd(d.amount), 14.5, 800, "ink", row, LabelFit::elide));
                row->column()->addLayout(h);
                return row;
            },
            8, s.inner);
        s.column->addWidget(list);
    }

    s.column->addWidget(oversight::heading(QStringLiteral("calendar_month"),
                                           QStringLiteral("التجاوزات المرحّلة لكل شهر"), red(), s.inner));
    auto *hint =
        new QLabel(QStringLiteral("اضغط على الشهر لفتح تقريره الشهري: النقدية والإلكترونية في كشف واحد."), s.inner);
    hint->setWordWrap(true);
    hint->setFont(sized(12.5));
    tone(hint, "muted");
    s.column->addWidget(hint);
    auto *table = new Card(0, s.inner);
    table->setObjectName(QStringLiteral("MonthTable"));
    // Without a colour the cell falls back to a named tone, muted in the head and ink in the rows.
    // label takes either a tone name or a QColor, hence the two calls.
    const auto cell = [](const QString &t, QWidget *p, bool head, std::optional<QColor> color = std::nullopt) {
        QLabel *l = color ? label(t, 13, head ? 800 : QFont::DemiBold, *color, p, LabelFit::elide)
                          : label(t, 13, head ? 800 : QFont::DemiBold, head ? "muted" : "ink", p, LabelFit::elide);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    // Adds one line to the table, for the head and the months alike. With no month, as for the
    // head, the "month" property is an empty string and the line gets no tap handler.
    const auto addRow = [&](const QStringList &cells, bool head, std::optional<QString> month, bool redTotal) {
        auto *line = new oversight::StripeCard(table);
        line->setObjectName(head ? QStringLiteral("MonthHead") : QStringLiteral("MonthRow"));
        line->setProperty("month", month.value_or(QString()));
        line->column()->setContentsMargins(10, 8, 10, 8);
        auto *h = new QHBoxLayout;
        // Each line has its own layout instead of a shared grid, so the equal stretch on the cells
        // is what lines the columns up. Index 4 is the total; a column inserted before it means
        // moving this index.
        for (int i = 0; i < cells.size(); ++i)
            h->addWidget(cell(cells[i], line, head, i == 4 && redTotal ? std::optional<QColor>(red()) : std::nullopt),
                         1);
        line->column()->addLayout(h);
        // The month is copied into the handler because the optional is gone once addRow returns.
        if (month)
            line->setOnTap([this, m = *month] { this->monthly(m); });
        table->column()->addWidget(line);
    };
    addRow({QStringLiteral("الشهر"), QStringLiteral("النقدية"), QStringLiteral("الإلكترونية"), QStringLiteral("الكلف"),
            QStringLiteral("المجموع"), QStringLiteral("الترحيلات")},
           true, std::nullopt, false);
    // Zero becomes a dash, so an empty month does not read as a row of zeros; any other value goes
    // through format::money.
    const auto amount = [](qint64 v) { return v ? format::money(v) : QStringLiteral("—"); };
    // Walks the rows backwards, so the last of m_rows comes first under the head. The total is red
    // unless it is zero, when its dash stays in ink.
    for (auto it = m_rows.crbegin(); it != m_rows.crend(); ++it)
        addRow({format::monthLabel(it->month), amount(it->cash), amount(it->electronic), amount(it->costs),
                amount(it->total()), it->transfers ? QString::number(it->transfers) : QStringLiteral("—")},
               false, it->month, it->total() != 0);
    s.column->addWidget(table);
    s.column->addStretch(1);
}

// Gives the monthly page a loader bound to this branch's id, so that page can ask for other months
// without knowing this one. The month passed along is where it opens.
void BranchOverrunsPage::monthly(std::optional<QString> month)
{
    const QString id = m_branch.id;
    OverrunsMonthlyPage::Loader loader = [id](QString m) -> QCoro::Task<OverrunsMonthSums> {
        // A lambda's captures live in the closure, not in the coroutine frame. Copying the id into
        // a local before the first await keeps it valid while the call is suspended, even if the
        // closure goes away.
        const QString branchId = id;
        auto t = Cloud::instance().management().overrunsMonth(branchId, m);
        co_return co_await std::move(t);
    };
    admin_home::open(this, new OverrunsMonthlyPage(loader, m_branch.shortName(), m_branch.governorate, month));
}

// Copies the members into locals that the report function captures by value, so the report can be
// built without touching the page, whenever the preview asks for it.
QCoro::Task<> BranchOverrunsPage::print()
{
    const BranchInfo branch = m_branch;
    const QList<PendingDay> pending = m_pending;
    const QList<admin_overruns::MonthRow> rows = m_rows;
    const int year = m_year;
    auto t = oversight::preview(this, [branch, pending, rows, year] {
        return admin_overruns::yearReport(branch, pending, rows, year);
    });
    co_await std::move(t);
}

} // namespace ui
