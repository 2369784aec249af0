#pragma once

#include "ui/frame/kept_paint.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPainter;

namespace ui {

// A pressable card in a horizontal gradient (right edge to left edge): an
// icon box, its content and a chevron. The whole card runs the tap.
class ModeCardFrame : public QWidget
{
    Q_OBJECT

public:
    ModeCardFrame(const QList<QColor> &gradient, const QString &icon, QWidget *parent = nullptr);
    void setContent(QWidget *content);
    void setOnTap(std::function<void()> tap) { m_tap = std::move(tap); }
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintFace(QPainter &p, const QTransform &lift);
    QList<QColor> m_gradient;
    QString m_icon;
    QHBoxLayout *m_row;
    QWidget *m_content = nullptr;
    std::function<void()> m_tap;
    KeptPaint m_kept;
};

} // namespace ui
