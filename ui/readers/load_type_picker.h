#pragma once

#include "data/records/models.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QVariantAnimation;

namespace ui {

class MoreArrow;
class Segments;

// The choice of a bill's tariff class: home or commercial at once, the
// rarer classes (agricultural, government, the two high-load ones) behind
// "المزيد". The owner keeps the value: `onChanged` reports a choice and the
// owner passes it back with setType.
class LoadTypePicker : public QWidget
{
    Q_OBJECT

public:
    LoadTypePicker(models::AccountType type, std::function<void(models::AccountType)> onChanged,
                   QWidget *parent = nullptr);

    models::AccountType type() const { return m_type; }
    void setType(models::AccountType type);
    bool more() const { return m_more; }
    void setMore(bool open);
    static bool common(models::AccountType t)
    {
        return t == models::AccountType::home || t == models::AccountType::commercial;
    }
    static bool highLoad(models::AccountType t)
    {
        return t == models::AccountType::commercialHigh || t == models::AccountType::industrial;
    }

    Segments *segments() const { return m_segments; }
    MoreArrow *moreArrow() const { return m_arrow; }
    QWidget *section() const { return m_section; }
    // The chips "زراعي", "حكومي", "أحمال عالية".
    QPushButton *chip(int i) const { return m_chips.value(i); }
    // The tick rows "تجاري" and "صناعي" (shown with a high-load type).
    QPushButton *tickRow(int i) const { return m_ticks.value(i); }
    QWidget *highCard() const { return m_highCard; }
    QString arrowHint() const;

private:
    void report(models::AccountType t);
    void refresh();
    void rebuildArrow();

    models::AccountType m_type;
    std::function<void(models::AccountType)> m_onChanged;
    bool m_more;
    Segments *m_segments;
    MoreArrow *m_arrow = nullptr;
    QWidget *m_arrowSlot;
    QWidget *m_section;
    QList<QPushButton *> m_chips;
    QWidget *m_highCard;
    QList<QPushButton *> m_ticks;
    QVariantAnimation *m_open;
};

} // namespace ui
