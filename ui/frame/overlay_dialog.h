#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QVBoxLayout;

namespace ui {

// A modal in-window overlay: a scrim over the whole window and a panel. It
// finishes once, with a value; closing it any other way gives false.
class OverlayDialog : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Dialog, Sheet };
    OverlayDialog(QWidget *window, Kind kind, const QString &title);
    ~OverlayDialog() override;
    Kind kind() const { return m_kind; }
    QWidget *panel() const { return m_panel; }
    QVBoxLayout *body() const { return m_body; }
    void finish(bool value);
    bool isFinished() const { return m_finished; }
    // Shows the overlay above everything and gives it the focus; the widget
    // that had the focus gets it back when the overlay closes.
    void present();
    // For a dialog the program opens on its own (after a save, say): keys
    // typed for a moment after it shows (typed ahead for the next form) and
    // keys still held from before are not taken, and `button` becomes the
    // default one (Enter presses it) only after that moment, so it takes a
    // deliberate press. Call before present().
    void takeNoKeysAhead(QPushButton *button, int ms = keysAheadMs);
    static constexpr int keysAheadMs = 600;
    // The button that Enter in a one-line field of the panel presses.
    void setDefaultButton(QPushButton *button) { m_default = button; }
    QPushButton *defaultButton() const { return m_default; }
    // The overlay that takes the keys: the one opened last of those open in
    // its window. The others leave the focus to it.
    bool isTopMost() const;
    static OverlayDialog *topMost(QWidget *window);
    // Finishing with true moves the focus from the row it came back to on
    // to the next row of the same list (a form saved from a row).
    void setAdvanceOnSave(bool advance) { m_advance = advance; }
    // The room a dialog keeps clear at each side of the window.
    static constexpr int margin = 24;
    // The dialog panel's shadow: its blur and its drop, and how far past the
    // panel it can reach.
    static constexpr int shadowBlur = 30;
    static constexpr int shadowDrop = 10;
    static constexpr int shadowReach = shadowBlur + shadowDrop + 2;

Q_SIGNALS:
    void finished(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Backtab cycle through the panel only.
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    void restoreFocus();
    void keepFocusInside(QWidget *now);
    QWidget *m_window;
    // The widgets above the one that had the focus before, nearest first:
    // the focus goes back to the nearest that is still there.
    QList<QPointer<QWidget>> m_previousAncestors;
    QPointer<QWidget> m_lastInside;
    bool m_advance = false;
    bool m_advanceNow = false;
    quint64 m_order = 0;
    Kind m_kind;
    QWidget *m_panel;
    QVBoxLayout *m_body;
    QPointer<QPushButton> m_default;
    QPointer<QWidget> m_previousFocus;
    bool m_finished = false;
    qreal m_dragStart = -1;
    // The panel's minimum width as its maker set it, and as place() capped it.
    int m_minAsked = 0;
    int m_minSet = -1;
};

} // namespace ui
