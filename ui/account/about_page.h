#pragma once

#include <QWidget>

class QScrollArea;

namespace ui {

// What the program is, with its logo and version. Opened as a pushed page.
class AboutPage : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPage(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void restyle();
    QWidget *m_bottom;
};

} // namespace ui
