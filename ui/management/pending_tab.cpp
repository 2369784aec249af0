/*
 * Shows one branch's days of money not yet transferred, with totals, actions and a card per day. A
 * LoadedView runs the load coroutine, which takes the pending days from the cloud, keeps the
 * branch's own and then fetches the alert limits of its governorate. The first result builds a
 * PendingBody; a later one goes through the update callback into the same body's apply(). Printing
 * and composing work from the value the view holds and do nothing before there is one. Saving new
 * limits raises the version, which is the view's key, and so loads again.
 */
#include "ui/management/pending_tab.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/labels.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/show_more.h"
#include "ui/frame/totals_strip.h"
#include "ui/management/admin_notices.h"
#include "ui/management/gov_scope.h"
#include "ui/management/late_legend.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/shared.h"
#include "ui/management/tint_chip.h"
#include "ui/reports/report_preview.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace models;

namespace ui {

namespace {

// Grade none takes the success colour and the other grades take theirs from gradeColor. dayCard
// uses this one colour for both stripe and chip, so the two always agree.
QColor dayColor(const PendingDay &d, const AdminLimits &limits)
{
    const CycleGrade g = admin_home::lateGrade(d.ageDays(), limits);
    return g == CycleGrade::none ? PaletteOf::pal().success : admin_home::gradeColor(nullptr, g);
}

// Identity of a row for oversight::feed, which keeps the widget of a key that comes again. Amount,
// age and status are part of it, so a day going from 5000 to 7000, or from age 3 to 4, gets a new
// key and a freshly built card. A card is never edited after it is built, so a new value shown on
// it from PendingDay needs a place here too.
QString dayKey(const PendingDay &d)
{
    return d.branchId + QLatin1Char('|') + name(d.channel) + QLatin1Char('|') + d.day + QLatin1Char('|') +
           QString::number(d.amount) + QLatin1Char('|') + QString::number(d.ageDays()) + QLatin1Char('|') +
           name(d.status);
}

QWidget *dayCard(QWidget *parent, const PendingDay &d, const AdminLimits &limits)
{
    auto *card = new oversight::StripeCard(parent);
    card->setObjectName(QStringLiteral("PendingDayCard"));
    card->setProperty("day", d.day);
    const QColor color = dayColor(d, limits);
    card->setStripe(color);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *start = new QVBoxLayout;
    start->setSpacing(2);
    auto *day = label(format::dayLabel(d.day), 15.5, QFont::DemiBold, "ink", card, LabelFit::elide);
    day->setObjectName(QStringLiteral("DayLabel"));
    start->addWidget(day);
    auto *section = label(d.section() + QStringLiteral("  •  ") + label(d.status), 13, QFont::Normal, "muted", card,
                          LabelFit::elide);
    section->setObjectName(QStringLiteral("DaySection"));
    start->addWidget(section);
    // Stretch 1 gives the spare width to the day and section, while the amount and chip column
    // stays at the width it asks for.
    row->addLayout(start, 1);
    auto *end = new QVBoxLayout;
    end->setSpacing(4);
    auto *amount = label(format::moneyIqd(d.amount), 16, 800, "accent", card, LabelFit::elide);
    amount->setObjectName(QStringLiteral("DayAmount"));
    // Qt mirrors AlignLeft in a right-to-left layout; AlignAbsolute stops that, so the figure
    // keeps to the physical left of its label.
    amount->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    end->addWidget(amount, 0, Qt::AlignLeft);
    auto *chip = new TintChip(PendingTab::ageText(d.ageDays()), color, card);
    chip->setObjectName(QStringLiteral("AgeChip"));
    end->addWidget(chip, 0, Qt::AlignLeft);
    row->addLayout(end);
    card->column()->addLayout(row);
    return card;
}

// The tab's content: built once, later loads go into it in place.
class PendingBody : public QWidget
{
public:
    PendingBody(PendingTab *tab, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("PendingBody"));
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        oversight::Scroll s = oversight::scrollBody(this, 900, QStringLiteral("PendingScroll"));
        scroll = s.area;
        column = s.column;
        outer->addWidget(scroll);
        // An empty layout that holds the place above the actions: apply() replaces the totals
        // strip on each load, and the new one must land here and not at the column's end.
        stripHost = new QVBoxLayout;
        column->addLayout(stripHost);
        auto *actions = new QWidget(s.inner);
        auto *flow = new FlowLayout(actions, 10, 8);
        QPointer<PendingTab> t(tab);
        print = new QPushButton(icons::icon(QStringLiteral("print"), PaletteOf::pal().accent, 18),
                                QStringLiteral("معاينة وطباعة"), actions);
        print->setObjectName(QStringLiteral("PrintPending"));
        print->setProperty("kind", QStringLiteral("tonal"));
        // print() returns a QCoro task that is dropped here. Such a task starts at once and runs
        // on without its Task object, so the click handler needs no await. The same goes for the
        // two buttons below.
        QObject::connect(print, &QPushButton::clicked, print, [t] {
            if (t)
                t->print();
        });
        flow->addWidget(print);
        // Decided once, when the body is built. For a director both buttons stay null, so
        // composeButton() and limitsButton() can return null even after a load.
        if (!GovScope::director()) {
            composeButton = new QPushButton(icons::icon(QStringLiteral("send"), Qt::white, 18),
                                            QStringLiteral("إرسال تبليغ للفرع"), actions);
            composeButton->setObjectName(QStringLiteral("ComposeNotice"));
            QObject::connect(composeButton, &QPushButton::clicked, composeButton, [t] {
                if (t)
                    t->compose();
            });
            flow->addWidget(composeButton);
            limitsButton = new QPushButton(icons::icon(QStringLiteral("tune"), PaletteOf::pal().accent, 18),
                                           QStringLiteral("إعداد مدة التنبيه"), actions);
            limitsButton->setObjectName(QStringLiteral("EditLimits"));
            limitsButton->setProperty("kind", QStringLiteral("outlined"));
            QObject::connect(limitsButton, &QPushButton::clicked, limitsButton, [t] {
                if (t)
                    t->editLimits();
            });
            flow->addWidget(limitsButton);
        }
        // The defaults only fill the legend until apply() sets the loaded limits.
        legend = new LateLegend(AdminLimits::defaults(), actions);
        flow->addWidget(legend);
        column->addWidget(actions);
        empty = new EmptyState(QStringLiteral("task_alt"), QStringLiteral("لا توجد مبالغ غير مرحّلة"),
                               QStringLiteral("كل ما استلمه الفرع رُحِّل"), s.inner);
        column->addWidget(empty);
        list = oversight::rows(s.inner, 10, QStringLiteral("PendingList"));
        column->addWidget(list);
        column->addStretch(1);
    }

    // Brings every part in line with one load's data. It runs right after construction and again
    // for each later load, so it must work both on an empty body and on one already filled.
    void apply(const PendingTab::Data &data)
    {
        qint64 sum = 0;
        for (const PendingDay &d : data.days)
            sum += d.amount;
        // The strip takes its figures in its constructor, so it is made anew each time. The old
        // one leaves the layout at once and is deleted when control is back in the event loop.
        if (strip) {
            stripHost->removeWidget(strip);
            strip->deleteLater();
        }
        strip = new TotalsStrip(
            {{QStringLiteral("عدد الأيام"), data.days.size()}, {QStringLiteral("المبالغ غير المرحّلة"), sum}}, {0},
            column->parentWidget());
        strip->setObjectName(QStringLiteral("PendingTotals"));
        stripHost->addWidget(strip);
        // Matches the check in print(), which also returns without a preview when there are no
        // days.
        print->setEnabled(!data.days.isEmpty());
        legend->setLimits(data.limits);
        empty->setVisible(data.days.isEmpty());
        list->setVisible(!data.days.isEmpty());
        // Keys and days must keep the same order: the builder gets only the index i and reads
        // days.at(i).
        QStringList keys;
        for (const PendingDay &d : data.days)
            keys << dayKey(d);
        // Copies for the builder to own, since it may be called after `data` is gone.
        const QList<PendingDay> days = data.days;
        const AdminLimits limits = data.limits;
        ItemBuilder item = [days, limits](QWidget *p, int i) -> QWidget * {
            // The entrance index stops at 10: row 3 passes 3, row 25 passes 10.
            return new Entrance(qMin(i, 10), dayCard(p, days.at(i), limits), p);
        };
        // feed takes the pointer by reference and may put another list in it, so read `list`
        // afresh after this call instead of keeping an earlier copy.
        oversight::feed(list, keys, item);
    }

    QScrollArea *scroll = nullptr;
    QVBoxLayout *column = nullptr;
    QVBoxLayout *stripHost = nullptr;
    QWidget *strip = nullptr;
    QPushButton *print = nullptr;
    QPushButton *composeButton = nullptr;
    QPushButton *limitsButton = nullptr;
    LateLegend *legend = nullptr;
    EmptyState *empty = nullptr;
    ShowMore *list = nullptr;
};

// Null while the view's content is missing or is something other than a PendingBody. PendingBody
// has no Q_OBJECT, so qobject_cast can't be used here.
PendingBody *bodyOf(LoadedView *view)
{
    return dynamic_cast<PendingBody *>(view->content());
}

} // namespace

PendingTab::PendingTab(BranchInfo branch, QWidget *parent)
    : QWidget(parent)
    , m_branch(std::move(branch))
{
    setObjectName(QStringLiteral("PendingTab"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // Captured by value so that a load under way never reaches back into the tab.
    const QString id = m_branch.id;
    const QString governorate = m_branch.governorate;
    std::function<QCoro::Task<Data>()> load = [id, governorate]() -> QCoro::Task<Data> {
        // A coroutine lambda's captures live in the lambda object, not in the coroutine frame.
        // These locals are copied before the first co_await, so the code after it doesn't depend
        // on the lambda still existing.
        const QString branchId = id;
        const QString gov = governorate;
        auto days = Cloud::instance().management().pendingDays();
        const QList<PendingDay> all = co_await std::move(days);
        Data data;
        // The cloud call takes no branch, so its answer is narrowed here; the order it came in is
        // kept.
        for (const PendingDay &d : all)
            if (d.branchId == branchId)
                data.days << d;
        auto limits = Cloud::instance().management().limitsFor(gov);
        data.limits = co_await std::move(limits);
        co_return data;
    };
    std::function<QWidget *(QWidget *, const Data &, LoadedView::Reload)> build =
        [this](QWidget *parent, const Data &data, LoadedView::Reload) -> QWidget * {
        auto *body = new PendingBody(this, parent);
        body->apply(data);
        return body;
    };
    m_view = new LoadedView(load, build, m_version, this);
    // False reports that the content isn't a PendingBody and that nothing was applied to it.
    m_view->setUpdate<Data>([](QWidget *content, const Data &data) {
        auto *body = dynamic_cast<PendingBody *>(content);
        if (!body)
            return false;
        body->apply(data);
        return true;
    });
    col->addWidget(m_view);
}

// The counter only grows, so each call gives the view a key it hasn't had before.
void PendingTab::bump()
{
    ++m_version;
    m_view->setKey(m_version);
}

// Age 0 is the word for today; 3 gives "منذ 3 يوم".
QString PendingTab::ageText(qint64 age)
{
    return age == 0 ? QStringLiteral("اليوم") : QStringLiteral("منذ ") + QString::number(age) + QStringLiteral(" يوم");
}

// The days held decide the kind, and their grades decide only the text. With days that all have
// grade none it is still a warning, and warningBody gets an empty list.
std::pair<NoticeKind, std::optional<QString>> PendingTab::composition(const Data &data)
{
    if (data.days.isEmpty())
        return {NoticeKind::general, std::nullopt};
    QList<PendingDay> late;
    for (const PendingDay &d : data.days)
        if (admin_home::lateGrade(d.ageDays(), data.limits) != CycleGrade::none)
            late << d;
    return {NoticeKind::warning, ManagementCalls::warningBody(late)};
}

// Static and fed only by its arguments, so the preview can build the report without the tab. Rows
// follow the order of `days`.
reports::Report PendingTab::reportOf(const BranchInfo &branch, const QList<PendingDay> &days)
{
    QList<reports::PendingRow> rows;
    for (const PendingDay &d : days)
        rows << reports::PendingRow{d.day, d.section(), d.amount, int(d.ageDays())};
    return reports::pendingReport(branch.shortName(), branch.governorate, rows);
}

// The value belongs to the view, and a later load can replace it. Copy what is needed past a
// co_await, as print() does.
const PendingTab::Data *PendingTab::shown() const
{
    return m_view->value<Data>();
}

QPushButton *PendingTab::printButton() const
{
    auto *b = bodyOf(m_view);
    return b ? b->print : nullptr;
}

QPushButton *PendingTab::composeButton() const
{
    auto *b = bodyOf(m_view);
    return b ? b->composeButton : nullptr;
}

QPushButton *PendingTab::limitsButton() const
{
    auto *b = bodyOf(m_view);
    return b ? b->limitsButton : nullptr;
}

ShowMore *PendingTab::list() const
{
    auto *b = bodyOf(m_view);
    return b ? b->list : nullptr;
}

// Walks the rows until row(i) gives null. Each row is an Entrance around its card, hence the
// search among its children.
QList<QWidget *> PendingTab::dayCards() const
{
    QList<QWidget *> out;
    if (ShowMore *l = list())
        for (int i = 0; l->row(i); ++i)
            if (auto *c = l->row(i)->findChild<oversight::StripeCard *>())
                out << c;
    return out;
}

QCoro::Task<> PendingTab::print()
{
    if (!shown() || shown()->days.isEmpty())
        co_return;
    // The copies fix what was on show when print was pressed; a reload during the preview doesn't
    // change the report.
    const BranchInfo branch = m_branch;
    const QList<PendingDay> days = shown()->days;
    auto t = oversight::preview(this, [branch, days] { return reportOf(branch, days); });
    co_await std::move(t);
}

QCoro::Task<> PendingTab::compose()
{
    if (!shown())
        co_return;
    // The kind and text are worked out before the composer opens, from the data shown at that
    // moment.
    const auto [kind, body] = composition(*shown());
    auto t = admin_notices::composeNotice(this, {m_branch}, body, m_branch.id, kind);
    co_await std::move(t);
}

QCoro::Task<> PendingTab::editLimits()
{
    // The tab can be destroyed while the dialog is open, so it is looked at again after the await.
    // Only a saved change loads again; a cancelled one leaves the content alone.
    QPointer<PendingTab> self(this);
    auto t = admin_home::editLateDays(this);
    const bool saved = co_await std::move(t);
    if (saved && self)
        self->bump();
}

} // namespace ui
