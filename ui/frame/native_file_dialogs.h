#pragma once

namespace ui {

// Makes QFileDialog the default of platform::fileDialogs(). The program's
// entry calls it among the platform plug-ins; tests keep their fakes.
void registerNativeFileDialogs();

} // namespace ui
