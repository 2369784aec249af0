/*
 * Shows one year as a card that can be tapped: a state icon, the year with a line on whether it is
 * current or closed, and its total. The constructor lays out the children and passes taps to
 * tap(), which runs the given callback. Afterwards only the total changes, through setSums; the
 * CountUp holds that figure, and total() reads it back from there. paintEvent draws just the
 * card's ground and border.
 */
#include "ui/home/year_card.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/count_up.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using models::LoadSums;

namespace ui {

namespace {

// The state square of a year card: the state colour at 14 % behind its icon.
class StateSquare : public QWidget
{
public:
    StateSquare(const QString &icon, const QColor &colour, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_colour(colour)
    {
        setFixedSize(52, 52);
    }

protected:
    // The tint fills the whole square and the icon is drawn over it at 28, in the same colour at
    // full strength.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::alpha(m_colour, 0.14));
        const qreal r = theme::rr(16);
        p.drawRoundedRect(QRectF(rect()), r, r);
        icons::draw(p, QRectF(rect()), m_icon, m_colour, 28);
    }

private:
    QString m_icon;
    QColor m_colour;
};

} // namespace

YearCard::YearCard(int year, const LoadSums &sums, bool current, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_year(year)
    , m_current(current)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("YearCard"));
    tapWith(this, [this] { tap(); });
    // Lets the card take focus by keyboard as well as by click; paintEvent shows it with a thicker
    // border.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    new HoverLift(this);
    new Pressable(this);
    const Palette &pal = PaletteOf::pal();
    // Used for the square only. The state line shares the success colour for the current year but
    // is muted for a closed one.
    const QColor state = current ? pal.success : pal.accent2;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(new StateSquare(current ? u"event_repeat"_s : u"inventory_2"_s, state, this));

    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    auto *title = ui::label(u"سنة "_s + QString::number(year), theme::current().font(18, QFont::Bold), nullptr, this);
    title->setObjectName(QStringLiteral("YearTitle"));
    tone(title, "ink");
    // stateText() reads m_current, which the initialiser list has already set.
    auto *line = ui::label(stateText(), theme::current().font(13, QFont::DemiBold), nullptr, this);
    line->setObjectName(QStringLiteral("YearState"));
    line->setStyleSheet(QStringLiteral("color: %1;").arg((current ? pal.success : pal.muted).name()));
    // On a phone the state line wraps rather than pushing the card wider.
    line->setWordWrap(true);
    line->setMinimumWidth(60);
    // Equal stretches above and below keep the two lines centred against the taller parts of the
    // row.
    names->addStretch(1);
    names->addWidget(title);
    names->addWidget(line);
    names->addStretch(1);
    // With a stretch of 1 against 0 for the totals, the names take the spare width and push the
    // total to the far end.
    row->addLayout(names, 1);

    auto *totals = new QVBoxLayout;
    totals->setSpacing(2);
    auto *label = ui::label(u"الإجمالي السنوي"_s, theme::current().font(12.5, QFont::Normal), nullptr, this);
    tone(label, "muted");
    label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_total = new CountUp(sums.total(), theme::current().font(20, QFont::Bold), pal.accent, u" د.ع"_s, this);
    m_total->setObjectName(QStringLiteral("YearTotal"));
    // Shrinks into what is left beside the year's name rather than pushing it.
    m_total->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    totals->addStretch(1);
    totals->addWidget(label, 0, Qt::AlignTrailing);
    totals->addWidget(m_total, 0, Qt::AlignTrailing);
    totals->addStretch(1);
    row->addLayout(totals, 0);

    auto *chevron = new IconLabel(u"chevron_left"_s, 24, this);
    chevron->setTone("muted");
    row->addWidget(chevron, 0, Qt::AlignVCenter);
}

// The current year runs up to today, a closed one from the first of January to the end of
// December.
QString YearCard::stateText() const
{
    return m_current ? u"السنة الحالية — لغاية اليوم"_s : u"مغلقة — من 1/1 إلى 31/12"_s;
}

qint64 YearCard::total() const
{
    return m_total->value();
}

// Replaces the figure only; the year and its state are fixed at construction, so a change of the
// current year needs a new card.
void YearCard::setSums(const LoadSums &sums)
{
    m_total->setValue(sums.total());
}

void YearCard::tap()
{
    // Calling an empty std::function throws, so a card without a callback ignores the tap.
    if (m_onTap)
        m_onTap();
}

void YearCard::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to what this painter draws, the ground and the border; the child widgets paint
    // themselves separately.
    p.setTransform(cardTransform(this));
    const qreal r = t.cardRadius;
    p.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.cardBorder, hasFocus() ? 2 : 1));
    p.setBrush(t.pal.card);
    // The pen is centred on the outline, so half of it falls outside. The inset of 1 leaves room
    // for that half of the 2 wide focus border, which would otherwise be cut off at the widget's
    // edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
}

} // namespace ui
