#pragma once

// The first frame of a start, seen the same way in every program that
// bench_startup times: the first paint of any widget, reported on stdout
// ("frame <peak KiB>") after the loop turn that paints the whole window (the
// root may be covered by its children and get no paint of its own). The
// process ends there at once, so no tear-down runs beside the next start.
// Qt Core and Widgets only, so the bare anchor links nothing else.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace first_frame {

inline long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class Watcher : public QObject
{
public:
    // `then` runs after the line is printed; when it returns true the run
    // goes on (a traced start, to see what follows the first frame).
    explicit Watcher(bool (*then)() = nullptr)
        : m_then(then)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, [this] {
                std::printf("frame %ld\n", peakKb());
                std::fflush(stdout);
                if (!m_then || !m_then())
                    std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool (*m_then)();
    bool m_seen = false;
};

// The bare anchor: a plain window of the program's size, to its first frame.
inline int bareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(1360, 860);
    Watcher watcher;
    w.show();
    return app.exec();
}

} // namespace first_frame
