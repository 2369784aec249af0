#pragma once

#include "data/cloud/cloud.h"

#include <QWidget>

namespace ui {

// One sign-in or sign-out of the log: a tinted device badge, the action and
// its time, and a muted line of what is known of the device.
class EventCard : public QWidget
{
    Q_OBJECT

public:
    EventCard(const SignInEvent &event, bool showUser, QWidget *parent = nullptr);
    // "دخول" or "خروج".
    static QString actionText(const SignInEvent &event);
    // The known parts of the device line, joined.
    static QString detailText(const SignInEvent &event, bool showUser);
    static QColor colorOf(const SignInEvent &event);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace ui
