// Match list building and shuffling. The random numbers are drawn in a fixed
// order (list shuffle, then per run one draw and the seat shuffle), so a
// seeded generator replays a tournament exactly.
#include "match/match_list.h"

#include <algorithm>
#include <utility>

#include "platform/clock_random.h"
#include "platform/console.h"
#include "state/arith.h"
#include "state/program_stop.h"
#include "state/tournament_state.h"

namespace {

int seats() { return seatsPerEntry(state.faceToFace); }

// The closed form of the 4vs4 count: sets of four with a leading robot first.
int32_t fourSeatCount() {
    int32_t n = state.robotCount;
    int32_t total = 0;
    for (int32_t i = 1; i <= state.leaderCount; ++i) {
        int32_t m = n - i;
        if (m < 3) continue;
        total = add32(total, mul32(mul32(m, m - 1), m - 2) / 6);
    }
    return total;
}

int32_t twoSeatCount() {
    int32_t total = 0;
    for (int32_t i = 0; i < state.leaderCount; ++i)
        if (state.robotCount - 1 - i > 0) total = add32(total, state.robotCount - 1 - i);
    return total;
}

void append(std::initializer_list<int> robots) {
    int s = 0;
    for (int r : robots) seatOf(state.matchIndex, s++) = static_cast<uint8_t>(r);
    ++state.matchIndex;
}

void generate() {
    state.matchIndex = 0;
    int n = state.robotCount;
    for (int i = 0; i < state.leaderCount; ++i)
        for (int j = i + 1; j < n; ++j) {
            if (state.faceToFace) {
                append({i, j});
                continue;
            }
            for (int k = j + 1; k < n; ++k)
                for (int l = k + 1; l < n; ++l) append({i, j, k, l});
        }
}

void shuffleList(int32_t entryCount) {
    for (state.matchIndex = 0; state.matchIndex < entryCount; ++state.matchIndex) {
        int32_t p = state.matchIndex;
        int32_t q = p + nextRandom() % (entryCount - p);
        swapEntries(p, q);
    }
}

}  // namespace

int32_t buildMatchList() {
    int32_t entryCount = state.faceToFace ? twoSeatCount() : fourSeatCount();
    if (entryCount > matchListCapacity()) {
        screenPrint("\nErrore: il calendario di %ld incontri supera il massimo di %ld\n", static_cast<long>(entryCount),
                    static_cast<long>(matchListCapacity()));
        fatalStop();
    }
    generate();
    if (!state.keepOrder) shuffleList(entryCount);
    return entryCount;
}

void swapEntries(int32_t p, int32_t q) {
    for (int s = 0; s < seats(); ++s) std::swap(seatOf(p, s), seatOf(q, s));
}

void shuffleSeats(int32_t e) {
    int n = seats();
    for (int s = 0; s < n; ++s) std::swap(seatOf(e, s), seatOf(e, nextRandom() % n));
}
