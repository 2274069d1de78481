// The value file loader on arbitrary bytes, then the pool operations and the
// best-values report on whatever pool it accepted.
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "persist/pool_file.h"
#include "platform/clock_random.h"
#include "platform/files.h"
#include "state/tournament_state.h"
#include "tuning/report.h"
#include "tuning/value_pool.h"

namespace {

FUZZ_CHECK bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

FUZZ_CHECK std::set<std::string> distinctValues() {
    std::set<std::string> values;
    for (int32_t k = 0; k < state.poolCount; ++k) values.insert(poolSlot(k));
    return values;
}

FUZZ_CHECK void checkLoaded() {
    if (state.poolCount < 1 || state.poolCount > poolSlots) fuzz::fail("poolCount out of range after loading");
    for (int32_t k = 0; k < state.poolCount; ++k) {
        const char* v = poolSlot(k);
        std::size_t n = strnlen(v, poolSlotChars);
        if (n == 0 || n > poolSlotChars - 1) fuzz::fail("loaded slot empty or unterminated");
        for (std::size_t i = 0; i < n; ++i)
            if (isBlank(v[i])) fuzz::fail("loaded value holds white space");
    }
}

// A few rounds of draw and result, as the match loop plays them: the set of
// distinct values never changes.
void playRounds(uint8_t pattern) {
    std::set<std::string> before = distinctValues();
    seedRandom(pattern);
    PoolSlots pool = recordPool();
    for (int round = 0; round < 8; ++round) {
        int32_t slot = -1;
        drawValue(slot);
        if (slot < 0 || slot >= state.poolCount) fuzz::fail("draw outside the pool");
        if ((pattern >> (round % 8)) & 1) rewardValue(pool, slot, 3);
        else penaliseValue(pool, slot, 2);
    }
    if (distinctValues() != before) fuzz::fail("rewards and penalties changed the distinct values");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetState();
    // The report closes its file when it refuses the pool, so each input gets its own.
    std::unique_ptr<File> sink = File::open("/dev/null", "wt");
    state.tournamentName.set("fz");
    bool resume = size > 0 && (data[0] & 1);
    uint8_t pattern = size > 0 ? data[0] : 0;
    fuzz::writeFile(resume ? "fz.mes" : "fz.mem", std::string_view(reinterpret_cast<const char*>(data), size));
    int code = fuzz::exitCodeOf([&] { loadValueFile(resume); });
    if (code == -1) {
        checkLoaded();
        code = fuzz::exitCodeOf([&] {
            playRounds(pattern);
            writeBestValues(sink.get(), 100, 1);
        });
    }
    if (code != -1 && code != 255) fuzz::fail("pool operations ended with a code other than 255");
    fuzz::goHome();
    return 0;
}
