#include "ui/readers/reader_pages.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/floating_button.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/show_more.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/widgets.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/edit_tile.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_day_tile.h"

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

namespace {

QLabel *line(const QString &text, qreal px, int weight, const char *role, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(theme::current().font(px, weight));
    tone(l, role);
    return l;
}

// A scrolling column at most `maxWidth` wide with room for the phone bar
// (and a floating button) under it.
QScrollArea *scrollColumn(QWidget *parent, QWidget *page, QVBoxLayout **col, int extraRoom = 0)
{
    auto *scroll = scrollingArea(parent, {}, ScrollGround::clear);
    auto *column = new QWidget;
    *col = new QVBoxLayout(column);
    (*col)->setContentsMargins(16, 12, 16, barRoom(page) + 30 + extraRoom);
    (*col)->setSpacing(12);
    scroll->setWidget(new PageBody(column, 720));
    return scroll;
}

QString readerId() { return Repo::instance().readerId(); }

QString hhmm(const QDateTime &t)
{
    return format::two(t.time().hour()) + QLatin1Char(':') + format::two(t.time().minute());
}

// A card with an avatar, a title and a subtitle.
class NoteCard : public QWidget
{
public:
    NoteCard(const QString &icon, const QColor &tint, const QString &title, const QString &subtitle, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_tint(tint)
    {
        setObjectName(QStringLiteral("RefusedCard"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 62, 12); // the avatar at the start (right)
        auto *col = new QVBoxLayout;
        col->setSpacing(4);
        auto *t = line(title, 15, QFont::Bold, "ink", this);
        t->setObjectName(QStringLiteral("CardTitle"));
        auto *s = line(subtitle, 13, QFont::Normal, "muted", this);
        s->setObjectName(QStringLiteral("CardSubtitle"));
        col->addWidget(t);
        col->addWidget(s);
        row->addLayout(col, 1);
        restyle(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = theme::rr(16);
        p.setPen(QPen(pal.cardBorder, 1));
        p.setBrush(pal.card);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        // The avatar at the start edge.
        const QRectF a(isRightToLeft() ? width() - 14 - 40 : 14, 14, 40, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::alpha(m_tint, 0.15));
        p.drawEllipse(a);
        icons::draw(p, a, m_icon, m_tint, 22);
    }

private:
    QString m_icon;
    QColor m_tint;
};

// A plain tappable card of one month.
class MonthCard : public QWidget
{
public:
    MonthCard(bool overrun, const QString &label, const QString &subtitle, qint64 total, std::function<void()> onTap,
              QWidget *parent)
        : QWidget(parent)
        , m_overrun(overrun)
    {
        setObjectName(QStringLiteral("MonthCard"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        tapWith(this, std::move(onTap));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 60, 12); // the icon at the start (right)
        row->setSpacing(10);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        auto *t = line(label, 15.5, QFont::Bold, "ink", this);
        t->setObjectName(QStringLiteral("MonthLabel"));
        auto *s = line(subtitle, 13, QFont::Normal, "muted", this);
        s->setObjectName(QStringLiteral("MonthSubtitle"));
        col->addWidget(t);
        col->addWidget(s);
        row->addLayout(col, 1);
        auto *amount = line(QChar(0x200F) + format::money(total) + u" د.ع"_s, 15.5, QFont::ExtraBold, "ink", this);
        amount->setObjectName(QStringLiteral("MonthTotal"));
        amount->setWordWrap(false);
        row->addWidget(amount);
        auto *chev = line(icons::glyph(QStringLiteral("chevron_left")), 22, QFont::Normal, "muted", this);
        chev->setFont(icons::font(QStringLiteral("chevron_left"), 22));
        chev->setWordWrap(false);
        row->addWidget(chev);
        restyle(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = theme::rr(16);
        p.setPen(QPen(hasFocus() ? pal.accent : pal.cardBorder, hasFocus() ? 2 : 1));
        p.setBrush(pal.card);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        const QRectF a(isRightToLeft() ? width() - 14 - 36 : 14, (height() - 36) / 2.0, 36, 36);
        icons::draw(p, a, QStringLiteral("calendar_month_rounded"), m_overrun ? pal.danger : pal.accent, 26);
    }

private:
    bool m_overrun;
};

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
    return (pay == PayKind::cash ? u"جباية اليوم"_s : u"الدفع الإلكتروني"_s) +
           (overrun ? u" — المتجاوزين"_s : QString());
}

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
    const PayKind kind = pay;
    m_builder = RepoBuilder::ofSync<Data>(
        [kind] {
            Data d;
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

void ReaderCollectionPage::restyleFor(bool overrun)
{
    m_bar->setTitle(titleFor(m_pay, overrun));
    setWindowTitle(titleFor(m_pay, overrun));
    m_bar->setViolations(overrun);
    m_add->setFill(overrun ? std::optional<QColor>(PaletteOf::pal().danger) : std::nullopt);
}

QPushButton *ReaderCollectionPage::sendButton() const
{
    return findChild<QPushButton *>(QStringLiteral("SendButton"));
}

namespace {

// What a bill's row shows: a new key builds the row anew.
QString billKey(const Bill &b)
{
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
    QStringList keys;
    for (const ReaderDay &d : days)
        keys << d.id + QLatin1Char('|') + models::code(d.status) + QLatin1Char('|') + QString::number(d.sums.count) +
                    QLatin1Char('|') + QString::number(d.sums.total());
    return keys.join(QLatin1Char(';'));
}

} // namespace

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
    if (!list || !strip || !sendButton || d.unsent.isEmpty())
        return false;
    const models::BillSums sums = models::BillSums::of(d.unsent);
    if (content->property("stripKey").toString() != QStringLiteral("%1|%2").arg(sums.count).arg(sums.total())) {
        auto *col = qobject_cast<QVBoxLayout *>(strip->parentWidget()->layout());
        auto *fresh = new TotalsStrip({{u"قوائم بانتظار الإرسال"_s, sums.count}, {u"مبلغها"_s, sums.total()}}, {0},
                                      strip->parentWidget());
        fresh->setObjectName(QStringLiteral("UnsentStrip"));
        col->replaceWidget(strip, fresh);
        strip->hide();
        strip->deleteLater();
        restyle(fresh);
        content->setProperty("stripKey", QStringLiteral("%1|%2").arg(sums.count).arg(sums.total()));
    }
    sendButton->setEnabled(true);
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
    scroll->setProperty("overrun", d.overrun);
    scroll->setProperty("todayKeys", dayKeys(d.today));
    scroll->setProperty("stripKey", QStringLiteral("%1|%2").arg(sums.count).arg(sums.total()));
    QPushButton *sendButton = bigButton(u"إرسال إلى مدقق الحاسبة"_s, QStringLiteral("send_rounded"), d.overrun, column);
    sendButton->setObjectName(QStringLiteral("SendButton"));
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
        QPointer<ReaderCollectionPage> page(this);
        for (const ReaderDay &day : d.today)
            col->addWidget(new ReaderDayTile(day, std::nullopt, [page, day] {
                if (page)
                    (void)reader_app::previewMine(page, day);
            }, nullptr, column));
    }
    col->addStretch(1);
    restyle(column);
    m_add->raise();
    return scroll;
}

QCoro::Task<> ReaderCollectionPage::send()
{
    if (m_sending)
        co_return;
    m_sending = true;
    QPointer<ReaderCollectionPage> page(this);
    const PayKind pay = m_pay;
    const bool overrun = reader_app::readerOverrun();
    Repo::BillFilter f;
    f.readerId = readerId();
    f.pay = pay;
    f.overrun = overrun;
    f.unsentOnly = true;
    const models::BillSums sums = models::BillSums::of(Repo::instance().bills(f));
    // Tasks named before they are awaited (see docs/architecture.md).
    QCoro::Task<bool> asked = confirmDialog(this, u"إرسال"_s, sendMessage(sums, pay, overrun), u"إرسال إلى مدقق الحاسبة"_s);
    const bool yes = co_await asked;
    bool ok = false;
    if (yes && page) {
        const Action sending = action([overrun, pay] { Repo::instance().sendBills(overrun, pay); });
        QCoro::Task<bool> sent = attempt(page, sending);
        ok = co_await sent;
    }
    if (ok && page) {
        showSnack(page, u"أُرسلت إلى مدقق الحاسبة"_s);
        reader_app::startSync();
    }
    if (page)
        page->m_sending = false;
}

// ---- ReaderStatementsPage ----------------------------------------------------------------

QString ReaderStatementsPage::weekdayOf(const QString &dayKey)
{
    static const char *const names[] = {"الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت", "الأحد"};
    const QDate d = format::parseDay(dayKey);
    return d.isValid() ? QString::fromUtf8(names[d.dayOfWeek() - 1]) : QString();
}

ReaderStatementsPage::ReaderStatementsPage(PayKind pay, QWidget *parent)
    : QWidget(parent)
    , m_pay(pay)
{
    setObjectName(QStringLiteral("ReaderStatementsPage"));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(title(reader_app::readerOverrun()), this);
    // Its own back while a month is chosen: one step up, to the months.
    m_back = iconButton(QStringLiteral("arrow_forward"), 24, m_bar);
    m_back->setObjectName(QStringLiteral("MonthBack"));
    m_back->setToolTip(u"رجوع"_s);
    m_back->setAccessibleName(u"رجوع"_s);
    m_back->setFocusPolicy(Qt::StrongFocus);
    m_back->hide();
    connect(m_back, &QPushButton::clicked, this, [this] { chooseMonth(std::nullopt); });
    col->addWidget(m_bar);
    const PayKind kind = pay;
    m_builder = RepoBuilder::ofSync<std::pair<bool, QList<ReaderDay>>>(
        [kind] {
            const bool overrun = reader_app::readerOverrun();
            Repo::DayFilter f;
            f.readerId = readerId();
            f.pay = kind;
            f.overrun = overrun;
            return std::make_pair(overrun, Repo::instance().readerDays(f));
        },
        [this](QWidget *parent, const std::pair<bool, QList<ReaderDay>> &d) { return build(parent, d.second, d.first); },
        this);
    m_builder->setTables({QStringLiteral("reader_days"), QStringLiteral("settings")});
    col->addWidget(m_builder, 1);
}

QString ReaderStatementsPage::title(bool overrun) const
{
    QString t = m_pay == PayKind::cash ? u"كشوفاتي"_s : u"كشوفات الدفع الإلكتروني"_s;
    if (overrun)
        t += u" — المتجاوزين"_s;
    if (m_month)
        t += u" — "_s + format::monthLabel(*m_month);
    return t;
}

void ReaderStatementsPage::chooseMonth(const std::optional<QString> &month)
{
    m_month = month;
    m_builder->reload();
}

void ReaderStatementsPage::closeEvent(QCloseEvent *event)
{
    if (m_month) {
        event->ignore();
        chooseMonth(std::nullopt);
        return;
    }
    QWidget::closeEvent(event);
}

QWidget *ReaderStatementsPage::build(QWidget *parent, const QList<ReaderDay> &days, bool overrun)
{
    m_bar->setTitle(title(overrun));
    setWindowTitle(title(overrun));
    m_bar->setViolations(overrun);
    // The month's back stands where the stack's own back is; the stack's
    // back stays for leaving the page.
    if (m_month && !m_bar->actions().contains(m_back))
        m_bar->addActionWidget(m_back);
    m_back->setVisible(m_month.has_value());
    m_back->setStyleSheet(overrun ? QStringLiteral("color: white; padding: 0;") : QString());
    if (days.isEmpty())
        return new EmptyState(QStringLiteral("folder_open_outlined"), u"لا توجد كشوفات بعد"_s,
                              u"يظهر الكشف هنا بعد إرساله إلى مدقق الحاسبة"_s, parent);
    QVBoxLayout *col = nullptr;
    QScrollArea *scroll = scrollColumn(parent, this, &col);
    QWidget *column = scroll->widget();
    QPointer<ReaderStatementsPage> page(this);
    if (!m_month) {
        col->addWidget(line(u"اختر الشهر"_s, 14, QFont::Bold, "muted", column));
        QStringList months;
        QHash<QString, QList<ReaderDay>> byMonth;
        for (const ReaderDay &d : days) {
            const QString m = d.date.left(7);
            if (!byMonth.contains(m))
                months << m;
            byMonth[m] << d;
        }
        for (const QString &m : months) {
            const QList<ReaderDay> &list = byMonth[m];
            QSet<QString> dates;
            qint64 total = 0;
            for (const ReaderDay &d : list) {
                dates.insert(d.date);
                total += d.sums.total();
            }
            const QString subtitle = QString::number(dates.size()) + u" يوم • "_s + QString::number(list.size()) +
                                     u" كشف"_s;
            col->addWidget(new MonthCard(overrun, format::monthLabel(m), subtitle, total, [page, m] {
                if (page)
                    page->chooseMonth(m);
            }, column));
        }
    } else {
        col->addWidget(line(u"اختر اليوم"_s, 14, QFont::Bold, "muted", column));
        QString lastDate;
        for (const ReaderDay &d : days) {
            if (d.date.left(7) != *m_month)
                continue;
            if (d.date != lastDate) {
                lastDate = d.date;
                auto *h = line(weekdayOf(d.date) + QLatin1Char(' ') + format::ymd(format::parseDay(d.date), QStringLiteral("/")),
                               14.5, QFont::Bold, "ink", column);
                h->setObjectName(QStringLiteral("DateHeader"));
                col->addWidget(h);
            }
            auto *eye = line(icons::glyph(d.status == models::DayStatus::sent ? QStringLiteral("visibility_outlined")
                                                                               : QStringLiteral("print_outlined")),
                             22, QFont::Normal, "muted", nullptr);
            eye->setFont(icons::font(d.status == models::DayStatus::sent ? QStringLiteral("visibility_outlined")
                                                                          : QStringLiteral("print_outlined"),
                                     22));
            eye->setWordWrap(false);
            eye->setObjectName(QStringLiteral("DayTrailing"));
            col->addWidget(new ReaderDayTile(d, std::nullopt, [page, d] {
                if (page)
                    (void)reader_app::previewMine(page, d);
            }, eye, column));
        }
    }
    col->addStretch(1);
    restyle(column);
    return scroll;
}

// ---- ReaderYear -------------------------------------------------------------------------------

ReaderYear::ReaderYear(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReaderYear"));
    const int year = format::localNow().date().year();
    const QString title = u"السجل السنوي — "_s + QString::number(year);
    setWindowTitle(title);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new PageAppBar(title, this));
    using Months = QList<std::pair<QString, models::BillSums>>;
    m_builder = RepoBuilder::ofSync<Months>(
        [year] { return Repo::instance().billMonths(year, readerId()); },
        [this, year](QWidget *parent, const Months &months) -> QWidget * {
            QVBoxLayout *col = nullptr;
            QScrollArea *scroll = scrollColumn(parent, this, &col);
            QWidget *column = scroll->widget();
            auto *card = new Card(0, column);
            card->setObjectName(QStringLiteral("YearCard"));
            card->column()->setContentsMargins(16, 8, 16, 8);
            card->column()->setSpacing(0);
            QHash<QString, models::BillSums> byKey;
            for (const auto &[key, sums] : months)
                byKey.insert(key, sums);
            models::BillSums all;
            const auto row = [&](const QString &label, const QString &sub, const QString &amount, const char *role,
                                 bool bold) {
                auto *r = new QWidget(card);
                r->setObjectName(QStringLiteral("YearRow"));
                auto *h = new QHBoxLayout(r);
                h->setContentsMargins(0, 6, 0, 6);
                auto *c = new QVBoxLayout;
                c->setSpacing(0);
                auto *l = line(label, 14.5, bold ? QFont::Bold : QFont::DemiBold, "ink", r);
                l->setObjectName(QStringLiteral("YearLabel"));
                c->addWidget(l);
                if (!sub.isEmpty()) {
                    auto *s = line(sub, 12.5, QFont::Normal, "muted", r);
                    s->setObjectName(QStringLiteral("YearSub"));
                    c->addWidget(s);
                }
                h->addLayout(c, 1);
                auto *a = line(amount, 15, QFont::Bold, role, r);
                a->setObjectName(QStringLiteral("YearAmount"));
                a->setWordWrap(false);
                h->addWidget(a);
                card->column()->addWidget(r);
            };
            for (int m = 1; m <= 12; ++m) {
                const QString key = QStringLiteral("%1-%2").arg(year).arg(m, 2, 10, QLatin1Char('0'));
                const models::BillSums s = byKey.value(key);
                all.count += s.count;
                all.sums = all.sums + s.sums;
                if (s.count > 0)
                    row(format::monthLabel(key), QString::number(s.count) + u" قائمة"_s,
                        QChar(0x200F) + format::moneyIqd(s.total()), "ink", false);
                else
                    row(format::monthLabel(key), QString(), u"—"_s, "muted", false);
            }
            card->column()->addWidget(divider(card));
            row(u"مجموع السنة"_s, QString::number(all.count) + u" قائمة"_s, QChar(0x200F) + format::moneyIqd(all.total()),
                "accent", true);
            col->addWidget(card);
            col->addStretch(1);
            restyle(column);
            return scroll;
        },
        this);
    m_builder->setTables({QStringLiteral("bills")});
    col->addWidget(m_builder, 1);
}

// ---- RefusedBillsPage -------------------------------------------------------------------------

RefusedBillsPage::RefusedBillsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RefusedBillsPage"));
    setWindowTitle(u"القوائم المرفوضة"_s);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new PageAppBar(u"القوائم المرفوضة"_s, this));
    m_builder = RepoBuilder::ofSync<QList<models::RefusedBill>>(
        [] { return Repo::instance().refusedLog(); },
        [this](QWidget *parent, const QList<models::RefusedBill> &log) -> QWidget * {
            if (log.isEmpty())
                return new EmptyState(QStringLiteral("verified_outlined"), u"لم تُرفض أي قائمة"_s, QString(), parent);
            auto *list = new PagedListView(
                int(log.size()), 0,
                [log](QWidget *p, int i) -> QWidget * {
                    const models::RefusedBill &r = log.at(i);
                    const QDateTime t = r.at.toLocalTime();
                    return new NoteCard(QStringLiteral("block"), PaletteOf::pal().danger,
                                        u"القائمة "_s + format::isolate(r.accountNo) + u" — "_s + format::moneyInText(r.amount),
                                        u"السبب: "_s + r.reason + QLatin1Char('\n') +
                                            format::dayLabel(format::dayKey(t.date())) + QLatin1Char(' ') + hhmm(t),
                                        p);
                },
                [](QWidget *p, int) -> QWidget * {
                    auto *gap = new QWidget(p);
                    gap->setFixedHeight(10);
                    return gap;
                },
                QMargins(16, 12, 16, barRoom(this) + 30));
            return new PageBody(list, 720, parent);
        },
        this);
    // The log is a setting.
    m_builder->setTables({QStringLiteral("settings")});
    col->addWidget(m_builder, 1);
}

void RefusedBillsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_marked)
        return;
    m_marked = true;
    // After the first frame, never inside a load: the write notifies and
    // every reader screen reloads.
    QTimer::singleShot(0, this, [] {
        try {
            Repo::instance().markRefusedSeen();
        } catch (...) {
            (void)failureText(std::current_exception());
        }
    });
}

// ---- ReaderEditsPage ------------------------------------------------------------------------------

QString ReaderEditsPage::stamp(const models::BillEdit &edit)
{
    return edit.stamp();
}

ReaderEditsPage::ReaderEditsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReaderEditsPage"));
    setWindowTitle(u"القوائم المعدّلة"_s);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(u"القوائم المعدّلة"_s, this);
    QTabBar *tabs = m_bar->setTabs({u"تعديلاتك"_s, u"تعديلات مدقق الحاسبة"_s});
    col->addWidget(m_bar);
    m_builder = RepoBuilder::ofSync<QList<models::BillEdit>>(
        [] { return Repo::instance().billEdits(readerId()); },
        [this](QWidget *parent, const QList<models::BillEdit> &edits) -> QWidget * {
            // Seen once drawn: written after the frame, never in the load.
            if (!edits.isEmpty()) {
                const QString newest = stamp(edits.first());
                if (newest > Repo::instance().setting(QStringLiteral("edits_seen")))
                    QTimer::singleShot(0, this, [newest] {
                        try {
                            if (newest > Repo::instance().setting(QStringLiteral("edits_seen")))
                                Repo::instance().saveSettings({{QStringLiteral("edits_seen"), newest}});
                        } catch (...) {
                            (void)failureText(std::current_exception());
                        }
                    });
            }
            auto *stack = new QStackedWidget(parent);
            stack->setObjectName(QStringLiteral("EditTabs"));
            for (int tab = 0; tab < 2; ++tab) {
                QList<models::BillEdit> mine;
                for (const models::BillEdit &e : edits)
                    if (e.byReader == (tab == 0))
                        mine << e;
                if (mine.isEmpty()) {
                    stack->addWidget(new EmptyState(QStringLiteral("verified_outlined"),
                                                    tab == 0 ? u"لم تصحّح أي قائمة"_s
                                                             : u"لا توجد تعديلات من مدقق الحاسبة"_s,
                                                    QString(), stack));
                    continue;
                }
                auto *list = new PagedListView(
                    int(mine.size()), 0, [mine](QWidget *p, int i) -> QWidget * { return new EditTile(mine.at(i), p); },
                    [](QWidget *p, int) -> QWidget * {
                        auto *gap = new QWidget(p);
                        gap->setFixedHeight(10);
                        return gap;
                    },
                    QMargins(16, 12, 16, barRoom(this) + 30));
                stack->addWidget(new PageBody(list, 720, stack));
            }
            stack->setCurrentIndex(m_tab);
            return stack;
        },
        this);
    // Edits name their bill's account.
    m_builder->setTables({QStringLiteral("bill_edits"), QStringLiteral("bills")});
    col->addWidget(m_builder, 1);
    connect(tabs, &QTabBar::currentChanged, this, [this](int i) { setTab(i); });
}

int ReaderEditsPage::tab() const { return m_tab; }

void ReaderEditsPage::setTab(int i)
{
    m_tab = i;
    if (m_bar->tabBar() && m_bar->tabBar()->currentIndex() != i)
        m_bar->tabBar()->setCurrentIndex(i);
    if (auto *stack = qobject_cast<QStackedWidget *>(m_builder->content()))
        stack->setCurrentIndex(i);
}

} // namespace ui
