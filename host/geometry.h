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

struct Area
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Area &) const = default;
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

// The Linux window's place (its content, without the frame) on a desktop
// whose available area (less panels and docks) is `area`, the window
// manager's frame adding `frame` (left, top, right, bottom): `wanted` at
// kWindowOrigin where the framed window fits there; else `wanted` cut to
// what the area holds, centred in it. A size wanted (the default or one
// remembered) never makes the window larger than the area.
struct Margins
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

constexpr Area fitWindow(Area area, Margins frame, Size wanted = kWindowSize)
{
    const int roomW = area.width - frame.left - frame.right;
    const int roomH = area.height - frame.top - frame.bottom;
    if (kWindowOrigin.x + frame.left + wanted.width + frame.right <= area.width &&
        kWindowOrigin.y + frame.top + wanted.height + frame.bottom <= area.height)
        return {area.x + kWindowOrigin.x + frame.left, area.y + kWindowOrigin.y + frame.top, wanted.width,
                wanted.height};
    const int w = wanted.width < roomW ? wanted.width : roomW;
    const int h = wanted.height < roomH ? wanted.height : roomH;
    return {area.x + frame.left + (roomW - w) / 2, area.y + frame.top + (roomH - h) / 2, w, h};
}

} // namespace host
