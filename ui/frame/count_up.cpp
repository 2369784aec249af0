#include "ui/frame/count_up.h"

#include "core/format.h"
#include "core/icons.h"
#include "ui/frame/amounts.h"
#include "ui/frame/motion.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace ui {

namespace {

// A CountUp's count runs over the share of the way (m_shown, 0 to 1) from
// the figure shown when it began (this property of its animation) to
// m_value: the figure stays a whole number, for a double holds no sum past
// 2^53 exactly.
const char *const countFrom = "countFrom";

} // namespace

CountUp::CountUp(qint64 value, const QFont &font, const QColor &color, const QString &suffix, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_font(font)
    , m_color(color)
    , m_suffix(suffix)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("CountUp"));
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toReal();
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CountUp::showEvent(QShowEvent *)
{
    startNow();
}

void CountUp::startNow()
{
    if (m_started)
        return;
    m_started = true;
    runTo(m_value);
}

void CountUp::setValue(qint64 value)
{
    if (value == m_value)
        return; // an unchanged value does not replay
    const QString measured = measuredText();
    m_anim->setProperty(countFrom, shownNumber());
    m_value = value;
    if (m_started)
        runTo(value);
    if (measuredText() != measured)
        updateGeometry();
}

void CountUp::runTo(qint64) // to m_value
{
    m_anim->stop();
    if (reducedMotion()) {
        m_shown = 1;
        update();
        return;
    }
    m_shown = 0;
    m_anim->setStartValue(qreal(0));
    m_anim->setEndValue(qreal(1));
    m_anim->setDuration(900);
    m_anim->start();
}

bool CountUp::running() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

qint64 CountUp::shownNumber() const
{
    if (m_shown >= 1)
        return m_value;
    const qint64 from = m_anim->property(countFrom).toLongLong();
    return from + qint64(std::llround((long double)(m_value - from) * m_shown));
}

QString CountUp::text() const
{
    return format::money(shownNumber()) + m_suffix;
}

void CountUp::setTextFont(const QFont &f)
{
    if (f == m_font)
        return;
    m_font = f;
    m_widestDigit = QChar();
    updateGeometry();
    update();
}

void CountUp::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    update();
}

QString CountUp::measuredText() const
{
    if (m_widestDigit.isNull()) {
        const QFontMetricsF fm(m_font);
        m_widestDigit = QLatin1Char('0');
        for (char c = '1'; c <= '9'; ++c) {
            if (fm.horizontalAdvance(QLatin1Char(c)) > fm.horizontalAdvance(m_widestDigit))
                m_widestDigit = QLatin1Char(c);
        }
    }
    QString t = format::money(m_value);
    for (QChar &c : t) {
        if (c.isDigit())
            c = m_widestDigit;
    }
    return t + m_suffix;
}

QSize CountUp::sizeHint() const
{
    // Sized for the final text so nothing moves while it counts.
    const QFontMetrics fm(m_font);
    return {fm.horizontalAdvance(measuredText()) + 2, fm.height()};
}

QSize CountUp::minimumSizeHint() const
{
    return {0, QFontMetrics(m_font).height()};
}

void CountUp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A number first would make the line left to right; the mark keeps the
    // suffix on the reading side of the number.
    const QString t = (layoutDirection() == Qt::RightToLeft ? QString(QChar(0x200F)) : QString()) + text();
    const int flags = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute
                      | Qt::AlignVCenter;
    p.setPen(m_color);
    // Shrinks to fit its room, never grows.
    const auto fitted = [this](qreal need) {
        QFont f = m_font;
        if (need > width() && need > 0)
            f.setPixelSize(qMax(6, int(f.pixelSize() * width() / need)));
        return f;
    };
    if (running()) {
        // Frames of the count are drawn as they come.
        p.setFont(fitted(QFontMetricsF(m_font).horizontalAdvance(t)));
        p.drawText(rect(), flags, t);
        return;
    }
    // The figure standing is laid out once, for measuring and drawing.
    p.setFont(m_font);
    const qreal need = m_measured.advance(p.font(), layoutDirection(), t);
    if (need <= width()) {
        m_measured.draw(p, rect(), flags, t);
        return;
    }
    const QFont f = fitted(need);
    p.setFont(f);
    // Too small to read or still too wide: the screen must make room.
    if (m_fitted.advance(f, layoutDirection(), t) > width() + 0.5)
        noteMoneyCut(text());
    else if (pixelsOf(f) < legibleMoneyPx)
        noteMoneySmall(text(), pixelsOf(f));
    m_fitted.draw(p, rect(), flags, t);
}

} // namespace ui
