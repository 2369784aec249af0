/*
 * Shows which accounts were reserved in a chosen day or month, for the ordinary or the violations
 * book. The two pickers and the date fields end in four setters, each of which stores its choice,
 * brings its control into line and calls reload(). setLoad() turns the stored choices into a
 * query, and build() makes the table from the result and keeps the rows for report().
 */
#include "ui/home/reservations.h"

#include "core/format.h"
#include "data/store/repo.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/segments.h"
#include "ui/home/ends_row.h"
#include "ui/home/month_bar.h"
#include "ui/home/side_scroll.h"
#include "ui/home/statement_parts.h"
#include "ui/home/statement_row.h"
#include "ui/home/statements_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using models::LoadSums;
using ::reports::PaySide;
using namespace statement_parts;

// The book starts from the branch mode, where anything other than "overruns" means the ordinary
// one. The pickers change only this tab's fields, not the setting.
Reservations::Reservations(QWidget *parent)
    : StatementTab(parent)
    , m_overruns(Repo::instance().setting(QStringLiteral("branch_mode")) == QLatin1String("overruns"))
    , m_day(format::todayKey())
    , m_month(format::monthKey(format::localNow()))
{
    setObjectName(QStringLiteral("Reservations"));
    QVBoxLayout *col = column();
    // The stretch after the picker takes the spare width, so the picker keeps its own size at the
    // start edge.
    auto startAligned = [this, col](Segments *s) {
        auto *holder = new QWidget(this);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(s, 0, Qt::AlignLeading);
        row->addStretch(1);
        col->addWidget(holder);
        space(col, 10);
    };
    m_book = new Segments(
        {{QStringLiteral("ordinary"), u"الأصولي"_s, {}, {}}, {QStringLiteral("overruns"), u"التجاوزات"_s, {}, {}}});
    m_book->setObjectName(QStringLiteral("BookPicker"));
    m_book->setSelected(m_overruns ? QStringLiteral("overruns") : QStringLiteral("ordinary"));
    connect(m_book, &Segments::chosen, this, [this](const QString &v) { setOverruns(v == QLatin1String("overruns")); });
    startAligned(m_book);
    m_span = new Segments({{QStringLiteral("day"), u"يومي"_s, QStringLiteral("today"), {}},
                           {QStringLiteral("month"), u"شهري"_s, QStringLiteral("calendar_month"), {}}});
    m_span->setObjectName(QStringLiteral("SpanPicker"));
    m_span->setSelected(QStringLiteral("day"));
    connect(m_span, &Segments::chosen, this, [this](const QString &v) { setMonthly(v == QLatin1String("month")); });
    startAligned(m_span);

    auto *when = new QWidget;
    // The day field and the month bar share one place, with only one of them showing. The day
    // field is added first and so is the one shown at the start, in line with the "day" selected
    // above.
    auto *stack = new QStackedLayout(when);
    m_dayField = new DateField(
        u"اليوم"_s, m_day, [this](const QString &d) { setDay(d); }, when);
    m_dayField->setFixedWidth(260);
    m_bar = new MonthBar(
        m_month, [this](const QString &m) { setMonth(m); }, when);
    stack->addWidget(m_dayField);
    stack->addWidget(m_bar);
    m_print = statements_page::printButton(nullptr);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    col->addWidget(new EndsRow(when, m_print, this));
    space(col, 8);
    // The loader given here only returns an empty list; setLoad() below puts the real query in its
    // place, and needs the builder to exist by then.
    setBuilder(RepoBuilder::ofSync<QList<models::ReservedAccount>>(
        [] { return QList<models::ReservedAccount>(); },
        [this](QWidget *parent, const QList<models::ReservedAccount> &accounts) { return build(parent, accounts); },
        this));
    builder()->setTables({QStringLiteral("reserved_accounts"), QStringLiteral("costs")});
    setLoad();
}

QString Reservations::period() const
{
    return m_monthly ? u"شهر "_s + format::monthLabel(m_month) : format::dayLabel(m_day);
}

void Reservations::setLoad()
{
    // A day is a range whose two ends are the same, so one query serves both spans.
    const auto [from, to] = m_monthly ? format::monthRange(m_month) : std::pair<QString, QString>{m_day, m_day};
    const bool overruns = m_overruns;
    // The range and the book are copied into the loader, so a later change of the fields does not
    // alter a load already set. The body never suspends; a co_await added to it would need the
    // lambda, which holds these copies, to outlive the wait.
    builder()->setLoad<QList<models::ReservedAccount>>(
        [from, to, overruns]() -> QCoro::Task<QList<models::ReservedAccount>> {
            co_return Repo::instance().newReservations(from, to, overruns);
        });
}

void Reservations::setOverruns(bool on)
{
    // Stored before reload(), since setLoad() reads the fields and not the controls.
    m_overruns = on;
    m_book->setSelected(on ? QStringLiteral("overruns") : QStringLiteral("ordinary"));
    reload();
}

void Reservations::setMonthly(bool on)
{
    m_monthly = on;
    m_span->setSelected(on ? QStringLiteral("month") : QStringLiteral("day"));
    // The stack is found through the month bar's parent, so the bar must stay a direct child of
    // the widget that owns the stacked layout; wrapped in another widget, the cast would give
    // null.
    auto *stack = qobject_cast<QStackedLayout *>(m_bar->parentWidget()->layout());
    // The cast gives both branches a common type, as the two controls are of different classes.
    stack->setCurrentWidget(on ? static_cast<QWidget *>(m_bar) : m_dayField);
    reload();
}

void Reservations::setDay(const QString &day)
{
    m_day = day;
    m_dayField->setValue(day);
    reload();
}

void Reservations::setMonth(const QString &month)
{
    m_month = month;
    m_bar->setMonth(month);
    reload();
}

::reports::Report Reservations::report() const
{
    // Uses the rows of the last build and runs no query of its own.
    return ::reports::reservationsReport(m_overruns, period(), m_accounts);
}

QWidget *Reservations::build(QWidget *parent, const QList<models::ReservedAccount> &accounts)
{
    // Kept before the check for an empty list, so that an empty period also clears the rows of the
    // one before it.
    m_accounts = accounts;
    auto *w = new QWidget(parent);
    QVBoxLayout *col = dataColumn(w);
    auto *count = mutedLine(u"الحسابات التي حُجزت بكلف الفرع — "_s + QString::number(accounts.size()) + u" حساب"_s, w);
    count->setObjectName(QStringLiteral("ReservedCount"));
    col->addWidget(count);
    space(col, 12);
    if (accounts.isEmpty()) {
        col->addWidget(new EmptyState(QStringLiteral("checklist"), u"لم يُحجز حساب في هذه المدة"_s, {}, w));
        return w;
    }
    Card *card = tableCard({u"ت"_s, u"رقم الحساب"_s, u"اسم صاحب الحساب"_s}, w);
    for (int i = 0; i < accounts.size(); ++i)
        card->column()->addWidget(
            new StatementRow({QString::number(i + 1), accounts[i].accountNo, accounts[i].holder}, false, false, card));
    col->addWidget(new SideScroll(card, w));
    return w;
}

} // namespace ui
