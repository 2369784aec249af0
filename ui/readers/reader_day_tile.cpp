/*
 * Builds and paints one reader day as a card. The constructor lays out the title, chips, detail
 * line and amount once from the day it is given, so a changed day needs a new tile. The frame and
 * the overrun edge are painted by hand beneath those child widgets. Mouse release and key press
 * both end in the stored callback, and a tile without one reacts to neither.
 */
#include "ui/readers/reader_day_tile.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"
#include "ui/readers/chip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

namespace {

// Reads the palette at each paint, so a repaint alone picks up a changed colour. The fixed size
// equals the 22 passed to the icon drawing; change both together.
class Chevron : public QWidget
{
public:
    explicit Chevron(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The end of a right-to-left row points left.
        icons::draw(p, QRectF(rect()), QStringLiteral("chevron_left"), PaletteOf::pal().muted, 22);
    }
};

QLabel *plainLabel(const QString &text, qreal px, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Plain text keeps a "<" or "&" in the text from being read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

} // namespace

QColor ReaderDayTile::statusColor(models::DayStatus status)
{
    const Palette &pal = PaletteOf::pal();
    switch (status) {
    case models::DayStatus::sent:
        return pal.warn;
    case models::DayStatus::audited:
        return pal.accent2;
    case models::DayStatus::cashbox:
        return pal.accent;
    case models::DayStatus::received:
        return pal.success;
    }
    // Reached only by a value outside the cases above. With no default label in the switch,
    // compilers can still warn when a new status is left out.
    return pal.accent;
}

ReaderDayTile::ReaderDayTile(const models::ReaderDay &day, const std::optional<QString> &name,
                             std::function<void()> onTap, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_day(day)
    , m_name(name)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("ReaderDayTile"));
    markPressable(this);
    // Makes Qt repaint the tile when the pointer enters or leaves it.
    setAttribute(Qt::WA_Hover);
    const Palette &pal = PaletteOf::pal();
    // Test the member here, not the parameter: onTap was moved from in the initialiser list.
    if (m_onTap) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        new HoverLift(this);
        new Pressable(this);
    }

    auto *row = new QHBoxLayout(this);
    // An overrun day gets 4 pixels more on the right, the width of the strip paintEvent draws
    // there in a right-to-left layout.
    row->setContentsMargins(16, 12, day.overrun ? 18 : 14, 12);
    row->setSpacing(12);
    auto *col = new QVBoxLayout;
    col->setSpacing(6);
    // title() and detailText() read m_day and m_name, which the initialiser list has already set.
    auto *titleLabel = new ElidedLabel(title(), this);
    titleLabel->setFont(theme::current().font(15.5, QFont::Bold));
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(pal.ink.name(QColor::HexArgb)));
    titleLabel->setObjectName(QStringLiteral("TileTitle"));
    // Names and the date line give way on narrow windows, never the amount.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(titleLabel);
    // The chips and the date line flow: on a narrow card the line goes under
    // the chips instead of being squeezed beside them.
    auto *chips = new FlowLayout(nullptr, 6, 6);
    if (day.overrun)
        m_chips << new Chip(QStringLiteral("تجاوزات"), pal.danger, this);
    m_chips << new Chip(models::label(day.pay), day.pay == models::PayKind::cash ? pal.success : pal.accent, this);
    m_chips << new Chip(models::label(day.status), statusColor(day.status), this);
    for (Chip *c : m_chips)
        chips->addWidget(c);
    auto *detail = new ElidedLabel(detailText(), this);
    detail->setFont(theme::current().font(12.5, QFont::DemiBold));
    detail->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name(QColor::HexArgb)));
    detail->setObjectName(QStringLiteral("TileDetail"));
    chips->addWidget(detail);
    col->addLayout(chips);
    row->addLayout(col, 1);
    // A right-to-left mark keeps the dinar suffix on the reading side.
    auto *amount = plainLabel(QChar(0x200F) + format::moneyIqd(day.sums.sums.total()), 16, QFont::ExtraBold,
                              pal.ink, this);
    amount->setObjectName(QStringLiteral("TileAmount"));
    row->addWidget(amount);
    if (trailing) {
        // The tile becomes the control's parent and so deletes it with itself; the caller must not
        // delete or share it.
        trailing->setParent(this);
        row->addWidget(trailing);
    } else {
        row->addWidget(new Chevron(this));
    }
}

QString ReaderDayTile::title() const
{
    // A given name takes the title and pushes the date into detailText(); without one the date is
    // the title.
    return m_name ? *m_name : format::dayLabel(m_day.date);
}

QString ReaderDayTile::detailText() const
{
    // The date goes in only when the title holds a name, so it is shown once. A day of 12 bills
    // gives the date, a bullet and "12 قائمة" under a name, or just "12 قائمة" under a date.
    QString text;
    if (m_name)
        text = format::dayLabel(m_day.date) + QStringLiteral(" • ");
    return text + QString::number(m_day.sums.count) + QStringLiteral(" قائمة");
}

void ReaderDayTile::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(cardTransform(this));
    const qreal r = theme::rr(16);
    // The half-pixel inset centres the 1-pixel outline on whole pixels, which keeps it sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hasFocus() ? pal.accent : pal.cardBorder, hasFocus() ? 2 : 1));
    p.setBrush(pal.card);
    p.drawRoundedRect(box, r, r);
    if (m_day.overrun) {
        // The start edge: the right one in a right-to-left layout.
        p.save();
        // The whole rounded box is filled again in the danger colour but clipped to a strip, so
        // the edge follows the card's corners. At a width of 200 the box ends at 199.5 and the
        // right-hand strip runs from 195.5 to 199.5.
        p.setClipRect(isRightToLeft() ? QRectF(box.right() - 4, 0, 4, height()) : QRectF(0, 0, 4, height()));
        p.setPen(Qt::NoPen);
        p.setBrush(pal.danger);
        p.drawRoundedRect(box, r, r);
        p.restore();
    }
}

void ReaderDayTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must land inside the tile, so dragging off before letting go cancels the tap.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
    QWidget::mouseReleaseEvent(event);
}

void ReaderDayTile::keyPressEvent(QKeyEvent *event)
{
    if (m_onTap && isPress(event)) {
        m_onTap();
        // Returning before the base handler keeps the key accepted; the base would ignore it and
        // pass it on to the parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ui
