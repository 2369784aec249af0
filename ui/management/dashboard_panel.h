#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace ui {

class ElidedLabel;

namespace dashboard {

// A titled card with an action at its end and an optional menu.
class Panel : public QWidget
{
    Q_OBJECT

public:
    Panel(const QString &title, const QString &actionLabel, std::function<void()> action, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    QVBoxLayout *content() const { return m_content; }
    QBoxLayout *header() const { return m_header; }
    QPushButton *actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ElidedLabel *m_title;
    QPushButton *m_action;
    QBoxLayout *m_header;
    QVBoxLayout *m_content;
};

} // namespace dashboard

} // namespace ui
