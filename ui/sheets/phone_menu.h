#pragma once

#include <QToolButton>

#include <functional>

class QAction;

namespace ui {

// The three-dot menu of a narrow row: "تعديل" and "حذف".
class PhoneMenu : public QToolButton
{
    Q_OBJECT

public:
    PhoneMenu(std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent = nullptr);
    QAction *editAction() const { return m_edit; }
    QAction *deleteAction() const { return m_delete; }

private:
    QAction *m_edit;
    QAction *m_delete;
};

} // namespace ui
