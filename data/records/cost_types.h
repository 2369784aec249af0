#pragma once

#include "data/records/models.h"

#include <QList>
#include <QString>

namespace models {

// One kind of cost a branch charges, with its default part amounts. The
// catalogue is built into the program; a cost stores only `type`.
struct CostType
{
    int type = 0;
    QString label;
    CostGroup group = CostGroup::service;
    QString meterSize;  // "20-80", "30-90", empty for services
    PartAmounts parts;  // only the parts that apply

    qint64 total() const;
    // "غلق" for the four account closings, so they are counted together.
    QString countLabel() const;

    // The entry of `code`; the cost difference (the last entry) for a code
    // the catalogue does not hold.
    static const CostType &of(int code);

    bool operator==(const CostType &other) const = default;
};

// The 22 cost types in display order; built once, shared, immutable.
const QList<CostType> &costTypes();

// Arabic text folded for searching: marks and tatweel dropped, alef forms,
// teh marbuta, alef maksura and hamza seats unified, then lower case.
QString foldArabic(const QString &text);

// Entries, in catalogue order, whose folded label and group label hold every
// word of the query; all of them for a query without words.
QList<CostType> searchCostTypes(const QString &query);

} // namespace models
