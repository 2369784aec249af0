/*
 * Lays out one notice as a card: an icon in a tinted circle, the title, an optional body and a
 * footer with the time. All content is set in the constructor and not changed afterwards, so
 * another notice needs another card. The kind of notice decides icon and colour; a fresh one also
 * gets a badge and a coloured stripe, which paintEvent() draws beneath the border.
 */
#include "ui/home/notice_card.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/labels.h"
#include "ui/home/notices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ui {

using models::Notice;

// ---- NoticeCard --------------------------------------------------------------------

NoticeCard::NoticeCard(const Notice &notice, bool fresh, QWidget *parent)
    : QWidget(parent)
    , m_colour(admin_notices::noticeColor(notice.kind))
    , m_fresh(fresh)
{
    setObjectName(QStringLiteral("NoticeCard"));
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    // The start border of a new notice takes 5 of the start side.
    row->setContentsMargins(16, 14, fresh ? 19 : 16, 14);
    row->setSpacing(12);
    auto *circle = new QLabel(this);
    circle->setFixedSize(42, 42);
    circle->setAlignment(Qt::AlignCenter);
    // Keeps the icon from being mirrored in a right-to-left layout.
    circle->setLayoutDirection(Qt::LeftToRight);
    circle->setText(icons::glyph(admin_notices::noticeIcon(notice.kind)));
    circle->setFont(icons::font(admin_notices::noticeIcon(notice.kind), 22));
    // The radius of 21 is half of the fixed 42, which makes the label round. HexArgb keeps the
    // alpha in the colour text; the default form would drop it and give a solid background.
    circle->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 21px;")
                              .arg(m_colour.name(QColor::HexArgb), theme::alpha(m_colour, 0.14).name(QColor::HexArgb)));
    // Held at the top, so that the icon stays beside the title however long the body grows.
    row->addWidget(circle, 0, Qt::AlignTop);

    auto *col = new QVBoxLayout;
    col->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_title = label(notice.title, t.font(16, QFont::ExtraBold), t.pal.ink, this);
    m_title->setWordWrap(true);
    head->addWidget(m_title, 1);
    if (fresh) {
        auto *badge = label(QStringLiteral("جديد"), t.font(12, QFont::Bold), Qt::white, this);
        badge->setObjectName(QStringLiteral("fresh"));
        badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: %2px; padding: 2px 8px;")
                                 .arg(m_colour.name(QColor::HexArgb))
                                 .arg(theme::rr(8)));
        head->addWidget(badge, 0, Qt::AlignTop);
    }
    col->addLayout(head);
    // An empty body gets no label, so it takes no space, and m_body stays null for hasBody().
    if (!notice.body.isEmpty()) {
        m_body = new QLabel(this);
        m_body->setWordWrap(true);
        m_body->setFont(t.font(14.5));
        m_body->setStyleSheet(colorSheet(t.pal.ink));
        setSpacedText(m_body, notice.body);
        col->addWidget(m_body);
    }
    m_footer = label(QStringLiteral("من قسم المبيعات  •  ") + format::momentLabel(notice.createdAt), t.font(12.5),
                     t.pal.muted, this);
    col->addWidget(m_footer);
    row->addLayout(col, 1);
}

// The title and footer are held only by their labels, so the getters read them back from there.
QString NoticeCard::title() const { return m_title->text(); }
QString NoticeCard::footer() const { return m_footer->text(); }

void NoticeCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(t.cardRadius);
    // Half a pixel in from the edge, so that the outline of width 1 falls inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    p.fillPath(shape, t.pal.card);
    if (m_fresh) {
        p.save();
        // Clipping makes the stripe follow the rounded corners; restore() lifts the clip again
        // before the border is drawn.
        p.setClipPath(shape);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The stripe lies on the start side: in a right-to-left card 400 wide it runs from 395 to
        // 400, otherwise from 0 to 5.
        p.fillRect(QRectF(rtl ? width() - 5 : 0, 0, 5, height()), m_colour);
        p.restore();
    }
    p.setPen(QPen(t.pal.cardBorder, 1));
    p.drawPath(shape);
}

} // namespace ui
