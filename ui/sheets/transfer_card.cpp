/*
 * Shows one reader's day and, while it is waiting, lets the user confirm that its money was
 * received. The button leads through a confirmation to the repository call that books the day, and
 * a short notice reports success. The card does not change itself afterwards. The receiving
 * coroutine is static and works on copies, so it needs only the screen, not the card, to last
 * through its waits.
 */
#include "ui/sheets/transfer_card.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/load_details.h"
#include "ui/frame/motion.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/readers/reader_day_tile.h"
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

// Starts with the load details and ends with the channel: where the day will go while waiting, or
// where it went, with the receipt day if one is recorded.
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
    // Worked out up front for the closing notice.
    const QString channel = models::label(Repo::channelOf(day));
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    const QString message = confirmText(day, who);
    // Serves as both the dialog's title and the last argument, the same words as on the card's
    // button.
    const QString title = QStringLiteral("تم الاستلام");
    const bool yes = co_await confirmDialog(context, title, message, title);
    if (!yes || !screen)
        co_return;
    // Holds its own copy of the day, independent of the card.
    const Action act = action([day] { Repo::instance().receiveDay(day); });
    const bool ok = co_await attempt(screen, act);
    // The screen is checked again, since it may have closed during the booking; the booking then
    // stands without a notice.
    if (ok && screen)
        showSnack(screen, QStringLiteral("أُضيف إلى ") + channel + QStringLiteral(" بتاريخ اليوم"));
}

// The returned task can be dropped: a QCoro task starts at once and runs on without its handle.
// Passing members by reference is fine because receive() copies them before its first wait.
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
    // Together with word wrap, the ignored width makes long details break into lines instead of
    // widening the card or pushing the button out.
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(detail, 1);
    // Only a waiting day gets the button; a received one shows its details alone.
    if (waiting) {
        auto *button = new QPushButton(QStringLiteral("تم الاستلام"), this);
        button->setObjectName(QStringLiteral("ReceiveButton"));
        button->setIcon(icons::icon(QStringLiteral("check"), Qt::white, 18));
        button->setFont(theme::current().font(14, QFont::Bold));
        button->setCursor(Qt::PointingHandCursor);
        // An overrun day gets the danger colour, so it stands apart from an ordinary receipt.
        const QColor c = day.overrun ? pal.danger : pal.success;
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }").arg(c.name()));
        connect(button, &QPushButton::clicked, this, &TransferCard::startReceive);
        row->addWidget(button);
    }
    col->addLayout(row);
}

} // namespace ui
