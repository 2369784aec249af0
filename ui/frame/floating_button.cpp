/*
 * Paints a pill with an icon and a label by hand and keeps it pinned over the bottom end corner of
 * its parent page. An event filter on the page sends resize, show and layout events to place(),
 * which takes the size from sizeHint(). That size follows the font, so the constructor sets the
 * font before it first places the button. Clicks and keys stay with QPushButton.
 */
#include "ui/frame/floating_button.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/bar_room.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace ui {

FloatingButton::FloatingButton(const QString &label, const QString &icon, QWidget *page)
    : QPushButton(page)
    , m_label(label)
    , m_icon(icon)
{
    setObjectName(QStringLiteral("FloatingButton"));
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(theme::current().font(15.5, QFont::Bold));
    page->installEventFilter(this);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        setFont(theme::current().font(15.5, QFont::Bold));
        update();
    });
    // The shell's bars settle after the page is laid out.
    QTimer::singleShot(0, this, [this] { place(); });
    place();
    raise();
}

void FloatingButton::setFill(std::optional<QColor> fill)
{
    m_fill = fill;
    update();
}

QSize FloatingButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // Icon 24, gap 8 and 40 of side padding; paintEvent centres the same 24 + 8 + label run, so
    // the numbers must change together.
    return {fm.horizontalAdvance(m_label) + 24 + 8 + 40, 56};
}

bool FloatingButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                                      event->type() == QEvent::LayoutRequest))
        place();
    // The event is passed on, so the page still handles it itself.
    return QPushButton::eventFilter(watched, event);
}

void FloatingButton::place()
{
    QWidget *page = parentWidget();
    if (!page)
        return;
    const QSize s = sizeHint();
    const int margin = 18;
    // The y of the button's top edge: a page 800 high with a barRoom of 60 gives 800 - 60 - 18 -
    // 56 = 666.
    const int bottom = page->height() - barRoom(page) - margin - s.height();
    // The end side: left in right to left.
    const int x = page->isRightToLeft() ? margin : page->width() - margin - s.width();
    setGeometry(x, bottom, s.width(), s.height());
    // Siblings added to the page since the last placing would otherwise cover the button.
    raise();
}

void FloatingButton::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 3 px inset holds what is drawn outside the pill: the shadow, 2 lower, and the focus
    // ring, 2 out plus half its 2 px pen.
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    const qreal r = qMin(theme::rr(18), box.height() / 2);
    QColor fill = m_fill.value_or(pal.accent);
    if (isDown())
        fill = fill.darker(115);
    else if (underMouse())
        fill = fill.lighter(108);
    // A soft shadow under the pill.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(box.translated(0, 2), r, r);
    p.setBrush(fill);
    p.drawRoundedRect(box, r, r);
    if (hasFocus()) {
        p.setPen(QPen(pal.ink, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-2, -2, 2, 2), r + 2, r + 2);
    }
    const QFontMetrics fm(font());
    const qreal tw = fm.horizontalAdvance(m_label);
    const qreal total = 24 + 8 + tw;
    const qreal x0 = box.center().x() - total / 2;
    // Icon at the reading start (the right), the label after it.
    const bool rtl = isRightToLeft();
    // With a label 100 wide, right to left puts the text at x0 and the icon at x0 + 108; otherwise
    // the icon is at x0 and the text at x0 + 32.
    const QRectF iconRect(rtl ? x0 + tw + 8 : x0, box.center().y() - 12, 24, 24);
    const QRectF textRect(rtl ? x0 : x0 + 32, box.top(), tw + 1, box.height());
    icons::draw(p, iconRect, m_icon, Qt::white, 24);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(textRect, Qt::AlignCenter, m_label);
}

} // namespace ui
