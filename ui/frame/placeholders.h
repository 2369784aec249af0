#pragma once

#include "ui/frame/shell.h"

#include <QWidget>

// Stand-ins for homes whose screens come later: each names its role, so the
// root's choice of home is visible and testable.
namespace ui {

class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    PlaceholderPage(const QString &objectName, const QString &title, QWidget *parent = nullptr);
};

QWidget *makeLoginPage();
QWidget *makeReaderPage();
QWidget *makeAuditorPage();
QWidget *makeBookerPage();
QWidget *makeSysadminPage();
QWidget *makeDirectorPage();
QWidget *makeAdminPage();
QWidget *makeBranchShell();

} // namespace ui
