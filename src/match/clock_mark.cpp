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

bool decided = false;        // a run has told whether the library took hold
bool markMissing = false;    // and it did not
std::vector<char> watching;  // per lane: its running game was to leave the mark

void showMissingMark() {
    if (state.quiet) return;
    // Below the progress lines on a terminal, which the next standings clear.
    gotoXY(1, 23);
    screenPrint("\n%s\n", clockUnusedNotice().c_str());
}

}  // namespace

RunOptions withClockMark(RunOptions options, int lane) {
    if (decided || options.preload.empty()) return options;
    const std::string mark = laneFile(lane, markName);
    deleteFile(mark);
    options.environment.push_back("TORNIX_CLOCK_MARK=" + absolutePath(mark));
    if (watching.size() <= static_cast<std::size_t>(lane)) watching.resize(static_cast<std::size_t>(lane) + 1, 0);
    watching[static_cast<std::size_t>(lane)] = 1;
    return options;
}

void noteClockMark(int lane) {
    if (watching.size() <= static_cast<std::size_t>(lane) || !watching[static_cast<std::size_t>(lane)]) return;
    watching[static_cast<std::size_t>(lane)] = 0;
    const std::string mark = laneFile(lane, markName);
    const bool left = pathExists(mark);
    // The WorkDir's clean-up knows only the files it staged.
    deleteFile(mark);
    if (decided) return;
    decided = true;
    markMissing = !left;
    if (markMissing) showMissingMark();
}

void repeatClockNotice() {
    if (markMissing && !state.quiet) screenPrint("\n%s\n", clockUnusedNotice().c_str());
}
