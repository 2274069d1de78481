// The clock offsets of the game runs. The offset is counted per run started,
// not per entry or per loop, so that runs played side by side get distinct
// seconds as well.
#include "match/game_clock.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/console.h"
#include "platform/preload.h"
#include "state/arith.h"
#include "state/tournament_state.h"

namespace {

std::optional<std::string> clockLibrary;  // absent: the games run with the real clock
int32_t nextOffset = 0;                   // seconds added to the next run's clock
bool noticeShown = false;                 // the one line about a missing library is out

void showNotice(const char* text) {
    if (state.quiet || noticeShown) return;
    screenPrint("\n%s\n", text);
    noticeShown = true;
}

}  // namespace

void prepareGameClock() {
    // A resumed tournament goes on from the runs played before its save:
    // each of those saw at most the clock now plus its own number, so its
    // runs take no second that one of them took.
    int64_t runsBefore = static_cast<int64_t>(state.matchesBefore) * state.repeatsPerEntry;
    for (int32_t runs : state.entryRunsDone) runsBefore += runs;  // an interleaved schedule's runs, entry by entry
    if (runsBefore > nextOffset && runsBefore <= INT32_MAX) nextOffset = static_cast<int32_t>(runsBefore);
    clockLibrary = findOwnLibrary(clockLibraryName);
    const std::string game = std::string(state.tournamentName.view()) + "\\crobots.exe";
    if (!clockLibrary) {
        showNotice("Avviso: libtornix_clock.so non trovata: partite dello stesso secondo uguali");
    } else if (isStaticProgram(game)) {
        clockLibrary.reset();
        showNotice("Avviso: crobots.exe e' statico: partite dello stesso secondo uguali");
    }
}

RunOptions gameRunOptions(const std::string& errorFile) {
    RunOptions options{errorFile, {}};
    if (!clockLibrary) return options;
    options.environment = preloadEnvironment(*clockLibrary, "TORNIX_CLOCK_OFFSET=" + std::to_string(nextOffset));
    nextOffset = add32(nextOffset, 1);
    return options;
}
