#pragma once

#include <QWidget>

class QBoxLayout;

namespace ui {

// The monthly cycle card beside today's amounts: a row of 3 : 2 from 760,
// else one above the other.
class CycleBand : public QWidget
{
    Q_OBJECT

public:
    CycleBand(QWidget *cycle, QWidget *today, QWidget *parent = nullptr);
    bool sideBySide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_box;
    QWidget *m_cycle, *m_today;
};

} // namespace ui
