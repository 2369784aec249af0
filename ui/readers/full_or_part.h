/*
 * Holds a choice between two halves as a bool, with a sliding position between them, and takes a
 * callback for changes of that choice.
 */
#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace ui {

// The two halves "كامل" and "قسط" of the sheet.
class FullOrPart : public QWidget
{
    Q_OBJECT

public:
    FullOrPart(bool partial, std::function<void(bool)> onChanged, QWidget *parent = nullptr);
    bool partial() const { return m_partial; }
    void setPartial(bool partial);
    QSize sizeHint() const override { return {240, 42}; }
    // Static, so the colour can be had without a switch; this QColor constructor ignores the alpha
    // byte and gives an opaque colour.
    static QColor partColor() { return QColor(0xFFD9700A); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF half(bool partial) const;
    bool m_partial;
    qreal m_pos; // 0 on "كامل", 1 on "قسط"
    std::function<void(bool)> m_onChanged;
    QVariantAnimation *m_anim;
};

} // namespace ui
