#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace ui {

// A bar of a value in 0..1 that grows to it in 700 ms (ease-out cubic) on
// a track of the line colour at 40 %.
class GrowBar : public QWidget
{
    Q_OBJECT

public:
    GrowBar(int height, QWidget *parent = nullptr);
    void setValue(qreal value, const QColor &color);
    qreal target() const { return m_target; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void run();
    qreal m_shown = 0;
    qreal m_target = 0;
    QColor m_color;
    QVariantAnimation *m_anim;
    bool m_seen = false;
};

} // namespace ui
