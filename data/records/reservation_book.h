#pragma once

#include "data/records/book_rules.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace reservation_book {

// The state of one serial in a register's book.
enum class PlaceKind {
    reserved, // the serial is reserved
    kept,     // free, but one of the own places of a plot
    free,     // free and kept for no plot
    between,  // off its slot's step grid: never handed out
};

// A stretch of serials cut under one rule.
struct BookSegment
{
    int from = 0;
    int to = 0;
    SlotRule rule;
    std::optional<QString> block; // name of the block it lies in
    QString label;                // part name, or "منزلي" for home stretches
    bool shop = false;
    int spares() const;
};

// Where a suggested or tapped place comes from.
enum class PickFrom {
    own,       // a place of the parent account's own plot
    neighbour, // a spare place of another property's plot
    free,      // a place of a slot of no plot, or of a new plot
};

// One account of a booking under way.
struct Pick
{
    int serial = 0;
    PickFrom source = PickFrom::free;
    std::optional<int> owner; // borrowed place: parent serial of the plot lent from
    bool operator==(const Pick &other) const = default;
};

// Ordered serial -> number pairs; a later value for the same key replaces the
// earlier one in its original position.
using SerialMap = QList<QPair<int, int>>;

// The computed reservation book of one account register: segments, slots,
// places and the plots kept for properties. A write to the reservations is
// taken in place by replaceRows (the own places of a plot are cached on first
// use).
class RegisterBook
{
public:
    RegisterBook(const QString &prefix, int from, int to, const SlotRule &rule, const QSet<int> &reserved,
                 const QSet<int> &pending, const QList<BookBlock> &blocks = {}, const SerialMap &plotSlots = {},
                 const SerialMap &spares = {});

    const QString &prefix() const { return m_prefix; }
    int from() const { return m_from; }
    int to() const { return m_to; }
    const SlotRule &rule() const { return m_rule; }
    const QSet<int> &reserved() const { return m_reserved; }
    const QSet<int> &pending() const { return m_pending; }
    const QList<BookSegment> &segments() const { return m_segments; }
    const std::vector<int> &slotStarts() const { return m_slotStarts; }
    const std::vector<int> &slotEnds() const { return m_slotEnds; }
    const std::vector<int> &slotSegments() const { return m_slotSegments; }
    int slotCount() const { return int(m_slotStarts.size()); }
    // First slot of a stored plot -> width in slots, in insertion order.
    const SerialMap &widths() const { return m_widths; }
    // First slot of a plot with a spares override -> places it keeps.
    const QHash<int, int> &placeCaps() const { return m_placeCaps; }

    int slotOf(int serial) const;
    int slotStart(int slot) const;
    int slotEnd(int slot) const;
    bool onStep(int serial) const;

    std::optional<int> plotOf(int slot) const;
    int widthOf(int firstSlot) const;
    std::optional<int> originalOf(int slot) const;

    QList<int> ownPlaces(int firstSlot) const;
    int sparesOf(int firstSlot) const;
    QList<int> freeOwn(int firstSlot) const;

    PlaceKind kindOf(int serial) const;
    bool isReserved(int serial) const { return m_reserved.contains(serial); }
    bool isPending(int serial) const { return m_pending.contains(serial); }

    int reservedCount() const { return int(m_reserved.size()); }
    int freeSlots() const { return m_freeSlots; }

    // Places per slot of the slot's segment, at least 1.
    int placesAt(int slot) const;
    // Slots a new property with `spares` spares needs from `slot`: its parent
    // account and spares taken up to whole slots.
    int slotsNeeded(int slot, int spares) const;
    // The places of a slot, in serial order.
    QList<int> placesOf(int slot) const;

    // At most `count` picks in booking order: a new property (no parent) gets
    // the first places of a fresh plot; a later meter its own plot's free
    // places, then spares of plots within 60 slots, then free slots.
    QList<Pick> suggest(int count, int spares, const QString &kind, std::optional<int> parent) const;
    // The pick a tapped place makes for a booking with that parent.
    Pick pickOf(int serial, std::optional<int> parent) const;

    // `rows` (as bookFromRows reads them) are now every reservation held for
    // `serials` and for their own serials; the rest stay. The book is then
    // the one bookFromRows builds over the rows so changed, a newly held
    // serial's row last. Segments and slots are kept.
    void replaceRows(const QList<int> &serials, const QList<QVariantMap> &rows);
    // The same segments and slots: rows and their heights carry over.
    bool sameLayout(const RegisterBook &other) const;

private:
    void cutSegments(const QList<BookBlock> &blocks);
    void cutSlots();
    int fits(int slot, int n) const;
    bool slotHasReserved(int slot) const;
    std::optional<int> lowestReservedIn(int slot) const;
    void indexPlots();
    void placePlots();
    QList<int> newPlot(int count, int spares, const QString &kind) const;

    QString m_prefix;
    int m_from = 0;
    int m_to = 0;
    SlotRule m_rule;
    QSet<int> m_reserved;
    QSet<int> m_pending;
    std::vector<int> m_sortedReserved;
    QList<BookSegment> m_segments;
    std::vector<int> m_slotStarts;
    std::vector<int> m_slotEnds;
    std::vector<int> m_slotSegments;
    SerialMap m_asked;  // serial -> plot slots its rows ask for, in row order
    SerialMap m_spares; // serial -> spares override
    SerialMap m_widths;
    QHash<int, int> m_placeCaps;
    QHash<int, int> m_widthOf;
    // Per slot: first slot of the plot covering it, or -1. The row list and
    // the suggestion ask this for every slot they pass.
    std::vector<int> m_plotIndex;
    int m_freeSlots = 0;
    mutable QHash<int, QList<int>> m_placesCache;
};

// The book of register `prefix` over serials `from`..`to` from reservation
// rows (maps with "account_no", "source", "cost_id", "plot_slots").
RegisterBook bookFromRows(int from, const QString &prefix, const QList<QVariantMap> &rows, const SlotSettings &settings,
                          int to);

// The twelve-digit account of `serial` in register `prefix`, with its check
// digit.
QString accountOf(const QString &prefix, int serial);

} // namespace reservation_book

using reservation_book::BookSegment;
using reservation_book::Pick;
using reservation_book::PickFrom;
using reservation_book::PlaceKind;
using reservation_book::RegisterBook;
