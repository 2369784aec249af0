#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTransform>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class QTimer;

class QKeyEvent;

namespace ui {

// The app-wide reduced-motion flag (platform query, test override).
bool reducedMotion();
// Cubic Bézier easing with the given control points (for the spring curve).
qreal cubicBezier(qreal x1, qreal y1, qreal x2, qreal y2, qreal t);

// The slowly shifting backdrop behind every screen. Three layers: the
// drifting gradient (the only thing that moves, repainted only when its
// colours change visibly), the blurred blobs (cached, remade on theme or size
// changes only), and the child in front.
class AppBackdrop : public QWidget
{
    Q_OBJECT

public:
    explicit AppBackdrop(QWidget *parent = nullptr);
    // The screen in front; takes ownership and fills the backdrop with it.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // The drift value now (0..1 and back), and whether it is running.
    qreal drift() const { return m_drift; }
    bool drifting() const;
    // Number of blob layers remade so far (tests and benchmarks).
    int blobRenders() const { return m_blobRenders; }
    // The blobs of the current theme: alignment, diameter, colour.
    struct Blob
    {
        qreal ax, ay, diameter;
        QColor color;
    };
    static QList<Blob> blobsFor(bool dark);
    // The gradient's top and bottom colours at drift value `drift` (0..1).
    static void gradientAt(bool dark, qreal drift, QColor *top, QColor *bottom);
    // Re-reads the theme and the motion flag (also done on theme changes).
    void refresh();
    // What a step of the drift repaints: the backdrop's rect less the faces
    // in front of it (markOpaqueFace), which hide the gradient beneath them.
    QRegion driftRegion() const;
    // How far (levels in a channel) the gradient may move from what the
    // faces last showed before a step repaints them too: behind a card's 95 %
    // face that is one level at most.
    static constexpr int faceLagLevels = 19;
    // Moves the drift to `drift` (0..1) as a step does, repainting what a
    // step repaints (tests and benchmarks; the idle tick steps it by time).
    void stepTo(qreal drift);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();
    void gradientColors(QColor *top, QColor *bottom) const;
    void ensureBlobs();
    // Repaints the whole backdrop, the faces in front with it.
    void wholeAhead();

    QPointer<QWidget> m_child;
    qint64 m_startMs = 0;
    qreal m_phase = 0; // position in the 40 s cycle, kept when stopped
    qreal m_drift = 0;
    QRgb m_lastTop = 0;
    QRgb m_lastBottom = 0;
    // The gradient's colours at the last step that repainted the whole
    // backdrop (a show, a resize and a change of look repaint it too): the
    // faces left by the steps since show it as it was then.
    QRgb m_wholeTop = 0;
    QRgb m_wholeBottom = 0;
    bool m_wholeKnown = false;
    QImage m_blobs;
    QSize m_blobSize; // what the blobs were made for
    int m_blobLook = -1;
    int m_blobRenders = 0;
};

// Marks `w` as painting a face that hides the backdrop (opaque, or at least
// as the cards' 95 %) over its whole rect, less `inset` on every side and
// corners rounded by `radius`, whenever it stands still (no lift or press,
// no graphics effect above it): a step of the backdrop's drift then leaves
// that part of the window, and the widgets wholly inside it, unpainted,
// until the gradient has moved AppBackdrop::faceLagLevels from what they
// show.
void markOpaqueFace(QWidget *w, qreal radius, int inset = 0);
// The same for a face standing in `box` (in the widget's coordinates, asked
// at each step: a face that moves or changes its size).
void markOpaqueFace(QWidget *w, qreal radius, std::function<QRectF()> box);
// The part of `w` that markOpaqueFace made opaque, in its own coordinates;
// empty when unmarked, hidden or moving.
QRegion opaqueFace(const QWidget *w);

// One timer for the motions that go on while nobody touches the program
// (the turning logo, the breathing toggle): they step together, so that the
// idle program wakes once a step for all of them, not once for each.
class IdleTick : public QObject
{
public:
    // The idle motions' frame: 5 a second. They are slow (a turn in 22 s,
    // a breath in 3.6 s): a step moves the faint logo's rim three pixels or
    // so and the toggle's glow by a tenth at most, which still reads as a
    // slow turn and a breath. Each step costs the idle program a wake-up and
    // Qt's repaint of the moved rects with what lies over them (0.3 to
    // 0.6 ms here on a home with the logo): ten a second kept those homes
    // above 1 % of a core, five take half that.
    static constexpr int frameMs = 200;
    static IdleTick &instance();
    // Calls `step` about every `everyMs`, never sooner, until stop(who) or
    // the end of `who`; starting again changes the interval.
    void start(QObject *who, int everyMs, std::function<void()> step);
    void stop(QObject *who);
    bool active(const QObject *who) const;
    int intervalMs() const;

private:
    IdleTick();
    void tick();
    void retime();
    struct Member
    {
        QObject *who;
        int everyMs;
        qint64 last;
        std::function<void()> step;
    };
    QTimer *m_timer;
    QElapsedTimer m_clock;
    QList<Member> m_members;
};

// Lifts a custom-painted widget a little while the mouse is over it. The
// widget paints itself through ui::cardTransform(), which folds in the lift
// and the press of its HoverLift and Pressable.
class HoverLift : public QObject
{
    Q_OBJECT

public:
    explicit HoverLift(QWidget *target);
    bool hovered() const { return m_hovered; }
    qreal value() const { return m_value; } // 0 rest .. 1 lifted

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovered(bool h);
    QWidget *m_target;
    QVariantAnimation *m_anim;
    bool m_hovered = false;
    qreal m_value = 0;
};

// Presses a widget in while a pointer is down on it; events still reach it.
// Enter, Return and Space press a focused control, as a click does.
bool isPress(const QKeyEvent *e);

// What a tap takes besides its own release and keys. KeepReleases: every
// mouse release ends at the widget, tapping or not, and never reaches its
// parent. AnyButton: a release of any button inside taps. NoRepeat: a held
// press key taps once; its repeats reach the widget.
enum class TapOption { KeepReleases = 0x1, AnyButton = 0x2, NoRepeat = 0x4 };
Q_DECLARE_FLAGS(TapOptions, TapOption)

// Makes a drawn widget tappable: the left button released inside it, or
// isPress on it while focused, runs `tap` (when `when` allows, if given);
// every other event reaches the widget as before. Install it before a
// Pressable on the same widget, so that the Pressable still sees the release.
void tapWith(QWidget *target, std::function<void()> tap, std::function<bool()> when = {}, TapOptions options = {});

class Pressable : public QObject
{
    Q_OBJECT

public:
    explicit Pressable(QWidget *target);
    bool pressed() const { return m_pressed; }
    qreal scale() const { return m_scale; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPressed(bool p);
    QWidget *m_target;
    QVariantAnimation *m_anim;
    bool m_pressed = false;
    qreal m_scale = 1;
};

// The painting transform of a card with a HoverLift and/or a Pressable:
// scale about the centre and the lift upwards.
QTransform cardTransform(const QWidget *w);

// A picture of `w` and its children on a transparent ground (grab() would
// fill the ground with the window colour, hiding the backdrop).
QPixmap snapshot(QWidget *w);

// Gaussian-like blur (three box passes) of an ARGB32 premultiplied image.
void blurImage(QImage &img, qreal sigma);

} // namespace ui

Q_DECLARE_OPERATORS_FOR_FLAGS(ui::TapOptions)

namespace ui {
// A soft shadow of a rounded rectangle (cached by size, radius and blur).
void drawShadow(QPainter &p, const QRectF &rect, qreal radius, const QColor &color, qreal blur,
                const QPointF &offset = {}, qreal spread = 0);
} // namespace ui
