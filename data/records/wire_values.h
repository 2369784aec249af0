#pragma once

// The one reader of the values that come over the wire from the backend (JSON
// numbers, texts and flags) and go back to it from the store. Integers are
// read as the integer that was written, never through a double: every qint64
// the store holds comes back exact (a sum of 9,007,199,254,740,993 stays that,
// where a double gives ...992). The sync engine, the management calls, the
// client's error bodies and the record readers all read through here.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace wire {

// A JSON number as a whole number: an integer exactly as written, a real
// rounded half away from zero; none for anything else (text included) and for
// a real outside qint64.
std::optional<qint64> whole(const QJsonValue &v);

// The same that also reads a text of a number ("12", " -7 ", "12.5"), exactly
// for any integer part that fits a qint64; none for any other value.
std::optional<qint64> wholeOrNumericText(const QJsonValue &v);

// A scalar as text: texts as they are, integers as written, reals in the
// shortest form that reads back the same, booleans "true"/"false"; null,
// absent, objects and arrays give "".
QString text(const QJsonValue &v);
// The same with objects and arrays as their compact JSON.
QString anyText(const QJsonValue &v);

// The backend's 0/1 flags: true exactly for the number 1.
bool isOne(const QJsonValue &v);

// A server row as the store takes it: integers as qint64, reals as double,
// objects and arrays as their compact JSON text, null as a null value.
QVariantMap storeRow(const QJsonObject &o);

// A store value as the wire takes it: invalid and null values as JSON null.
QJsonValue fromStore(const QVariant &v);

} // namespace wire
