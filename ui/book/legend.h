#pragma once

#include <QWidget>

namespace ui {

// The cell swatches under the list and one hint line.
class Legend : public QWidget
{
    Q_OBJECT

public:
    explicit Legend(bool editSpares, QWidget *parent = nullptr);
    static QString hintFor(bool editSpares);
};

} // namespace ui
