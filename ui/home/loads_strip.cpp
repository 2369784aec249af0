/*
 * Turns a month's sums into the labelled amounts of a totals strip, leaving out some classes that
 * are zero.
 */
#include "ui/home/loads_strip.h"

#include "ui/home/statement_parts.h"

using namespace Qt::StringLiterals;

namespace ui {

using models::LoadSums;
using namespace statement_parts;

QList<LabelledAmount> LoadsStrip::items(const LoadSums &sums)
{
    // These two stay even at 0, so with the whole at the end a strip has three to six entries.
    QList<LabelledAmount> out{{u"المنزلي"_s, sums.home}, {u"التجاري"_s, sums.commercial}};
    if (sums.agricultural != 0)
        out << LabelledAmount{u"الزراعي"_s, sums.agricultural};
    if (sums.government != 0)
        out << LabelledAmount{u"الحكومي"_s, sums.government};
    if (high(sums) != 0)
        out << LabelledAmount{u"الأحمال العالية"_s, high(sums)};
    out << LabelledAmount{u"الكلي"_s, sums.total()};
    return out;
}

// items() is static, so it can run before the base class is constructed.
LoadsStrip::LoadsStrip(const LoadSums &sums, QWidget *parent)
    : TotalsStrip(items(sums), {}, parent)
{
    setObjectName(QStringLiteral("LoadsStrip"));
}

} // namespace ui
