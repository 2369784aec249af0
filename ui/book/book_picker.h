#pragma once

#include <QWidget>

#include <functional>

class QComboBox;

namespace ui {

// A label over a drop-down; `onChanged` gets the index of the chosen entry.
class BookPicker : public QWidget
{
    Q_OBJECT

public:
    BookPicker(const QString &label, const QStringList &items, int current, std::function<void(int)> onChanged,
               QWidget *parent = nullptr);
    QComboBox *combo() const { return m_combo; }

private:
    QComboBox *m_combo;
};

} // namespace ui
