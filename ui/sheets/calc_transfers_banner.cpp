/*
 * Shows a tile with the number and total amount of one channel's reader days in cashbox status,
 * and opens the channel's transfers page when it is tapped. A RepoBuilder runs the query and hands
 * the resulting Waiting value to a second lambda, which builds the tile from it. The tile takes
 * its wording from the two static text functions and its colours from whether any day waits. A tap
 * goes from the tile through a guarded callback to open().
 */
#include "ui/sheets/calc_transfers_banner.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/motion.h"
#include "ui/frame/repo_builder.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/shell.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/sheets/calc_transfers_page.h"
#include "ui/sheets/sheet_parts.h"

#include <QFont>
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

// The count is added only when something waits: 0 gives the bare title, while 3 gives the title, a
// dash, the 3 and the words for awaiting receipt.
QString CalcTransfersBanner::titleFor(int waiting)
{
    if (waiting == 0)
        return QStringLiteral("تحويلات الحاسبة");
    return QStringLiteral("تحويلات الحاسبة — ") + QString::number(waiting) + QStringLiteral(" بانتظار الاستلام");
}

// The wording hangs on the count and not on the money, so days that wait with a sum of 0 still
// show the amount and the instruction. With no days the amount is ignored.
QString CalcTransfersBanner::subtitleFor(int waiting, qint64 amount)
{
    if (waiting == 0)
        return QStringLiteral("لا توجد كشوفات مدقّقة بانتظار الاستلام");
    return format::moneyInText(amount) + QStringLiteral(" — اضغط «تم الاستلام» أمام كل قارئ لتُضاف إلى كشف اليوم");
}

namespace {

// Result of the banner's query. The zero defaults stand when no day matches, and they select the
// neutral wording and the muted icon.
struct Waiting
{
    int days = 0;
    qint64 amount = 0;
};

class BannerTile : public QWidget
{
public:
    // The tile is a snapshot: the texts, the icon colour and m_some are set here and never
    // updated, so a new count needs a new tile.
    BannerTile(const Waiting &w, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_some(w.days > 0)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("CalcBannerTile"));
        // A plain QWidget takes no focus by default. This lets the tile get it by Tab or click,
        // which the border in paintEvent then shows.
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
        // The stretch gives the texts all spare width and keeps the icon and the chevron at the
        // two ends of the row.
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
        // The success colour is mixed into the card colour at 12 percent, channel by channel: a
        // card value of 1.0 and a success value of 0.0 give 0.88. The card's own alpha is kept, so
        // the tint does not change how opaque the tile is.
        if (m_some) {
            const QColor s = pal.success;
            const qreal a = 0.12;
            fill = QColor::fromRgbF(s.redF() * a + fill.redF() * (1 - a), s.greenF() * a + fill.greenF() * (1 - a),
                                    s.blueF() * a + fill.blueF() * (1 - a), fill.alphaF());
        }
        p.setPen(QPen(hasFocus() ? pal.accent : pal.cardBorder, hasFocus() ? 2 : 1));
        p.setBrush(fill);
        const qreal r = theme::current().cardRadius;
        // A 1 wide pen reaches 0.5 to each side of its path, so this inset keeps the normal border
        // inside the widget's rectangle.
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
    // Becomes null when the banner is destroyed, so a tap callback that outlives it does nothing.
    QPointer<CalcTransfersBanner> self(this);
    auto *builder = RepoBuilder::ofSync<Waiting>(
        [channel] {
            Repo::DayFilter filter;
            // The filter narrows by status alone. The channel is worked out per day by channelOf,
            // so days of other channels are dropped in the loop.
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

// The page gets the banner's own channel and applies the same status and channel tests, so its
// waiting tab lists the days that the tile counts.
void CalcTransfersBanner::open()
{
    ShellScope::push(this, new CalcTransfersPage(m_channel));
}

} // namespace ui
