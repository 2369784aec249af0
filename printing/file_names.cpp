/*
 * Turns a name into one that can be saved as a file by swapping unwanted characters for
 * underscores.
 */
#include "printing/file_names.h"

namespace reports {

QString safeFileName(const QString &name)
{
    static const QString forbidden = QStringLiteral("/\\<>:\"|?*");
    QString out = name;
    for (QChar &c : out)
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    const auto trimmable = [](QChar c) { return c == QLatin1Char('.') || c.isSpace(); };
    for (qsizetype i = 0; i < out.size() && trimmable(out[i]); ++i)
        out[i] = QLatin1Char('_');
    for (qsizetype i = out.size() - 1; i >= 0 && trimmable(out[i]); --i)
        out[i] = QLatin1Char('_');
    // Characters are replaced one for one, so only an empty input is empty here; "..." becomes
    // "___".
    return out.isEmpty() ? QStringLiteral("varnod") : out;
}

} // namespace reports
