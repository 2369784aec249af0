#pragma once

#include <QJsonValue>
#include <QString>

namespace standin {

// Request values are checked against the type of the column or argument
// they go into before any SQL runs: PostgreSQL's refusal of a value it cannot
// read ("invalid input syntax for type bigint: …") repeats the value in the
// database's log, and values carry names, amounts and codes. What passes here
// PostgreSQL reads; what does not is answered 400 (22P02) without the value.
// `type` is the catalogue's name of the type (format_type); types not named
// here pass as they are.

// A JSON value of a body or of a procedure's arguments.
void checkJsonValue(const QString &type, const QJsonValue &value);
// A filter's value, as text.
void checkTextValue(const QString &type, const QString &value);

} // namespace standin
