#pragma once

#include "data/records/bills.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace ui {

// The pay switch: cash or electronic, and the pin that keeps the choice for
// every later bill.
class PayCapsule : public QWidget
{
    Q_OBJECT

public:
    PayCapsule(models::PayKind kind, bool pinned, std::function<void(models::PayKind)> onChanged,
               std::function<void()> onPin, QWidget *parent = nullptr);
    models::PayKind kind() const { return m_kind; }
    bool pinned() const { return m_pinned; }
    void set(models::PayKind kind, bool pinned);
    QPushButton *pinButton() const { return m_pin; }
    QWidget *halves() const { return m_halves; }
    static QString pinTip(models::PayKind kind, bool pinned);

private:
    void restylePin();
    models::PayKind m_kind;
    bool m_pinned;
    QWidget *m_halves;
    QPushButton *m_pin = nullptr;
};

} // namespace ui
