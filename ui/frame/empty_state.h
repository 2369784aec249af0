#pragma once

#include <QWidget>

namespace ui {

// The empty-list placeholder.
class EmptyState : public QWidget
{
    Q_OBJECT

public:
    EmptyState(const QString &icon, const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);
};

} // namespace ui
