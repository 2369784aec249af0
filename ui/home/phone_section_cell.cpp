/*
 * Draws one section of the phone grid: a card with a coloured band on top and an icon box, both
 * painted, above a title and a line of count and badge, which are child widgets in a layout. The
 * constructor builds the children and ends in setSection(), which later updates also use, so the
 * rules for what shows stand in one place. The numbers in the layout and in paintEvent() depend on
 * each other, since the layout only leaves a gap where the icon is painted.
 */
#include "ui/home/phone_section_cell.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/count_up.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/frame/side_bar.h"
#include "ui/frame/waiting_dot.h"
#include "ui/home/home_sections.h"
#include "ui/home/phone_home.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace ui {

// ---- PhoneSectionCell --------------------------------------------------------------

PhoneSectionCell::PhoneSectionCell(const HomeSection &section, QWidget *parent)
    : QWidget(parent)
    , m_section(section)
{
    setObjectName(QStringLiteral("PhoneSectionCell"));
    tapWith(this, [this] { tap(); });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(section.title);
    // Made after tapWith(), in the same order as in the phone home's round shortcuts.
    new Pressable(this);
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 18, 14, 14);
    col->setSpacing(0);
    // The top margin of 18 and this 40 match the icon box in paintEvent(), which spans 18 to 58.
    col->addSpacing(40); // the icon box, painted
    col->addStretch(1);
    m_title = label(section.title, t.font(15, QFont::ExtraBold), t.pal.ink, this, LabelFit::elide);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(m_title);
    col->addSpacing(2);
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    // A negative count means "no count", so the figure starts from 0 in that case and setSection()
    // hides it.
    m_count = new CountUp(qMax<qint64>(0, section.count), t.font(12.5, QFont::Bold), t.pal.accent,
                          section.money ? QStringLiteral(" د.ع") : QString(), this);
    line->addWidget(m_count);
    m_badge = label(section.badge, t.font(12.5), t.pal.muted, this, LabelFit::elide);
    m_badge->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(m_badge, 1);
    col->addLayout(line);
    const QList<models::Channel> dot = home_page::dotChannels(section.code);
    if (!dot.isEmpty()) {
        m_dot = new WaitingDot(dot, this);
        m_dot->setObjectName(QStringLiteral("dot-%1").arg(section.code));
    }
    setSection(section);
}

void PhoneSectionCell::setSection(const HomeSection &section)
{
    m_section = section;
    m_title->setText(section.title);
    // Zero is a real count and is shown; only a negative one leaves the badge alone on the line. A
    // count of 12 that is not money gives the figure, a space and the badge.
    const bool counted = section.count >= 0;
    m_count->setVisible(counted);
    if (counted)
        m_count->setValue(section.count);
    // With a count: the money suffix, or a space and the badge.
    m_badge->setVisible(!counted || !section.money);
    m_badge->setText(counted ? QStringLiteral(" ") + section.badge : section.badge);
}

QString PhoneSectionCell::captionText() const
{
    QString out;
    // isVisibleTo() asks whether the part would show along with the cell, so the caption is also
    // right while the cell itself is not on screen.
    if (m_count->isVisibleTo(this))
        out += format::money(m_count->value()) + (m_section.money ? QStringLiteral(" د.ع") : QString());
    if (m_badge->isVisibleTo(this))
        out += m_badge->text();
    return out;
}

void PhoneSectionCell::tap() { phone_home::open(this, m_section.code); }

void PhoneSectionCell::resizeEvent(QResizeEvent *)
{
    // The dot lies outside the layout and is placed by hand, 14 from the top and from the end
    // edge: in a cell 180 wide its x is 156 left to right and 14 right to left.
    if (m_dot) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        m_dot->setGeometry(rtl ? 14 : width() - 14 - 10, 14, 10, 10);
    }
}

void PhoneSectionCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(cardTransform(this));
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(t.cardRadius);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(box, r, r);
    p.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.cardBorder, hasFocus() ? 2 : 1));
    p.setBrush(t.pal.card);
    p.drawPath(clip);
    p.save();
    // The card's own outline clips the band, so its ends follow the rounded corners; restore()
    // lifts the clip before the icon is drawn.
    p.setClipPath(clip);
    p.fillRect(QRectF(0, 0, width(), 4), home_page::sectionColor(m_section.code));
    p.restore();
    const std::optional<QColor> tint = home_page::modeTint(m_section.code);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconBox(rtl ? width() - 14 - 40 : 14, 18, 40, 40);
    const qreal ir = theme::formalLook() ? 3 : 13;
    p.setPen(Qt::NoPen);
    // Codes below 101 get the soft ground even when they have a tint, and so does a code without
    // one. The icon itself takes the tint wherever there is one.
    p.setBrush(m_section.code < 101 || !tint ? theme::alpha(t.pal.soft, 0.8) : theme::alpha(*tint, 0.13));
    p.drawRoundedRect(iconBox, ir, ir);
    icons::draw(p, iconBox, m_section.icon, tint.value_or(t.pal.accent), 21);
}

} // namespace ui
