#pragma once

#include <QWidget>

#include <functional>

namespace ui {

// "عرض N أخرى — المتبقي R"
class MoreButton : public QWidget
{
    Q_OBJECT

public:
    MoreButton(int remaining, std::function<void()> onPressed, QWidget *parent = nullptr);
    static QString textFor(int remaining);
    QString text() const { return textFor(m_remaining); }
    int remaining() const { return m_remaining; }
    // Another count in place: the text, its accessible name and its width follow.
    void setRemaining(int remaining);
    QSize sizeHint() const override;
    void press();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_remaining;
    std::function<void()> m_onPressed;
};

} // namespace ui
