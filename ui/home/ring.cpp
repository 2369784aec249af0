/*
 * Draws a percentage as an open ring with its figure and grade in the middle, and animates it from
 * one value to the next. setPercent stores the new reading and starts the animation, whose ticks
 * move m_shown and ask for a repaint. Painting reads m_shown, not the target, so the arcs and the
 * figure move together. RingPainter knows only fractions and colours; painter() derives them from
 * the widget's state.
 */
#include "ui/home/ring.h"

#include "core/theme.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/motion.h"

#include <QConicalGradient>
#include <QEasingCurve>
#include <QPainter>
#include <QPaintEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace ui {

using models::CycleGrade;

namespace {

// Moves each channel the share t of its way to full and leaves alpha alone: a red of 0.2 at t =
// 0.55 becomes 0.2 + 0.8 * 0.55 = 0.64.
QColor towardWhite(const QColor &c, qreal t)
{
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * t, c.greenF() + (1 - c.greenF()) * t,
                            c.blueF() + (1 - c.blueF()) * t, c.alphaF());
}

} // namespace

// ---- RingPainter -------------------------------------------------------------------

void RingPainter::paint(QPainter &p, const QRectF &square) const
{
    // The inset of 8 leaves room for the pen, which reaches 6 past the arc's line on either side
    // at width 12.
    const QRectF r = square.adjusted(8, 8, -8, -8);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // Qt counts angles anticlockwise from 3 o'clock in 1/16°: clockwise 135°
    // is -135°, and a clockwise sweep is negative.
    const auto arc = [&](qreal sweepDeg, const QBrush &brush, qreal width) {
        QPen pen(brush, width, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawArc(r, qRound(-135.0 * 16), qRound(-sweepDeg * 16));
    };
    arc(270, track, 12);
    // At zero nothing may be drawn: a round cap would still leave a dot on the track.
    if (fraction > 0) {
        // Sweeps once round from 135° clockwise: the conical gradient runs
        // anticlockwise, so its stops are reversed.
        QConicalGradient g(r.center(), -135);
        // The arc starts at the gradient's far end, so it begins faint and gains strength
        // clockwise. A full 270° sweep ends at stop 0.25, since the open 90° at the bottom take up
        // the first quarter.
        QColor faint = colour;
        faint.setAlphaF(colour.alphaF() * 0.55);
        g.setColorAt(0, colour);
        g.setColorAt(1, faint);
        arc(fraction * 270, QBrush(g), 12);
    }
    // The overflow is drawn last, as a thin pale line on top of the full arc.
    if (extra > 0)
        arc(extra * 270, towardWhite(colour, 0.55), 4.8);
    p.restore();
}

bool RingPainter::shouldRepaint(const RingPainter &old) const
{
    return fraction != old.fraction || extra != old.extra || colour != old.colour;
}

// ---- Ring --------------------------------------------------------------------------

Ring::Ring(std::optional<double> percent, const QColor &colour, CycleGrade grade, bool onDark, QWidget *parent)
    : QWidget(parent)
    , m_percent(percent)
    , m_colour(colour)
    , m_grade(grade)
    , m_onDark(onDark)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Ring"));
    setMinimumSize(100, 100);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toReal();
        update();
    });
    // The members already hold these values, so only m_shown, still 0, can differ: 80 animates up
    // from 0, while 0 or no percent returns at once. The animation and its connection must exist
    // by now.
    setPercent(percent, colour, grade);
}

void Ring::setPercent(std::optional<double> percent, const QColor &colour, CycleGrade grade)
{
    // A reload with the same month leaves the ring standing, unpainted.
    if (percent == m_percent && colour == m_colour && grade == m_grade && m_anim->state() != QAbstractAnimation::Running
        && m_shown == percent.value_or(0))
        return;
    // From here on either the reading changed or an animation is under way. An interrupted
    // animation is stopped and the next one starts from the value it had reached, so the ring does
    // not jump.
    m_percent = percent;
    m_colour = colour;
    m_grade = grade;
    m_kept.touch();
    const qreal target = percent.value_or(0);
    m_anim->stop();
    if (reducedMotion() || target == m_shown) {
        m_shown = target;
        update();
        return;
    }
    m_anim->setStartValue(m_shown);
    m_anim->setEndValue(target);
    m_anim->setDuration(1100);
    m_anim->start();
}

// A missing percent gives a dash whatever is shown. Otherwise there is one decimal below 100 and
// none from there on: 87.34 reads 87.3%, 123.4 reads 123%.
QString Ring::percentText(std::optional<double> percent, qreal shown)
{
    if (!percent)
        return QStringLiteral("—");
    return QString::number(shown, 'f', shown < 100 ? 1 : 0) + QLatin1Char('%');
}

QString Ring::percentText() const { return percentText(m_percent, m_shown); }

QString Ring::gradeText() const { return m_grade == CycleGrade::none ? QStringLiteral("بلا دورة") : models::label(m_grade); }

RingPainter Ring::painter() const
{
    RingPainter r;
    // Splits the value at 100: 80 gives 0.8 and 0, a sweep of 216°; 150 gives 1 and 0.5, a full
    // arc with 135° of overflow. The clamps hold anything past 200 at a full second arc.
    r.fraction = std::clamp<qreal>(m_shown / 100, 0, 1);
    r.extra = std::clamp<qreal>((m_shown - 100) / 100, 0, 1);
    r.colour = m_colour;
    r.track = m_onDark ? theme::alpha(Qt::white, 0.12) : theme::alpha(PaletteOf::pal().line, 0.6);
    return r;
}

void Ring::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Each animation frame differs from the last, so it is painted directly and the kept picture
    // is dropped.
    if (m_anim->state() == QAbstractAnimation::Running) {
        m_kept.drop();
        paintRing(p);
        return;
    }
    // The shown value goes along in thousandths, 42.5 as 42500; colour and grade are not in that
    // number, which is why setPercent calls touch().
    m_kept.paint(p, this, event->region(), [this](QPainter &into) { paintRing(into); },
                 quint64(qRound64(m_shown * 1000)));
}

void Ring::paintRing(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    painter().paint(p, square);
    const theme::Theme &t = theme::current();
    const QFont big = t.font(22, QFont::ExtraBold);
    const QFont small = t.font(12.5, QFont::ExtraBold);
    const qreal bigH = QFontMetricsF(big).height();
    const qreal smallH = QFontMetricsF(small).height();
    // Both lines are centred as one block, so their heights are added before halving.
    const qreal top = square.center().y() - (bigH + smallH) / 2;
    p.setFont(big);
    p.setPen(m_onDark ? QColor(Qt::white) : t.pal.ink);
    p.drawText(QRectF(square.left(), top, side, bigH), Qt::AlignCenter, percentText());
    p.setFont(small);
    p.setPen(m_colour);
    p.drawText(QRectF(square.left(), top + bigH, side, smallH), Qt::AlignCenter, gradeText());
}

} // namespace ui
