#pragma once

#include "ui/frame/motion.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPointer>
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
    // The turning rings step when the outer rim has moved a pixel and a
    // half, at most once an idle frame (a big logo's rim then moves a few
    // pixels a step).
    static constexpr int fastestStepMs = IdleTick::frameMs;
    int stepMs() const;
    // Draws the turning logo at `rotation` from what it keeps (what a step
    // paints), into a target of the widget's size.
    void paintTurned(QPainter &p, qreal rotation);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Watches the widgets beneath for paints that reach its rect.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step();
    // What the window paints beneath the logo, in its rect: a step lays it
    // down and the turned logo over it, opaque, so that nothing beneath it
    // (the backdrop, the banner) and no parent paints again for a step.
    void keepBeneath();
    bool beneathKept() const;
    // What a step needs, made once per size: the bolt at its opacity and,
    // for every pixel a ring can cover in any turn, where it stands.
    void keepPictures();
    // The rings at `rotation` written into m_turned over the bolt; returns
    // the part of the widget whose pixels changed (in tiles), the whole of it
    // when the pictures were made anew.
    QRegion turnTo(qreal rotation);
    qreal m_opacity;
    QVariantAnimation *m_entry;
    int m_stepMs = 0; // the interval the turn steps at now
    QElapsedTimer m_clock;
    qint64 m_turnedMs = 0; // turn time before the clock last started
    // The standing logo, drawn once: a figure changing over it repaints
    // the logo beneath, and its strokes cost far more than a copy.
    QPixmap m_still;
    LogoPainter m_stillOf;
    // A pixel of a ring's band: where it is, its angle around the centre,
    // how much of it the band covers across its width and how it meets the
    // bolt.
    enum class OnBolt : quint8 { clear, behind, front }; // clear: nothing of the bolt there
    struct RingPixel
    {
        int offset = 0;    // index into the image's pixels
        quint16 angle = 0; // clockwise from the x axis, in the table's angles
        quint8 across = 0; // coverage across the band, 0..255
        OnBolt bolt = OnBolt::clear;
    };
    struct RingPixels
    {
        QList<RingPixel> pixels;   // by angle
        QList<int> bucketStart;    // where each bucket of angles starts in pixels (and the end)
        // The runs of angles along the ring where the coverage changes from
        // the angle before (the arcs' ends): a turn changes only the pixels
        // whose angle a run passes over.
        QList<QPair<int, int>> ends;
        QByteArray along;          // the arcs' coverage at each angle along the ring
        QRgb colour[256] = {};     // the ring's colour at the logo's opacity per coverage
        int shift = -1;            // the turn m_turned shows, in the table's angles; -1 none yet
    };
    QList<RingPixels> m_rings;
    QImage m_bolt;   // the bolt alone, at the logo's opacity
    QImage m_turned; // the bolt with the rings at m_turnedAt
    qreal m_turnedAt = -1;
    // Whether the widget shows m_turned as it stands, so that a step need
    // repaint only the pixels its turn changes (not after the drawing in or
    // the standing logo).
    bool m_turnedShown = false;
    QSize m_picturesAt;
    qreal m_picturesDpr = 0;
    QImage m_beneath;
    QPoint m_beneathAt;  // where this widget stood in the window then
    QRect m_beneathShown; // the part of it shown then, in the window
    bool m_beneathStale = true;
    bool m_keeping = false; // while it is made: the paints seen are its own
    QList<QPointer<QWidget>> m_under; // the widgets it holds, watched
};

} // namespace ui
