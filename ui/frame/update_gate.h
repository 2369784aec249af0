#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace ui {

// The covering screen of a forced update: no way to close it.
class UpdateScreen : public QWidget
{
    Q_OBJECT

public:
    UpdateScreen(int published, std::function<void()> update, QWidget *parent = nullptr);
    void setPublished(int published);

private:
    QLabel *m_versions = nullptr;
    std::function<void()> m_update;
};

// Wraps the whole program; while the stored `latest_build` is above this
// build it lays an UpdateScreen over everything and lets no input through.
// Asks `fetch` at creation, every 30 minutes and whenever the program
// comes back to the foreground.
class UpdateGate : public QWidget
{
    Q_OBJECT

public:
    using Fetch = std::function<QCoro::Task<std::optional<int>>()>;
    // `update` opens the download page (the default uses the configured host).
    UpdateGate(QWidget *child, Fetch fetch, std::function<void()> update = {}, QWidget *parent = nullptr);

    QCoro::Task<> ask();
    static int seen();
    static bool blocked();
    QWidget *child() const { return m_child; }
    // The cover (made now if it was not needed so far).
    UpdateScreen *screen();
    QTimer *timer() const { return m_timer; }

Q_SIGNALS:
    void asked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();

    QPointer<QWidget> m_child;
    UpdateScreen *m_screen = nullptr;
    Fetch m_fetch;
    std::function<void()> m_update;
    QTimer *m_timer = nullptr;
};

} // namespace ui
