#pragma once

#include <QString>
#include <QtGlobal>

// Modules: parts of the program that bring big libraries of their own (text
// recognition over Tesseract, the keyring over QtKeychain, ZIP archives over
// QuaZip) are built as modules beside the program's libraries and loaded at
// their first use, never at a start: a library the executable links is
// mapped and relocated before the first frame whether it is used or not.
namespace platform {

// The folder this library was loaded from, where the modules are installed.
QString moduleFolder();

// The C function `entry` of `module` (a file name without its suffix beside
// the libraries, or a path), which stays loaded for the run. Throws
// PlatformError: `missing` with the loader's reason in brackets when the
// module cannot be loaded, `foreign` (with "%1" for its file) when it holds no
// such entry. Safe to call from any thread.
QFunctionPointer moduleEntry(const QString &module, const char *entry, const QString &missing,
                             const QString &foreign);

} // namespace platform
