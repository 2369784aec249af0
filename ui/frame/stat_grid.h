#pragma once

#include <QWidget>

namespace ui {

struct StatItem
{
    QString label;
    qint64 amount;
    QString icon;
};

// Small amount cards in a wrapping grid.
class StatGrid : public QWidget
{
    Q_OBJECT

public:
    explicit StatGrid(const QList<StatItem> &items, QWidget *parent = nullptr);
    static int columns(qreal width, int items);
    // Each card's width at this width (the last is full width in two odd columns).
    static QList<qreal> cardWidths(qreal width, int items);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QList<QWidget *> cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;
    QList<QWidget *> m_cards;
};

} // namespace ui
