#pragma once

#include <QComboBox>

namespace ui {

// A drop-down whose choice may be longer than its room (a branch's name in a
// narrow dialog): it takes the room it is given and shows the choice cut
// with "…"; the open list shows the names as the view fits them. What it
// drew is its property `shownText` (the layout audit reads it).
class ElidingCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit ElidingCombo(QWidget *parent = nullptr);
    // The choice as drawn at the current width.
    QString shownText() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_shown;
};

} // namespace ui
