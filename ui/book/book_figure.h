#pragma once

#include <QWidget>

class QLabel;

namespace ui {

// A label over a large value.
class BookFigure : public QWidget
{
    Q_OBJECT

public:
    BookFigure(const QString &label, const QString &value, bool ltr, QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString value() const;

private:
    QLabel *m_value;
};

} // namespace ui
