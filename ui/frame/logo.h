#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

class QPainter;
class QTimer;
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
    static constexpr int turnMs = 22000;
    // The turning rings step at most this often: at the logo's size a step
    // moves the outer rim about a pixel, which looks as smooth as every frame.
    static constexpr int fastestStepMs = 40;
    int stepMs() const;
    // Draws the turning logo at `rotation` from its kept pictures (what a
    // step paints), into a target of the widget's size.
    void paintTurned(QPainter &p, qreal rotation);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void step();
    // Each arc and the bolt once: a step only turns and copies them.
    void keepPictures();
    qreal m_opacity;
    QVariantAnimation *m_entry;
    int m_stepMs = 0; // the interval the turn steps at now
    QElapsedTimer m_clock;
    qint64 m_turnedMs = 0; // turn time before the clock last started
    // The standing logo, drawn once: a figure changing over it repaints
    // the logo beneath, and its strokes cost far more than a copy.
    QPixmap m_still;
    LogoPainter m_stillOf;
    struct ArcPicture
    {
        QImage image; // the arc with its middle at the top
        QPoint at;    // where its top left stands, before it is turned
        int ring = 0;
        qreal middle = 0; // degrees, where its middle stands unturned
        qreal half = 0;   // half its sweep, degrees
    };
    QList<ArcPicture> m_arcs;
    QImage m_boltPicture;
    QPoint m_boltAt;
    QSize m_picturesAt;
    qreal m_picturesDpr = 0;
};

} // namespace ui
