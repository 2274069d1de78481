// The clock offsets of the game runs. The offset is counted per run started,
// not per entry or per loop, so that runs played side by side get distinct
// seconds as well.
#include "match/game_clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock_random.h"
#include "platform/console.h"
#include "platform/preload.h"
#include "state/arith.h"
#include "state/tournament_state.h"

namespace {

void showNotice(const char* text) {
    if (state.quiet || state.clockNoticeShown) return;
    screenPrint("\n%s\n", text);
    state.clockNoticeShown = 1;
}

// A new tournament's offsets start from a base of its own, so that two
// tournaments played side by side or one after the other meet in the same
// seconds only by a chance of a few runs in 2^24. Not more: a game that keeps
// the time in 32 signed bits still reads a clock that has not wrapped, years
// from now.
int32_t freshClockBase() { return static_cast<int32_t>(systemRandom32() >> 8); }

}  // namespace

void prepareGameClock() {
    if (state.clockOffset < 0) state.clockOffset = freshClockBase();
    // A resume of a save that kept no offset goes on from the runs played
    // before it: each of those saw at most the clock then plus its own number.
    const int64_t runsBefore = static_cast<int64_t>(state.matchesBefore) * state.repeatsPerEntry + interleavedRunsDone();
    if (runsBefore > state.clockOffset && runsBefore <= INT32_MAX) state.clockOffset = static_cast<int32_t>(runsBefore);
    const std::string game = std::string(state.tournamentName.view()) + "\\crobots.exe";
    std::string notice;
    state.clockLibrary = clockLibraryFor(game, notice);
    if (!state.clockLibrary) showNotice(notice.c_str());
}

RunOptions gameRunOptions(const std::string& errorFile, int64_t& clockSecond) {
    RunOptions options{errorFile, {}};
    const int64_t launched = calendarSeconds();
    clockSecond = launched;
    if (!state.clockLibrary) return options;
    options.preload = *state.clockLibrary;
    options.environment.push_back("TORNIX_CLOCK_OFFSET=" + std::to_string(state.clockOffset));
    // The game's first time() gives the launch second plus the offset, however
    // late it calls: in lanes two runs may call on either side of a second's
    // turn in the other order, and the real clock would give both one second.
    options.environment.push_back("TORNIX_CLOCK_START=" + std::to_string(launched));
    clockSecond += state.clockOffset;
    state.clockOffset = add32(state.clockOffset, 1);
    return options;
}
