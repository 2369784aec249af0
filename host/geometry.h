#pragma once

// The main window's place and size in logical pixels (96 DPI), shared by the
// Windows host and the Linux window: each scales it by the monitor's DPI.
namespace host {

struct Point
{
    int x = 0;
    int y = 0;
    bool operator==(const Point &) const = default;
};

struct Size
{
    int width = 0;
    int height = 0;
    bool operator==(const Size &) const = default;
};

inline constexpr Point kWindowOrigin{40, 40};
inline constexpr Size kWindowSize{1360, 860};
inline constexpr char kWindowTitle[] = "Varnod";

// `logical` × dpi / 96 cut toward zero, in whole numbers so that 120 and
// 144 DPI give exact sizes.
constexpr int scaleToDpi(int logical, unsigned dpi)
{
    return static_cast<int>(static_cast<long long>(logical) * static_cast<long long>(dpi) / 96);
}

} // namespace host
