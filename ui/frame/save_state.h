#pragma once

#include <QObject>

namespace ui {

namespace detail {
// What a running save of a form settles to, kept apart from the form's
// widgets so it outlives a form closed meanwhile.
class SaveState : public QObject
{
    Q_OBJECT

public:
    bool running = false;
    bool ok = false;

Q_SIGNALS:
    void settled(bool ok);
};
} // namespace detail

} // namespace ui
