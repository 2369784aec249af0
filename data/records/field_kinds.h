#pragma once

// The field readers of record readers, one per kind of field, written once
// for a store row (`QVariantMap`, column -> value) and a server object
// (`QJsonObject`) alike: `models::field` (models.h) and `models::json`
// (server_records.h) are these for their kind of object. A missing key and a
// NULL (or JSON null) are absent; a present value of the wrong kind fails with
// a ReadError. Only for the record readers' own files.

#include "data/records/models.h"
#include "data/records/wire_values.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace models::field_kinds {

// What the readers need to know of a value, by the kind of object it came
// from.
template<typename Object> struct Source;

template<> struct Source<QVariantMap>
{
    static constexpr const char *whole = "عدداً صحيحاً";
    static bool missing(const QVariant &v) { return !v.isValid() || v.isNull(); }
    static bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString; }
    // Money and counts: SQLite hands them over as integers.
    static std::optional<qint64> wholeOf(const QVariant &v)
    {
        if (!field::isInteger(v))
            return std::nullopt;
        return v.toLongLong();
    }
};

template<> struct Source<QJsonObject>
{
    static constexpr const char *whole = "رقماً";
    static bool missing(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }
    static bool isText(const QJsonValue &v) { return v.isString(); }
    // An integer exactly as written, a real rounded half away from zero.
    static std::optional<qint64> wholeOf(const QJsonValue &v) { return wire::whole(v); }
};

template<typename Object, typename Value> QString textValue(const Value &v, const QString &key)
{
    if (!Source<Object>::isText(v))
        field::fail(key, "نصاً");
    return v.toString();
}

template<typename Object, typename Value> qint64 wholeValue(const Value &v, const QString &key)
{
    const std::optional<qint64> n = Source<Object>::wholeOf(v);
    if (!n)
        field::fail(key, Source<Object>::whole);
    return *n;
}

// What `read` makes of the value, or none for a missing or NULL one.
template<typename Object, typename Read>
auto unlessAbsent(const Object &o, const QString &key, Read read) -> std::optional<decltype(read(o.value(key), key))>
{
    const auto v = o.value(key);
    if (Source<Object>::missing(v))
        return std::nullopt;
    return read(v, key);
}

template<typename Object> bool absent(const Object &o, const QString &key)
{
    return Source<Object>::missing(o.value(key));
}

// Texts.
template<typename Object> QString text(const Object &o, const QString &key)
{
    return textValue<Object>(o.value(key), key);
}

template<typename Object> std::optional<QString> textOrAbsent(const Object &o, const QString &key)
{
    return unlessAbsent(o, key, [](const auto &v, const QString &k) { return textValue<Object>(v, k); });
}

template<typename Object> QString textOr(const Object &o, const QString &key, const QString &fallback)
{
    return textOrAbsent(o, key).value_or(fallback);
}

// Whole numbers: money and counts.
template<typename Object> qint64 whole(const Object &o, const QString &key)
{
    return wholeValue<Object>(o.value(key), key);
}

template<typename Object> std::optional<qint64> wholeOrAbsent(const Object &o, const QString &key)
{
    return unlessAbsent(o, key, [](const auto &v, const QString &k) { return wholeValue<Object>(v, k); });
}

template<typename Object> qint64 wholeOr(const Object &o, const QString &key, qint64 fallback)
{
    return wholeOrAbsent(o, key).value_or(fallback);
}

// A required ISO stamp (see field::parseIso), in local time.
template<typename Object> QDateTime localTime(const Object &o, const QString &key)
{
    const std::optional<QDateTime> t = field::parseIso(text(o, key));
    if (!t)
        field::fail(key, "وقتاً مقروءاً");
    return t->toLocalTime();
}

} // namespace models::field_kinds

// The text readers of one kind of object, in the namespace that names them
// for it.
#define MODELS_TEXT_READERS(Object)                                                                                \
    bool absent(const Object &o, const QString &key) { return field_kinds::absent(o, key); }                       \
    QString text(const Object &o, const QString &key) { return field_kinds::text(o, key); }                        \
    std::optional<QString> textOrAbsent(const Object &o, const QString &key)                                       \
    {                                                                                                              \
        return field_kinds::textOrAbsent(o, key);                                                                  \
    }                                                                                                              \
    QString textOr(const Object &o, const QString &key, const QString &fallback)                                   \
    {                                                                                                              \
        return field_kinds::textOr(o, key, fallback);                                                              \
    }
