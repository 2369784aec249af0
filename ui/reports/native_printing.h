#pragma once

namespace ui {

// Makes the print dialog the default of platform::printing(). The program's
// entry calls it among the platform plug-ins; tests keep their fakes.
void registerDialogPrinting();

} // namespace ui
