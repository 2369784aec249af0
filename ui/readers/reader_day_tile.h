#pragma once

#include "data/records/bills.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace ui {

class Chip;

// The card of one meter reader's day: title, the chips of violations, pay
// kind and status, the date and bill count, the day's total and a trailing
// control (a chevron by default). Tappable only with an `onTap`.
class ReaderDayTile : public QWidget
{
    Q_OBJECT

public:
    ReaderDayTile(const models::ReaderDay &day, const std::optional<QString> &name = std::nullopt,
                  std::function<void()> onTap = {}, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    static QColor statusColor(models::DayStatus status);
    QString title() const;
    QString detailText() const;
    QList<Chip *> chips() const { return m_chips; }
    bool tappable() const { return bool(m_onTap); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    models::ReaderDay m_day;
    std::optional<QString> m_name;
    std::function<void()> m_onTap;
    QList<Chip *> m_chips;
};

} // namespace ui
