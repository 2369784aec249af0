/*
 * Turns the sums of a LoadSums into display lines, each a fixed Arabic name followed by the
 * formatted amount, in the order of the table.
 */
#include "ui/frame/load_details.h"

#include "core/format.h"

namespace ui {

QStringList loadDetails(const models::LoadSums &sums)
{
    const QList<QPair<QString, qint64>> parts = {
        {QStringLiteral("منزلي "), sums.home},
        {QStringLiteral("تجاري "), sums.commercial},
        {QStringLiteral("زراعي "), sums.agricultural},
        {QStringLiteral("حكومي "), sums.government},
        {QStringLiteral("صناعي (أحمال عالية) "), sums.industrial},
        {QStringLiteral("تجاري (أحمال عالية) "), sums.highCommercial},
    };
    QStringList out;
    // Only zero is skipped: a negative sum keeps its line, and all-zero sums give an empty list.
    for (const auto &p : parts)
        if (p.second != 0)
            out << p.first + format::money(p.second);
    return out;
}

} // namespace ui
