#pragma once

#include "ui/management/admin_overview.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace ui {

class ElidedLabel;

namespace dashboard {

// One line of the ranking: rank disc, name, amount, percent, a bar.
class RankLine : public QWidget
{
    Q_OBJECT

public:
    explicit RankLine(QWidget *parent = nullptr);
    void set(int rank, const RankRow &row, const QColor &color);
    QString name() const;
    QString percentText() const;
    qreal barTarget() const { return m_target; }
    int rank() const { return m_rank; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rank = 0;
    qint64 m_amount = 0;
    QColor m_color;
    QLayout *m_row; // a wrapping row of the pairs; the back strip one line
    ElidedLabel *m_name;
    QLabel *m_money;
    QLabel *m_percent;
    qreal m_bar = 0;
    qreal m_target = 0;
    bool m_placed = false;
    QVariantAnimation *m_anim;
};

} // namespace dashboard

} // namespace ui
