/*
 * Loads the reader days in cashbox or received status, splits them by status and shows them as two
 * tabs of cards. A RepoBuilder runs CalcTransfersData::load and passes the result to a lambda that
 * builds a stack with one list per tab. The tab bar sits outside that stack, so the chosen tab
 * outlasts a rebuild and each new stack takes its index from the bar. A list with days starts with
 * a strip of totals, followed by one card per day.
 */
#include "ui/sheets/calc_transfers_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/load_details.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/totals_strip.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sheets/transfer_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using models::Channel;
using models::DayStatus;
using models::ReaderDay;

namespace ui {

// The label belongs to the channel's scope, so channels that share a scope share a label.
QString calcBookLabel(Channel channel)
{
    return models::label(models::scope(channel));
}

// ---- data -----------------------------------------------------------------------------------

CalcTransfersData CalcTransfersData::load(const std::optional<Channel> &channel)
{
    Repo &repo = Repo::instance();
    Repo::DayFilter filter;
    filter.statuses = QList<DayStatus>{DayStatus::cashbox, DayStatus::received};
    CalcTransfersData d;
    for (const ReaderDay &day : repo.readerDays(filter)) {
        // Without a channel the test is skipped and the days of every channel are taken.
        if (channel && Repo::channelOf(day) != *channel)
            continue;
        if (day.status == DayStatus::received) {
            // A received day leaves once its sheet is transferred or gone.
            if (repo.sheetTransferred(day.receivedSheetId.value_or(QString())))
                continue;
            d.received << day;
        } else {
            // The filter asks for two statuses only, so a day that is not received is a cashbox
            // day here.
            d.waiting << day;
        }
    }
    // Indexed by id, so that who() can name the reader of each card without another query.
    for (const models::Reader &r : repo.readers())
        d.readers.insert(r.id, r);
    return d;
}

// A day whose reader is not in the hash gets the general words for a meter reader instead of a
// name. The seal number is appended only when the reader has one, so no dangling dash appears.
QString CalcTransfersData::who(const ReaderDay &day) const
{
    const auto it = readers.constFind(day.readerId);
    if (it == readers.constEnd())
        return QStringLiteral("قارئ مقياس");
    return it->sealNo.isEmpty() ? it->name : it->name + QStringLiteral(" — ختم ") + it->sealNo;
}

// ---- page -----------------------------------------------------------------------------------

QString CalcTransfersPage::titleFor(const std::optional<Channel> &channel)
{
    if (!channel)
        return QStringLiteral("تحويلات الحاسبة");
    return QStringLiteral("تحويلات الحاسبة — ") + calcBookLabel(*channel);
}

namespace {

// Builds the content of one tab. The flag picks the list of days and the wording of the empty
// state, and is passed on to each card. A tab without days gets no totals strip.
QWidget *tabList(QWidget *page, const CalcTransfersData &data, bool waiting, QWidget *parent)
{
    const QList<ReaderDay> days = waiting ? data.waiting : data.received;
    if (days.isEmpty()) {
        if (waiting)
            return new EmptyState(QStringLiteral("inbox"), QStringLiteral("لا توجد تحويلات بانتظار الاستلام"),
                                  QStringLiteral("يرسلها مدقق الحاسبة بعد تدقيق كشوفات قارئي المقياس"), parent);
        return new EmptyState(QStringLiteral("inbox"), QStringLiteral("لم يُستلم شيء بعد"), {}, parent);
    }
    // Summed once here over all days, since the list builds its rows one at a time through the
    // lambda below and a row sees only its own day. Two days with 3 and 5 lists show 2 sheets and
    // 8 lists.
    qint64 lists = 0, amount = 0;
    for (const ReaderDay &d : days) {
        lists += d.sums.count;
        amount += d.sums.sums.total();
    }
    const QList<LabelledAmount> strip{{QStringLiteral("كشوفات"), days.size()},
                                      {QStringLiteral("قوائم"), lists},
                                      {QStringLiteral("المبلغ"), amount}};
    // The row builder can run after the page is gone, so the cards are given a guarded pointer.
    QPointer<QWidget> screen(page);
    // Row 0 is the totals strip, which makes one row more than there are days: with 4 days, rows 1
    // to 4 show days 0 to 3. The row builder captures its data by value, because it is kept by the
    // list beyond this function's return.
    auto *list = new PagedListView(
        int(days.size()) + 1, 1,
        [screen, data, days, strip, waiting](QWidget *parent, int i) -> QWidget * {
            if (i == 0)
                return new TotalsStrip(strip, {0, 1}, parent);
            const ReaderDay &d = days.at(i - 1);
            return new TransferCard(screen, d, data.who(d), waiting, parent);
        },
        [](QWidget *parent, int) -> QWidget * {
            auto *gap = new QWidget(parent);
            gap->setFixedHeight(8);
            return gap;
        },
        QMargins(20, 12, 20, barRoom(page) + 40), parent);
    return new PageBody(list, 900, parent);
}

} // namespace

CalcTransfersPage::CalcTransfersPage(std::optional<Channel> channel, QWidget *parent)
    : QWidget(parent)
    , m_channel(channel)
{
    setObjectName(QStringLiteral("CalcTransfersPage"));
    setProperty("sheetPage", true);
    setProperty("ownAppBar", true);
    setWindowTitle(titleFor(channel));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new PageAppBar(titleFor(channel), this);
    // Must be set before the builder is made, since the lambda that builds the stack reads the
    // current index from it. The labels follow the order of the stack's pages: 0 is waiting, 1 is
    // received.
    m_tabs = bar->setTabs({QStringLiteral("بانتظار الاستلام"), QStringLiteral("المستلمة")});
    m_tabs->setObjectName(QStringLiteral("CalcTabs"));
    col->addWidget(bar);
    QPointer<CalcTransfersPage> self(this);
    m_builder = RepoBuilder::ofSync<CalcTransfersData>(
        [channel] { return CalcTransfersData::load(channel); },
        [self](QWidget *parent, const CalcTransfersData &data) -> QWidget * {
            auto *stack = new QStackedWidget(parent);
            stack->addWidget(tabList(self, data, true, stack));
            stack->addWidget(tabList(self, data, false, stack));
            if (self) {
                // A new stack starts on its first page. Without this line a rebuild would show the
                // waiting list while the bar still marks the received tab.
                stack->setCurrentIndex(self->m_tabs->currentIndex());
                self->m_stack = stack;
            }
            return stack;
        },
        this);
    // These are the tables behind the loaded data: the days, the sheets and transfers that decide
    // whether a received day has left, and the readers' names.
    m_builder->setTables({QStringLiteral("reader_days"), QStringLiteral("sheets"), QStringLiteral("transfers"),
                          QStringLiteral("readers")});
    // m_stack is a plain pointer that is not cleared when the builder drops a stack, so it is
    // compared with the builder's present content before use. A tab change that finds no matching
    // stack is not lost, as the next build reads the index from the bar.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        if (m_stack && m_builder->content() == m_stack)
            m_stack->setCurrentIndex(i);
    });
    col->addWidget(m_builder, 1);
}

} // namespace ui
