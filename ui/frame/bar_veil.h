#pragma once

#include <QWidget>

namespace ui {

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
