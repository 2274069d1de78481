#include "match/run_display.h"

#include <cstdio>
#include <string>

#include "match/progress_line.h"
#include "platform/clock_random.h"
#include "platform/console.h"
#include "state/arith.h"
#include "state/tournament_state.h"

namespace {

// True when `done` of `budget` runs has reached a hundredth the last call had not.
bool newHundredth(Loop& loop, int64_t done, int64_t budget) {
    const int64_t hundredth = budget > 0 ? done * 100 / budget : 0;
    if (done <= 1) loop.hundredthShown = -1;
    if (hundredth == loop.hundredthShown) return false;
    loop.hundredthShown = hundredth;
    return true;
}

std::string clockText(double seconds) {
    long s = seconds > 0 && seconds < 3.6e8 ? static_cast<long>(seconds + 0.5) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

}  // namespace

void placeCursorForRun() { gotoXY(1, state.faceToFace ? 17 : 16); }

// The patched game shows its own progress where the cursor is put for the
// run; an unpatched one runs with -g, its quiet mode, and shows nothing, so
// the "In corso" line tells the run instead.
void showProgress(Loop& loop, int32_t entry) {
    if (!state.unpatchedCrobots) {
        placeCursorForRun();
        return;
    }
    char text[64];
    if (loop.interleaved) {
        // Off a terminal a line that changes at every run would bury a batch
        // log: there the runs are told in steps of a hundredth of the budget.
        if (!screenIsTerminal() && !newHundredth(loop, loop.plan.launchedTotal, loop.plan.budget)) return;
        std::snprintf(text, sizeof text, "In corso: Partita %lld su %lld", static_cast<long long>(loop.plan.launchedTotal),
                      static_cast<long long>(loop.plan.budget));
    } else {
        // With lanes an earlier entry's run may start after a later one's:
        // the line tells the highest entry started, and never goes back.
        if (entry < loop.entryShown) entry = loop.entryShown;
        loop.entryShown = entry;
        std::snprintf(text, sizeof text, "In corso: Match %ld su %ld", static_cast<long>(add32(add32(state.matchesBefore, entry), 1)),
                      static_cast<long>(add32(loop.entryCount, state.matchesBefore)));
    }
    showProgressLine(text, 21);
}

// Below the standings and the "In corso" line, at most four times a second.
void showRunRate(Loop& loop) {
    if (state.quiet || !screenIsTerminal()) return;
    double now = steadySeconds();
    if (now - loop.shownAt < 0.25) return;
    loop.shownAt = now;
    int64_t repeats = state.repeatsPerEntry;
    int64_t planned = (static_cast<int64_t>(state.matchesBefore) + loop.entryCount) * repeats;
    int64_t done = static_cast<int64_t>(state.matchesBefore) * repeats + loop.runsApplied;
    if (loop.interleaved) {
        planned = loop.plan.budget;
        done = interleavedRunsDone();
    }
    double rate = loop.runsApplied / (now - loop.startedAt);
    char text[160];
    std::snprintf(text, sizeof text, "Partite %lld su %lld (%lld %%), %.*f al secondo, fine tra %s", static_cast<long long>(done),
                  static_cast<long long>(planned), static_cast<long long>(planned > 0 ? done * 100 / planned : 100),
                  rate < 10 ? 1 : 0, rate, clockText((planned - done) / rate).c_str());
    gotoXY(1, 22);
    screenPrint("%s", text);
    clearToEndOfLine();
    placeCursorForRun();
}
