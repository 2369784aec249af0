#pragma once

#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace ui {

// Snapshots that fade while the real widgets wait underneath: the page area
// after a tab change, or the outgoing and incoming pages of a push.
class PageFader : public QWidget
{
public:
    // `frame` gives, for the run's value t (0..1), each picture's opacity and
    // its downward offset as a share of the height.
    struct Frame
    {
        qreal fromOpacity, toOpacity, toOffset;
    };
    PageFader(QWidget *parent, int durationMs, std::function<Frame(qreal)> frame)
        : QWidget(parent)
        , m_anim(new QVariantAnimation(this))
        , m_frame(std::move(frame))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        m_anim->setDuration(durationMs);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toReal();
            update();
        });
        connect(m_anim, &QVariantAnimation::finished, this, [this] {
            hide();
            m_from = m_to = QPixmap();
            if (m_done)
                m_done();
        });
        hide();
    }
    void run(const QPixmap &from, const QPixmap &to, std::function<void()> done)
    {
        m_from = from;
        m_to = to;
        m_done = std::move(done);
        m_t = 0;
        m_anim->stop();
        show();
        raise();
        m_anim->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Frame f = m_frame(m_t);
        QPainter p(this);
        if (!m_from.isNull() && f.fromOpacity > 0) {
            p.setOpacity(f.fromOpacity);
            p.drawPixmap(0, 0, m_from);
        }
        if (!m_to.isNull() && f.toOpacity > 0) {
            p.setOpacity(f.toOpacity);
            p.drawPixmap(QPointF(0, f.toOffset * height()), m_to);
        }
    }

private:
    QVariantAnimation *m_anim;
    std::function<Frame(qreal)> m_frame;
    QPixmap m_from, m_to;
    qreal m_t = 0;
    std::function<void()> m_done;
};

} // namespace ui
