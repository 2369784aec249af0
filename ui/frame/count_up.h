#pragma once

#include "ui/frame/kept_paint.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class QVariantAnimation;

namespace ui {

// An amount that counts up to its value in 900 ms.
class CountUp : public QWidget
{
    Q_OBJECT

public:
    CountUp(qint64 value, const QFont &font, const QColor &color, const QString &suffix = {},
            QWidget *parent = nullptr);
    void setValue(qint64 value);
    qint64 value() const { return m_value; }
    // The text shown now.
    QString text() const;
    qint64 shownNumber() const;
    void setColor(const QColor &c);
    void setTextFont(const QFont &f);
    QFont textFont() const { return m_font; }
    QColor color() const { return m_color; }
    bool running() const;
    // Starts the first count now, shown yet or not: an entrance that holds
    // the figure back while it slides in starts it as it begins, so the
    // count ends with the page's arrival instead of a second later.
    void startNow();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void runTo(qint64 value);
    qint64 m_value;
    qreal m_shown = 0;
    QFont m_font;
    QColor m_color;
    QString m_suffix;
    QVariantAnimation *m_anim;
    bool m_started = false;
    // The text the size is measured on: every digit as the font's widest,
    // so a new value of as many digits keeps the size and the layout around
    // it stays put.
    QString measuredText() const;
    mutable QChar m_widestDigit;
    // The figure standing, in its font and shrunk to fit.
    KeptText m_measured;
    KeptText m_fitted;
};

} // namespace ui
