/*
 * Paints one named icon, centred on a fixed square, in the colour its tone gives.
 */
#include "ui/frame/icon_label.h"

#include "core/icons.h"
#include "ui/frame/widgets.h"

#include <QPainter>

namespace ui {

IconLabel::IconLabel(const QString &name, int pixelSize, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_size(pixelSize)
{
    // Two pixels of room on each side: an icon of 24 gets a square of 28.
    setFixedSize(pixelSize + 4, pixelSize + 4);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconLabel::setName(const QString &name)
{
    m_name = name;
    update();
}

void IconLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    icons::draw(p, rect(), m_name, colourOf(m_tone), m_size);
}

} // namespace ui
