#pragma once

#include "ui/home/hub_page.h"

// The electronic violations book's hub alone: its sheets, costs, transfers and closures.
namespace ui {

class EOverrunsPage : public HubPage
{
    Q_OBJECT

public:
    explicit EOverrunsPage(QWidget *parent = nullptr);
};

} // namespace ui
