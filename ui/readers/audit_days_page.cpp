/*
 * Shows the reader days of one book under three status tabs and opens a day's own page when its
 * tile is pressed. RepoBuilder reads a DaysData, and `build` turns it into a stacked widget with
 * one page per tab. On a reload `update` compares fingerprints and keeps the present stack when
 * they match. The tab bar holds the chosen index: a change there turns the stack, and a fresh
 * stack takes its index from the bar, so the bar has to exist before the builder.
 */
#include "ui/readers/audit_days_page.h"
#include "ui/readers/audit_day_page.h"
#include "ui/readers/reader_labels.h"
#include "ui/readers/sync_now.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/session_notice.h"
#include "ui/frame/shell.h"
#include "ui/frame/totals_strip.h"
#include "ui/readers/audit_parts.h"
#include "ui/readers/chip.h"
#include "ui/readers/reader_day_tile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using models::DayStatus;
using models::ReaderDay;

namespace ui {

using audit_parts::gap;

// ---- AuditDaysPage ---------------------------------------------------------------------------

namespace {

// One read of the store: the days of all three tabs, and the readers whose names label them,
// looked up by readerId.
struct DaysData
{
    QList<ReaderDay> days;
    QHash<QString, models::Reader> readers;
};

// What a tab shows of a day; a reload that changes none of it keeps the list.
QStringList fingerprint(const DaysData &d)
{
    // One string per day, in list order, so a reordering counts as a change too. Day "d7" with
    // count 3 and total 45000 gives "d7|code|3|45000|name". The name is the resolved one, so
    // renaming a reader also rebuilds the lists.
    QStringList out;
    for (const ReaderDay &day : d.days)
        out << day.id + QLatin1Char('|') + models::code(day.status) + QLatin1Char('|') +
                   QString::number(day.sums.count) + QLatin1Char('|') + QString::number(day.sums.sums.total()) +
                   QLatin1Char('|') + bills_audit_page::name(d.readers, day.readerId);
    return out;
}

// `page` is what a pressed tile pushes from and what the bar room is measured for; `parent` only
// owns the result.
QWidget *daysTab(QWidget *page, const DaysData &data, int tab, QWidget *parent)
{
    const QList<DayStatus> statuses = AuditDaysPage::statusesOf(tab);
    QList<ReaderDay> days;
    for (const ReaderDay &d : data.days)
        if (statuses.contains(d.status))
            days << d;
    // Returns before the totals are made, so an empty tab shows its text and no strip of zeros.
    if (days.isEmpty())
        return new EmptyState(QStringLiteral("task_alt"), AuditDaysPage::emptyText(tab), {}, parent);
    qint64 lists = 0, amount = 0;
    for (const ReaderDay &d : days) {
        lists += d.sums.count;
        amount += d.sums.sums.total();
    }
    const QList<LabelledAmount> strip{
        {u"كشوفات"_s, days.size()}, {u"قوائم"_s, lists}, {u"مبلغها"_s, amount}};
    QPointer<QWidget> screen(page);
    const QHash<QString, models::Reader> readers = data.readers;
    // The list has one row more than there are days: row 0 is the totals strip and row i is
    // days.at(i - 1). Five days make six rows, the last showing days.at(4). The row builder
    // captures by value because `data` belongs to the caller.
    auto *list = new PagedListView(
        int(days.size()) + 1, 1,
        [screen, days, readers, strip](QWidget *parent, int i) -> QWidget * {
            if (i == 0)
                return new TotalsStrip(strip, {0, 1}, parent);
            const ReaderDay &d = days.at(i - 1);
            const QString label = bills_audit_page::name(readers, d.readerId);
            return new ReaderDayTile(d, label, [screen, d, label] {
                if (screen)
                    ShellScope::push(screen, new AuditDayPage(d, label));
            }, nullptr, parent);
        },
        [](QWidget *parent, int) -> QWidget * { return gap(parent, 8); },
        QMargins(16, 12, 16, barRoom(page) + 40), parent);
    list->setObjectName(QStringLiteral("AuditDaysList"));
    return new PageBody(list, 900, parent);
}

} // namespace

QString AuditDaysPage::titleFor(bool overrun)
{
    return overrun ? u"المتجاوزين"_s : u"تدقيق القوائم"_s;
}

// The order here is the tab index that emptyText() and statusesOf() switch on; change the three
// together.
QStringList AuditDaysPage::tabLabels()
{
    return {u"بانتظار التدقيق"_s, u"بانتظار الإرسال للصندوق"_s, u"أُرسلت للصندوق"_s};
}

QString AuditDaysPage::emptyText(int tab)
{
    switch (tab) {
    case 0:
        return u"لا توجد كشوفات بانتظار التدقيق"_s;
    case 1:
        return u"لا توجد كشوفات مدقّقة بانتظار الإرسال"_s;
    default:
        return u"لم يُرسل شيء للصندوق بعد"_s;
    }
}

// A day whose status is in none of these lists appears in no tab. The last tab joins two statuses,
// so a day stays there when it goes from cashbox to received.
QList<DayStatus> AuditDaysPage::statusesOf(int tab)
{
    switch (tab) {
    case 0:
        return {DayStatus::sent};
    case 1:
        return {DayStatus::audited};
    default:
        return {DayStatus::cashbox, DayStatus::received};
    }
}

AuditDaysPage::AuditDaysPage(bool overrun, QWidget *parent)
    : QWidget(parent)
    , m_overrun(overrun)
{
    setObjectName(overrun ? QStringLiteral("AuditDaysPageOverruns") : QStringLiteral("AuditDaysPage"));
    setProperty("ownAppBar", true);
    setWindowTitle(titleFor(overrun));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(titleFor(overrun), this);
    m_bar->setTitleWidget(audit_parts::titleBlock(titleFor(overrun), Repo::instance().setting(QStringLiteral("branch_name")),
                                                  overrun, m_bar));
    m_bar->addActionWidget(new SyncNow(overrun, m_bar));
    m_tabs = m_bar->setTabs(tabLabels());
    m_tabs->setObjectName(QStringLiteral("AuditTabs"));
    if (overrun)
        audit_parts::violationsBar(m_bar);
    col->addWidget(m_bar);
    if (QWidget *notice = session_notice::make(this))
        col->addWidget(notice);
    // The builder keeps `build`, so it holds the page weakly and checks it before touching
    // members.
    QPointer<AuditDaysPage> self(this);
    auto build = [self](QWidget *parent, const DaysData &data) -> QWidget * {
        auto *stack = new QStackedWidget(parent);
        for (int tab = 0; tab < 3; ++tab)
            stack->addWidget(daysTab(self, data, tab, stack));
        // The fingerprint travels with the stack it describes, so `update` needs no copy of the
        // earlier data.
        stack->setProperty("fingerprint", fingerprint(data));
        if (self) {
            stack->setCurrentIndex(self->m_tabs->currentIndex());
            self->m_stack = stack;
        }
        return stack;
    };
    auto update = [](QWidget *content, const DaysData &data) -> bool {
        // Nothing the lists show changed: keep them, scroll and focus too.
        return content->property("fingerprint").toStringList() == fingerprint(data);
    };
    m_builder = RepoBuilder::ofSync<DaysData>(
        [overrun] {
            Repo::DayFilter f;
            f.overrun = overrun;
            return DaysData{Repo::instance().readerDays(f), bills_audit_page::readers()};
        },
        build, update, this);
    // Readers are listed beside days and bills because the labels come from their names.
    m_builder->setTables({QStringLiteral("reader_days"), QStringLiteral("bills"), QStringLiteral("readers")});
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        // The builder's content may be something other than the last stack. The index is then left
        // in the bar, where the next `build` finds it.
        if (m_stack && m_builder->content() == m_stack)
            m_stack->setCurrentIndex(i);
    });
    col->addWidget(m_builder, 1);
}

} // namespace ui
