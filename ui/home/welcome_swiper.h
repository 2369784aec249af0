#pragma once

#include <QList>
#include <QPair>
#include <QPointF>
#include <QWidget>

class QVariantAnimation;

namespace ui {

// Two pages side by side, turned by a horizontal drag or the indicators.
class WelcomeSwiper : public QWidget
{
    Q_OBJECT

public:
    WelcomeSwiper(QWidget *first, QWidget *second, QWidget *parent = nullptr);
    int page() const { return m_page; }
    qreal drag() const { return m_drag; }
    bool dragging() const { return m_dragging; }
    qreal stride() const { return width() + 16; }
    void go(int index);
    // The gesture: a start, moves by dx, an end with the horizontal
    // velocity in pixels per second.
    void dragStart();
    void dragUpdate(qreal dx);
    void dragEnd(qreal velocity);
    // Horizontal offset page i is drawn at now.
    qreal offsetOf(int i) const;
    QWidget *first() const { return m_pages[0]; }
    QWidget *second() const { return m_pages[1]; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int pageHeight(int w) const;
    QRectF indicator(int i) const;
    void animateTo(qreal shift);
    void place();
    QWidget *m_pages[2];
    int m_page = 0;
    qreal m_drag = 0;
    bool m_dragging = false;
    qreal m_shift = 0; // page × stride + drag, as drawn
    QVariantAnimation *m_anim;
    qreal m_indicator = 0; // 0 first page .. 1 second
    QVariantAnimation *m_indicatorAnim;
    // pointer tracking
    bool m_down = false;
    QPointF m_pressAt;
    qreal m_lastX = 0;
    QList<QPair<qint64, qreal>> m_samples;
};

} // namespace ui
