#pragma once

#include "ui/frame/kept_paint.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QWidget>

#include <vector>

class QVariantAnimation;

namespace ui {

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

} // namespace ui
