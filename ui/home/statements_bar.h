#pragma once

#include "ui/frame/app_bar.h"

#include <QStringList>

namespace ui {

// The statements page's bar: its title over the four tabs.
class StatementsBar : public PageAppBar
{
    Q_OBJECT

public:
    explicit StatementsBar(QWidget *parent = nullptr);
    static QStringList tabLabels();
};

} // namespace ui
