#pragma once

#include "data/records/server_records.h"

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

// The two lateness bands of the limits: "من N أيام" orange and "أكثر من M
// أيام" red, after a muted caption, in one wrapping row.
class LateLegend : public QWidget
{
    Q_OBJECT

public:
    explicit LateLegend(const models::AdminLimits &limits, QWidget *parent = nullptr);
    void setLimits(const models::AdminLimits &limits);
    QStringList texts() const;

private:
    void fill();
    models::AdminLimits m_limits;
};

} // namespace ui
