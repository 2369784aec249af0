// The Windows program: the host's logic over the real Windows calls.
#include "host/host.h"
#include "host/os_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    host::WindowsOs os;
    host::setOs(&os);
    return host::entry();
}
