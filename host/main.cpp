#include "app/main.h"

// The program's own process: everything it does lives in the app library.
int main(int argc, char **argv) { return varnodMain(argc, argv); }
