// The first run that was to leave the mark decides, for the whole program
// run: the same game plays every run, so one look is enough and later runs
// cost nothing.
#include "match/clock_mark.h"

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/preload.h"
#include "setup/lanes.h"
#include "state/tournament_state.h"

namespace {

constexpr const char* markName = "orologio.ok";

void showMissingMark() {
    if (state.quiet) return;
    // Below the progress lines on a terminal, which the next standings clear.
    gotoXY(1, 23);
    screenPrint("\n%s\n", clockUnusedNotice().c_str());
}

}  // namespace

RunOptions withClockMark(RunOptions options, int lane) {
    if (state.clockMarkDecided || options.preload.empty()) return options;
    const std::string mark = laneFile(lane, markName);
    deleteFile(mark);
    options.environment.push_back("TORNIX_CLOCK_MARK=" + absolutePath(mark));
    if (state.clockMarkWatched.size() <= static_cast<std::size_t>(lane)) state.clockMarkWatched.resize(static_cast<std::size_t>(lane) + 1, 0);
    state.clockMarkWatched[static_cast<std::size_t>(lane)] = 1;
    return options;
}

void noteClockMark(int lane) {
    if (state.clockMarkWatched.size() <= static_cast<std::size_t>(lane) || !state.clockMarkWatched[static_cast<std::size_t>(lane)]) return;
    state.clockMarkWatched[static_cast<std::size_t>(lane)] = 0;
    const std::string mark = laneFile(lane, markName);
    const bool left = pathExists(mark);
    // The WorkDir's clean-up knows only the files it staged.
    deleteFile(mark);
    if (state.clockMarkDecided) return;
    state.clockMarkDecided = 1;
    state.clockMarkMissing = !left;
    if (state.clockMarkMissing) showMissingMark();
}

void repeatClockNotice() {
    if (state.clockMarkMissing && !state.quiet) screenPrint("\n%s\n", clockUnusedNotice().c_str());
}
