#pragma once

#include "ui/frame/shell.h"

#include <QWidget>

#include <functional>

// Stand-ins for pages whose screens come later: each carries its
// destination's title, so a role's list is whole and testable now.
namespace ui {

class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    PlaceholderPage(const QString &objectName, const QString &title, QWidget *parent = nullptr);
};

// A page builder that makes a titled stand-in page.
std::function<QWidget *()> standIn(const QString &objectName, const QString &title);

// One entry of a role's navigation list, its fields in the order the lists
// are written; no entry of these lists has waiting-dot channels.
Destination destination(const QString &icon, const QString &selectedIcon, const QString &label, bool primary,
                        std::function<QWidget *()> builder, bool alert = false, std::function<void()> onPick = {});

} // namespace ui
