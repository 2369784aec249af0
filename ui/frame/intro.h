#pragma once

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace ui {

// (t - a) / (b - a), limited to 0..1.
inline qreal span(qreal t, qreal a, qreal b)
{
    return qBound<qreal>(0, (t - a) / (b - a), 1);
}

// The intro that plays once per start over the first screen: the logo draws
// itself, the bolt strikes, the title rises, then a circular hole opens from
// the side bar's logo (or the centre of a narrow window) until the home lies
// free. A tap before the opening phase skips ahead to it.
class IntroScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int durationMs = 3300;
    static constexpr qreal openingAt = 0.79;
    // From here to the opening the picture stands still (the glow and the
    // title have settled).
    static constexpr qreal stillFrom = 0.64;

    explicit IntroScreen(std::function<void()> onDone, QWidget *parent = nullptr);

    struct Values
    {
        qreal draw, bolt, glow, title, opening, fade;
    };
    static Values valuesAt(qreal t);
    // The hole's centre and the radius that uncovers the whole window.
    static QPointF holeCentre(const QSizeF &window);
    static qreal holeRadius(const QSizeF &window);
    static qreal logoSide(const QSizeF &window);

    qreal t() const;
    // Jumps to `t` (0..1) without running; for screenshots.
    void setT(qreal t);
    bool finished() const { return m_done; }
    // A tap anywhere (also what a mouse press does).
    void tap();
    // Keeps the intro at its first picture, not started, until released:
    // the root builds the first home behind it meanwhile. Releasing a shown
    // intro starts it from that picture.
    void hold();
    void release();
    bool held() const { return m_held; }

Q_SIGNALS:
    // The first picture is being painted (once).
    void firstPainted();
    // The picture has come to rest until the opening (once, when it gets
    // there by playing).
    void stillUntilOpening();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void finish();
    void setProgress(qreal t);

    std::function<void()> m_onDone;
    QVariantAnimation *m_anim;
    qreal m_t = 0;
    bool m_done = false;
    bool m_started = false;
    bool m_held = false;
    bool m_painted = false;
    bool m_still = false;
};

} // namespace ui
