#pragma once

#include <QDir>
#include <QString>

namespace format {

// A file or folder path inside an Arabic sentence: always left to right
// (U+2066 … U+2069) with the platform's separators, so its pieces keep their
// order whatever language its folder names are in. The path's counterpart
// of isolate (core/format.h), which lets an outside name take its own
// direction.
inline QString isolatePath(const QString &path)
{
    return QChar(0x2066) + QDir::toNativeSeparators(path) + QChar(0x2069);
}

} // namespace format
