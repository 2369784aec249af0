#pragma once

#include "data/records/server_records.h"
#include "ui/frame/kept_paint.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace ui {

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

} // namespace ui
