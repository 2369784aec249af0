// The anchor of bench_startup: the barest Qt Widgets program, linking Qt
// Widgets alone, with a window of the program's size, ended at its first
// frame.
#include "first_frame.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(1360, 860);
    first_frame::Watcher watcher;
    w.show();
    return app.exec();
}
