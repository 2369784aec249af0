#pragma once

#include <QWidget>

#include <functional>

class QPainter;
class QVariantAnimation;

namespace ui {

// The ripple of the phone bar's home item: runs twice over 1500 ms each time
// the tick changes to a value other than 0. Painted by the bar.
class HomePulse : public QObject
{
    Q_OBJECT

public:
    explicit HomePulse(QWidget *host);
    void setTick(int tick);
    bool running() const;
    // Paints the ripple behind an icon centred at `c`, and returns the
    // icon's scale.
    qreal paint(QPainter &p, const QPointF &c, const QColor &color) const;

private:
    QWidget *m_host;
    int m_tick = 0;
    QVariantAnimation *m_anim;
};

// The floating frosted bar of the narrow layout.
class GlassBar : public QWidget
{
    Q_OBJECT

public:
    GlassBar(const QList<int> &items, int selection, std::function<void(int)> onTap, int tick,
             QWidget *parent = nullptr);
    void setState(const QList<int> &items, int selection, int tick);
    void setScale(qreal scale);
    int selection() const { return m_selection; }
    qreal pillPosition() const { return m_pill; }
    qreal iconScale(int position) const;
    HomePulse *pulse() const { return m_pulse; }
    // Total height including the outer insets (4 above, 8 below).
    static constexpr int totalHeight = 74;
    int positionAt(const QPoint &pt) const;
    // The item the keyboard stands on (the arrow keys move it, Enter or
    // Space taps it); -1 while the bar has no focus.
    int focusPosition() const { return hasFocus() ? m_focus : -1; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QRectF barRect() const;
    QList<int> m_items;
    int m_selection;
    std::function<void(int)> m_onTap;
    qreal m_pill;
    qreal m_scale = 1;
    QVariantAnimation *m_pillAnim;
    QVariantAnimation *m_popAnim;
    int m_popPosition = -1;
    int m_focus = 0;
    HomePulse *m_pulse;
};

} // namespace ui
