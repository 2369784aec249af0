#include "ui/home/month_card.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/records/standings.h"
#include "data/store/repo.h"
#include "ui/frame/figures.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"

#include <QConicalGradient>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace ui {

using models::CycleGrade;

namespace {

QColor rgb(QRgb v) { return QColor::fromRgba(v); }

QLabel *text(const QString &t, const QFont &font, const QColor &c, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(colorSheet(c));
    return l;
}

QColor towardWhite(const QColor &c, qreal t)
{
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * t, c.greenF() + (1 - c.greenF()) * t,
                            c.blueF() + (1 - c.blueF()) * t, c.alphaF());
}

qreal easeOut(qreal t)
{
    t = std::clamp<qreal>(t, 0, 1);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

} // namespace

// ---- grades ------------------------------------------------------------------------

namespace month_card {

QColor gradeColour(CycleGrade grade)
{
    const Palette &p = PaletteOf::pal();
    switch (grade) {
    case CycleGrade::good:
        return p.success;
    case CycleGrade::minimum:
        return PaletteOf::orange();
    case CycleGrade::low:
        return p.danger;
    case CycleGrade::none:
        break;
    }
    return p.accent2;
}

CycleGrade gradeOf(std::optional<double> percent)
{
    models::AdminLimits limits;
    limits.pctGood = Repo::instance().pctGood();
    limits.pctMin = Repo::instance().pctMin();
    return limits.grade(percent);
}

} // namespace month_card

// ---- RingPainter -------------------------------------------------------------------

void RingPainter::paint(QPainter &p, const QRectF &square) const
{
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
    if (fraction > 0) {
        // Sweeps once round from 135° clockwise: the conical gradient runs
        // anticlockwise, so its stops are reversed.
        QConicalGradient g(r.center(), -135);
        QColor faint = colour;
        faint.setAlphaF(colour.alphaF() * 0.55);
        g.setColorAt(0, colour);
        g.setColorAt(1, faint);
        arc(fraction * 270, QBrush(g), 12);
    }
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
    setPercent(percent, colour, grade);
}

void Ring::setPercent(std::optional<double> percent, const QColor &colour, CycleGrade grade)
{
    // A reload with the same month leaves the ring standing, unpainted.
    if (percent == m_percent && colour == m_colour && grade == m_grade && m_anim->state() != QAbstractAnimation::Running
        && m_shown == percent.value_or(0))
        return;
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
    r.fraction = std::clamp<qreal>(m_shown / 100, 0, 1);
    r.extra = std::clamp<qreal>((m_shown - 100) / 100, 0, 1);
    r.colour = m_colour;
    r.track = m_onDark ? theme::alpha(Qt::white, 0.12) : theme::alpha(PaletteOf::pal().line, 0.6);
    return r;
}

void Ring::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (m_anim->state() == QAbstractAnimation::Running) {
        m_kept.drop();
        paintRing(p);
        return;
    }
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
    const qreal top = square.center().y() - (bigH + smallH) / 2;
    p.setFont(big);
    p.setPen(m_onDark ? QColor(Qt::white) : t.pal.ink);
    p.drawText(QRectF(square.left(), top, side, bigH), Qt::AlignCenter, percentText());
    p.setFont(small);
    p.setPen(m_colour);
    p.drawText(QRectF(square.left(), top + bigH, side, smallH), Qt::AlignCenter, gradeText());
}

// ---- WeekBars ----------------------------------------------------------------------

WeekBars::WeekBars(const Days &days, bool overruns, bool electronic, QWidget *parent)
    : QWidget(parent)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("WeekBars"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1120.0);
    m_anim->setDuration(1120);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_elapsed = v.toReal();
        update();
    });
    setDays(days, overruns, electronic);
}

void WeekBars::setDays(const Days &days, bool overruns, bool electronic)
{
    // The bars grow from where they stand: 5 at first, the shown height on a
    // reload, so an unchanged day does not move. Unchanged days altogether
    // leave the bars (and a growth under way) as they are.
    if (!m_days.isEmpty() && days == m_days && overruns == m_overruns && electronic == m_electronic)
        return;
    QList<qreal> from;
    if (m_days.isEmpty()) {
        from = QList<qreal>(days.size(), 5);
    } else {
        const QList<qreal> old = heights();
        for (int i = 0; i < days.size(); ++i) {
            const qreal t = easeOut(m_elapsed / (700 + 70 * i));
            const qreal start = i < m_from.size() ? m_from[i] : 5;
            from << (i < old.size() ? start + (old[i] - start) * t : 5);
        }
    }
    bool sameDays = days.size() == m_days.size() && overruns == m_overruns && electronic == m_electronic;
    for (int i = 0; sameDays && i < days.size(); ++i)
        sameDays = days[i].first == m_days[i].first;
    const QString oldSum = sumText();
    m_days = days;
    m_overruns = overruns;
    m_electronic = electronic;
    m_from = from;
    m_anim->stop();
    if (reducedMotion()) {
        m_elapsed = 1120;
        if (!sameDays || m_from.size() != m_days.size()) {
            update();
            return;
        }
        // Only the sum and the bars that moved are painted again: today's
        // amount changing below the week's highest moves only its bar.
        const QList<qreal> now = heights();
        const QFontMetricsF sumMetrics(theme::current().font(13, QFont::ExtraBold));
        const int headH = int(std::ceil(sumMetrics.height()));
        // The bar's room only: its day's letter below stays.
        const int base = int(std::ceil(barsBase()));
        QRegion dirty;
        const QString newSum = sumText();
        if (newSum != oldSum)
            dirty += headerBox(qMax(sumMetrics.horizontalAdvance(oldSum), sumMetrics.horizontalAdvance(newSum)), headH,
                               true);
        for (int i = 0; i < now.size(); ++i)
            if (now[i] != m_from[i]) {
                const QRect s = slot(i).toAlignedRect();
                dirty += QRect(s.left(), headH, s.width(), base - headH);
            }
        update(dirty);
        return;
    }
    m_elapsed = 0;
    m_anim->start();
}

QList<qreal> WeekBars::heights() const
{
    qint64 max = 0;
    for (const auto &d : m_days)
        max = qMax(max, d.second);
    QList<qreal> out;
    for (const auto &d : m_days)
        out << (max == 0 ? 5.0 : 5 + 80.0 * qreal(d.second) / qreal(max));
    return out;
}

QPair<QColor, QColor> WeekBars::colours(int i) const
{
    const Palette &p = PaletteOf::pal();
    const bool today = i == m_days.size() - 1;
    if (m_electronic) {
        if (today)
            return {rgb(0xFF2E5A90), rgb(0xFF7FB2EC)};
        return {theme::alpha(PaletteOf::electronic(), 0.22), theme::alpha(PaletteOf::electronic(), 0.55)};
    }
    if (m_overruns) {
        if (today)
            return {rgb(0xFFB3261E), rgb(0xFFFF6B6F)};
        return {theme::alpha(p.danger, 0.22), theme::alpha(p.danger, 0.55)};
    }
    if (today)
        return {p.accent, rgb(0xFF3FB5FF)};
    return {p.soft, theme::alpha(p.accent2, 0.8)};
}

QString WeekBars::letter(int weekday)
{
    static const QStringList letters = {QStringLiteral("ن"), QStringLiteral("ث"), QStringLiteral("ر"),
                                        QStringLiteral("خ"), QStringLiteral("ج"), QStringLiteral("س"),
                                        QStringLiteral("ح")};
    return letters.value(weekday - 1);
}

QString WeekBars::tip(int i) const
{
    const QDate d = QDate::fromString(m_days.value(i).first, QStringLiteral("yyyy-MM-dd"));
    return format::weekdayName(d.dayOfWeek()) + QLatin1Char(' ') + format::ymd(d, QStringLiteral("/"))
           + QLatin1Char('\n') + format::money(m_days.value(i).second) + QStringLiteral(" د.ع");
}

QString WeekBars::sumText() const
{
    qint64 sum = 0;
    for (const auto &d : m_days)
        sum += d.second;
    return format::money(sum);
}

QRect WeekBars::headerBox(qreal textWidth, int headH, bool atEnd) const
{
    // A text's room at one side of the header (the title at the start, the
    // sum at the end), with space for the glyphs' overhang.
    const int w = qMin(width(), int(std::ceil(textWidth)) + 6);
    const bool left = atEnd == (layoutDirection() == Qt::RightToLeft);
    return left ? QRect(0, 0, w, headH) : QRect(width() - w, 0, w, headH);
}

qreal WeekBars::barsBase() const
{
    // Above the letters of the days.
    return height() - QFontMetricsF(theme::current().font(11)).height() - 6;
}

QRectF WeekBars::slot(int i) const
{
    const int n = qMax(1, int(m_days.size()));
    const qreal w = qreal(width()) / n;
    // Reading order: in right to left the first entry stands at the right.
    const qreal x = layoutDirection() == Qt::RightToLeft ? width() - (i + 1) * w : i * w;
    return QRectF(x, 0, w, height());
}

void WeekBars::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    const QFont head = t.font(12.5);
    const QFont sum = t.font(13, QFont::ExtraBold);
    const QFont letterFont = t.font(11);
    const qreal headH = QFontMetricsF(sum).height();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int start = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    const int end = Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    // The texts are laid out once (the week's letters change once a day) and
    // drawn only where exposed.
    const QRegion exposed = event->region();
    const QRectF header(0, 0, width(), headH);
    if (exposed.intersects(header.toAlignedRect())) {
        // A save changes the sum: the title at the other end is not drawn
        // again unless it is exposed too.
        const QString title = QStringLiteral("آخر 7 أيام");
        const int headPx = int(std::ceil(headH));
        if (exposed.intersects(headerBox(m_headText.advance(head, layoutDirection(), title), headPx, false))) {
            p.setFont(head);
            p.setPen(t.pal.muted);
            m_headText.draw(p, header, start, title);
        }
        const QString sumNow = sumText();
        if (exposed.intersects(headerBox(m_sumText.advance(sum, layoutDirection(), sumNow), headPx, true))) {
            p.setFont(sum);
            p.setPen(t.pal.accent);
            m_sumText.draw(p, header, end, sumNow);
        }
    }

    const qreal letterH = QFontMetricsF(letterFont).height();
    const qreal base = barsBase();
    const QList<qreal> full = heights();
    for (int i = 0; i < m_days.size(); ++i) {
        const QRectF s = slot(i);
        if (!exposed.intersects(s.toAlignedRect()))
            continue;
        const qreal grow = easeOut(m_elapsed / (700 + 70 * i));
        const qreal from = i < m_from.size() ? m_from[i] : 5;
        const qreal h = qMin(from + (full[i] - from) * grow, base - headH - 6);
        const QRectF bar(s.left() + 4, base - h, s.width() - 8, h);
        const auto [bottom, top] = colours(i);
        QLinearGradient g(bar.bottomLeft(), bar.topLeft());
        g.setColorAt(0, bottom);
        g.setColorAt(1, top);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        const qreal r = qMin(theme::rr(7), qMin(bar.width(), bar.height()) / 2);
        p.drawRoundedRect(bar, r, r);
    }
    if (m_letters.size() != size_t(m_days.size()))
        m_letters.resize(m_days.size());
    for (int i = 0; i < m_days.size(); ++i) {
        const QRectF s = slot(i);
        const QRectF letterBox(s.left(), base + 6, s.width(), letterH);
        if (!exposed.intersects(letterBox.toAlignedRect()))
            continue;
        const QDate d = QDate::fromString(m_days[i].first, Qt::ISODate); // yyyy-MM-dd keys: the ISO reader is the quick one
        p.setFont(letterFont);
        p.setPen(t.pal.muted);
        m_letters[i].draw(p, letterBox, Qt::AlignCenter, letter(d.dayOfWeek()));
    }
}

bool WeekBars::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent *>(event)->pos();
        for (int i = 0; i < m_days.size(); ++i)
            if (slot(i).contains(at)) {
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip(i), this);
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- MonthCycleCard ----------------------------------------------------------------

MonthCycleCard::MonthCycleCard(bool overruns, bool electronic, const WeekBars::Days &week,
                               const QMap<QString, qint64> &monthByDay, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MonthCycleCard"));
    markOpaqueFace(this, 18, 1); // the card's radius, within its border
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 18, 18, 18);
    col->setSpacing(0);
    auto *title = text(QStringLiteral("الجباية والنسبة الشهرية"), t.font(16, QFont::ExtraBold), t.pal.ink, this);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(title);
    col->addSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    m_ring = new Ring(std::nullopt, month_card::gradeColour(CycleGrade::none), CycleGrade::none, false, this);
    m_ring->setFixedSize(150, 150);
    row->addWidget(m_ring);
    row->addSpacing(14);

    auto *figures = new QWidget(this);
    figures->setFixedWidth(128);
    auto *fcol = new QVBoxLayout(figures);
    fcol->setContentsMargins(0, 0, 0, 0);
    fcol->setSpacing(0);
    fcol->addStretch();
    fcol->addWidget(text(QStringLiteral("المرحّل هذا الشهر"), t.font(12.5), t.pal.muted, figures));
    m_total = new CountUp(0, t.font(20, QFont::ExtraBold), t.pal.ink, QStringLiteral(" د.ع"), figures);
    fcol->addWidget(m_total, 0, Qt::AlignLeading);
    fcol->addSpacing(6);
    fcol->addWidget(text(QStringLiteral("الدورة الشهرية"), t.font(12.5), t.pal.muted, figures));
    m_target = text(QString(), t.font(14, QFont::Bold), t.pal.ink, figures);
    fcol->addWidget(m_target);
    fcol->addStretch();
    row->addWidget(figures);

    row->addSpacing(14);
    auto *rule = new QFrame(this);
    rule->setFixedWidth(1);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(t.pal.line.name(QColor::HexArgb)));
    auto *ruleBox = new QVBoxLayout;
    ruleBox->setContentsMargins(0, 6, 0, 6);
    ruleBox->addWidget(rule);
    row->addLayout(ruleBox);
    row->addSpacing(14);

    m_bars = new WeekBars({}, overruns, electronic, this);
    row->addWidget(m_bars, 1);
    auto *rowBox = new QWidget(this);
    rowBox->setFixedHeight(150);
    rowBox->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    col->addWidget(rowBox);
    setData(overruns, electronic, week, monthByDay);
}

void MonthCycleCard::setData(bool overruns, bool electronic, const WeekBars::Days &week,
                             const QMap<QString, qint64> &monthByDay)
{
    const qint64 target = Repo::instance().monthlyCycle();
    qint64 month = 0;
    for (const qint64 v : monthByDay)
        month += v;
    m_percent = standings::percentOf(month, target);
    m_grade = month_card::gradeOf(m_percent);
    m_ring->setPercent(m_percent, month_card::gradeColour(m_grade), m_grade);
    m_total->setValue(month);
    m_target->setText(target > 0 ? format::moneyIqd(target) : QStringLiteral("لم تُحدَّد بعد"));
    m_bars->setDays(week, overruns, electronic);
}

QString MonthCycleCard::targetText() const { return m_target->text(); }

void MonthCycleCard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintCardFace(m_kept, p, this, event->region(), [this](QPainter &into, const QTransform &lift) {
        into.setRenderHint(QPainter::Antialiasing);
        const theme::Theme &t = theme::current();
        into.setTransform(lift);
        const qreal r = theme::rr(t.cardRadius);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (!theme::formalLook())
            drawShadow(into, box, r, QColor(0, 0, 0, t.dark() ? 70 : 28), 14, QPointF(0, 4));
        into.setPen(QPen(t.pal.cardBorder, 1));
        into.setBrush(t.pal.card);
        into.drawRoundedRect(box, r, r);
    });
}

} // namespace ui
