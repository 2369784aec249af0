#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace ui {

// Plays once when first shown: fades in, rises from 12 % of its height and
// grows from 0.9, after a delay staggered by its index.
class Entrance : public QWidget
{
    Q_OBJECT

public:
    Entrance(int index, QWidget *child, QWidget *parent = nullptr);
    static int delayMs(int index);
    static constexpr int durationMs = 620;
    // While one lives, new entrances show their child at once: rows built
    // by an update in place do not play.
    class Settled
    {
    public:
        Settled() { ++s_settled; }
        ~Settled() { --s_settled; }
        Settled(const Settled &) = delete;
        Settled &operator=(const Settled &) = delete;
    };
    // 0 before the run, 1 at its end.
    qreal progress() const { return m_progress; }
    bool started() const { return m_started; }
    QWidget *child() const { return m_child; }
    // The curves: the spring overshoots 1; the fade is done at 55 %.
    static qreal spring(qreal t);
    static qreal fade(qreal t);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void begin();
    static inline int s_settled = 0;
    QWidget *m_child;
    int m_index;
    QVariantAnimation *m_anim;
    qreal m_progress = 0;
    bool m_scheduled = false;
    bool m_started = false;
    QPixmap m_snapshot;
};

} // namespace ui
