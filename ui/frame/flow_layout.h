#pragma once

#include <QLayout>
#include <QWidget>

namespace ui {

// A row of widgets that wraps onto further rows when it runs out of width,
// from the start edge of the layout direction.
class FlowLayout : public QLayout
{
public:
    FlowLayout(QWidget *parent, int hSpacing, int vSpacing);
    ~FlowLayout() override;
    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    // Spread: a run's free width goes between its items, so a run of several
    // reaches both ends. Centred across: items shorter than their run sit in
    // its middle rather than at its top.
    void setSpread(bool on) { m_spread = on; }
    void setCentredAcross(bool on) { m_centred = on; }

private:
    int place(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
    int m_h;
    int m_v;
    bool m_spread = false;
    bool m_centred = false;
};

} // namespace ui
