#pragma once

#include "data/records/models.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/logo.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QPainter;
class QVariantAnimation;
class QTimer;
class QScrollArea;
class QVBoxLayout;

namespace ui {

class RepoBuilder;

// The bars' tooltips: shown after `delayMs` of hovering, above the button
// and centred on it; the owner's toolTip() is the text (none when empty).
class HoverTip : public QObject
{
    Q_OBJECT

public:
    HoverTip(QWidget *owner, int delayMs);
    bool shown() const { return m_shown; }
    int delayMs() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();
    QWidget *m_owner;
    QTimer *m_timer;
    bool m_shown = false;
};

// The red dot that shows while reader days of the given channels wait in the
// cash box. Reloads at every store notification.
class WaitingDot : public QWidget
{
    Q_OBJECT

public:
    explicit WaitingDot(const QList<models::Channel> &channels, QWidget *parent = nullptr);
    bool lit() const { return m_lit; }
    // Whether any reader day waiting in the cash box has one of `channels`;
    // the store answers unless a test puts its own probe in place.
    using Probe = std::function<bool(const QList<models::Channel> &channels)>;
    static void setProbe(Probe probe);
    QSize sizeHint() const override { return m_lit ? QSize(10, 10) : QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void reload();
    QList<models::Channel> m_channels;
    bool m_lit = false;
};

// One button of the side bar.
class SideButton : public QWidget
{
    Q_OBJECT

public:
    SideButton(const QString &icon, bool alert, const QList<models::Channel> &channels, const QString &label,
               std::function<void()> onTap, QWidget *parent = nullptr);
    void setSelected(bool selected);
    void setOpen(bool open);
    bool selected() const { return m_selected; }
    qreal hoverScale() const { return m_scale; }
    qreal labelOpacity() const { return m_labelOpacity; }
    // Fill, icon and label colours for the current state (tests read them).
    QColor fillColor() const;
    QColor iconColor() const;
    QColor labelColor() const;
    QSize sizeHint() const override { return {216, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void animateTo();
    QString m_icon;
    bool m_alert;
    QString m_label;
    std::function<void()> m_onTap;
    bool m_selected = false;
    bool m_open = false;
    bool m_hovered = false;
    qreal m_scale = 1;
    qreal m_labelOpacity = 0;
    qreal m_fillT = 0; // 0: unselected look, 1: selected look
    QVariantAnimation *m_scaleAnim;
    QVariantAnimation *m_labelAnim;
    QVariantAnimation *m_fillAnim;
    WaitingDot *m_dot = nullptr;
};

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

// The veil that fades the page out under the phone bar; takes no touches.
class BarVeil : public QWidget
{
    Q_OBJECT

public:
    explicit BarVeil(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ui
