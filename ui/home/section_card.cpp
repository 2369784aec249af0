/*
 * Shows one home section as a card that can be tapped: title, subtitle, badge and count are child
 * widgets, while the face, the icon and the number are painted. The layout leaves blank strips
 * where the painted parts go, so its spacings and the rectangles in the paint methods must change
 * together. setSection refreshes the texts on an existing card. Painting has two stages: paintFace
 * supplies the picture handled by m_kept, then paintEvent draws the icon and number over it under
 * the same lift transform.
 */
#include "ui/home/section_card.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/branch_modes.h"
#include "ui/frame/count_up.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/frame/side_bar.h"
#include "ui/frame/waiting_dot.h"
#include "ui/frame/widgets.h"
#include "ui/home/home_card.h"
#include "ui/home/home_sections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace ui {

// ---- SectionCard -------------------------------------------------------------------

SectionCard::SectionCard(const HomeSection &section, int number, QWidget *parent)
    : QWidget(parent)
    , m_section(section)
    , m_number(number)
{
    setObjectName(QStringLiteral("SectionCard"));
    markOpaqueFace(this, 18, 1); // the card's radius, within its border
    tapWith(this, [this] { tap(); });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    new HoverLift(this);
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(15, 19, 15, 15);
    col->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    // 48 is the width of iconBox in paintEvent and paintFace, and 12 the gap to the texts. The
    // column's side margin of 15 is the box's own offset from the edge.
    row->addSpacing(48 + 12); // the icon box, painted
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = label(section.title, t.font(18, QFont::ExtraBold), t.pal.ink, this, LabelFit::elide);
    // An ignored width hint lets a long title shrink with the card instead of forcing it wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    // The subtitle wraps instead of being cut: it says what the card opens.
    m_subtitle = new QLabel(section.subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("SectionSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(t.font(13));
    m_subtitle->setStyleSheet(colorSheet(t.pal.muted));
    m_subtitle->setWordWrap(true);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // Together 36, the width of the number's rectangle in paintEvent.
    row->addSpacing(8 + 28); // the number, painted
    auto *rowBox = new QWidget(this);
    // Keeps the divider below the painted icon even when the texts are shorter than its 48.
    rowBox->setMinimumHeight(48);
    row->setContentsMargins(0, 0, 0, 0);
    rowBox->setLayout(row);
    col->addWidget(rowBox);
    col->addSpacing(10);
    col->addWidget(divider(this));
    col->addSpacing(8);
    auto *foot = new QHBoxLayout;
    foot->setSpacing(0);
    m_badge = label(section.badge, t.font(14, QFont::Bold), t.pal.accent, this, LabelFit::elide);
    foot->addWidget(m_badge);
    // A negative count means the section has none; it starts as 0 here and setSection below hides
    // it.
    m_count = new CountUp(qMax<qint64>(0, section.count), t.font(14, QFont::ExtraBold), t.pal.accent,
                          section.money ? QStringLiteral(" د.ع") : QString(), this);
    foot->addWidget(m_count);
    foot->addStretch(1);
    auto *arrow = new QLabel(icons::glyph(QStringLiteral("arrow_back")), this);
    arrow->setFont(icons::font(QStringLiteral("arrow_back"), 18));
    arrow->setStyleSheet(colorSheet(t.pal.muted));
    foot->addWidget(arrow);
    col->addLayout(foot);
    const QList<models::Channel> dot = home_page::dotChannels(section.code);
    // Sections without channels get no dot, so m_dot stays null and resizeEvent has to check it.
    if (!dot.isEmpty()) {
        m_dot = new WaitingDot(dot, this);
        m_dot->setObjectName(QStringLiteral("dot-%1").arg(section.code));
    }
    // Fills in what the constructor left open: the colon after the badge and whether the count
    // shows. The code equals the stored one, so the kept face is not touched.
    setSection(section);
}

void SectionCard::setSection(const HomeSection &s)
{
    // The strip and the tint are looked up by code, so a new code makes the painted face stale.
    // The comparison must come before m_section is overwritten.
    if (s.code != m_section.code) {
        m_kept.touch();
        update();
    }
    m_section = s;
    m_title->setText(s.title);
    m_subtitle->setText(s.subtitle);
    // Zero is a real count and is shown; only a negative one hides the figure and drops the colon.
    const bool counted = s.count >= 0;
    m_badge->setText(counted ? s.badge + QStringLiteral(": ") : s.badge);
    m_count->setVisible(counted);
    if (counted)
        m_count->setValue(s.count);
}

std::optional<QColor> SectionCard::tint() const { return home_page::modeTint(m_section.code); }

QString SectionCard::captionText() const
{
    QString out = m_badge->text();
    // isVisibleTo asks whether the count is hidden within the card, so the caption is right even
    // while the card itself is not on screen.
    if (m_count->isVisibleTo(this))
        out += format::money(m_count->value()) + (m_section.money ? QStringLiteral(" د.ع") : QString());
    return out;
}

void SectionCard::tap() { home_page::openHomeSection(this, m_section.code); }

void SectionCard::resizeEvent(QResizeEvent *)
{
    if (m_dot) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Sits 14 from the top and from the trailing edge, 10 wide: on a card 300 wide x is 276
        // left to right and 14 right to left. It is raised so that no sibling covers it.
        m_dot->setGeometry(rtl ? 14 : width() - 14 - 10, 14, 10, 10);
        m_dot->raise();
    }
}

void SectionCard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintCardFace(m_kept, p, this, event->region(), [this](QPainter &into, const QTransform &lift) {
        paintFace(into, lift);
    });
    // The glyphs are drawn on the card as it stands (text blends differently
    // on a kept transparent picture), and only where they are exposed:
    // clipping would still shape them.
    const QTransform lift = cardTransform(this);
    const theme::Theme &t = theme::current();
    const std::optional<QColor> tnt = tint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Must stay equal to the box in paintFace, or the glyph leaves its background.
    const QRectF iconBox(rtl ? width() - 15 - 48 : 15, 19, 48, 48);
    const QRectF number(rtl ? 15 : width() - 15 - 36, 19, 36, 48);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(lift);
    // By the exposed region as it stands: a step of the backdrop's drift
    // exposes the card's edges and corners alone.
    const QRegion exposed = lift.isIdentity() ? event->region() : QRegion(lift.inverted().mapRect(event->rect()));
    if (exposed.intersects(iconBox.toAlignedRect())) {
        // As icons::draw draws it: never mirrored by the right-to-left layout.
        p.save();
        p.setFont(icons::font(m_section.icon, 24));
        p.setPen(tnt.value_or(t.pal.accent));
        p.setLayoutDirection(Qt::LeftToRight);
        m_glyph.draw(p, iconBox, Qt::AlignCenter, icons::glyph(m_section.icon));
        p.restore();
    }
    if (exposed.intersects(number.toAlignedRect())) {
        p.setFont(t.font(28, QFont::ExtraBold));
        // A tinted section shows its number in the tint at 0.3 opacity, so it stays behind the
        // texts; the others use the soft palette colour.
        p.setPen(tnt ? theme::alpha(*tnt, 0.3) : t.pal.soft);
        m_numberText.draw(p, number, Qt::AlignCenter, QString::number(m_number));
    }
}

// Paints what belongs to the kept picture, from the bottom up: the card, the coloured strip along
// its top, then the icon's background. The icon glyph and the number are left to paintEvent.
void SectionCard::paintFace(QPainter &p, const QTransform &lift)
{
    home_card::paintCard(this, p, lift);
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(t.cardRadius);
    QPainterPath clip;
    // Rounds off the strip's ends with the card's corners; a plain 4 pixel bar would stick out of
    // them. The clip is undone before the icon's background is drawn.
    clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    p.save();
    p.setClipPath(clip);
    p.fillRect(QRectF(0, 0, width(), 4), home_page::sectionColor(m_section.code));
    p.restore();
    const std::optional<QColor> tnt = tint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconBox(rtl ? width() - 15 - 48 : 15, 19, 48, 48);
    const qreal ir = theme::rr(16);
    p.setPen(Qt::NoPen);
    p.setBrush(tnt ? theme::alpha(*tnt, 0.13) : theme::alpha(t.pal.soft, 0.8));
    p.drawRoundedRect(iconBox, ir, ir);
}

} // namespace ui
