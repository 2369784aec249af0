/*
 * Shows the days of one reader and one pay kind at two levels in a single page: cards of months,
 * or the day tiles of the chosen month. The optional m_month switches between them; a tap or a
 * back step changes it through chooseMonth, which reloads the builder, and build then draws the
 * level that applies and renews the bar. The overrun flag travels with the days from the same
 * load, so title, colours and rows agree. Grouping rests on date keys that open with the month.
 */
#include "ui/readers/reader_statements_page.h"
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
#include "ui/frame/motion.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/edit_tile.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_day_tile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using models::PayKind;
using models::ReaderDay;

using namespace reader_page_parts;

namespace {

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
        // Layout margins name physical sides, so in a right-to-left window the 60 on the right
        // keeps the row clear of the painted icon: 14 of inset, 36 of icon box and 10 of gap.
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
        // The leading right-to-left mark gives the text its direction, since it would otherwise
        // open with digits, and so keeps the currency after the number in Arabic reading order.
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
        // QWidget repaints itself when the focus comes or goes, so reading hasFocus() here is
        // enough to show the thicker accent border to keyboard users.
        p.setPen(QPen(hasFocus() ? pal.accent : pal.cardBorder, hasFocus() ? 2 : 1));
        p.setBrush(pal.card);
        // The half pixel puts a one-pixel pen on pixel centres; without it the border would blur
        // and be cut at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        // Centred by height: a card 76 high puts the icon box at (76 - 36) / 2 = 20 from the top.
        const QRectF a(isRightToLeft() ? width() - 14 - 36 : 14, (height() - 36) / 2.0, 36, 36);
        icons::draw(p, a, QStringLiteral("calendar_month_rounded"), m_overrun ? pal.danger : pal.accent, 26);
    }

private:
    bool m_overrun;
};

} // namespace

// ---- ReaderStatementsPage ----------------------------------------------------------------

QString ReaderStatementsPage::weekdayOf(const QString &dayKey)
{
    // Starts with Monday because QDate::dayOfWeek() counts from 1 for Monday to 7 for Sunday; a
    // Sunday thus reads index 6, the last name. A key that gives no valid date returns an empty
    // string before the table is touched.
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
    col->addWidget(m_bar);
    // The load takes a copy of the pay kind, so it needs nothing from the page itself.
    const PayKind kind = pay;
    m_builder = RepoBuilder::ofSync<std::pair<bool, QList<ReaderDay>>>(
        [kind] {
            const bool overrun = reader_app::readerOverrun();
            Repo::DayFilter f;
            f.readerId = readerId();
            f.pay = kind;
            f.overrun = overrun;
            // The flag is returned beside the days it filtered, so build never has to read it a
            // second time and get another answer.
            return std::make_pair(overrun, Repo::instance().readerDays(f));
        },
        [this](QWidget *parent, const std::pair<bool, QList<ReaderDay>> &d) { return build(parent, d.second, d.first); },
        this);
    m_builder->setTables({QStringLiteral("reader_days"), QStringLiteral("settings")});
    col->addWidget(m_builder, 1);
}

// Joins up to three parts. A cash page in overrun with month "2025-03" reads as the cash title,
// then the overrun suffix, then that month's label, each set off by a dash.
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
    // Must be set before the reload, as build reads it for the title, the back action and the
    // rows. The month isn't checked against the days: one without days leaves just the heading.
    m_month = month;
    m_builder->reload();
}

void ReaderStatementsPage::closeEvent(QCloseEvent *event)
{
    if (m_month) {
        // Ignoring the event keeps the page open. The first close with a month chosen returns to
        // the months, and the next one finds no month and goes through.
        event->ignore();
        chooseMonth(std::nullopt);
        return;
    }
    QWidget::closeEvent(event);
}

QWidget *ReaderStatementsPage::build(QWidget *parent, const QList<ReaderDay> &days, bool overrun)
{
    // Renewed at every build, since the month or the overrun flag may have changed since the
    // constructor set the first title.
    m_bar->setTitle(title(overrun));
    setWindowTitle(title(overrun));
    m_bar->setViolations(overrun);
    // One back, the bar's own at the start: with a month chosen it goes up
    // to the months (also where the page is no pushed page), else it leaves.
    if (m_month)
        m_bar->setBackAction([page = QPointer<ReaderStatementsPage>(this)] {
            if (page)
                page->chooseMonth(std::nullopt);
        });
    else
        m_bar->setBackAction({});
    // Comes after the bar is set up, so a page whose days have run out while a month was chosen
    // still has the right title and way back.
    if (days.isEmpty())
        return new EmptyState(QStringLiteral("folder_open_outlined"), u"لا توجد كشوفات بعد"_s,
                              u"يظهر الكشف هنا بعد إرساله إلى مدقق الحاسبة"_s, parent);
    QVBoxLayout *col = nullptr;
    QScrollArea *scroll = scrollColumn(parent, this, &col);
    QWidget *column = scroll->widget();
    QPointer<ReaderStatementsPage> page(this);
    if (!m_month) {
        col->addWidget(line(u"اختر الشهر"_s, 14, QFont::Bold, "muted", column));
        // The hash has no order of its own, so this list keeps the months as first met; the cards
        // therefore follow the order in which the repo returned the days.
        QStringList months;
        QHash<QString, QList<ReaderDay>> byMonth;
        for (const ReaderDay &d : days) {
            // The first seven characters are the month: "2025-03-14" gives "2025-03".
            const QString m = d.date.left(7);
            if (!byMonth.contains(m))
                months << m;
            byMonth[m] << d;
        }
        for (const QString &m : months) {
            const QList<ReaderDay> &list = byMonth[m];
            // Several statements can share a date, so days are counted as distinct dates and
            // statements by list size: three statements on two dates read as 2 days and 3
            // statements.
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
            // A header is written when the date differs from the one before, so days of the same
            // date must stand next to each other or their header would repeat.
            if (d.date != lastDate) {
                lastDate = d.date;
                auto *h = line(weekdayOf(d.date) + QLatin1Char(' ') + format::ymd(format::parseDay(d.date), QStringLiteral("/")),
                               14.5, QFont::Bold, "ink", column);
                h->setObjectName(QStringLiteral("DateHeader"));
                col->addWidget(h);
            }
            // A day still in the sent state gets the eye; one in another state gets the printer.
            // Glyph and font must be chosen by the same test.
            auto *eye = line(icons::glyph(d.status == models::DayStatus::sent ? QStringLiteral("visibility_outlined")
                                                                               : QStringLiteral("print_outlined")),
                             22, QFont::Normal, "muted", nullptr);
            eye->setFont(icons::font(d.status == models::DayStatus::sent ? QStringLiteral("visibility_outlined")
                                                                          : QStringLiteral("print_outlined"),
                                     22));
            eye->setWordWrap(false);
            eye->setObjectName(QStringLiteral("DayTrailing"));
            // The tap holds its own copy of the day, because the list passed to build is only a
            // reference and the tap comes later.
            col->addWidget(new ReaderDayTile(d, std::nullopt, [page, d] {
                if (page)
                    (void)reader_app::previewMine(page, d);
            }, eye, column));
        }
    }
    // Takes the spare height, so a short list stays at the top.
    col->addStretch(1);
    restyle(column);
    return scroll;
}

} // namespace ui
