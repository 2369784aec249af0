#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// A label in its colour on a fill of it at 14 % and a border at 45 %.
class TintChip : public QWidget
{
    Q_OBJECT

public:
    TintChip(const QString &text, const QColor &color, QWidget *parent = nullptr);
    void setText(const QString &text);
    void setColor(const QColor &color);
    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
};

} // namespace ui
