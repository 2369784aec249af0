/*
 * Keeps one maker function for the whole program and calls it for new notices, null without one.
 */
#include "ui/frame/session_notice.h"

#include <QWidget>

namespace ui::session_notice {

namespace {
Maker &maker()
{
    static Maker m;
    return m;
}
} // namespace

void setMaker(Maker m)
{
    maker() = std::move(m);
}

QWidget *make(QWidget *parent)
{
    return maker() ? maker()(parent) : nullptr;
}

} // namespace ui::session_notice
