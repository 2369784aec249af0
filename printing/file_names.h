#pragma once

#include <QString>

namespace reports {

// A file name for saving: separators, <>:"|?*, control characters and
// leading or trailing dots and spaces become "_"; nothing left gives
// "varnod". Builders may put typed text (a seal number) into file names.
QString safeFileName(const QString &name);

} // namespace reports
