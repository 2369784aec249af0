#pragma once

#include "ui/frame/kept_paint.h"

#include <QWidget>

class QPainter;

namespace ui {

// The bell of the branch's notices, with the count of the unread; a press opens the list.
class NoticeBell : public QWidget
{
    Q_OBJECT

public:
    explicit NoticeBell(bool onDark, QWidget *parent = nullptr);
    int count() const { return m_count; }
    void press();
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintBell(QPainter &p);
    void refresh();
    bool m_onDark;
    int m_count = 0;
    KeptPaint m_kept; // the turning logo of the hero beneath repaints it
};

} // namespace ui
