/*
 * A checkable button that paints itself and leaves clicks, keys and the toggled signal to
 * QAbstractButton.
 */
#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace ui {

// An on/off switch.
class Toggle : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Toggle(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ui
