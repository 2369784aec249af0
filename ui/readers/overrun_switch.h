#pragma once

#include "ui/frame/kept_paint.h"

#include <QColor>
#include <QPushButton>

class QVariantAnimation;

namespace ui {

// The pill that switches between the ordinary and the violations book.
class OverrunSwitch : public QPushButton
{
    Q_OBJECT

public:
    explicit OverrunSwitch(bool overrun, QWidget *parent = nullptr);
    void setOverrun(bool overrun);
    bool overrun() const { return m_overrun; }
    QSize sizeHint() const override;
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintPill(QPainter &p);
    bool m_overrun;
    QColor m_fill;
    QVariantAnimation *m_anim;
    // The pill lies over the home's turning logo, which repaints it at each
    // step: kept as a picture while it stands still.
    KeptPaint m_kept;
};

} // namespace ui
