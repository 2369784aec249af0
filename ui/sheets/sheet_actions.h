#pragma once

#include "data/records/models.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;

namespace ui {

// Preview and print, prepare for transfer or cancel the preparation.
class SheetActions : public QWidget
{
    Q_OBJECT

public:
    explicit SheetActions(const models::Sheet &sheet, QWidget *parent = nullptr);
    // The labels of the buttons shown, in order.
    QStringList labels() const;
    QPushButton *button(const QString &label) const;
    // A reloaded record of the same sheet in the same status: the preview
    // prints it from now on.
    void setSheet(const models::Sheet &sheet) { m_sheet = sheet; }

private:
    models::Sheet m_sheet;
    QList<QPushButton *> m_buttons;
};

} // namespace ui
