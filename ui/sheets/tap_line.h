#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace ui {

// The tap and keyboard behaviour every line of a sheet shares: a click or
// Enter/Space runs its tap action, Up and Down move the focus to the line
// above or below, and the line repaints its focus ring.
class TapLine : public QWidget
{
public:
    bool tappable() const { return bool(m_onTap); }
    void tap();

protected:
    explicit TapLine(std::function<void()> onTap, QWidget *parent);
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Puts `trailing` in `slot` in place of the control there, which goes;
    // the line keeps the focus that control held.
    void replaceTrailing(QPointer<QWidget> &slot, QWidget *trailing);

    std::function<void()> m_onTap;
};

} // namespace ui
