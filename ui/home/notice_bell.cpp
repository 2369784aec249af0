/*
 * Draws a bell with a badge for the number of unread notices and opens the list when pressed. Each
 * Repo::changed leads to refresh(), which compares the count with the one held and asks for a
 * repaint only when it differs. paintEvent() hands the drawing to m_kept, with paintBell() as the
 * painter and a number that stands for the current look.
 */
#include "ui/home/notice_bell.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/frame/motion.h"
#include "ui/home/notices.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

namespace ui {

// ---- NoticeBell --------------------------------------------------------------------

NoticeBell::NoticeBell(bool onDark, QWidget *parent)
    : QWidget(parent)
    , m_onDark(onDark)
{
    setObjectName(QStringLiteral("NoticeBell"));
    tapWith(this, [this] { press(); });
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(&Repo::instance(), &Repo::changed, this, &NoticeBell::refresh);
    refresh();
}

void NoticeBell::refresh()
{
    // m_count starts at 0, so a first count of 0 would pass for unchanged; the empty tool tip lets
    // that first call through to set the texts.
    const int count = ManagementCalls::unreadNotices();
    // Every save notifies: the bell is drawn again only for a new count.
    if (count == m_count && !toolTip().isEmpty())
        return;
    m_count = count;
    setToolTip(m_count != 0 ? QStringLiteral("التبليغات — %1 جديد").arg(m_count) : QStringLiteral("التبليغات"));
    setAccessibleName(toolTip());
    update();
}

void NoticeBell::press()
{
    notices_page::openNotices(this);
}

void NoticeBell::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The last argument gives each pair of count and focus its own number: 3 unread is 6 without
    // focus and 7 with it, 4 unread starts at 8.
    m_kept.paint(painter, this, event->region(), [this](QPainter &p) { paintBell(p); },
                 quint64(m_count) * 2 + (hasFocus() ? 1 : 0));
}

void NoticeBell::paintBell(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    if (hasFocus())
        p.fillPath([&] { QPainterPath s; s.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1)); return s; }(),
                   m_onDark ? theme::alpha(Qt::white, 0.18) : theme::alpha(t.pal.soft, 0.8));
    const QColor c = m_onDark ? QColor(Qt::white) : t.pal.accent;
    icons::draw(p, QRectF(rect()), m_count < 1 ? QStringLiteral("notifications_none")
                                                : QStringLiteral("notifications_active"), c, 24);
    if (m_count > 0) {
        const QString n = QString::number(m_count);
        QFont f = t.font(10, QFont::Bold);
        // The badge is at least as wide as it is high and grows to the left: a text 6 wide gives
        // 16, a round dot, and one 13 wide gives 21, starting at 40 - 21 - 2 = 17.
        const qreal w = qMax<qreal>(16, QFontMetricsF(f).horizontalAdvance(n) + 8);
        const QRectF badge(width() - w - 2, 2, w, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(t.pal.danger);
        p.drawRoundedRect(badge, 8, 8);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, n);
    }
}

} // namespace ui
