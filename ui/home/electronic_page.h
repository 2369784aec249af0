#pragma once

#include "ui/home/hub_page.h"

#include <QCoro/QCoroTask>

// The electronic collection's hub: its sheets, costs, transfers and closures.
namespace ui {

class ElectronicPage : public HubPage
{
    Q_OBJECT

public:
    explicit ElectronicPage(QWidget *parent = nullptr);
};

namespace electronic_page {
// Pushes `page` on the current tab of the shell above `context`; completes
// when it is popped.
QCoro::Task<> open(const QWidget *context, QWidget *page);
} // namespace electronic_page

} // namespace ui
