#pragma once

#include "data/records/models.h"

namespace testing_support {

// Sums by load type, in the order the sheets show them; the types not named are 0.
inline models::LoadSums sums(qint64 home, qint64 commercial = 0, qint64 agricultural = 0, qint64 government = 0,
                             qint64 industrial = 0, qint64 highCommercial = 0)
{
    models::LoadSums s;
    s.home = home;
    s.commercial = commercial;
    s.agricultural = agricultural;
    s.government = government;
    s.industrial = industrial;
    s.highCommercial = highCommercial;
    return s;
}

} // namespace testing_support
