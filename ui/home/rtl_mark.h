#pragma once

#include <QChar>

namespace ui {

// The right-to-left mark: put before a figure, it keeps the digits in the
// line's own direction.
inline constexpr QChar rlm(0x200F);

} // namespace ui
