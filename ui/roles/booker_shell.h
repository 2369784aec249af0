#pragma once

#include "ui/frame/shell.h"

namespace ui {

// The booking unit's home: the reservation book, the incomplete bookings
// and the settings.
class BookerPage : public Shell
{
    Q_OBJECT

public:
    explicit BookerPage(QWidget *parent = nullptr);
};

namespace booking_unit {
// The role's destinations, built once and kept for the run; other pages
// open them by key.
const Destinations &bookerDestinations();
constexpr int split = 2;
} // namespace booking_unit

} // namespace ui
