// Building and reading the reservation book of a full register: 100,000
// serials, every cell of the book page asking for its kind, and the count of
// free slots that the page header shows.
#include "data/records/reservation_book.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Serials run from 0 to this value inclusive, so a full scan visits 100,000 of them however few
// are reserved.
constexpr int lastSerial = 99'999;

// Serials are drawn with replacement, so an account can come up more than once: 20,000 draws leave
// about 18,100 distinct serials. Rows 0, 3, 6 and so on come from the book, the others from a
// cost; rows 0, 10, 20 and so on draw 1 to 4 slots, the others take one.
QList<QVariantMap> rows(int count)
{
    // The fixed seed repeats the same rows from run to run, so timings stay comparable.
    std::mt19937 gen(7u);
    std::uniform_int_distribution<int> serial(0, lastSerial);
    std::uniform_int_distribution<int> plot(1, 4);
    QList<QVariantMap> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append({{QStringLiteral("account_no"), reservation_book::accountOf(QStringLiteral("595555"), serial(gen))},
                    {QStringLiteral("source"), i % 3 ? QStringLiteral("cost") : QStringLiteral("book")},
                    {QStringLiteral("cost_id"), QVariant()},
                    {QStringLiteral("plot_slots"), i % 10 ? 1 : plot(gen)}});
    return out;
}

// Decoded on the first call and shared by reference afterwards. The shops, 25000 to 26999, lie
// inside the one block.
const reservation_book::SlotSettings &rules()
{
    static const reservation_book::SlotSettings s = reservation_book::SlotSettings::decode(QStringLiteral(
        R"({"blocks":[{"prefix":"595555","name":"A","from":20000,"to":39999,"shops":[{"from":25000,"to":26999}]}]})"));
    return s;
}

void BuildBook(benchmark::State &state)
{
    // Made ahead of the loop, so that drawing the rows is not timed.
    const QList<QVariantMap> reserved = rows(int(state.range(0)));
    for (auto _ : state) {
        RegisterBook b = reservation_book::bookFromRows(0, QStringLiteral("595555"), reserved, rules(), lastSerial);
        benchmark::DoNotOptimize(b.slotCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BuildBook)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void KindOfEverySerial(benchmark::State &state)
{
    const RegisterBook b =
        reservation_book::bookFromRows(0, QStringLiteral("595555"), rows(int(state.range(0))), rules(), lastSerial);
    for (auto _ : state) {
        // The sum uses each answer, which keeps the compiler from dropping the calls.
        int kept = 0;
        for (int s = 0; s <= lastSerial; ++s)
            kept += b.kindOf(s) == PlaceKind::kept;
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * (lastSerial + 1));
}
BENCHMARK(KindOfEverySerial)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void FreeSlots(benchmark::State &state)
{
    const RegisterBook b =
        reservation_book::bookFromRows(0, QStringLiteral("595555"), rows(int(state.range(0))), rules(), lastSerial);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.freeSlots());
    // The rate is per slot of the book, not per reserved row as in BuildBook.
    state.SetItemsProcessed(state.iterations() * b.slotCount());
}
BENCHMARK(FreeSlots)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
