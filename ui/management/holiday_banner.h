#pragma once

#include "data/records/server_records.h"

#include <QWidget>

class QLabel;

namespace ui {

// The banner of a holiday in force: "وضع العطلة مفعّل", its note, its last
// day, and that its days are not counted late.
class HolidayBanner : public QWidget
{
    Q_OBJECT

public:
    explicit HolidayBanner(const models::Holiday &holiday, QWidget *parent = nullptr);
    static QString textFor(const models::Holiday &holiday);
    QString text() const;
    void setHoliday(const models::Holiday &holiday);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace ui
