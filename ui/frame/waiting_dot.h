#pragma once

#include "data/records/models.h"

#include <QWidget>

#include <functional>

namespace ui {

// The red dot that shows while reader days of the given channels wait in the
// cash box (reloaded at every store notification), or, on the sync entry,
// while the session has ended and nothing reaches the server.
class WaitingDot : public QWidget
{
    Q_OBJECT

public:
    explicit WaitingDot(const QList<models::Channel> &channels, QWidget *parent = nullptr);
    // The sync entry's dot: lit while the backend client's session is lost.
    static WaitingDot *sessionDot(QWidget *parent);
    bool lit() const { return m_lit; }
    // Whether any reader day waiting in the cash box has one of `channels`;
    // the store answers unless a test puts its own probe in place.
    using Probe = std::function<bool(const QList<models::Channel> &channels)>;
    static void setProbe(Probe probe);
    QSize sizeHint() const override { return m_lit ? QSize(10, 10) : QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void reload();
    QList<models::Channel> m_channels;
    bool m_session = false;
    bool m_lit = false;
};

} // namespace ui
