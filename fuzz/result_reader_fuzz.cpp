// The result reader on arbitrary game reports "L". The first bytes of an
// input set the tournament around the run: mode, log, seats, rewards and
// how full the pool is; the rest is the report.
#include <cstring>
#include <memory>
#include <vector>
#include <string>

#include "fuzz_support.h"
#include "match/match_list.h"
#include "match/result_reader.h"
#include "platform/files.h"
#include "setup/workdir.h"
#include "state/tournament_state.h"

namespace {

int32_t drawnSlot = 0;  // the slot of the run's value, as the match loop keeps it

// The run of the current entry (matchIndex), its report "L" in the WorkDir.
void readCurrentEntryRun() {
    PlayedRun run;
    run.entry = state.matchIndex;
    run.seats = &seatOf(state.matchIndex, 0);
    applyRunResult(run, drawnSlot);
}

constexpr size_t configBytes = 4;
const char* const robotNames[] = {"sniper.r ", "rabbit.r ", "rook.r ", "counter.r "};
const char* const poolValues[] = {"10", "20", "10", "30", "10", "20"};

// The pool a run starts from: copies of poolValues, nearly filling the
// pool, so that a reward can overflow it. Laid out once and copied in.
const std::vector<char>& poolImage() {
    static const std::vector<char> image = [] {
        std::vector<char> slots(static_cast<size_t>(poolSlots) * poolSlotChars, '\0');
        for (int32_t k = 0; k < poolSlots - 2; ++k) std::strcpy(&slots[static_cast<size_t>(k) * poolSlotChars], poolValues[k % 6]);
        return slots;
    }();
    return image;
}

void setUpRun(const uint8_t* config) {
    state.tournamentName.set("w");
    state.faceToFace = config[0] & 1;
    state.logMode = (config[0] >> 1) & 1;
    state.robotCount = 4;
    for (int r = 0; r < 4; ++r) state.robotArgs[r].set(robotNames[r]);
    state.matchIndex = 0;
    for (int s = 0; s < seatsPerEntry(state.faceToFace); ++s) seatOf(0, s) = (config[1] >> (2 * s)) & 3;
    state.winReward = static_cast<int8_t>(config[2]);
    state.drawReward = static_cast<int8_t>(config[3] & 0x0f) - 4;
    state.lossPenalty = static_cast<int8_t>(config[3] >> 4) - 4;
    state.poolCount = config[0] & 4 ? poolSlots - 2 : 6;
    std::memcpy(state.valuePool.data(), poolImage().data(), static_cast<size_t>(state.poolCount) * poolSlotChars);
    drawnSlot = (config[0] >> 3) % state.poolCount;
}

// The check below runs over the whole pool twice per input: it is kept out
// of the sanitizers' per-byte checks too, or it would cost more than the
// reader it checks.
#define FAST_CHECK FUZZ_CHECK __attribute__((no_sanitize("address", "undefined")))

// Which of the values "10", "20", "30" a slot holds, -1 for any other text.
FAST_CHECK int valueIndex(const char* slot) {
    if (slot[1] != '0' || slot[2] != '\0') return -1;
    return slot[0] >= '1' && slot[0] <= '3' ? slot[0] - '1' : -1;
}

// The distinct values of slots [from, to) as bits 0 to 2, or -1 when a slot holds another.
FAST_CHECK int valuesOfSlots(const char* pool, int32_t from, int32_t to) {
    int seen = 0;
    for (int32_t k = from; k < to; ++k) {
        const int v = valueIndex(pool + static_cast<size_t>(k) * poolSlotChars);
        if (v < 0) return -1;
        seen |= 1 << v;
    }
    return seen;
}

constexpr int32_t blockSlots = 64;

FAST_CHECK bool sameBytes(const char* a, const char* b, size_t n) {
    unsigned char diff = 0;
    for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The distinct values of the pool as bits 0 to 2, or -1 when a slot holds
// another. A result changes only a few slots, so a block of slots as the run
// found them is taken as it was laid out: the image holds every value in
// each block.
FAST_CHECK int distinctValues() {
    const char* pool = state.valuePool.data();
    const char* image = poolImage().data();
    const int32_t count = state.poolCount;
    int seen = 0;
    int32_t k = 0;
    for (; k + blockSlots <= count; k += blockSlots) {
        const size_t at = static_cast<size_t>(k) * poolSlotChars;
        const bool laidOut = k + blockSlots <= poolSlots - 2 &&
                             sameBytes(pool + at, image + at, static_cast<size_t>(blockSlots) * poolSlotChars);
        const int block = laidOut ? 7 : valuesOfSlots(pool, k, k + blockSlots);
        if (block < 0) return -1;
        seen |= block;
    }
    const int rest = valuesOfSlots(pool, k, count);
    return rest < 0 ? -1 : seen | rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < configBytes) return -1;
    fuzz::resetState();
    setUpRun(data);
    std::string_view report(reinterpret_cast<const char*>(data + configBytes), size - configBytes);
    fuzz::goHome();
    fuzz::makeDirectory("w");
    enterWorkDir();
    fuzz::writeFile("L", report);
    if (state.logMode) state.logStream = File::open("..\\fz.log", "wb");
    const int before = distinctValues();
    int code = fuzz::exitCodeOf([] { readCurrentEntryRun(); });
    if (code == -1) {
        if (state.poolCount < 1 || state.poolCount > poolSlots) fuzz::fail("poolCount out of range after a result");
        if (distinctValues() != before) fuzz::fail("a result changed the distinct values");
        if (state.logMode) {
            state.logStream->close();
            if (fuzz::readFile(fuzz::home() + "/fz.log") != report) fuzz::fail("the log copy differs from L");
        }
    } else if (code != 255) {
        fuzz::fail("the result reader ended with a code other than 255");
    }
    state.logStream.reset();
    enterStartDir();
    fuzz::goHome();
    fuzz::removeTree("w");
    return 0;
}
