/*
 * A tappable card for one home section, which can be given a new section without being rebuilt.
 */
#pragma once

#include "ui/home/home_sections.h"

#include <QWidget>

class QLabel;

namespace ui {

class CountUp;

// A section of the phone grid.
class PhoneSectionCell : public QWidget
{
    Q_OBJECT

public:
    explicit PhoneSectionCell(const HomeSection &section, QWidget *parent = nullptr);
    void setSection(const HomeSection &section);
    int code() const { return m_section.code; }
    QString captionText() const;
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    HomeSection m_section;
    QLabel *m_title;
    CountUp *m_count;
    QLabel *m_badge;
    // Null when the section's code has no dot channels; decided at construction and not revisited
    // by setSection().
    QWidget *m_dot = nullptr;
};

} // namespace ui
