#pragma once

#include <QWidget>

class QGraphicsProxyWidget;
class QGraphicsView;

namespace ui {

// Shrinks the whole program onto a narrow window in tablet mode: below 590
// it lays the program out 590 wide and scales it to the window's width.
class TabletFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr int frameWidth = 590;
    explicit TabletFrame(QWidget *child, QWidget *parent = nullptr);
    struct Fit
    {
        bool scaled = false;
        QSize logical;
        qreal scale = 1;
    };
    static Fit fitFor(const QSize &window, bool tabletMode);
    Fit fit() const { return m_fit; }
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    QWidget *m_child;
    Fit m_fit;
    QGraphicsView *m_view = nullptr;
    QGraphicsProxyWidget *m_proxy = nullptr;
};

} // namespace ui
