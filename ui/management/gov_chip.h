#pragma once

#include <QWidget>

namespace ui {

class GovSelect;

// The scope chip of the management headers: the governorate in view,
// following the store; a menu that chooses it for the accounts that pick.
class GovChip : public QWidget
{
    Q_OBJECT

public:
    explicit GovChip(bool onDark, QWidget *parent = nullptr);
    GovSelect *select() const { return m_select; }

private:
    void follow();
    GovSelect *m_select;
};

} // namespace ui
