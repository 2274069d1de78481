/*
 * Appends each run's own parts to the heads kept in the Loop, so buildCommandHeads must run before
 * the other two.
 */
#include "match/game_lines.h"

#include <cstdio>

#include "state/match_list_data.h"
#include "state/tournament_state.h"

void buildCommandHeads(Loop& loop) {
    char digits[8];
    // Zero-padded: 5 becomes 0005 in Face2Face, 05 otherwise.
    std::snprintf(digits, sizeof digits, state.faceToFace ? "%04d" : "%02d", state.matchesPerRun);
    loop.crobotsLine = std::string("crobots<nul>L -l200000 -m") + digits + " " + std::string(state.crobotsExtraArgs.view());
    loop.ppcLine = "ppc <nul >nul " + std::string(state.testedSourceName.view());
}

std::string preprocessorLine(const Loop& loop, std::string_view value) {
    return loop.ppcLine + valueOptions(state.parameterGrid, value);
}

std::string gameLine(const Loop& loop, const GameRun& run) {
    std::string line = loop.crobotsLine;
    // Reads the run's own seat copy, since another lane's launch may have reshuffled the same
    // entry meanwhile.
    for (int seat = 0; seat < seatsPerEntry(state.faceToFace); ++seat) line += state.robotArgs[run.seats[seat]].view();
    return line;
}
