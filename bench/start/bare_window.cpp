// The anchor of bench_startup: the barest Qt Widgets program, linking Qt
// Widgets alone, with a window of the program's size, ended at its first
// frame.
#include "first_frame.h"

int main(int argc, char **argv)
{
    return first_frame::bareWindow(argc, argv);
}
