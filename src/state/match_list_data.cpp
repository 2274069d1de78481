/*
 * Maps an entry and seat to one byte of the flat state.matchList; the stride follows
 * state.faceToFace at each call, so changing the mode changes what the stored bytes mean.
 */
#include "state/match_list_data.h"

#include <algorithm>

#include "state/tournament_state.h"

namespace {

int seats() { return seatsPerEntry(state.faceToFace); }

}  // namespace

uint8_t& seatOf(int32_t entry, int seat) { return state.matchList[static_cast<std::size_t>(static_cast<int64_t>(entry) * seats() + seat)]; }

// 42505 bytes hold 21252 entries of two seats or 10626 of four; the odd byte is left over.
int32_t matchListCapacity() { return matchListBytes / seats(); }

std::string entryRobots(int32_t e) {
    int seatCount = seats();
    int robots[4];
    for (int s = 0; s < seatCount; ++s) robots[s] = seatOf(e, s);
    std::sort(robots, robots + seatCount);
    std::string text;
    for (int s = 0; s < seatCount; ++s) {
        if (s > 0) text += '-';
        text += std::to_string(robots[s]);
    }
    return text;
}
