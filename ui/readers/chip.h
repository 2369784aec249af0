#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// A small label tinted with its colour: the text in the colour on a fill of
// the same colour at 13 %, the text darkened (lightened in the dark look)
// where the colour itself is too pale to read on that fill.
class Chip : public QWidget
{
    Q_OBJECT

public:
    Chip(const QString &text, const QColor &color, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    // What is painted: the fill as seen over the card, and the text on it.
    QColor ground() const;
    QColor textColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
};

} // namespace ui
