/*
 * Builds one row of equally wide labels and paints the backgrounds that depend on its state. The
 * flags are fixed at construction and choose font, colours and the foot's tint, while a tap
 * handler may be set or cleared later and switches cursor, focus and highlight with it.
 */
#include "ui/home/load_line.h"

#include "core/theme.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/home/rtl_mark.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace ui {

LoadLine::LoadLine(const QStringList &cells, Flags flags, QWidget *parent)
    : QWidget(parent)
    , m_flags(flags)
{
    setObjectName(QStringLiteral("LoadLine"));
    // Both lambdas look at m_tap when they are called, so a handler set after construction counts.
    tapWith(this, [this] { tap(); }, [this] { return bool(m_tap); });
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    const QFont font = flags.head ? t.font(13.5, QFont::ExtraBold)
                                  : t.font(15, flags.foot ? QFont::ExtraBold : QFont::DemiBold);
    // The header's colour wins over fading.
    const QColor text = flags.head ? t.pal.muted : flags.faded ? theme::alpha(t.pal.muted, 0.6) : t.pal.ink;
    for (int i = 0; i < cells.size(); ++i) {
        // A long name gives way with an ellipsis; amounts keep their room.
        QLabel *l = i == 0 ? new ElidedLabel(this) : new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        // Amounts are digits: keep them in the line's own direction.
        l->setText(i == 0 ? cells[i] : rlm + cells[i]);
        l->setFont(font);
        l->setMinimumWidth(0);
        // Ignoring the text's own width, together with the equal stretch below, keeps columns
        // aligned from line to line.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setAlignment(Qt::AlignVCenter | (i == 0 ? Qt::AlignLeading : Qt::AlignHCenter));
        // The last cell holds the line's total and keeps the accent colour even on a faded line.
        const bool last = i == cells.size() - 1 && !flags.head;
        l->setStyleSheet(colorSheet(last ? t.pal.accent : text));
        row->addWidget(l, 1);
        m_cells << l;
    }
}

QStringList LoadLine::texts() const
{
    QStringList out;
    for (const QLabel *l : m_cells)
        out << (l->text().startsWith(rlm) ? l->text().mid(1) : l->text());
    return out;
}

void LoadLine::setOnTap(std::function<void()> tap)
{
    // An empty function makes the line inert again, with a plain cursor and no focus.
    m_tap = std::move(tap);
    setCursor(m_tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_tap ? Qt::StrongFocus : Qt::NoFocus);
}

void LoadLine::tap()
{
    if (m_tap)
        m_tap();
}

void LoadLine::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    if (m_flags.foot) {
        // The foot closes its card: its lower corners follow the card's.
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = theme::rr(t.cardRadius);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 0, -1, -1), r, r);
        // Squares off the upper corners. With a radius of 12 and a height of 40 the strip is
        // min(20, 13) = 13 pixels high, enough to cover them.
        path.addRect(QRectF(1, 0, width() - 2, qMin<qreal>(height() / 2.0, r + 1)));
        // Without winding fill the overlap of the two shapes would become a hole.
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path.simplified(), theme::alpha(t.pal.soft, 0.35));
    }
    if (m_tap && (m_hover || hasFocus()))
        p.fillRect(rect(), theme::alpha(t.pal.soft, hasFocus() ? 0.6 : 0.4));
}

void LoadLine::enterEvent(QEnterEvent *)
{
    // Recorded even without a handler, so one set while the pointer is inside highlights at the
    // next paint.
    m_hover = true;
    if (m_tap)
        update();
}

void LoadLine::leaveEvent(QEvent *)
{
    m_hover = false;
    if (m_tap)
        update();
}

} // namespace ui
