#pragma once

#include <QWidget>

class QLabel;

namespace ui {

// A labelled value.
class Figure : public QWidget
{
    Q_OBJECT

public:
    Figure(const QString &label, const QString &value, bool strong = false, QWidget *parent = nullptr);
    // Other texts in the same figure (no new widgets; the layout around
    // moves only when the size does).
    void setTexts(const QString &label, const QString &value);

private:
    QString shownValue(const QString &value) const;
    QLabel *m_label;
    QLabel *m_value;
};

} // namespace ui
