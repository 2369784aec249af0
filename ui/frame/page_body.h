#pragma once

#include <QWidget>

namespace ui {

// Aligns its child to the top centre and caps its width below 750.
class PageBody : public QWidget
{
    Q_OBJECT

public:
    PageBody(QWidget *child, int maxWidth, QWidget *parent = nullptr);
    static bool caps(int maxWidth) { return maxWidth < 750; }
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

} // namespace ui
