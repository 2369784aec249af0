#pragma once

#include "ui/frame/shell.h"

namespace ui {

// The meter reader's home: his day, his yearly record and the settings.
class ReaderPage : public Shell
{
    Q_OBJECT

public:
    explicit ReaderPage(QWidget *parent = nullptr);
};

namespace reader_app {
// The role's destinations, built once and kept for the run; other pages
// open them by key.
const Destinations &readerDestinations();
constexpr int split = 2;
} // namespace reader_app

} // namespace ui
