/*
 * Reveals a text step by step by animating an index into a list of grapheme boundaries. The
 * constructor finds the boundaries and sets up the animation, the first show starts it, and each
 * new value repaints a longer prefix.
 */
#include "ui/frame/typewriter.h"

#include "core/theme.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

namespace ui {

Typewriter::Typewriter(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_color(color)
    , m_anim(new QVariantAnimation(this))
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    m_bounds.append(0);
    while (finder.toNextBoundary() > 0)
        m_bounds.append(finder.position());
    // The last boundary must be the text's end. An empty text keeps the single 0, so total() is 0.
    if (m_bounds.last() != text.size())
        m_bounds.append(int(text.size()));
    const int n = total();
    m_anim->setStartValue(0);
    m_anim->setEndValue(n);
    // 20 clusters take 700 ms; the floor of 1 keeps an empty text from giving a zero duration.
    m_anim->setDuration(qMax(1, n * 35));
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toInt();
        update();
    });
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize Typewriter::sizeHint() const
{
    // The whole text's size from the start, so nothing moves while it types.
    const QFontMetrics fm(m_font);
    return fm.boundingRect(QRect(0, 0, 10000, 1000), Qt::AlignLeft, m_text).size() + QSize(2, 0);
}

void Typewriter::showEvent(QShowEvent *)
{
    if (m_started)
        return;
    // Set once and not reset, so hiding and showing again does not retype the text.
    m_started = true;
    if (reducedMotion() || total() == 0) {
        m_shown = total();
        update();
        return;
    }
    m_anim->start();
}

void Typewriter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(m_color);
    // m_shown counts clusters, not characters: with bounds 0, 2, 3 the first step shows two
    // characters, so a letter never appears without its mark.
    const QString part = m_text.left(m_bounds.value(m_shown, int(m_text.size())));
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading, part);
}

} // namespace ui
