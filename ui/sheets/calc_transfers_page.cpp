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
#include "ui/frame/shell.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/sheets/sheet_parts.h"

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
        if (channel && Repo::channelOf(day) != *channel)
            continue;
        if (day.status == DayStatus::received) {
            // A received day leaves once its sheet is transferred or gone.
            if (repo.sheetTransferred(day.receivedSheetId.value_or(QString())))
                continue;
            d.received << day;
        } else {
            d.waiting << day;
        }
    }
    for (const models::Reader &r : repo.readers())
        d.readers.insert(r.id, r);
    return d;
}

QString CalcTransfersData::who(const ReaderDay &day) const
{
    const auto it = readers.constFind(day.readerId);
    if (it == readers.constEnd())
        return QStringLiteral("قارئ مقياس");
    return it->sealNo.isEmpty() ? it->name : it->name + QStringLiteral(" — ختم ") + it->sealNo;
}

// ---- TransferCard ---------------------------------------------------------------------------

QString TransferCard::detailText(const ReaderDay &day, bool waiting)
{
    QStringList parts = loadDetails(day.sums.sums);
    const QString channel = models::label(Repo::channelOf(day));
    if (waiting) {
        parts << QStringLiteral("يدخل في: ") + channel;
    } else {
        QString in = QStringLiteral("أُدخل في: ") + channel;
        if (day.receivedAt)
            in += QStringLiteral(" — ") + format::dayLabel(format::dayKey(*day.receivedAt));
        parts << in;
    }
    return parts.join(QStringLiteral("   •   "));
}

QString TransferCard::confirmText(const ReaderDay &day, const QString &who)
{
    return QStringLiteral("استلمت من ") + format::isolate(who) + QStringLiteral(" مبلغ ") +
           format::moneyInText(day.sums.sums.total()) +
           QStringLiteral(" (") + QString::number(day.sums.count) + QStringLiteral(" قائمة)؟") + QLatin1Char('\n') +
           QStringLiteral("يُضاف إلى سطره في كشف اليوم — ") + models::label(Repo::channelOf(day)) +
           QStringLiteral(".");
}

QCoro::Task<> TransferCard::receive(QWidget *context, const ReaderDay &dayRef, const QString &whoRef)
{
    // Copies before the first suspension: the caller's objects may go.
    const ReaderDay day = dayRef;
    const QString who = whoRef;
    QPointer<QWidget> screen(context);
    const QString channel = models::label(Repo::channelOf(day));
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    const QString message = confirmText(day, who);
    const QString title = QStringLiteral("تم الاستلام");
    const bool yes = co_await confirmDialog(context, title, message, title);
    if (!yes || !screen)
        co_return;
    const Action act = action([day] { Repo::instance().receiveDay(day); });
    const bool ok = co_await attempt(screen, act);
    if (ok && screen)
        showSnack(screen, QStringLiteral("أُضيف إلى ") + channel + QStringLiteral(" بتاريخ اليوم"));
}

void TransferCard::startReceive()
{
    if (m_page)
        receive(m_page, m_day, m_who);
}

TransferCard::TransferCard(QWidget *page, const ReaderDay &day, const QString &who, bool waiting, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_day(day)
    , m_who(who)
{
    setObjectName(QStringLiteral("TransferCard"));
    const Palette &pal = PaletteOf::pal();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *gap = new QWidget;
    gap->setFixedSize(6, 6);
    col->addWidget(new ReaderDayTile(day, who, {}, gap, this));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(10);
    auto *detail = plainLabel(detailText(day, waiting), 12.5, QFont::Normal, pal.muted, this);
    detail->setObjectName(QStringLiteral("TransferDetail"));
    detail->setWordWrap(true);
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(detail, 1);
    if (waiting) {
        auto *button = new QPushButton(QStringLiteral("تم الاستلام"), this);
        button->setObjectName(QStringLiteral("ReceiveButton"));
        button->setIcon(icons::icon(QStringLiteral("check"), Qt::white, 18));
        button->setFont(theme::current().font(14, QFont::Bold));
        button->setCursor(Qt::PointingHandCursor);
        const QColor c = day.overrun ? pal.danger : pal.success;
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }").arg(c.name()));
        connect(button, &QPushButton::clicked, this, &TransferCard::startReceive);
        row->addWidget(button);
    }
    col->addLayout(row);
}

// ---- page -----------------------------------------------------------------------------------

QString CalcTransfersPage::titleFor(const std::optional<Channel> &channel)
{
    if (!channel)
        return QStringLiteral("تحويلات الحاسبة");
    return QStringLiteral("تحويلات الحاسبة — ") + calcBookLabel(*channel);
}

namespace {

QWidget *tabList(QWidget *page, const CalcTransfersData &data, bool waiting, QWidget *parent)
{
    const QList<ReaderDay> days = waiting ? data.waiting : data.received;
    if (days.isEmpty()) {
        if (waiting)
            return new EmptyState(QStringLiteral("inbox"), QStringLiteral("لا توجد تحويلات بانتظار الاستلام"),
                                  QStringLiteral("يرسلها مدقق الحاسبة بعد تدقيق كشوفات قارئي المقياس"), parent);
        return new EmptyState(QStringLiteral("inbox"), QStringLiteral("لم يُستلم شيء بعد"), {}, parent);
    }
    qint64 lists = 0, amount = 0;
    for (const ReaderDay &d : days) {
        lists += d.sums.count;
        amount += d.sums.sums.total();
    }
    const QList<LabelledAmount> strip{{QStringLiteral("كشوفات"), days.size()},
                                      {QStringLiteral("قوائم"), lists},
                                      {QStringLiteral("المبلغ"), amount}};
    QPointer<QWidget> screen(page);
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
                stack->setCurrentIndex(self->m_tabs->currentIndex());
                self->m_stack = stack;
            }
            return stack;
        },
        this);
    m_builder->setTables({QStringLiteral("reader_days"), QStringLiteral("sheets"), QStringLiteral("transfers"),
                          QStringLiteral("readers")});
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        if (m_stack && m_builder->content() == m_stack)
            m_stack->setCurrentIndex(i);
    });
    col->addWidget(m_builder, 1);
}

// ---- banner ---------------------------------------------------------------------------------

QString CalcTransfersBanner::titleFor(int waiting)
{
    if (waiting == 0)
        return QStringLiteral("تحويلات الحاسبة");
    return QStringLiteral("تحويلات الحاسبة — ") + QString::number(waiting) + QStringLiteral(" بانتظار الاستلام");
}

QString CalcTransfersBanner::subtitleFor(int waiting, qint64 amount)
{
    if (waiting == 0)
        return QStringLiteral("لا توجد كشوفات مدقّقة بانتظار الاستلام");
    return format::moneyInText(amount) + QStringLiteral(" — اضغط «تم الاستلام» أمام كل قارئ لتُضاف إلى كشف اليوم");
}

namespace {

struct Waiting
{
    int days = 0;
    qint64 amount = 0;
};

class BannerTile : public QWidget
{
public:
    BannerTile(const Waiting &w, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_some(w.days > 0)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("CalcBannerTile"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        tapWith(this, [this] { m_onTap(); }, {}, TapOption::KeepReleases);
        const Palette &pal = PaletteOf::pal();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 12, 10);
        row->setSpacing(12);
        auto *icon = new QLabel(icons::glyph(QStringLiteral("move_to_inbox")), this);
        icon->setFont(icons::font(QStringLiteral("move_to_inbox"), 26));
        icon->setStyleSheet(QStringLiteral("color: %1;").arg((m_some ? pal.success : pal.muted).name()));
        row->addWidget(icon);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        auto *title = plainLabel(CalcTransfersBanner::titleFor(w.days), 15, QFont::Bold, pal.ink, this);
        title->setObjectName(QStringLiteral("BannerTitle"));
        col->addWidget(title);
        auto *sub =
            plainLabel(CalcTransfersBanner::subtitleFor(w.days, w.amount), 13, QFont::Normal, pal.muted, this);
        sub->setObjectName(QStringLiteral("BannerSubtitle"));
        sub->setWordWrap(true);
        col->addWidget(sub);
        row->addLayout(col, 1);
        auto *chevron = new QLabel(icons::glyph(QStringLiteral("chevron_left")), this);
        chevron->setFont(icons::font(QStringLiteral("chevron_left"), 22));
        chevron->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name()));
        row->addWidget(chevron);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = pal.card;
        if (m_some) {
            const QColor s = pal.success;
            const qreal a = 0.12;
            fill = QColor::fromRgbF(s.redF() * a + fill.redF() * (1 - a), s.greenF() * a + fill.greenF() * (1 - a),
                                    s.blueF() * a + fill.blueF() * (1 - a), fill.alphaF());
        }
        p.setPen(QPen(hasFocus() ? pal.accent : pal.cardBorder, hasFocus() ? 2 : 1));
        p.setBrush(fill);
        const qreal r = theme::current().cardRadius;
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }

private:
    bool m_some;
    std::function<void()> m_onTap;
};

} // namespace

CalcTransfersBanner::CalcTransfersBanner(Channel channel, QWidget *parent)
    : QWidget(parent)
    , m_channel(channel)
{
    setObjectName(QStringLiteral("CalcTransfersBanner"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    QPointer<CalcTransfersBanner> self(this);
    auto *builder = RepoBuilder::ofSync<Waiting>(
        [channel] {
            Repo::DayFilter filter;
            filter.statuses = QList<DayStatus>{DayStatus::cashbox};
            Waiting w;
            for (const ReaderDay &d : Repo::instance().readerDays(filter)) {
                if (Repo::channelOf(d) != channel)
                    continue;
                ++w.days;
                w.amount += d.sums.sums.total();
            }
            return w;
        },
        [self](QWidget *parent, const Waiting &w) -> QWidget * {
            return new BannerTile(w, [self] {
                if (self)
                    self->open();
            }, parent);
        },
        this);
    builder->setTables({QStringLiteral("reader_days")});
    col->addWidget(builder);
}

void CalcTransfersBanner::open()
{
    ShellScope::push(this, new CalcTransfersPage(m_channel));
}

} // namespace ui
