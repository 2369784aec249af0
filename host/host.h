#pragma once

#include "host/engine.h"
#include "host/os.h"

#include <string>
#include <vector>

namespace host {

// The program's entry, over os(): loads the application library from the
// executable's own "data" folder, prepares the process, opens the main window
// and runs the message loop. The exit code: 0 after the window was closed,
// 1 when the library, the window or the engine could not be started.
int entry();

// A new console for a program started under a debugger; `engine` (may be
// null) resyncs its output streams onto it.
void openConsole(const Engine *engine);

// The command-line arguments without the program name, each in UTF-8; an
// argument that cannot be converted stays as an empty text.
std::vector<std::string> commandArguments();

// Strict UTF-16 to UTF-8 of a zero-ended text of at most 32767 units (a
// longer one is cut there). None, an invalid text (a lone surrogate) or an
// empty one give the empty text.
std::string toUtf8(const char16_t *text);

// The folder "data" beside the executable at `modulePath`; empty when the
// path names no folder.
std::u16string dataFolderOf(const std::u16string &modulePath);

// The project the engine is started with, from the data folder.
Project projectFrom(const std::u16string &dataFolder, std::vector<std::string> arguments);

} // namespace host
