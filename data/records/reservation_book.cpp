/*
 * Turns one register's reservation rows and slot settings into a map of its serials, then answers
 * which serial a new plot or an extra cost should take. The serial range is cut into segments,
 * each with one rule, then into slots, and plots are laid over the slots. That order matters,
 * since each stage reads the vectors the one before it filled. bookFromRows() builds the map, and
 * replaceRows() changes its rows without cutting segments and slots again. The queries share the
 * sorted reserved serials, the slot vectors and the plot index, where -1 marks a free slot.
 */
#include "data/records/reservation_book.h"

#include "data/records/registry.h"

#include <algorithm>
#include <limits>

namespace reservation_book {

namespace {

const QString &homeLabel()
{
    static const QString label = QStringLiteral("منزلي");
    return label;
}

int placesPerSlot(const SlotRule &rule)
{
    // Held to at least 1 because placePlots() and slotsNeeded() divide by it.
    return std::max(1, rule.placesPerSlot());
}

int sparesPerAccount(const SlotRule &rule)
{
    return rule.sparesPerAccount();
}

// Sets `key` to `value`, keeping the key's first place in the order. `at`
// holds each key's position in `map`: a full register puts thousands of
// plots, and a scan per put made the build quadratic.
void put(SerialMap &map, QHash<int, int> &at, int key, int value)
{
    const auto it = at.constFind(key);
    if (it != at.cend()) {
        map[*it].second = value;
        return;
    }
    at.insert(key, int(map.size()));
    map.append({key, value});
}

// What one reservation row tells the book.
struct RowEntry
{
    int serial = 0;
    bool pending = false;
    // A width of 1 asks for nothing: callers store only widths above 1.
    int plotSlots = 1;
};

// Characters 7 to 11 of a twelve-character account.
int serialOf(const QString &account)
{
    // For example, 123456004274 gives "00427" and so 427. Text that is no number gives 0.
    return account.mid(6, 5).toInt();
}

// None for a row of another register.
std::optional<RowEntry> entryOf(const QVariantMap &row, const QString &prefix)
{
    const QString account = row.value(QStringLiteral("account_no")).toString();
    if (account.size() != 12 || !account.startsWith(prefix))
        return std::nullopt;
    RowEntry e;
    e.serial = serialOf(account);
    // Pending means the row came from the book and no cost has been attached to it yet.
    e.pending = row.value(QStringLiteral("source")).toString() == QLatin1String("book") &&
                row.value(QStringLiteral("cost_id")).toString().isEmpty();
    const QVariant asked = row.value(QStringLiteral("plot_slots"));
    // A missing or null width counts as 1. Text that is no number becomes 0, which callers treat
    // like 1.
    e.plotSlots = asked.isNull() || !asked.isValid() ? 1 : int(asked.toDouble());
    return e;
}

} // namespace

int BookSegment::spares() const
{
    return sparesPerAccount(rule);
}

// Raising `to` to at least `from` means the book holds at least one serial, so the slot vectors
// are never empty and indexPlots() may call front() and back().
RegisterBook::RegisterBook(const QString &prefix, int from, int to, const SlotRule &rule, const QSet<int> &reserved,
                           const QSet<int> &pending, const QList<BookBlock> &blocks, const SerialMap &plotSlots,
                           const SerialMap &spares)
    : m_prefix(prefix)
    , m_from(from)
    , m_to(std::max(from, to))
    , m_rule(rule)
    , m_reserved(reserved)
    , m_pending(pending)
    , m_asked(plotSlots)
    , m_spares(spares)
{
    // Must be sorted before placePlots(), whose width checks search it by halves.
    m_sortedReserved.assign(m_reserved.cbegin(), m_reserved.cend());
    std::sort(m_sortedReserved.begin(), m_sortedReserved.end());
    cutSegments(blocks);
    cutSlots();
    placePlots();
}

// Rebuilds everything that depends on reservations, leaving segments and slots alone. Widths are
// keyed by slot, so when several serials of one slot ask, the last value wins but the slot keeps
// its first place in the order.
void RegisterBook::placePlots()
{
    m_widths.clear();
    m_placeCaps.clear();
    m_widthOf.clear();
    m_placesCache.clear();
    QHash<int, int> at;
    for (const auto &[serial, n] : m_asked) {
        if (serial < m_from || serial > m_to)
            continue;
        const int s = slotOf(serial);
        put(m_widths, at, s, fits(s, n));
    }
    // Spares overrides run after the asked widths and share `at`, so an override replaces the
    // width asked for the same slot.
    for (const auto &[serial, k] : m_spares) {
        if (serial < m_from || serial > m_to)
            continue;
        const int s = slotOf(serial);
        // The original account takes one place besides its k spares, hence k + 1.
        m_placeCaps.insert(s, k + 1);
        const int places = placesPerSlot(m_segments.at(m_slotSegments[size_t(s)]).rule);
        // Rounds (k + 1) / places up. With 4 places per slot and 5 spares, (5 + 4) / 4 gives 2
        // slots for the 6 places; fits() may still cut that down.
        put(m_widths, at, s, fits(s, std::max(1, (k + places) / places)));
    }
    indexPlots();
}

// Forgets the given serials and those of the given rows, then adds the rows back as they now
// stand. A serial listed without a row therefore becomes unreserved. The spares overrides stay as
// they were.
void RegisterBook::replaceRows(const QList<int> &serials, const QList<QVariantMap> &rows)
{
    QList<RowEntry> entries;
    QSet<int> touched(serials.cbegin(), serials.cend());
    for (const QVariantMap &row : rows)
        if (const std::optional<RowEntry> e = entryOf(row, m_prefix)) {
            entries.append(*e);
            touched.insert(e->serial);
        }
    for (int serial : touched) {
        m_reserved.remove(serial);
        m_pending.remove(serial);
        // The sorted list must lose the same serials as the set, as both answer whether a serial
        // is reserved.
        const auto it = std::lower_bound(m_sortedReserved.begin(), m_sortedReserved.end(), serial);
        if (it != m_sortedReserved.end() && *it == serial)
            m_sortedReserved.erase(it);
    }
    // A touched serial keeps its place among the asked widths while it still
    // asks for one; a new one goes last, as its row would come last.
    constexpr int dropped = std::numeric_limits<int>::min();
    // Touched serials get the marker first instead of being removed, so a width put back below
    // lands in its old position. Order matters because indexPlots() lets the earlier width win a
    // contested slot.
    SerialMap asked;
    QHash<int, int> at;
    for (const auto &[serial, n] : m_asked)
        put(asked, at, serial, touched.contains(serial) ? dropped : n);
    for (const RowEntry &e : entries) {
        // Two rows may name the same serial; the check keeps it from entering the sorted list
        // twice.
        if (!m_reserved.contains(e.serial)) {
            m_reserved.insert(e.serial);
            m_sortedReserved.insert(std::lower_bound(m_sortedReserved.begin(), m_sortedReserved.end(), e.serial),
                                    e.serial);
        }
        if (e.pending)
            m_pending.insert(e.serial);
        if (e.plotSlots > 1)
            put(asked, at, e.serial, e.plotSlots);
    }
    // Markers still here belong to serials that no longer ask for more than one slot.
    asked.removeIf([](const QPair<int, int> &p) { return p.second == dropped; });
    m_asked = std::move(asked);
    // All plots are laid again, since one reserved serial can shorten or free the width of a plot
    // in an earlier slot.
    placePlots();
}

// Compares only how the range is cut and labelled. Prefix, reservations, widths and spares
// overrides are left out, so two books with different rows can have the same layout.
bool RegisterBook::sameLayout(const RegisterBook &other) const
{
    if (m_from != other.m_from || m_to != other.m_to || m_segments.size() != other.m_segments.size() ||
        m_slotStarts != other.m_slotStarts || m_slotEnds != other.m_slotEnds ||
        m_slotSegments != other.m_slotSegments)
        return false;
    for (int i = 0; i < m_segments.size(); ++i) {
        const BookSegment &a = m_segments.at(i), &b = other.m_segments.at(i);
        if (a.from != b.from || a.to != b.to || !(a.rule == b.rule) || a.block != b.block || a.label != b.label ||
            a.shop != b.shop)
            return false;
    }
    return true;
}

void RegisterBook::indexPlots()
{
    // Stored widths in insertion order, the first covering a slot wins; then
    // every slot holding a reserved serial is a plot of its own.
    m_plotIndex.assign(size_t(slotCount()), -1);
    // A width is recorded even if an earlier plot already covers its first slot. So widthOf() can
    // answer for a slot that plotOf() assigns to another plot.
    for (const auto &[k, w] : m_widths) {
        m_widthOf.insert(k, w);
        for (int t = k; t < k + w && t < slotCount(); ++t) {
            if (m_slotSegments[size_t(t)] != m_slotSegments[size_t(k)])
                break;
            if (m_plotIndex[size_t(t)] < 0)
                m_plotIndex[size_t(t)] = k;
        }
    }
    // Serials outside the book are skipped because slotOf() would otherwise pull them into the
    // first or last slot.
    for (int r : m_sortedReserved) {
        if (r < m_slotStarts.front() || r > m_slotEnds.back())
            continue;
        const int t = slotOf(r);
        if (m_plotIndex[size_t(t)] < 0)
            m_plotIndex[size_t(t)] = t;
    }
    m_freeSlots = int(std::count(m_plotIndex.begin(), m_plotIndex.end(), -1));
}

// Covers the book from m_from to m_to in ascending order, without gaps or overlaps; slotOf()
// relies on that order. Where blocks overlap, the one starting first keeps the shared serials. In
// a book of 1-100, blocks 10-50 and 40-70 give 1-9, 10-50, 51-70 and 71-100.
void RegisterBook::cutSegments(const QList<BookBlock> &blocks)
{
    const SlotRule r = m_rule;
    QList<BookBlock> inBook;
    for (const BookBlock &b : blocks)
        if (b.to >= m_from && b.from <= m_to)
            inBook.append(b);
    // Stable, so blocks with the same start keep their given order and the first one wins.
    std::stable_sort(inBook.begin(), inBook.end(),
                     [](const BookBlock &a, const BookBlock &b) { return a.from < b.from; });

    int cursor = m_from;
    for (const BookBlock &b : inBook) {
        const int lo = std::max(b.from, cursor);
        const int hi = std::min(b.to, m_to);
        // Nothing is left of this block once clipped by the book's end and the blocks before it.
        if (hi < lo)
            continue;
        if (lo > cursor)
            m_segments.append({cursor, lo - 1, r, std::nullopt, homeLabel(), false});

        SlotRule home = r;
        // One override is enough to replace the home rule; the value not given comes from the
        // register's own rule.
        if (b.homeSpares.has_value() || b.homeStep.has_value())
            home = spareRule(b.homeSpares.value_or(sparesPerAccount(r)), b.homeStep.value_or(r.step));

        QList<BlockPart> parts;
        for (const BlockPart &p : b.parts)
            if (p.to >= lo && p.from <= hi)
                parts.append(p);
        std::stable_sort(parts.begin(), parts.end(),
                         [](const BlockPart &a, const BlockPart &c) { return a.from < c.from; });

        // Parts are cut inside the block the same way. A part 20-30 in block 10-50 gives 10-19
        // with the home rule, 20-30 with the part's rule and 31-50 with the home rule.
        int pos = lo;
        for (const BlockPart &part : parts) {
            const int a = std::max(part.from, pos);
            const int e = std::min(part.to, hi);
            if (e < a)
                continue;
            if (a > pos)
                m_segments.append({pos, a - 1, home, b.name, homeLabel(), false});
            m_segments.append({a, e, spareRule(part.spares, part.step), b.name, part.name, part.shop});
            pos = e + 1;
        }
        if (pos <= hi)
            m_segments.append({pos, hi, home, b.name, homeLabel(), false});
        cursor = hi + 1;
    }
    if (cursor <= m_to)
        m_segments.append({cursor, m_to, r, std::nullopt, homeLabel(), false});
}

// A slot never crosses a segment's end, so the last one may be shorter: a segment 1-25 with size
// 10 gives 1-10, 11-20 and 21-25.
void RegisterBook::cutSlots()
{
    for (int i = 0; i < m_segments.size(); ++i) {
        const BookSegment &seg = m_segments.at(i);
        const int size = std::max(1, seg.rule.size);
        // 64-bit steps so that a huge size cannot overflow past the end.
        for (qint64 start = seg.from; start <= seg.to; start += size) {
            m_slotStarts.push_back(int(start));
            m_slotEnds.push_back(int(std::min<qint64>(start + size - 1, seg.to)));
            m_slotSegments.push_back(i);
        }
    }
}

// Finds the last slot starting at or before the serial. With starts 1, 11 and 21, serial 15 gives
// slot 1. Serials before the book give the first slot and those past it the last, so callers that
// care must check the range themselves.
int RegisterBook::slotOf(int serial) const
{
    auto it = std::upper_bound(m_slotStarts.begin(), m_slotStarts.end(), serial);
    if (it == m_slotStarts.begin())
        return 0;
    return int(it - m_slotStarts.begin()) - 1;
}

int RegisterBook::slotStart(int slot) const
{
    return m_slotStarts.at(size_t(slot));
}

int RegisterBook::slotEnd(int slot) const
{
    return m_slotEnds.at(size_t(slot));
}

bool RegisterBook::onStep(int serial) const
{
    const int slot = slotOf(serial);
    const int step = std::max(1, m_segments.at(m_slotSegments[size_t(slot)]).rule.step);
    // Steps count from the slot's start, not from zero: in a slot starting at 11 with step 5, 16
    // is a place and 13 is not.
    return (serial - m_slotStarts[size_t(slot)]) % step == 0;
}

bool RegisterBook::slotHasReserved(int slot) const
{
    return lowestReservedIn(slot).has_value();
}

std::optional<int> RegisterBook::lowestReservedIn(int slot) const
{
    // The first reserved serial at or after the slot's start is the lowest in the slot, unless it
    // lies past the slot's end.
    auto it = std::lower_bound(m_sortedReserved.begin(), m_sortedReserved.end(), m_slotStarts[size_t(slot)]);
    if (it == m_sortedReserved.end() || *it > m_slotEnds[size_t(slot)])
        return std::nullopt;
    return *it;
}

// How many of the n slots asked can be had from `slot` on. The first always counts, even when
// reserved; the run then stops at the segment's end, the book's end or the next slot with a
// reserved serial. Asking for 3 when the third slot is reserved gives 2. Other plots' widths are
// not considered here; indexPlots() settles those.
int RegisterBook::fits(int slot, int n) const
{
    if (n <= 1)
        return 1;
    int count = 1;
    const int segment = m_slotSegments[size_t(slot)];
    for (int t = slot + 1; count < n && t < slotCount(); ++t) {
        if (m_slotSegments[size_t(t)] != segment || slotHasReserved(t))
            break;
        ++count;
    }
    return count;
}

// Gives the plot's first slot, which is how plots are named throughout. Slots outside the book
// give none, so suggest() can probe past either end.
std::optional<int> RegisterBook::plotOf(int slot) const
{
    if (slot < 0 || slot >= slotCount() || m_plotIndex[size_t(slot)] < 0)
        return std::nullopt;
    return m_plotIndex[size_t(slot)];
}

int RegisterBook::widthOf(int firstSlot) const
{
    return m_widthOf.value(firstSlot, 1);
}

// Looking at the first slot is enough, because fits() ends a plot before any later slot with a
// reserved serial. Without a reservation there, the slot's first serial stands in.
std::optional<int> RegisterBook::originalOf(int slot) const
{
    const std::optional<int> p = plotOf(slot);
    if (!p)
        return std::nullopt;
    if (const std::optional<int> low = lowestReservedIn(*p))
        return low;
    return m_slotStarts[size_t(*p)];
}

// Places of a whole plot in ascending order, reserved ones included. Results stay in m_placesCache
// until placePlots() clears it, so even this const call writes to the book.
QList<int> RegisterBook::ownPlaces(int firstSlot) const
{
    if (firstSlot < 0 || firstSlot >= slotCount())
        return {};
    auto cached = m_placesCache.constFind(firstSlot);
    if (cached != m_placesCache.constEnd())
        return *cached;
    QList<int> places;
    const int segment = m_slotSegments[size_t(firstSlot)];
    const int width = widthOf(firstSlot);
    for (int t = firstSlot; t < firstSlot + width && t < slotCount(); ++t) {
        if (m_slotSegments[size_t(t)] != segment)
            break;
        const int step = std::max(1, m_segments.at(segment).rule.step);
        for (qint64 s = m_slotStarts[size_t(t)]; s <= m_slotEnds[size_t(t)]; s += step)
            places.append(int(s));
    }
    // A spares override can allow fewer places than the slots hold: places 11, 16, 21 and 26 with
    // 2 spares are cut to 11, 16 and 21.
    auto cap = m_placeCaps.constFind(firstSlot);
    if (cap != m_placeCaps.constEnd() && *cap < places.size())
        places = places.mid(0, std::max(0, *cap));
    m_placesCache.insert(firstSlot, places);
    return places;
}

// One place is the original account's, the rest are spares.
int RegisterBook::sparesOf(int firstSlot) const
{
    return int(ownPlaces(firstSlot).size()) - 1;
}

QList<int> RegisterBook::freeOwn(int firstSlot) const
{
    QList<int> out;
    for (int s : ownPlaces(firstSlot))
        if (!m_reserved.contains(s))
            out.append(s);
    return out;
}

PlaceKind RegisterBook::kindOf(int serial) const
{
    if (m_reserved.contains(serial))
        return PlaceKind::reserved;
    if (!onStep(serial))
        return PlaceKind::between;
    const std::optional<int> p = plotOf(slotOf(serial));
    if (!p)
        return PlaceKind::free;
    // A place within the plot's slots but beyond its cap is not kept for it and counts as free.
    return ownPlaces(*p).contains(serial) ? PlaceKind::kept : PlaceKind::free;
}

int RegisterBook::placesAt(int slot) const
{
    return placesPerSlot(m_segments.at(m_slotSegments[size_t(slot)]).rule);
}

// The same rounding up as in placePlots(), so a suggested plot is as wide as the one an override
// would lay: 3 spares at 3 places per slot need 2 slots.
int RegisterBook::slotsNeeded(int slot, int spares) const
{
    const int p = placesAt(slot);
    return std::max(1, (spares + p) / p);
}

// Unlike ownPlaces(), this ignores plots and caps and lists what the slot itself holds.
QList<int> RegisterBook::placesOf(int slot) const
{
    QList<int> out;
    const int step = std::max(1, m_segments.at(m_slotSegments[size_t(slot)]).rule.step);
    for (qint64 s = m_slotStarts[size_t(slot)]; s <= m_slotEnds[size_t(slot)]; s += step)
        out.append(int(s));
    return out;
}

// Takes the first run of free slots within one segment that is wide enough for the spares. Fewer
// than `count` places come back when the run holds fewer, and none when no run fits.
QList<int> RegisterBook::newPlot(int count, int spares, const QString &kind) const
{
    const bool shopLike = isShopKind(kind);
    const bool hasShop = std::any_of(m_segments.begin(), m_segments.end(), [](const BookSegment &g) { return g.shop; });
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < slotCount(); ++j) {
            const int segment = m_slotSegments[size_t(j)];
            const BookSegment &seg = m_segments.at(segment);
            // The first pass respects the kind: inside a block the shop flag must match, and
            // outside blocks a shop is turned away only if the book has a shop segment. The second
            // pass accepts any segment.
            if (pass == 0 && (seg.block ? seg.shop != shopLike : shopLike && hasShop))
                continue;
            // Worked out per slot, because the number of places depends on the segment's rule.
            const int n = slotsNeeded(j, spares);
            if (j + n > slotCount())
                continue;
            bool fitsHere = true;
            for (int t = j; t < j + n && fitsHere; ++t)
                fitsHere = m_slotSegments[size_t(t)] == segment && m_plotIndex[size_t(t)] < 0;
            if (!fitsHere)
                continue;
            QList<int> out;
            for (int t = j; t < j + n && out.size() < count; ++t)
                for (int place : placesOf(t))
                    if (out.size() < count)
                        out.append(place);
            return out;
        }
    }
    return {};
}

// Without a parent, offers a new plot. With one, takes the plot's own free places, then places
// lent by neighbours, then free slots outward from the plot, stopping at `count`. The list is
// shorter when the book runs out.
QList<Pick> RegisterBook::suggest(int count, int spares, const QString &kind, std::optional<int> parent) const
{
    QList<Pick> picks;
    // A spares override on a free slot inside a wider plot makes two plots
    // share places; each place is offered once.
    QSet<int> taken;
    auto take = [&](int serial, PickFrom from, std::optional<int> owner) {
        if (!taken.contains(serial)) {
            taken.insert(serial);
            picks.append({serial, from, owner});
        }
    };
    if (count <= 0)
        return picks;
    if (!parent) {
        for (int serial : newPlot(count, spares, kind))
            picks.append({serial, PickFrom::free, std::nullopt});
        return picks;
    }

    // A parent in a free slot has no plot yet, so its own slot is treated as one.
    const int b = plotOf(slotOf(*parent)).value_or(slotOf(*parent));
    for (int place : freeOwn(b)) {
        take(place, PickFrom::own, std::nullopt);
        if (picks.size() >= count)
            return picks;
    }

    // Neighbour plots by distance, the later side first.
    const int last = b + widthOf(b) - 1;
    // Looks up to 60 slots to each side. A wide plot is met several times, so each is listed once,
    // at its nearest distance.
    QList<int> neighbours;
    for (int i = 1; i <= 60; ++i) {
        for (int t : {last + i, b - i}) {
            const std::optional<int> q = plotOf(t);
            if (q && *q != b && !neighbours.contains(*q))
                neighbours.append(*q);
        }
    }
    QList<QList<int>> lent;
    for (int q : neighbours) {
        QList<int> places = freeOwn(q);
        const std::optional<int> original = originalOf(q);
        // A neighbour's original account is never lent, even while it is still unreserved.
        if (original)
            places.removeAll(*original);
        // Nearest to the parent's serial first, the lower one on a tie: for parent 100, 97 comes
        // before 103.
        std::stable_sort(places.begin(), places.end(), [&](int x, int y) {
            const qint64 dx = std::abs(qint64(x) - *parent), dy = std::abs(qint64(y) - *parent);
            return dx != dy ? dx < dy : x < y;
        });
        lent.append(places);
    }
    // Neighbours take turns, one place per round, so no single plot is emptied first. Lists 21, 26
    // and 41, 46 give 21, 41, 26, 46. A round counts as giving even if take() drops a repeated
    // place, so the later places are still reached.
    for (int r = 0; picks.size() < count; ++r) {
        bool gave = false;
        for (int i = 0; i < neighbours.size() && picks.size() < count; ++i) {
            if (r < lent.at(i).size()) {
                take(lent.at(i).at(r), PickFrom::neighbour, originalOf(neighbours.at(i)));
                gave = true;
            }
        }
        if (!gave)
            break;
    }

    // Distances up to the slot count reach both ends of the book from any plot.
    for (int j = 1; j < slotCount() && picks.size() < count; ++j) {
        for (int t : {last + j, b - j}) {
            if (t < 0 || t >= slotCount() || m_plotIndex[size_t(t)] >= 0)
                continue;
            for (int place : placesOf(t)) {
                if (picks.size() >= count)
                    break;
                take(place, PickFrom::free, std::nullopt);
            }
        }
    }
    return picks;
}

// Names the source of a serial already chosen, by the plot holding its slot.
Pick RegisterBook::pickOf(int serial, std::optional<int> parent) const
{
    const std::optional<int> q = plotOf(slotOf(serial));
    if (!q)
        return {serial, PickFrom::free, std::nullopt};
    const std::optional<int> r = parent ? plotOf(slotOf(*parent)) : std::nullopt;
    // `q` holds a value here, so a missing parent, or one in a free slot, never matches and the
    // serial counts as a neighbour's.
    if (q == r)
        return {serial, PickFrom::own, std::nullopt};
    return {serial, PickFrom::neighbour, originalOf(*q)};
}

// Rows of other registers are skipped, and repeated rows for a serial reserve it once. The serial
// is pending if any of its rows is.
RegisterBook bookFromRows(int from, const QString &prefix, const QList<QVariantMap> &rows, const SlotSettings &settings,
                          int to)
{
    QSet<int> reserved;
    QSet<int> pending;
    SerialMap plotSlots;
    QHash<int, int> at;
    reserved.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        const std::optional<RowEntry> e = entryOf(row, prefix);
        if (!e)
            continue;
        reserved.insert(e->serial);
        if (e->pending)
            pending.insert(e->serial);
        if (e->plotSlots > 1)
            put(plotSlots, at, e->serial, e->plotSlots); // a later row for the serial replaces the width
    }

    // Overrides are stored per account; those of this register are reduced to serials, in the
    // settings' order.
    SerialMap spares;
    for (const auto &[account, count] : settings.spares) {
        if (account.size() == 12 && account.startsWith(prefix))
            spares.append({serialOf(account), count});
    }
    return RegisterBook(prefix, from, to, settings.ruleFor(prefix), reserved, pending, settings.blocksFor(prefix),
                        plotSlots, spares);
}

// Builds the full account by trying each check digit. Prefix 123456 and serial 427 give
// 12345600427, whose Luhn sum is 36, so digit 4 completes it as 123456004274.
QString accountOf(const QString &prefix, int serial)
{
    const QString head = prefix + QString::number(serial).rightJustified(5, QLatin1Char('0'));
    for (int d = 0; d <= 9; ++d) {
        const QString candidate = head + QString::number(d);
        if (registry::luhnValid(candidate))
            return candidate;
    }
    // Reached only when the head holds something other than digits, such as a minus sign, since
    // one of ten check digits always completes a run of digits.
    return head + QLatin1Char('0');
}

} // namespace reservation_book
