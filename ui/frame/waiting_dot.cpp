#include "ui/frame/waiting_dot.h"

#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/frame/paint_parts.h"

#include <QPainter>

namespace ui {

namespace {

// The store's answer: any reader day waiting in the cash box whose channel is
// one of ours. Every dot asks the same question, which the store answers once
// per write.
bool daysWaiting(const QList<models::Channel> &channels)
{
    const QList<models::Channel> waiting = Repo::instance().waitingChannels();
    for (models::Channel c : channels)
        if (waiting.contains(c))
            return true;
    return false;
}

WaitingDot::Probe &probe()
{
    static WaitingDot::Probe p = daysWaiting;
    return p;
}

} // namespace

WaitingDot::WaitingDot(const QList<models::Channel> &channels, QWidget *parent)
    : QWidget(parent)
    , m_channels(channels)
{
    setObjectName(QStringLiteral("WaitingDot"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(10, 10);
    connect(&Repo::instance(), &Repo::changed, this, &WaitingDot::reload);
    reload();
}

WaitingDot *WaitingDot::sessionDot(QWidget *parent)
{
    auto *dot = new WaitingDot({}, parent);
    dot->setObjectName(QStringLiteral("SessionDot"));
    dot->m_session = true;
    connect(&Cloud::instance(), &Cloud::changed, dot, &WaitingDot::reload);
    dot->reload();
    return dot;
}

void WaitingDot::setProbe(Probe p)
{
    probe() = std::move(p);
}

void WaitingDot::reload()
{
    bool lit = false;
    try {
        lit = m_session ? Cloud::instance().sessionLost() : !m_channels.isEmpty() && probe() && probe()(m_channels);
    } catch (const std::exception &) {
        lit = false; // a failed load shows no dot; the next notification retries
    }
    // Most notifications leave the dot as it was: no repaint of the button then.
    const bool changed = lit != m_lit;
    m_lit = lit;
    setVisible(lit);
    if (changed)
        update();
}

void WaitingDot::paintEvent(QPaintEvent *)
{
    if (!m_lit)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c32(0xFFFF3B30));
    p.drawEllipse(QRectF(0, 0, 10, 10));
}

} // namespace ui
