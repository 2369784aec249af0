#pragma once

#include <QAbstractButton>
#include <QWidget>

class QButtonGroup;

namespace ui {

// A single choice of two or three segments.
class Segments : public QWidget
{
    Q_OBJECT

public:
    struct Item
    {
        QString value;
        QString label;
        QString icon;       // empty: no icon
        QString fontFamily; // empty: the program's font
    };
    Segments(const QList<Item> &items, QWidget *parent = nullptr);
    void setSelected(const QString &value);
    // No segment selected (a value none of them stands for).
    void clearSelection();
    QString selected() const;
    QAbstractButton *button(const QString &value) const;
    // Chooses `value` as a tap does.
    void choose(const QString &value);
    // False while a label would be cut with its icon: then no segment shows
    // one, so every label stays whole.
    bool iconsShown() const;

Q_SIGNALS:
    void chosen(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Item> m_items;
    QButtonGroup *m_group;
};

} // namespace ui
