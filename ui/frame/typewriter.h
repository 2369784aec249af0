#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QVariantAnimation;

namespace ui {

// A text that types itself in, one grapheme cluster every 35 ms.
class Typewriter : public QWidget
{
    Q_OBJECT

public:
    Typewriter(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
    int shown() const { return m_shown; }
    int total() const { return int(m_bounds.size()) - 1; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    QList<int> m_bounds; // grapheme boundaries, 0 .. size
    int m_shown = 0;
    QVariantAnimation *m_anim;
    bool m_started = false;
};

} // namespace ui
