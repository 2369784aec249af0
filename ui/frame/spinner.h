#pragma once

#include <QWidget>

class QVariantAnimation;

namespace ui {

// A circular progress indicator (still under reduced motion).
class Spinner : public QWidget
{
    Q_OBJECT

public:
    explicit Spinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_anim;
};

} // namespace ui
