#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace ui {

// The chevron that opens or closes the side bar, breathing while idle.
class SideToggle : public QWidget
{
    Q_OBJECT

public:
    SideToggle(bool open, std::function<void()> onTap, int durationMs, QWidget *parent = nullptr);
    void setOpen(bool open);
    qreal turn() const { return m_turn; }
    // The breathing value now (1 while it stands still).
    qreal breath() const;
    QSize sizeHint() const override { return {22, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Up and Down walk the bar, as on its buttons.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateTexts();
    std::function<void()> m_onTap;
    bool m_open;
    bool m_hovered = false;
    qreal m_turn;
    QVariantAnimation *m_turnAnim;
    bool breathing() const;
    QElapsedTimer m_breathClock;
    // The chevron and its glow drawn once, at twice the pixels: each breath
    // scales the picture, where drawing the glyphs at a new scale would lay
    // out and rasterise them again.
    QPixmap m_chevron;
    bool m_chevronDark = false;
};

} // namespace ui
