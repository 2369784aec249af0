#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace ui {

// Edit and delete buttons at the end of a line.
class RowMenu : public QWidget
{
    Q_OBJECT

public:
    RowMenu(std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent = nullptr);
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    QPushButton *m_edit;
    QPushButton *m_delete;
};

} // namespace ui
