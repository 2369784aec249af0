/*
 * Builds the Arabic labels for governorates and branches. A governorate of blanks counts as
 * missing, and then a fixed phrase stands in or the separator goes with it, so no dash or slash is
 * left hanging.
 */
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

QString branch(const QString &name)
{
    const QString n = name.trimmed();
    const QString word = QStringLiteral("فرع");
    // The space keeps a longer word that only begins with these letters from passing as the
    // prefix.
    if (n == word || n.startsWith(word + u' '))
        return n;
    return word + u' ' + n;
}

QString bareBranch(const QString &name)
{
    QString text = name.trimmed();
    // Each prefix is tried once, on what the one before left: "مبيعات فرع الميمونة" loses the
    // second, then the third.
    for (const QString &prefix : {QStringLiteral("فرع مبيعات "), QStringLiteral("مبيعات "), QStringLiteral("فرع ")}) {
        if (text.startsWith(prefix))
            text = text.mid(prefix.size()).trimmed();
    }
    return text;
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
