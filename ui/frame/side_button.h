#pragma once

#include "data/records/models.h"
#include "ui/frame/waiting_dot.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace ui {

// One button of the side bar.
class SideButton : public QWidget
{
    Q_OBJECT

public:
    SideButton(const QString &icon, bool alert, const QList<models::Channel> &channels, const QString &label,
               std::function<void()> onTap, QWidget *parent = nullptr);
    void setSelected(bool selected);
    void setOpen(bool open);
    // The sync entry's dot, lit while the session is lost (instead of a
    // channel's waiting dot).
    void showSessionDot();
    // The dot over the icon, lit or not; null without one.
    WaitingDot *dot() const { return m_dot; }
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
    void placeDot();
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

} // namespace ui
