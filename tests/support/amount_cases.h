#pragma once

// What a person may type into any amount field, and what every one of them
// must make of it: the amount, or the refusal (empty for none; "-" for the
// field's own refusal of an empty or zero amount).
#include "core/format.h"

#include <QString>

namespace testing_support {

struct AmountCase
{
    const char *typed;
    qint64 amount; // 0 when refused
    const char *why; // the refusal, "" when taken
};

inline const AmountCase amountCases[] = {
    {"1500", 1500, ""},
    {"١٥٠٠", 1500, ""},
    {"۱۲۳۴۵", 12345, ""},
    {"9999999999999", 9999999999999, ""}, // 13 digits: the cap itself
    {"1500.50", 0, "المبلغ بالدينار كاملاً: لا فاصلة فيه ولا كسور"},
    {"1500,50", 0, "المبلغ بالدينار كاملاً: لا فاصلة فيه ولا كسور"},
    {"١٥٠٠٫٥", 0, "المبلغ بالدينار كاملاً: لا فاصلة فيه ولا كسور"},
    {"5.7e3", 0, "اكتب المبلغ بأرقامه كلها، لا بصيغة الأس"},
    {"12a", 0, "اكتب المبلغ بالأرقام وحدها"},
    {"10000000000000", 0, "المبلغ أطول من 13 رقماً — لا مبلغ بهذا الطول"},
    {"9999999999999999", 0, "المبلغ أطول من 13 رقماً — لا مبلغ بهذا الطول"},
    {"12345678901234567890", 0, "المبلغ أطول من 13 رقماً — لا مبلغ بهذا الطول"},
};

} // namespace testing_support
