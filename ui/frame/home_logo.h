#pragma once

#include "ui/frame/kept_paint.h"

#include <QWidget>

#include <functional>

class QPainter;
class QVariantAnimation;

namespace ui {

// The side bar's logo: a tap pulses it and runs the home action.
class HomeLogo : public QWidget
{
    Q_OBJECT

public:
    explicit HomeLogo(std::function<void()> onTap, QWidget *parent = nullptr);
    qreal pulse() const;
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void paintLogo(QPainter &p, qreal pulse);
    void press();
    std::function<void()> m_onTap;
    QVariantAnimation *m_pulse;
    KeptPaint m_kept; // the standing logo: its glowing bolt costs far more than a copy
};

} // namespace ui
