/*
 * Pairs each destination key with an icon name and a label, and keeps the items beside the buttons
 * made from them.
 */
#pragma once

#include "ui/frame/shell.h"

#include <QWidget>

#include <functional>

namespace ui {

namespace dashboard {

// The narrow screens' row of round shortcuts.
class Shortcuts : public QWidget
{
    Q_OBJECT

public:
    struct Item
    {
        Dest key;
        QString icon;
        QString label;
    };
    // Static, so the entries for a role can be worked out before a row exists and then passed to
    // the constructor.
    static QList<Item> itemsFor(bool sysadmin, bool director);
    Shortcuts(const QList<Item> &items, std::function<void(Dest)> open, QWidget *parent = nullptr);
    QList<QWidget *> buttons() const { return m_buttons; }
    const QList<Item> &items() const { return m_items; }

private:
    QList<Item> m_items;
    QList<QWidget *> m_buttons;
};

} // namespace dashboard

} // namespace ui
