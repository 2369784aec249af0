#pragma once

#include "ui/readers/reader_figures.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace ui {

class OverrunSwitch;

// The greeting card with today's collection and the entry button.
class Welcome : public QWidget
{
    Q_OBJECT

public:
    Welcome(const ReaderFigures &f, QWidget *parent = nullptr);
    void set(const ReaderFigures &f);
    OverrunSwitch *overrunSwitch() const { return m_switch; }
    QPushButton *entryButton() const { return m_entry; }
    QLabel *greeting() const { return m_hello; }
    QLabel *todayTotal() const { return m_total; }
    QLabel *todayCount() const { return m_count; }
    QLabel *caption() const { return m_caption; }
    qreal mix() const { return m_mix; } // 0 navy, 1 red

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    OverrunSwitch *m_switch;
    QLabel *m_hello, *m_place, *m_caption, *m_total, *m_count;
    QPushButton *m_entry;
    QWidget *m_logo;
    qreal m_mix;
    QVariantAnimation *m_anim;
};

} // namespace ui
