/*
 * Turns one sign-in or sign-out record into a card row. Static functions derive the wording and
 * the colour from the record, and the constructor puts them into labels beside a painted device
 * badge. The record is not kept, and label colours are written into style sheets at construction,
 * so another record or palette needs a new card. The time and the device line may be shortened to
 * fit, while the action keeps its width.
 */
#include "ui/account/event_card.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/card_face.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {
namespace {

QLabel *textLabel(const QString &text, qreal size, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Device and user names are outside text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(size, weight));
    // The eight-digit form keeps the alpha of the colour, which the plain name would drop:
    // half-transparent black is written #80000000.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

// The round badge of the device kind.
class DeviceBadge : public QWidget
{
public:
    DeviceBadge(const QString &icon, const QColor &color, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_color(color)
    {
        setObjectName(QStringLiteral("DeviceBadge"));
        setFixedSize(42, 42);
    }
    QString icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = m_color;
        // The disc is the badge's own colour at 14% opacity, about 36 of 255; the glyph is then
        // drawn over it in the full colour, so the order of the two steps matters.
        tint.setAlphaF(0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(rect());
        p.setPen(m_color);
        p.setFont(icons::font(m_icon, 22));
        p.drawText(rect(), Qt::AlignCenter, icons::glyph(m_icon));
    }

private:
    QString m_icon;
    QColor m_color;
};

} // namespace

// ---- EventCard --------------------------------------------------------------------------

QString EventCard::actionText(const SignInEvent &event)
{
    return event.isSignIn ? u"دخول"_s : u"خروج"_s;
}

// Empty parts are left out, so no separator stands alone. The device kind comes first in each case
// and the line is never empty: a phone named A5 with version 2.1 and no user shown gives هاتف  •
// A5  •  الإصدار 2.1.
QString EventCard::detailText(const SignInEvent &event, bool showUser)
{
    QStringList parts{event.isPhone ? u"هاتف"_s : u"حاسوب"_s};
    if (!event.deviceName.isEmpty())
        parts << event.deviceName;
    if (showUser && !event.username.isEmpty())
        parts << event.username;
    if (!event.appVersion.isEmpty())
        parts << u"الإصدار "_s + event.appVersion;
    return parts.join(QStringLiteral("  •  "));
}

// Sign-in takes the success colour and sign-out the warning one. The constructor uses the result
// for both the badge and the action text, so the two agree.
QColor EventCard::colorOf(const SignInEvent &event)
{
    const Palette &pal = PaletteOf::pal();
    return event.isSignIn ? pal.success : pal.warn;
}

EventCard::EventCard(const SignInEvent &event, bool showUser, QWidget *parent)
    : QWidget(parent)
    , m_color(colorOf(event))
{
    setObjectName(QStringLiteral("EventCard"));
    const Palette &pal = PaletteOf::pal();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new DeviceBadge(event.isPhone ? QStringLiteral("phone_android") : QStringLiteral("computer"),
                                   m_color, this));
    auto *col = new QVBoxLayout;
    col->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    auto *action = textLabel(actionText(event), 15, QFont::Black, m_color, this);
    action->setObjectName(QStringLiteral("EventAction"));
    first->addWidget(action);
    auto *when = new ElidedLabel(format::momentLabel(event.at), this);
    when->setObjectName(QStringLiteral("EventTime"));
    when->setFont(theme::current().font(13.5, QFont::DemiBold));
    when->setStyleSheet(QStringLiteral("color: %1;").arg(pal.ink.name(QColor::HexArgb)));
    // The stretch gives the time all the width the action leaves, and it is the time that gives
    // way on a narrow card.
    first->addWidget(when, 1);
    col->addLayout(first);
    auto *detail = new ElidedLabel(detailText(event, showUser), this);
    detail->setObjectName(QStringLiteral("EventDetail"));
    detail->setFont(theme::current().font(13));
    detail->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name(QColor::HexArgb)));
    col->addWidget(detail);
    row->addLayout(col, 1);
}

// Qt paints a parent before its children, so the face lies beneath the badge and the labels.
void EventCard::paintEvent(QPaintEvent *) { paintCardFace(this); }

} // namespace ui
