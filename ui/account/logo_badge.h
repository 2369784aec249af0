#pragma once

#include <QWidget>

namespace ui {

// The logo badge of the About page and the sign-in screen: the logo on a
// dark square with rounded corners (square in the formal look).
class LogoBadge : public QWidget
{
    Q_OBJECT

public:
    explicit LogoBadge(QWidget *parent = nullptr);
    // Corner radius in effect.
    static qreal cornerRadius();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ui
