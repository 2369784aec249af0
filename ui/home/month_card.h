#pragma once

#include "data/records/server_records.h"
#include "ui/frame/kept_paint.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPair>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPainter;
class QVariantAnimation;

namespace ui {

class CountUp;

namespace month_card {
// The colour of a cycle grade in the theme in effect.
QColor gradeColour(models::CycleGrade grade);
// The grade of `percent` by the stored limits (the good limit tried first).
models::CycleGrade gradeOf(std::optional<double> percent);
} // namespace month_card

// The ring gauge: 270° open at the bottom, from 135° clockwise, with an
// overflow arc for the part above 100 %, up to 200 %.
struct RingPainter
{
    qreal fraction = 0;
    qreal extra = 0;
    QColor colour;
    QColor track;

    void paint(QPainter &p, const QRectF &square) const;
    bool shouldRepaint(const RingPainter &old) const;
};

class Ring : public QWidget
{
    Q_OBJECT

public:
    Ring(std::optional<double> percent, const QColor &colour, models::CycleGrade grade, bool onDark,
         QWidget *parent = nullptr);
    // Animates from the value shown to the new one.
    void setPercent(std::optional<double> percent, const QColor &colour, models::CycleGrade grade);
    // The centre's texts at the value shown.
    QString percentText() const;
    QString gradeText() const;
    RingPainter painter() const;
    qreal shown() const { return m_shown; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }

    static QString percentText(std::optional<double> percent, qreal shown);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintRing(QPainter &p);
    std::optional<double> m_percent;
    QColor m_colour;
    models::CycleGrade m_grade;
    bool m_onDark;
    qreal m_shown = 0;
    QVariantAnimation *m_anim;
    KeptPaint m_kept; // the standing ring: the backdrop's drift repaints it
};

// Seven bars of the last seven days' collection, oldest first, today last.
class WeekBars : public QWidget
{
    Q_OBJECT

public:
    using Days = QList<QPair<QString, qint64>>;
    WeekBars(const Days &days, bool overruns, bool electronic, QWidget *parent = nullptr);
    void setDays(const Days &days, bool overruns, bool electronic);

    // Full heights (5 + 80 × amount / max), the bottom/top colours of entry i,
    // its tooltip and the header's sum.
    QList<qreal> heights() const;
    QPair<QColor, QColor> colours(int i) const;
    QString tip(int i) const;
    QString sumText() const;
    static QString letter(int weekday);

    QSize sizeHint() const override { return {220, 130}; }
    QSize minimumSizeHint() const override { return {140, 120}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRectF slot(int i) const;
    qreal barsBase() const;
    QRect headerBox(qreal textWidth, int headH, bool atEnd) const;
    Days m_days;
    bool m_overruns;
    bool m_electronic;
    QList<qreal> m_from;
    qreal m_elapsed = 0; // ms into the growth
    QVariantAnimation *m_anim;
    KeptText m_headText;
    KeptText m_sumText;
    std::vector<KeptText> m_letters;
};

// The wide home's card of this month's transfers against the monthly cycle.
class MonthCycleCard : public QWidget
{
    Q_OBJECT

public:
    MonthCycleCard(bool overruns, bool electronic, const WeekBars::Days &week, const QMap<QString, qint64> &monthByDay,
                   QWidget *parent = nullptr);
    // Feeds new figures to the widgets already shown.
    void setData(bool overruns, bool electronic, const WeekBars::Days &week, const QMap<QString, qint64> &monthByDay);

    std::optional<double> percent() const { return m_percent; }
    models::CycleGrade grade() const { return m_grade; }
    QString targetText() const;
    Ring *ring() const { return m_ring; }
    WeekBars *bars() const { return m_bars; }
    CountUp *monthTotal() const { return m_total; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> m_percent;
    models::CycleGrade m_grade = models::CycleGrade::none;
    Ring *m_ring;
    CountUp *m_total;
    QLabel *m_target;
    WeekBars *m_bars;
    KeptPaint m_kept;
};

} // namespace ui
