#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace ui {

// The compact control that opens or closes a section.
class MoreArrow : public QWidget
{
    Q_OBJECT

public:
    MoreArrow(bool open, const QString &label, std::function<void()> onTap, const QString &hint = {},
              QWidget *parent = nullptr);
    void setOpen(bool open);
    void setHint(const QString &hint);
    QString hint() const { return m_hint; }
    bool breathing() const;
    qreal iconOpacity() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Only with a focus policy its owner gives it: Enter or Space taps.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateTexts();
    bool m_open;
    QString m_label, m_hint;
    std::function<void()> m_onTap;
    bool m_hovered = false;
    qreal m_turn;
    QVariantAnimation *m_turnAnim;
    QVariantAnimation *m_breath;
};

} // namespace ui
