#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace ui {

// The program's logo: three broken grey rings around a lightning bolt, drawn
// from a design space 2000 x 1809. Five parameters animate it.
struct LogoPainter
{
    qreal draw = 1;     // how far the rings have drawn (0..1)
    qreal bolt = 1;     // how far the bolt is revealed from the top (0..1)
    qreal glow = 0;     // strength of the blue glow (0 and up)
    qreal rotation = 0; // turns the rings (radians)
    bool threeD = false; // rings pass in front of and behind the bolt

    // Paints into `target`, keeping the proportions, centred.
    void paint(QPainter &p, const QRectF &target) const;
    bool operator==(const LogoPainter &o) const;
    bool operator!=(const LogoPainter &o) const { return !(*this == o); }

    // Sweep progress m of ring `ring` at `draw` (eased, 0..1): tests read it.
    static qreal ringProgress(int ring, qreal draw);
    static constexpr qreal designWidth = 2000;
    static constexpr qreal designHeight = 1809;
};

// A self-animating, faint logo for page headers: draws itself in once
// (2200 ms) and turns its rings once every 22 seconds.
class LiveLogo : public QWidget
{
    Q_OBJECT

public:
    explicit LiveLogo(qreal opacity, QWidget *parent = nullptr);
    LogoPainter painter() const;
    bool turning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    qreal m_opacity;
    QVariantAnimation *m_entry;
    QVariantAnimation *m_turn;
    // The standing logo, drawn once: a figure changing over it repaints
    // the logo beneath, and its strokes cost far more than a copy.
    QPixmap m_still;
    LogoPainter m_stillOf;
};

} // namespace ui
