#include "ui/book/pending_tile.h"

#include "core/icons.h"
#include "core/theme.h"
#include "core/platform/url_launcher.h"
#include "ui/book/pending_bookings.h"
#include "ui/frame/card.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/labels.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

PendingTile::PendingTile(const QVariantMap &row, const QMap<QString, QString> &kinds, const QDateTime &now,
                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PendingTile"));
    auto *card = new Card(12, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    card->column()->addLayout(line);

    // Right to left, the start edge comes first: icon, texts, day, phone.
    auto *icon = new IconLabel(QStringLiteral("hourglass_top_rounded"), 24, card);
    icon->setTone("warn");
    line->addWidget(icon);
    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto *account = label(row.value(QStringLiteral("account_no")).toString(), theme::current().font(17, QFont::Bold), "ink", card);
    account->setObjectName(QStringLiteral("account"));
    // The account's digits read left to right in a right-to-left window, and AlignAbsolute keeps
    // Qt from mirroring AlignRight to the other side.
    account->setLayoutDirection(Qt::LeftToRight);
    account->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    middle->addWidget(account);
    auto *who = new ElidedLabel(pending_bookings::secondLine(row, kinds), card);
    who->setObjectName(QStringLiteral("second"));
    // The text comes from row data, so marks such as "<b>" must show as typed and not be parsed as
    // rich text.
    who->setTextFormat(Qt::PlainText);
    who->setFont(theme::current().font(13.5));
    tone(who, "ink");
    middle->addWidget(who);
    // Stretch 1 gives the spare width to the texts; the day and phone columns have no stretch.
    line->addLayout(middle, 1);

    const QString day = row.value(QStringLiteral("reserved_on")).toString();
    // The age is counted to the caller's `now`, not the clock, so tiles built with one `now`
    // agree.
    const int age = pending_bookings::ageDays(day, now.date());
    auto *dates = new QVBoxLayout;
    dates->setSpacing(2);
    auto *dayLabel = label(day, theme::current().font(12, QFont::Normal), "muted", card);
    dayLabel->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft);
    auto *ageLabel = label(pending_bookings::ageText(age), theme::current().font(13.5, QFont::Bold),
                           pending_bookings::ageTone(age), card);
    ageLabel->setObjectName(QStringLiteral("age"));
    ageLabel->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft);
    dates->addWidget(dayLabel);
    dates->addWidget(ageLabel);
    line->addLayout(dates);

    const QString phone = row.value(QStringLiteral("holder_phone")).toString();
    const std::optional<QUrl> link = pending_bookings::telLink(phone);
    // When telLink gives no link, the phone value itself is not shown, only the label below.
    if (link) {
        // Isolated left to right, so "+964 770 …" keeps its order.
        auto *call = new QPushButton(QChar(0x2066) + phone + QChar(0x2069), card);
        call->setObjectName(QStringLiteral("call"));
        call->setProperty("kind", "text");
        call->setLayoutDirection(Qt::LeftToRight);
        call->setIcon(icons::icon(QStringLiteral("phone_outlined"), PaletteOf::pal().accent, 18));
        call->setCursor(Qt::PointingHandCursor);
        // The URL is captured by value because `link` ends with the constructor.
        connect(call, &QPushButton::clicked, this, [url = *link] { platform::urlLauncher().open(url); });
        line->addWidget(call);
    } else {
        auto *none = label(u"بلا هاتف"_s, theme::current().font(12.5, QFont::Normal), "muted", card);
        none->setObjectName(QStringLiteral("noPhone"));
        line->addWidget(none);
    }
}

} // namespace ui
