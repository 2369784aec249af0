/*
 * Shows the reader's unsent bills of one pay kind, sends them off and lists the days sent today.
 * RepoBuilder drives the page: it loads a Data snapshot from Repo, then offers it to update(),
 * which patches the existing widgets or returns false, whereupon build() makes them anew. The two
 * work together through properties that build() leaves on the content and update() compares.
 * Entries, corrections and sending write to the store rather than to the widgets, so the page
 * changes through the next snapshot.
 */
#include "ui/readers/reader_collection_page.h"
#include "data/records/models.h"
#include "ui/readers/reader_page_parts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/floating_button.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/motion.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/session_notice.h"
#include "ui/frame/show_more.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/widgets.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/edit_tile.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/readers/reader_statements_page.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using models::Bill;
using models::PayKind;
using models::ReaderDay;

using namespace reader_page_parts;

namespace {

QPushButton *bigButton(const QString &label, const QString &icon, bool danger, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setIcon(icons::icon(icon, Qt::white, 22));
    b->setMinimumHeight(54);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(theme::current().font(16, QFont::Bold));
    b->setStyleSheet(QStringLiteral("text-align: center;"));
    if (danger)
        b->setProperty("kind", QStringLiteral("danger"));
    return b;
}

} // namespace

// ---- ReaderCollectionPage --------------------------------------------------------------

QString ReaderCollectionPage::titleFor(PayKind pay, bool overrun)
{
    // The pay kind chooses the title and the violations book adds a suffix, so the two books can
    // be told apart in the bar and in the window title.
    return (pay == PayKind::cash ? u"جباية اليوم"_s : u"الدفع الإلكتروني"_s) +
           (overrun ? u" — المتجاوزين"_s : QString());
}

// States count, pay kind, book and sum, then on a second line warns that sent bills can no longer
// be changed or deleted here.
QString ReaderCollectionPage::sendMessage(const models::BillSums &sums, PayKind pay, bool overrun)
{
    return QString::number(sums.count) + u" قائمة "_s + models::label(pay) + (overrun ? u" (المتجاوزين)"_s : QString()) +
           u" بمبلغ "_s + format::moneyInText(sums.total()) + u"."_s + QLatin1Char('\n') +
           u"بعد الإرسال لا تُعدّل ولا تُحذف — التصحيح عند مدقق الحاسبة."_s;
}

ReaderCollectionPage::ReaderCollectionPage(PayKind pay, QWidget *parent)
    : QWidget(parent)
    , m_pay(pay)
{
    setObjectName(QStringLiteral("ReaderCollectionPage"));
    // Serves the first title only; afterwards build() takes the book from each snapshot.
    const bool overrun = reader_app::readerOverrun();
    setWindowTitle(titleFor(pay, overrun));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(titleFor(pay, overrun), this);
    if (pay == PayKind::electronic) {
        auto *statements = new QPushButton(u"كشوفاته"_s, m_bar);
        statements->setObjectName(QStringLiteral("StatementsButton"));
        statements->setProperty("kind", QStringLiteral("text"));
        statements->setIcon(icons::icon(QStringLiteral("folder_copy_outlined"), PaletteOf::pal().accent, 20));
        statements->setCursor(Qt::PointingHandCursor);
        connect(statements, &QPushButton::clicked, this,
                [this] { (void)reader_app::open(this, new ReaderStatementsPage(PayKind::electronic)); });
        m_bar->addActionWidget(statements);
    }
    col->addWidget(m_bar);
    if (QWidget *notice = session_notice::make(this))
        col->addWidget(notice);
    // A local copy lets the loading lambda work without capturing the page.
    const PayKind kind = pay;
    m_builder = RepoBuilder::ofSync<Data>(
        [kind] {
            Data d;
            // The book is read once per load and used in both filters, so the unsent bills and
            // today's days cannot come from different books.
            d.overrun = reader_app::readerOverrun();
            Repo::BillFilter f;
            f.readerId = readerId();
            f.pay = kind;
            f.overrun = d.overrun;
            f.unsentOnly = true;
            d.unsent = Repo::instance().bills(f);
            Repo::DayFilter df;
            df.readerId = readerId();
            df.pay = kind;
            df.overrun = d.overrun;
            // Worked out at every load, not when the page is created, so a page left open past
            // midnight asks for the new day at its next reload.
            df.date = format::todayKey();
            d.today = Repo::instance().readerDays(df);
            return d;
        },
        [this](QWidget *parent, const Data &d) { return build(parent, d); },
        [this](QWidget *content, const Data &d) { return update(content, d); }, this);
    // The reader's bills and days, and the book he works in (a setting).
    m_builder->setTables({QStringLiteral("bills"), QStringLiteral("reader_days"), QStringLiteral("settings")});
    col->addWidget(m_builder, 1);
    m_add = new FloatingButton(u"إدخال قائمة"_s, QStringLiteral("add"), this);
    connect(m_add, &QPushButton::clicked, this, [this] {
        (void)reader_app::addReaderBill(this, false, m_pay);
    });
    restyleFor(overrun);
}

// Needs both m_bar and m_add, so it may run only after the constructor has created them; the same
// holds for build(), which calls it.
void ReaderCollectionPage::restyleFor(bool overrun)
{
    m_bar->setTitle(titleFor(m_pay, overrun));
    setWindowTitle(titleFor(m_pay, overrun));
    m_bar->setViolations(overrun);
    m_add->setFill(overrun ? std::optional<QColor>(PaletteOf::pal().danger) : std::nullopt);
}

QPushButton *ReaderCollectionPage::sendButton() const
{
    // Looked up on each call because every build() makes a new button, and a kept pointer would
    // dangle. Null until something has been built.
    return findChild<QPushButton *>(QStringLiteral("SendButton"));
}

namespace {

// What a bill's row shows: a new key builds the row anew.
QString billKey(const Bill &b)
{
    // Whatever a row displays or hands on must be part of this key, or an edited bill would keep
    // its old row. A missing printed total is written as -1, which keeps it distinct from a total
    // of 0.
    return QStringList{b.id, b.accountNo, QString::number(b.amount), QString::number(b.printedTotal.value_or(-1)),
                       QString::number(int(b.partial)), QString::number(int(b.accountType)), models::code(b.pay),
                       models::code(b.status), b.takenAt.toString(Qt::ISODateWithMs)}
        .join(QLatin1Char('|'));
}

QStringList billKeys(const QList<Bill> &bills)
{
    QStringList keys;
    keys.reserve(bills.size());
    for (const Bill &b : bills)
        keys << billKey(b);
    return keys;
}

// The days sent today, as their tiles show them.
QString dayKeys(const QList<ReaderDay> &days)
{
    // One string for the whole list, so that update() detects an added, removed, reordered or
    // changed day with a single comparison. A day with 3 bills totalling 45000 contributes its id
    // and status code followed by "3|45000".
    QStringList keys;
    for (const ReaderDay &d : days)
        keys << d.id + QLatin1Char('|') + models::code(d.status) + QLatin1Char('|') + QString::number(d.sums.count) +
                    QLatin1Char('|') + QString::number(d.sums.total());
    return keys.join(QLatin1Char(';'));
}

} // namespace

// The returned builder keeps its own copy of the bills, because rows can be requested after the
// snapshot is gone. The page is held in a QPointer, so a click does nothing once it has been
// destroyed.
ItemBuilder ReaderCollectionPage::billRows(const QList<Bill> &bills)
{
    QPointer<ReaderCollectionPage> page(this);
    return [bills, page](QWidget *p, int i) -> QWidget * {
        const Bill b = bills.at(i);
        return new BillTile(b, true, nullptr, [page, b] {
            if (page)
                (void)reader_app::editReaderBill(page, b);
        }, p);
    };
}

bool ReaderCollectionPage::update(QWidget *content, const Data &d)
{
    // Only the unsent list and its figures change in place: another book,
    // the first or last unsent bill or a day sent today build anew.
    if (content->property("overrun").toBool() != d.overrun || content->property("todayKeys").toString() != dayKeys(d.today))
        return false;
    auto *list = content->findChild<ShowMore *>(QStringLiteral("UnsentBills"));
    auto *strip = content->findChild<TotalsStrip *>(QStringLiteral("UnsentStrip"));
    auto *sendButton = content->findChild<QPushButton *>(QStringLiteral("SendButton"));
    // The list exists only if the content was built with unsent bills, so the first bill after an
    // empty state ends here. An emptied list does too, and build() then shows the empty state.
    if (!list || !strip || !sendButton || d.unsent.isEmpty())
        return false;
    const models::BillSums sums = models::BillSums::of(d.unsent);
    // The strip is replaced only when its figures change. Correcting just an account number leaves
    // count and sum alike, so the strip stays and only that bill's row gets a new key.
    if (content->property("stripKey").toString() != QStringLiteral("%1|%2").arg(sums.count).arg(sums.total())) {
        auto *col = qobject_cast<QVBoxLayout *>(strip->parentWidget()->layout());
        auto *fresh = new TotalsStrip({{u"قوائم بانتظار الإرسال"_s, sums.count}, {u"مبلغها"_s, sums.total()}}, {0},
                                      strip->parentWidget());
        fresh->setObjectName(QStringLiteral("UnsentStrip"));
        col->replaceWidget(strip, fresh);
        // Hidden at once because deleteLater() waits for the event loop, and until then the old
        // strip would still be visible beside the new one.
        strip->hide();
        strip->deleteLater();
        // The styling done in build() covered only the widgets that existed then.
        restyle(fresh);
        // Must follow each replacement, or the next update() would compare against outdated
        // figures.
        content->setProperty("stripKey", QStringLiteral("%1|%2").arg(sums.count).arg(sums.total()));
    }
    sendButton->setEnabled(true);
    // Keys and rows come from the same list in the same order, so key i always describes row i.
    list->updateRows(billKeys(d.unsent), billRows(d.unsent));
    return true;
}

QWidget *ReaderCollectionPage::build(QWidget *parent, const Data &d)
{
    restyleFor(d.overrun);
    QVBoxLayout *col = nullptr;
    QScrollArea *scroll = scrollColumn(parent, this, &col, FloatingButton::room);
    QWidget *column = scroll->widget();
    const models::BillSums sums = models::BillSums::of(d.unsent);
    auto *strip = new TotalsStrip({{u"قوائم بانتظار الإرسال"_s, sums.count}, {u"مبلغها"_s, sums.total()}}, {0}, column);
    strip->setObjectName(QStringLiteral("UnsentStrip"));
    col->addWidget(strip);
    // These properties must sit on the returned widget, since that is what update() receives as
    // its content. They have to use the same formats as the comparisons there, or every change
    // would cause a full rebuild.
    scroll->setProperty("overrun", d.overrun);
    scroll->setProperty("todayKeys", dayKeys(d.today));
    scroll->setProperty("stripKey", QStringLiteral("%1|%2").arg(sums.count).arg(sums.total()));
    QPushButton *sendButton = bigButton(u"إرسال إلى مدقق الحاسبة"_s, QStringLiteral("send_rounded"), d.overrun, column);
    sendButton->setObjectName(QStringLiteral("SendButton"));
    // Nothing to send means no press; update() handles only non-empty lists and can therefore
    // simply enable the button.
    sendButton->setEnabled(!d.unsent.isEmpty());
    connect(sendButton, &QPushButton::clicked, this, [this] { (void)send(); });
    col->addWidget(sendButton);
    if (d.unsent.isEmpty()) {
        col->addWidget(new EmptyState(QStringLiteral("receipt_long_outlined"), u"لا توجد قوائم بانتظار الإرسال"_s,
                                      m_pay == PayKind::cash ? u"كل قائمة تستلمها نقداً تظهر هنا حتى ترسلها"_s
                                                             : u"كل قائمة تستلمها إلكترونياً تظهر هنا حتى ترسلها"_s,
                                      column));
    } else {
        auto *list = new ShowMore(int(d.unsent.size()), billRows(d.unsent), 10, column);
        list->setObjectName(QStringLiteral("UnsentBills"));
        list->setKeys(billKeys(d.unsent));
        col->addWidget(list);
    }
    if (!d.today.isEmpty()) {
        auto *heading = line(u"أُرسلت اليوم"_s, 15, QFont::Bold, "muted", column);
        heading->setObjectName(QStringLiteral("SentToday"));
        col->addWidget(heading);
        // A tile's click may come after the page is gone, so the handler tests a QPointer instead
        // of relying on this.
        QPointer<ReaderCollectionPage> page(this);
        for (const ReaderDay &day : d.today)
            col->addWidget(new ReaderDayTile(day, std::nullopt, [page, day] {
                if (page)
                    (void)reader_app::previewMine(page, day);
            }, nullptr, column));
    }
    col->addStretch(1);
    restyle(column);
    // The button is a sibling of the builder that holds the content, so raising it keeps it above
    // what was just built.
    m_add->raise();
    return scroll;
}

QCoro::Task<> ReaderCollectionPage::send()
{
    // Covers the time of the question as well as the sending, so a second press cannot open
    // another dialog or send twice.
    if (m_sending)
        co_return;
    m_sending = true;
    QPointer<ReaderCollectionPage> page(this);
    const PayKind pay = m_pay;
    // Read once and used for the figures, the question and the sending, so the book the reader
    // confirms is the book that is sent.
    const bool overrun = reader_app::readerOverrun();
    Repo::BillFilter f;
    f.readerId = readerId();
    f.pay = pay;
    f.overrun = overrun;
    f.unsentOnly = true;
    // Summed from the store at the moment of the press, with the same filter as the page's list,
    // rather than taken from the strip on screen.
    const models::BillSums sums = models::BillSums::of(Repo::instance().bills(f));
    // Tasks named before they are awaited (see docs/architecture.md).
    QCoro::Task<bool> asked = confirmDialog(this, u"إرسال"_s, sendMessage(sums, pay, overrun), u"إرسال إلى مدقق الحاسبة"_s);
    const bool yes = co_await asked;
    bool ok = false;
    // The page may have been closed during the question; even a yes then sends nothing.
    if (yes && page) {
        // The action carries only the book and the pay kind; which bills are sent is settled
        // inside sendBills().
        const Action sending = action([overrun, pay] { Repo::instance().sendBills(overrun, pay); });
        QCoro::Task<bool> sent = attempt(page, sending);
        ok = co_await sent;
    }
    if (ok && page) {
        showSnack(page, u"أُرسلت إلى مدقق الحاسبة"_s);
        // Started only after the store has accepted the sending, and not awaited, so the button is
        // free again without waiting for the network.
        reader_app::startSync();
    }
    // Reached after a refusal, a failure and a success alike; leaving it out would block every
    // later press on this page.
    if (page)
        page->m_sending = false;
}

} // namespace ui
