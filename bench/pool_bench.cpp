// Pool and report costs on a full pool of 19000 slots holding 40 distinct
// values: the best-values report against the report built on the plain
// exchange sort over all pairs, and a penalty against the penalty that
// counts every copy of the value before each removal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shell/startup.h"
#include "state/tournament_state.h"
#include "tuning/report.h"
#include "tuning/value_pool.h"

namespace {

constexpr int distinctValues = 40;

// 19000 slots, 475 copies of each of 40 values, in a fixed random order.
const std::vector<char>& fullPoolImage() {
    static const std::vector<char> image = [] {
        std::vector<std::string> slots;
        for (int k = 0; k < poolSlots; ++k) slots.push_back(std::to_string(10 + 5 * (k % distinctValues)));
        std::shuffle(slots.begin(), slots.end(), std::mt19937(20240601));
        std::vector<char> bytes(valuePoolBytes, '\0');
        for (int k = 0; k < poolSlots; ++k) std::memcpy(&bytes[k * poolSlotChars], slots[k].c_str(), slots[k].size() + 1);
        return bytes;
    }();
    return image;
}

void fillPool() {
    if (state.valuePool.empty()) allocateStorage();
    std::memcpy(state.valuePool.data(), fullPoolImage().data(), valuePoolBytes);
    state.poolCount = poolSlots;
}

std::unique_ptr<File> nullFile() { return File::open("/dev/null", "wt"); }

// The report the plain way: exchange sort over all pairs, then the same
// table, ordering and lines as the program's report.
void exchangeSortReport(File& out) {
    char scratch[poolSlotChars];
    for (int32_t i = 0; i + 1 < state.poolCount; ++i)
        for (int32_t j = i + 1; j < state.poolCount; ++j)
            if (std::strcmp(poolSlot(i), poolSlot(j)) > 0) {
                std::memcpy(scratch, poolSlot(i), poolSlotChars);
                std::memcpy(poolSlot(i), poolSlot(j), poolSlotChars);
                std::memcpy(poolSlot(j), scratch, poolSlotChars);
            }
    const char* values[maxDistinctValues];
    int32_t copies[maxDistinctValues];
    int16_t order[maxDistinctValues];
    int rows = 0;
    for (int32_t k = 0; k < state.poolCount; ++k) {
        if (rows > 0 && std::strcmp(values[rows - 1], poolSlot(k)) == 0) {
            ++copies[rows - 1];
            continue;
        }
        values[rows] = poolSlot(k);
        copies[rows++] = 1;
    }
    for (int i = 0; i < rows; ++i) order[i] = static_cast<int16_t>(i);
    for (int t = 0; t + 1 < rows; ++t)
        for (int u = t + 1; u < rows; ++u)
            if (copies[order[t]] < copies[order[u]]) std::swap(order[t], order[u]);
    out.print(" Migliori valori dopo %ld incontri su %ld (%ld %%):\n", 1L, 1L, 100L);
    out.print(" Ripetizioni   -   Valore\n");
    for (int i = 0; i < rows && i < 100; ++i) out.print("%6ld         - %20s\n", static_cast<long>(copies[order[i]]), values[order[i]]);
}

void BM_BestValuesReport(benchmark::State& bench) {
    std::unique_ptr<File> out = nullFile();
    for (auto _ : bench) {
        bench.PauseTiming();
        fillPool();
        bench.ResumeTiming();
        writeBestValues(out.get(), 100, 1);
    }
}
BENCHMARK(BM_BestValuesReport)->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly(true);

void BM_ExchangeSortReport(benchmark::State& bench) {
    std::unique_ptr<File> out = nullFile();
    for (auto _ : bench) {
        bench.PauseTiming();
        fillPool();
        bench.ResumeTiming();
        exchangeSortReport(*out);
    }
}
BENCHMARK(BM_ExchangeSortReport)->Unit(benchmark::kMicrosecond)->Iterations(1)->ReportAggregatesOnly(true);

// Draws in a fixed sequence, so both penalties meet the same slots.
std::vector<int32_t> drawSequence() {
    std::mt19937 random(7);
    std::vector<int32_t> picks(4096);
    for (int32_t& p : picks) p = static_cast<int32_t>(random() % poolSlots);
    return picks;
}

int32_t drawnSlot = 0;  // the pool slot of the run's value, as the match loop keeps it

// The value goes back at the end after each loss, so the pool stays full.
template <class Penalty>
void lossesOnFullPool(benchmark::State& bench, Penalty penalty) {
    fillPool();
    std::vector<int32_t> picks = drawSequence();
    std::size_t n = 0;
    char value[poolSlotChars];
    for (auto _ : bench) {
        drawnSlot = picks[n++ % picks.size()];
        std::memcpy(value, poolSlot(drawnSlot), poolSlotChars);
        penalty();
        std::memcpy(poolSlot(state.poolCount), value, poolSlotChars);
        ++state.poolCount;
    }
}

void BM_PenaliseValue(benchmark::State& bench) {
    lossesOnFullPool(bench, [] {
        PoolSlots pool = recordPool();
        penaliseValue(pool, drawnSlot, 1);
    });
}
BENCHMARK(BM_PenaliseValue)->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly(true);

// One penalty step the plain way: count every copy, then remove the drawn slot.
void countingPenalty() {
    const char* v = poolSlot(drawnSlot);
    int32_t copies = 0;
    for (int32_t k = 0; k < state.poolCount; ++k)
        if (std::strcmp(poolSlot(k), v) == 0) ++copies;
    if (copies < 2) return;
    int32_t last = state.poolCount - 1;
    if (drawnSlot != last) std::memcpy(poolSlot(drawnSlot), poolSlot(last), poolSlotChars);
    state.poolCount = last;
}

void BM_CountingPenalty(benchmark::State& bench) {
    lossesOnFullPool(bench, countingPenalty);
}
BENCHMARK(BM_CountingPenalty)->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly(true);

// The worst case: the drawn value's last copy, so the whole pool is searched.
void BM_PenaliseLastCopy(benchmark::State& bench) {
    fillPool();
    std::strcpy(poolSlot(0), "unico");
    drawnSlot = 0;
    PoolSlots pool = recordPool();
    for (auto _ : bench) {
        penaliseValue(pool, drawnSlot, 1);
        benchmark::DoNotOptimize(state.poolCount);
    }
}
BENCHMARK(BM_PenaliseLastCopy)->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
