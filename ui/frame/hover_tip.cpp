/*
 * Watches its owner's events to time a tooltip and to place it by hand. Entering starts a
 * single-shot timer, and leaving, pressing or hiding stops it and takes down a tip already shown.
 * As a child of the owner it is deleted with it.
 */
#include "ui/frame/hover_tip.h"

#include <QApplication>
#include <QTimer>
#include <QToolTip>

namespace ui {

HoverTip::HoverTip(QWidget *owner, int delayMs)
    : QObject(owner)
    , m_owner(owner)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(delayMs);
    connect(m_timer, &QTimer::timeout, this, &HoverTip::show);
    owner->installEventFilter(this);
}

bool HoverTip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_owner)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        m_owner->update(); // the focus ring
        break;
    case QEvent::ToolTip:
        return true; // shown by the timer, above the button, not by Qt below the pointer
    case QEvent::Enter:
        if (!m_owner->toolTip().isEmpty())
            m_timer->start();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        m_timer->stop();
        if (m_shown) {
            QToolTip::hideText();
            m_shown = false;
        }
        break;
    default:
        break;
    }
    return false;
}

int HoverTip::delayMs() const { return m_timer->interval(); }

void HoverTip::show()
{
    // Read when the timer fires, so a text changed or cleared while waiting counts.
    const QString text = m_owner->toolTip();
    if (text.isEmpty() || !m_owner->isVisible())
        return;
    const QPoint top = m_owner->mapToGlobal(QPoint(m_owner->width() / 2, 0));
    // Shown first, because the loop below needs the label to exist with its final size. For a
    // button whose top centre is (500, 300), a tip of 80 by 24 moves to (460, 270).
    QToolTip::showText(top, text, m_owner);
    // Qt puts the tip below the point: lift it above the button, centred.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            w->move(top.x() - w->width() / 2, top.y() - w->height() - 6);
    m_shown = true;
}

} // namespace ui
