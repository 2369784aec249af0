#pragma once

#include <QWidget>

class QVariantAnimation;

namespace ui {

// A frame that pulses in the danger colour around its child while active.
class Pulse : public QWidget
{
    Q_OBJECT

public:
    Pulse(QWidget *child, QWidget *parent = nullptr);
    void setActive(bool active);
    bool active() const { return m_active; }
    QWidget *child() const { return m_child; }
    // With t = ease-in-out of the animation's value.
    static qreal borderOpacity(qreal t) { return 0.45 + 0.55 * t; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
    bool m_active = false;
    qreal m_t = 0;
    QVariantAnimation *m_anim;
};

} // namespace ui
