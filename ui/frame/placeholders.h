#pragma once

#include <QWidget>

// A titled page that stood in for screens not built yet. No role's list
// holds one any more; the role lists' test keeps it that way.
namespace ui {

class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    PlaceholderPage(const QString &objectName, const QString &title, QWidget *parent = nullptr);
};

} // namespace ui
