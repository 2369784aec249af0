#pragma once

#include <QWidget>

class QLabel;

namespace ui {

namespace dashboard {

// A quiet line: a green check mark and a muted text.
class Quiet : public QWidget
{
    Q_OBJECT

public:
    explicit Quiet(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

private:
    QLabel *m_text;
};

} // namespace dashboard

} // namespace ui
