#pragma once

#include <QString>

// Sentences that name a governorate read whole when an account has none
// (the first administrator is made before any governorate is chosen).
namespace names {

// "محافظة البصرة", or "بلا محافظة" when there is none.
QString governorate(const QString &governorate);
// "البصرة" (the name alone, where a line names it in passing), or
// "بلا محافظة" when there is none.
QString bare(const QString &governorate);
// "حسابات الأفرع — البصرة", or the head alone when there is none.
QString headed(const QString &head, const QString &governorate);
// "فرع الميمونة": the word once, the name as it is when it already leads
// with it ("فرع مبيعات الميمونة").
QString branch(const QString &name);
// The name without the words "فرع مبيعات ", "مبيعات " and "فرع " (in that
// order, each only when it leads): "الميمونة".
QString bareBranch(const QString &name);
// "الشركة / البصرة": either part may be missing, and then so is the slash.
QString slashed(const QString &first, const QString &second);

} // namespace names
