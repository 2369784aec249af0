#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The rules that cut every register's reservation book: slot size and step
// for all registers and per register, spares per property kind, the blocks
// of a register, and per-account spares. They travel as one JSON text.
namespace reservation_book {

// A small map that keeps its keys in insertion order: the stored text lists
// its members in the map's order, and the kinds come in their table order.
template <typename T>
class KeyedList
{
public:
    using Entry = std::pair<QString, T>;

    KeyedList() = default;
    KeyedList(std::initializer_list<Entry> entries)
    {
        for (const Entry &e : entries)
            insert(e.first, e.second);
    }

    // Sets the value of `key` in place, or appends it.
    void insert(const QString &key, const T &value)
    {
        for (Entry &e : m_entries) {
            if (e.first == key) {
                e.second = value;
                return;
            }
        }
        m_entries.append({key, value});
    }
    void remove(const QString &key)
    {
        m_entries.removeIf([&](const Entry &e) { return e.first == key; });
    }
    const T *find(const QString &key) const
    {
        for (const Entry &e : m_entries) {
            if (e.first == key)
                return &e.second;
        }
        return nullptr;
    }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    T value(const QString &key, const T &fallback = T()) const
    {
        const T *v = find(key);
        return v ? *v : fallback;
    }
    QStringList keys() const
    {
        QStringList out;
        for (const Entry &e : m_entries)
            out.append(e.first);
        return out;
    }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    bool operator==(const KeyedList &other) const = default;

private:
    QList<Entry> m_entries;
};

// Serials per slot and the distance between its places.
struct SlotRule
{
    int size = 20;
    int step = 4;

    // size / step, whole.
    int placesPerSlot() const;
    // placesPerSlot() - 1, and 0 below two places.
    int sparesPerAccount() const;

    // Absent or null members take 20 and 4; values below 1 become 1.
    static SlotRule fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const SlotRule &other) const = default;
};

// One property kind a booking is made for.
struct PropertyKind
{
    QString key;   // stored
    QString label; // shown and printed
    int spares;    // default spares after the first account
};

// home, shop, gov, farm, industry.
const QList<PropertyKind> &propertyKinds();
// The label of a kind key; the key itself when it names no kind.
QString propertyKindLabel(const QString &key);
// "shop" and "industry" go to shop parts first.
bool isShopKind(const QString &key);

// One part of a block.
struct BlockPart
{
    int from = 0;
    int to = 0;
    QString name = QStringLiteral("تجاري");
    bool shop = true;
    int spares = 9;
    int step = 4;

    // Throws RepoError when "from" or "to" is missing.
    static BlockPart fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const BlockPart &other) const = default;
};

// One block of a register. Its home areas are the stretches no part covers.
struct BookBlock
{
    QString prefix;
    QString name;
    int from = 0;
    int to = 0;
    std::optional<int> homeSpares;
    std::optional<int> homeStep;
    QList<BlockPart> parts; // "shops" in the stored form

    // Throws RepoError when "prefix", "from" or "to" is missing.
    static BookBlock fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const BookBlock &other) const = default;
};

// All book rules of the system.
struct SlotSettings
{
    SlotRule all;
    KeyedList<SlotRule> registers;  // by six-digit register prefix
    KeyedList<int> extras = defaultExtras();
    QList<BookBlock> blocks;
    KeyedList<int> spares; // by twelve-digit account

    static KeyedList<int> defaultExtras();

    // No or empty text gives the defaults. Throws RepoError for a text that
    // is no JSON object or a block without its required members. Sizes and
    // steps below 1 are raised to 1, spares below 0 to 0, so a bad rule
    // from the backend can neither divide by zero nor loop.
    static SlotSettings decode(const std::optional<QString> &text);
    // The same from the object the backend keeps.
    static SlotSettings fromJson(const QJsonObject &root);
    // The compact JSON text, members in their fixed order.
    QString encode() const;
    // The same content as an object, for the backend's remote procedure.
    QJsonObject toJson() const;

    SlotRule ruleFor(const QString &prefix) const;
    QList<BookBlock> blocksFor(const QString &prefix) const;
    // Spares of a kind; 4 for a kind not in the map.
    int extrasFor(const QString &kind) const;
    SlotSettings copyWith(const KeyedList<int> &newSpares) const;

    bool operator==(const SlotSettings &other) const = default;
};

// The rule whose slot holds exactly spares + 1 places: size step x (spares+1).
SlotRule spareRule(int spares, int step);

} // namespace reservation_book
