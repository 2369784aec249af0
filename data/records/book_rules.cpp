/*
 * Moves the booking rules between their stored JSON text and typed values, and answers which slot
 * rule, blocks and spares apply. Reading runs from decode to fromJson, which hands nested objects
 * to the reader of their own type; there optional numbers take a default or stay unset, low ones
 * are raised, and a missing required member throws RepoError. Writing runs through encode and
 * JsonWriter, which appends members in a fixed order, and the object form is parsed back from that
 * same text. A new member therefore needs a place in the reader and in the hand-written writer.
 */
#include "data/records/book_rules.h"

#include "data/records/wire_values.h"
#include "data/store/repo_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace reservation_book {

namespace {

const QString badRules = QStringLiteral("قواعد دفتر الحجز المخزونة غير صالحة");

// A JSON number as a whole number, fractions cut toward zero; none for
// absent, null or non-numbers.
std::optional<int> intOf(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = std::trunc(v.toDouble());
    // NaN fails both range comparisons below and would reach the cast, so it is turned away first.
    if (std::isnan(d))
        return std::nullopt;
    // Casting a double outside int's range is undefined in C++, so large values stop at the
    // limits: 3e9 becomes 2147483647 and -3e9 becomes -2147483648.
    if (d >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (d <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(d);
}

int atLeast(int value, int floor) { return value < floor ? floor : value; }

// Throws for a member of the wrong type as well as for a missing one: the text "5" is no JSON
// number and fails just as null does.
int requiredInt(const QJsonObject &json, const char *key)
{
    const std::optional<int> v = intOf(json.value(QLatin1String(key)));
    if (!v)
        throw RepoError(badRules);
    return *v;
}

// A wrong type counts as absent here, so the caller's default also covers a size stored as text.
std::optional<int> optionalInt(const QJsonObject &json, const char *key) { return intOf(json.value(QLatin1String(key))); }

// Written by hand because QJsonObject sorts its keys and the stored text
// keeps a fixed member order.
class JsonWriter
{
public:
    // Settles the comma owed to the previous sibling, then marks the new container as empty. For
    // {"size":20,"step":4} the brace sets m_first, "size" and 20 go out without a comma, 20 clears
    // the flag, and "step" is then preceded by one.
    void beginObject() { separate(); m_out += QLatin1Char('{'); m_first = true; }
    // Closing clears m_first even for an empty container, because the parent now holds an element.
    // That is why one flag is enough and no stack of nesting levels is kept.
    void endObject() { m_out += QLatin1Char('}'); m_first = false; }
    void beginArray() { separate(); m_out += QLatin1Char('['); m_first = true; }
    void endArray() { m_out += QLatin1Char(']'); m_first = false; }
    void key(const QString &name)
    {
        separate();
        writeString(name);
        m_out += QLatin1Char(':');
        m_first = true; // the value follows without a comma
    }
    void value(int v) { separate(); m_out += QString::number(v); m_first = false; }
    // Text has to arrive as a QString: a bare string literal would convert to bool, land in this
    // overload and be written as true.
    void value(bool v) { separate(); m_out += v ? QLatin1String("true") : QLatin1String("false"); m_first = false; }
    void value(const QString &v) { separate(); writeString(v); m_first = false; }
    template <typename T>
    void member(const char *name, const T &v)
    {
        key(QLatin1String(name));
        value(v);
    }
    QString text() const { return m_out; }

private:
    // Clears the flag as it goes, so it must run once per element; a second call would add a comma
    // in front of the same element.
    void separate()
    {
        if (!m_first)
            m_out += QLatin1Char(',');
        m_first = false;
    }
    void writeString(const QString &s)
    {
        m_out += QLatin1Char('"');
        for (QChar c : s) {
            const char16_t u = c.unicode();
            switch (u) {
            case u'"': m_out += QLatin1String("\\\""); break;
            case u'\\': m_out += QLatin1String("\\\\"); break;
            case u'\b': m_out += QLatin1String("\\b"); break;
            case u'\f': m_out += QLatin1String("\\f"); break;
            case u'\n': m_out += QLatin1String("\\n"); break;
            case u'\r': m_out += QLatin1String("\\r"); break;
            case u'\t': m_out += QLatin1String("\\t"); break;
            default:
                if (u < 0x20)
                    m_out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
                else
                    m_out += c;
            }
        }
        m_out += QLatin1Char('"');
    }

    QString m_out;
    // True while the next thing written is the first in its container or the value right after a
    // key.
    bool m_first = true;
};

void writeRule(JsonWriter &w, const SlotRule &rule)
{
    w.beginObject();
    w.member("size", rule.size);
    w.member("step", rule.step);
    w.endObject();
}

void writePart(JsonWriter &w, const BlockPart &p)
{
    w.beginObject();
    w.member("from", p.from);
    w.member("to", p.to);
    w.member("name", p.name);
    w.member("shop", p.shop);
    w.member("spares", p.spares);
    w.member("step", p.step);
    w.endObject();
}

// Unset home values are left out instead of being written as null or a default, so reading the
// text back leaves them unset again. "shops" is written even without parts, as an empty array.
void writeBlock(JsonWriter &w, const BookBlock &b)
{
    w.beginObject();
    w.member("prefix", b.prefix);
    w.member("name", b.name);
    w.member("from", b.from);
    w.member("to", b.to);
    if (b.homeSpares)
        w.member("home_spares", *b.homeSpares);
    if (b.homeStep)
        w.member("home_step", *b.homeStep);
    w.key(QStringLiteral("shops"));
    w.beginArray();
    for (const BlockPart &p : b.parts)
        writePart(w, p);
    w.endArray();
    w.endObject();
}

void writeInts(JsonWriter &w, const KeyedList<int> &map)
{
    w.beginObject();
    for (const auto &[k, v] : map) {
        w.key(k);
        w.value(v);
    }
    w.endObject();
}

// The prefix is kept as text whatever JSON type carried it.
QString textOf(const QJsonValue &v)
{
    // Absent, null, array and object values are refused, which makes the prefix a required member.
    if (!v.isString() && !v.isDouble() && !v.isBool())
        throw RepoError(badRules);
    return wire::text(v);
}

} // namespace

// The fields can be set without going through fromJson, so the step is floored again before the
// division. The remainder is dropped: size 22 with step 4 gives 5 places.
int SlotRule::placesPerSlot() const { return size / atLeast(step, 1); }

// The default rule, 20 by 4, has 5 places and so 4 spares. A size below the step has 0 places,
// where plain subtraction would give -1.
int SlotRule::sparesPerAccount() const
{
    const int places = placesPerSlot();
    return places < 2 ? 0 : places - 1;
}

// The default is applied before the floor: an absent size becomes 20, while a stored 0 is a value
// of its own and becomes 1. An empty object yields the default rule.
SlotRule SlotRule::fromJson(const QJsonObject &json)
{
    SlotRule rule;
    rule.size = atLeast(optionalInt(json, "size").value_or(20), 1);
    rule.step = atLeast(optionalInt(json, "step").value_or(4), 1);
    return rule;
}

QJsonObject SlotRule::toJson() const
{
    return QJsonObject{{QStringLiteral("size"), size}, {QStringLiteral("step"), step}};
}

// Built on the first call and kept for the program's run. The order matters, since defaultExtras
// copies it and encode writes the extras in it. The keys appear in the stored text, so changing
// one orphans the values stored under it.
const QList<PropertyKind> &propertyKinds()
{
    static const QList<PropertyKind> kinds{
        {QStringLiteral("home"), QStringLiteral("سكني"), 4},
        {QStringLiteral("shop"), QStringLiteral("تجاري"), 9},
        {QStringLiteral("gov"), QStringLiteral("حكومي"), 4},
        {QStringLiteral("farm"), QStringLiteral("زراعي"), 4},
        {QStringLiteral("industry"), QStringLiteral("صناعي"), 9},
    };
    return kinds;
}

QString propertyKindLabel(const QString &key)
{
    for (const PropertyKind &k : propertyKinds()) {
        if (k.key == key)
            return k.label;
    }
    return key;
}

bool isShopKind(const QString &key) { return key == QLatin1String("shop") || key == QLatin1String("industry"); }

// A name or shop of the wrong type leaves the struct's initial value in place. The fallbacks for
// spares and step are repeated here, so they have to change together with the struct's
// initialisers.
BlockPart BlockPart::fromJson(const QJsonObject &json)
{
    BlockPart p;
    p.from = requiredInt(json, "from");
    p.to = requiredInt(json, "to");
    const QJsonValue name = json.value(QLatin1String("name"));
    if (name.isString())
        p.name = name.toString();
    const QJsonValue shop = json.value(QLatin1String("shop"));
    if (shop.isBool())
        p.shop = shop.toBool();
    p.spares = atLeast(optionalInt(json, "spares").value_or(9), 0);
    p.step = atLeast(optionalInt(json, "step").value_or(4), 1);
    return p;
}

QJsonObject BlockPart::toJson() const
{
    return QJsonObject{
        {QStringLiteral("from"), from},     {QStringLiteral("to"), to},         {QStringLiteral("name"), name},
        {QStringLiteral("shop"), shop},     {QStringLiteral("spares"), spares}, {QStringLiteral("step"), step},
    };
}

BookBlock BookBlock::fromJson(const QJsonObject &json)
{
    BookBlock b;
    b.prefix = textOf(json.value(QLatin1String("prefix")));
    const QJsonValue name = json.value(QLatin1String("name"));
    if (name.isString())
        b.name = name.toString();
    b.from = requiredInt(json, "from");
    b.to = requiredInt(json, "to");
    // Unset stays distinct from zero: an absent "home_spares" leaves the optional empty, while a
    // stored -3 becomes a real 0.
    if (const auto spares = optionalInt(json, "home_spares"))
        b.homeSpares = atLeast(*spares, 0);
    if (const auto step = optionalInt(json, "home_step"))
        b.homeStep = atLeast(*step, 1);
    // An element that is no object turns into an empty one, whose missing "from" throws, so one
    // bad part rejects the whole block. A missing "shops" simply reads as no parts.
    for (const QJsonValue &part : json.value(QLatin1String("shops")).toArray())
        b.parts.append(BlockPart::fromJson(part.toObject()));
    return b;
}

// SlotSettings::toJson does not come through here but through encode, so the members listed here
// and in writeBlock have to be kept the same.
QJsonObject BookBlock::toJson() const
{
    QJsonObject o{
        {QStringLiteral("prefix"), prefix},
        {QStringLiteral("name"), name},
        {QStringLiteral("from"), from},
        {QStringLiteral("to"), to},
    };
    if (homeSpares)
        o.insert(QStringLiteral("home_spares"), *homeSpares);
    if (homeStep)
        o.insert(QStringLiteral("home_step"), *homeStep);
    QJsonArray shops;
    for (const BlockPart &p : parts)
        shops.append(p.toJson());
    o.insert(QStringLiteral("shops"), shops);
    return o;
}

KeyedList<int> SlotSettings::defaultExtras()
{
    KeyedList<int> extras;
    for (const PropertyKind &k : propertyKinds())
        extras.insert(k.key, k.spares);
    return extras;
}

SlotSettings SlotSettings::decode(const std::optional<QString> &text)
{
    // Default-constructed settings already carry the extras of defaultExtras(), so a system
    // without stored rules still has spares for each kind in the table.
    if (!text || text->isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw RepoError(badRules);
    return fromJson(doc.object());
}

SlotSettings SlotSettings::fromJson(const QJsonObject &root)
{
    SlotSettings s;
    s.all = SlotRule::fromJson(root.value(QLatin1String("all")).toObject());
    const QJsonObject registers = root.value(QLatin1String("registers")).toObject();
    // A register's rule takes nothing from "all": one that stores only size 40 gets step 4, even
    // when "all" has step 5.
    for (auto it = registers.begin(); it != registers.end(); ++it)
        s.registers.insert(it.key(), SlotRule::fromJson(it.value().toObject()));
    const QJsonObject extras = root.value(QLatin1String("extras")).toObject();
    // The extras start out as the defaults and stored entries overwrite them in place, so {"shop":
    // 12} changes shop alone and home stays 4. An entry that is no number is skipped and keeps its
    // default.
    for (auto it = extras.begin(); it != extras.end(); ++it) {
        if (const auto n = intOf(it.value()))
            s.extras.insert(it.key(), atLeast(*n, 0));
    }
    for (const QJsonValue &block : root.value(QLatin1String("blocks")).toArray())
        s.blocks.append(BookBlock::fromJson(block.toObject()));
    const QJsonObject spares = root.value(QLatin1String("spares")).toObject();
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (const auto n = intOf(it.value()))
            s.spares.insert(it.key(), atLeast(*n, 0));
    }
    return s;
}

// Default settings come out as
// {"all":{"size":20,"step":4},"registers":{},"extras":{"home":4,"shop":9,"gov":4,"farm":4,"industry":9},"blocks":[],"spares":{}}.
QString SlotSettings::encode() const
{
    JsonWriter w;
    w.beginObject();
    w.key(QStringLiteral("all"));
    writeRule(w, all);
    w.key(QStringLiteral("registers"));
    w.beginObject();
    for (const auto &[prefix, rule] : registers) {
        w.key(prefix);
        writeRule(w, rule);
    }
    w.endObject();
    w.key(QStringLiteral("extras"));
    writeInts(w, extras);
    w.key(QStringLiteral("blocks"));
    w.beginArray();
    for (const BookBlock &b : blocks)
        writeBlock(w, b);
    w.endArray();
    w.key(QStringLiteral("spares"));
    writeInts(w, spares);
    w.endObject();
    return w.text();
}

// Parsing the text of encode() keeps both forms equal in content without a second list of members;
// only the member order is lost, because the object sorts its keys.
QJsonObject SlotSettings::toJson() const
{
    return QJsonDocument::fromJson(encode().toUtf8()).object();
}

// A register's own rule replaces the general one as a whole; size and step are not mixed from
// both.
SlotRule SlotSettings::ruleFor(const QString &prefix) const { return registers.value(prefix, all); }

// Several blocks may share a prefix. They keep their stored order, and a prefix without blocks
// gives an empty list.
QList<BookBlock> SlotSettings::blocksFor(const QString &prefix) const
{
    QList<BookBlock> out;
    for (const BookBlock &b : blocks) {
        if (b.prefix == prefix)
            out.append(b);
    }
    return out;
}

int SlotSettings::extrasFor(const QString &kind) const { return extras.value(kind, 4); }

SlotSettings SlotSettings::copyWith(const KeyedList<int> &newSpares) const
{
    SlotSettings s = *this;
    s.spares = newSpares;
    return s;
}

// The inverse of sparesPerAccount: 9 spares at step 4 give size 4 x 10 = 40, which is 10 places
// and 9 spares again. With 0 spares the size equals the step, leaving a single place.
SlotRule spareRule(int spares, int step)
{
    const int st = atLeast(step, 1);
    return SlotRule{st * (atLeast(spares, 0) + 1), st};
}

} // namespace reservation_book
