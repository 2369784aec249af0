#pragma once

#include "ui/frame/kept_paint.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace ui {

// A card of the home: icon, title, value, subtitle and a badge.
class HomeCard : public QWidget
{
    Q_OBJECT

public:
    HomeCard(const QString &icon, const QString &title, const QString &value, const QString &subtitle,
             const QColor &color, std::function<void()> onTap, int badge, QWidget *parent = nullptr);
    void set(const QString &value, const QString &subtitle, const QColor &color, int badge);
    QString title() const { return m_title; }
    QString value() const { return m_value; }
    QString subtitle() const { return m_subtitle; }
    int badge() const { return m_badge; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {200, 150}; }
    QSize minimumSizeHint() const override { return {120, 150}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A text of the card where it stands, in its font and colour.
    struct Line
    {
        QRectF rect;
        int flags;
        QFont font;
        QColor color;
        QString text;
        bool glyph; // an icon: never mirrored
    };
    void paintFace(QPainter &p, const QTransform &lift);
    void layOutLines();

    QString m_icon, m_title, m_value, m_subtitle;
    QColor m_color;
    int m_badge;
    // The face (frame, icon ground, badge) is kept as a picture and the
    // texts are laid out once, so the backdrop's drift, which repaints the
    // window in front of it, shapes no text here.
    KeptPaint m_kept;
    QList<Line> m_lines;
    std::vector<KeptText> m_texts;
    QSize m_linesSize;
    quint64 m_linesLook = 0;
    bool m_linesStale = true;
    Qt::LayoutDirection m_linesDirection = Qt::LayoutDirectionAuto;
};

} // namespace ui
