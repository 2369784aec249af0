#pragma once

#include <QWidget>

class QTimer;

namespace ui {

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

} // namespace ui
