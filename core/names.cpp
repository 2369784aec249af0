#include "core/names.h"

namespace names {

QString governorate(const QString &governorate)
{
    const QString g = governorate.trimmed();
    return g.isEmpty() ? QStringLiteral("بلا محافظة") : QStringLiteral("محافظة ") + g;
}

QString bare(const QString &governorate)
{
    const QString g = governorate.trimmed();
    return g.isEmpty() ? QStringLiteral("بلا محافظة") : g;
}

QString headed(const QString &head, const QString &governorate)
{
    const QString g = governorate.trimmed();
    return g.isEmpty() ? head : head + QStringLiteral(" — ") + g;
}

QString slashed(const QString &first, const QString &second)
{
    const QString a = first.trimmed();
    const QString b = second.trimmed();
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? b : a;
    return a + QStringLiteral(" / ") + b;
}

} // namespace names
