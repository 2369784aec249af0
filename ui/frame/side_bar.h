#pragma once

#include "ui/frame/kept_paint.h"
#include "ui/frame/side_button.h"
#include "ui/frame/side_toggle.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;
class QScrollArea;

namespace ui {

class HomeLogo;

// The dark capsule of the wide layout.
class SideBar : public QWidget
{
    Q_OBJECT

public:
    SideBar(int index, std::function<void(int)> select, std::function<void()> home, bool open,
            std::function<void()> toggle, QWidget *parent = nullptr);
    void setIndex(int index);
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    // Capsule width now (animates between 76 and 216) and the whole width.
    qreal capsuleWidth() const { return m_capsule; }
    int totalWidth() const;
    int outerInset() const;
    SideToggle *toggle() const { return m_toggle; }
    QList<SideButton *> buttons() const { return m_buttons; }
    // Call after the shell has parented the bar (reads ShellItems).
    void build();

Q_SIGNALS:
    void widthChanged();
    // A destination was picked from the keyboard: its page takes the focus.
    void pickedByKey();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    int m_index;
    std::function<void(int)> m_select;
    std::function<void()> m_home;
    bool m_open;
    std::function<void()> m_toggleAction;
    qreal m_capsule;
    QVariantAnimation *m_widthAnim;
    // The capsule and its shadow: the breathing toggle above repaints the
    // bar beneath it many times a second.
    KeptPaint m_kept;
    QScrollArea *m_scroll = nullptr;
    SideToggle *m_toggle = nullptr;
    HomeLogo *m_logo = nullptr;
    QList<SideButton *> m_buttons;
    QList<int> m_buttonIndex;
};

} // namespace ui
