/*
 * Counts a JSON page's rows in one pass over its bytes, tracking bracket depth and whether the
 * scan is inside a string. Only the last row's slice is then parsed, for its stamp. Each early
 * return hands back a default outline, with `rowsText` false.
 */
#include "data/cloud/page_outline.h"

#include <QChar>
#include <QJsonDocument>
#include <QJsonObject>

namespace page_outline {

Outline of(const QByteArray &body)
{
    Outline o;
    qsizetype first = 0;
    while (first < body.size() && QChar::isSpace(uchar(body.at(first))))
        ++first;
    if (first == body.size() || (body.at(first) != '[' && body.at(first) != '{'))
        return o;
    // A lone object is the one row; in an array the rows are its members.
    const int rowDepth = body.at(first) == '[' ? 1 : 0;
    int depth = 0;
    bool inText = false, escaped = false;
    qsizetype start = -1, lastStart = -1, lastEnd = -1;
    for (qsizetype i = first; i < body.size(); ++i) {
        const char c = body.at(i);
        // Brackets inside a string are text: in "a\"}" the escaped quote must not end it, or the
        // brace would lower the depth.
        if (inText) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inText = false;
            continue;
        }
        if (c == '"') {
            inText = true;
        } else if (c == '{' || c == '[') {
            if (depth == rowDepth)
                start = i;
            ++depth;
        } else if (c == '}' || c == ']') {
            // In [{"a":[1]},{}] the inner ] falls to depth 2 and is passed over; each row's }
            // falls to 1 and counts, giving 2 rows.
            if (--depth == rowDepth && start >= 0) {
                ++o.rows;
                lastStart = start;
                lastEnd = i + 1;
                start = -1;
            }
            if (depth < 0)
                return {};
        }
    }
    if (depth != 0 || inText)
        return {};
    o.rowsText = true;
    if (lastStart >= 0)
        o.last = QJsonDocument::fromJson(body.mid(lastStart, lastEnd - lastStart))
                     .object()
                     .value(QStringLiteral("server_at"))
                     .toString();
    return o;
}

} // namespace page_outline
