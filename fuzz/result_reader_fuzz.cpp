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

constexpr size_t configBytes = 4;
const char* const robotNames[] = {"sniper.r ", "rabbit.r ", "rook.r ", "counter.r "};
const char* const poolValues[] = {"10", "20", "10", "30", "10", "20"};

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
    // A nearly full pool, so that a reward can overflow it; laid out once
    // and copied in, for the copy is far cheaper than the filling.
    static const std::vector<char> fullPool = [] {
        std::vector<char> slots(static_cast<size_t>(poolSlots) * poolSlotChars, '\0');
        for (int32_t k = 0; k < poolSlots - 2; ++k) std::strcpy(&slots[static_cast<size_t>(k) * poolSlotChars], poolValues[k % 6]);
        return slots;
    }();
    state.poolCount = config[0] & 4 ? poolSlots - 2 : 6;
    std::memcpy(state.valuePool, fullPool.data(), static_cast<size_t>(state.poolCount) * poolSlotChars);
    state.pickIndex = (config[0] >> 3) % state.poolCount;
}

// Which of the values "10", "20", "30" a slot holds, -1 for any other text.
// Compared byte by byte: the pool is large and this runs twice per input.
int valueIndex(const char* slot) {
    if (slot[1] != '0' || slot[2] != '\0') return -1;
    return slot[0] >= '1' && slot[0] <= '3' ? slot[0] - '1' : -1;
}

// The distinct values of the pool as bits 0 to 2, or -1 when a slot holds another.
int distinctValues() {
    int seen = 0;
    for (int32_t k = 0; k < state.poolCount; ++k) {
        const int v = valueIndex(poolSlot(k));
        if (v < 0) return -1;
        seen |= 1 << v;
    }
    return seen;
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
    int code = fuzz::exitCodeOf([] { readMatchResult(); });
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
