// The cost of the per-value files at a refresh: the best-values report file
// alone, as a refresh with "D=" writes it, against the same report followed
// by the per-value table and chart (each to a temporary file, forced to the
// disk and renamed). A full pool of 19000 slots and 40 values, each played.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shell/startup.h"
#include "state/tournament_state.h"
#include "persist/results_files.h"
#include "tuning/report.h"
#include "tuning/value_results.h"
#include "tuning/value_tallies.h"

namespace {

constexpr int distinctValues = 40;

// A directory of its own for the files, left as it was found.
class BenchDir {
public:
    BenchDir() : dir_(std::filesystem::temp_directory_path() / ("tornix-results-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        back_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~BenchDir() {
        std::filesystem::current_path(back_);
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path dir_, back_;
};

void fillPoolAndTallies() {
    if (state.valuePool.empty()) allocateStorage();
    std::vector<std::string> slots;
    for (int k = 0; k < poolSlots; ++k) slots.push_back(std::to_string(10 + 5 * (k % distinctValues)));
    std::shuffle(slots.begin(), slots.end(), std::mt19937(20240601));
    for (int k = 0; k < poolSlots; ++k) std::memcpy(poolSlot(k), slots[k].c_str(), slots[k].size() + 1);
    state.poolCount = poolSlots;
    state.tournamentName.set("bench");
    state.reportFileName.set("bench.sco");
    state.valueTallies = {};
    for (int v = 0; v < distinctValues; ++v) state.valueTallies.recordOf(std::to_string(10 + 5 * v)).total = {100 + v, 7, 300 - v};
}

void writeReportFile() {
    std::unique_ptr<File> out = File::open("bench.sco", "wt");
    writeBestValues(out.get(), 100, 1);
    out->close();
}

void BM_RefreshReportFileAlone(benchmark::State& bench) {
    BenchDir dir;
    fillPoolAndTallies();
    for (auto _ : bench) writeReportFile();
}
BENCHMARK(BM_RefreshReportFileAlone)->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly(true);

void BM_RefreshWithValueResults(benchmark::State& bench) {
    BenchDir dir;
    fillPoolAndTallies();
    for (auto _ : bench) {
        writeReportFile();
        benchmark::DoNotOptimize(writeValueResults());
    }
}
BENCHMARK(BM_RefreshWithValueResults)->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
