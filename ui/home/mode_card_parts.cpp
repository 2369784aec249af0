/*
 * Supplies the shared pieces of the mode cards and slides: white labels, figure runs, gradient
 * boxes, and the column that centres a heading over its builder. ElectronicFigures::load() reads
 * its numbers from the store, and setSlide() writes ready texts into a SlideFigures. FitText draws
 * the big figure, shrinking it to the width it has instead of cutting it.
 */
#include "ui/home/mode_card_parts.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/labels.h"
#include "ui/frame/repo_builder.h"
#include "ui/home/figure_run.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

namespace {

QFont bigFont()
{
    QFont f = theme::current().font(32, QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    return f;
}

} // namespace

// ---- the pieces the cards and slides share ----------------------------------------

namespace mode_cards {

// Keeps the alpha byte, which QColor's own constructor from QRgb ignores.
QColor rgb(QRgb v) { return QColor::fromRgba(v); }

QLabel *whiteText(const QString &t, const QFont &font, qreal alpha, QWidget *parent)
{
    auto *l = new ElidedLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(colorSheet(theme::alpha(Qt::white, alpha)));
    return l;
}

QString thisMonth() { return format::monthKey(format::localNow()); }

FigureRun *cardRun(QWidget *parent)
{
    const theme::Theme &t = theme::current();
    return new FigureRun(true, t.font(12.5), t.font(15, QFont::ExtraBold), 0.74, parent);
}

SlideFigures::SlideFigures(QWidget *parent, int gap)
    : QWidget(parent)
{
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    big = new FitText(bigFont(), Qt::white, this);
    col->addWidget(big);
    col->addSpacing(gap);
    lines = new FigureRun(false, t.font(14), t.font(16, QFont::ExtraBold), 0.72, this);
    col->addWidget(lines);
}

// Installs the column on self and returns the heading label. Equal stretches above and below keep
// heading and builder centred vertically.
QWidget *slideColumn(QWidget *self, const QString &heading, RepoBuilder *builder)
{
    auto *col = new QVBoxLayout(self);
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(0);
    col->addStretch(1);
    QLabel *head = whiteText(heading, theme::current().font(14), 0.72, self);
    head->setObjectName(QStringLiteral("SlideHeading"));
    // Lets the heading be narrower than its text, so a long one cannot widen the slide.
    head->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(head);
    col->addSpacing(4);
    col->addWidget(builder);
    col->addStretch(1);
    return head;
}

void setSlide(SlideFigures *s, const QString &big, const QList<QPair<QString, QString>> &lines)
{
    s->big->setText(big);
    s->lines->setFigures(lines);
}

void paintGradientBox(QPainter &p, const QRectF &box, const QList<QColor> &colours, qreal radius)
{
    // Saved and restored so that the caller's pen, brush and render hints are untouched.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(box.topRight(), box.bottomLeft());
    // The colours are spread evenly from the top right to the bottom left corner; a single colour
    // sits at 0, since dividing by size - 1 would fail.
    for (int i = 0; i < colours.size(); ++i)
        g.setColorAt(colours.size() == 1 ? 0 : qreal(i) / (colours.size() - 1), colours[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(box, radius, radius);
    p.restore();
}

} // namespace mode_cards

using mode_cards::thisMonth;

// ---- figures -----------------------------------------------------------------------

ElectronicFigures ElectronicFigures::load()
{
    ElectronicFigures f;
    f.month = thisMonth();
    const auto [from, to] = format::monthRange(f.month);
    Repo &repo = Repo::instance();
    // Adds up the values returned for the month's range. The pending amount below is asked for
    // without a range, so it is not tied to the month.
    for (const qint64 v : repo.dayTransferred({models::TransferScope::electronic}, from, to))
        f.transferred += v;
    f.pending = repo.untransferred({models::Channel::eReaders, models::Channel::ePayments}).total;
    return f;
}

// ---- FitText -----------------------------------------------------------------------

FitText::FitText(const QFont &font, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_font(font)
    , m_colour(colour)
{
    // The text's length never asks for width; only the height is fixed, from the unscaled font, so
    // shrinking does not move the neighbours.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(QFontMetrics(font).height());
}

void FitText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

// Only ever shrinks: text 400 wide in a widget of 300 gives 0.75, while shorter or empty text
// gives 1.
qreal FitText::scale() const
{
    const qreal need = QFontMetricsF(m_font).horizontalAdvance(m_text);
    return need <= width() || need <= 0 ? 1.0 : qreal(width()) / need;
}

void FitText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal s = scale();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Scaled about the start edge, centred vertically.
    const qreal originX = rtl ? width() : 0;
    // Moving the origin to the start edge and back keeps that edge still while scaling. Right to
    // left, at width 300 and scale 0.75, the left end of a 400 wide text goes from -100 to 0.
    p.translate(originX, height() / 2.0);
    p.scale(s, s);
    p.translate(-originX, -height() / 2.0);
    p.setFont(m_font);
    p.setPen(m_colour);
    // The rectangle has to hold the unscaled text, as the painter does the shrinking; the 2 extra
    // pixels leave slack for rounding.
    const qreal w = qMax<qreal>(width(), QFontMetricsF(m_font).horizontalAdvance(m_text) + 2);
    const QRectF r(rtl ? width() - w : 0, 0, w, height());
    // The side is already chosen from the direction, so AlignAbsolute stops Qt from mirroring it
    // again.
    p.drawText(r, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, m_text);
}

} // namespace ui
