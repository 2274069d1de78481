// What one call of runTournament keeps while it plays the schedule: the runs
// under way, one per lane, and where the schedule stands. Created by
// runTournament and passed down to the pieces of the loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "match/run_order.h"
#include "persist/entry_snapshot.h"
#include "state/tournament_state.h"

enum class StopRequest { none, quit, save };

// One game run from its launch until its result is applied.
struct GameRun {
    int lane = 0;                   // the lane it plays in
    int command = 0;                // its preprocessor or game while one runs, else 0
    bool playing = false;           // the game runs (else the preprocessor)
    int32_t entry = 0;              // the MatchList entry it plays
    uint8_t seats[4] = {};          // the entry's robots in the seat order drawn for it
    char value[poolSlotChars] = {};  // the value the robot under test was built with
    int32_t slot = 0;               // the pool slot that value was drawn from
    int64_t clockSecond = 0;        // the clock second its game saw when it started
};

struct Loop {
    int32_t entryCount = 0;          // the entries this call plays
    StopRequest stopRequest = StopRequest::none;  // the stop a key or a "cmnd" file asked for
    std::string crobotsLine;         // the game line up to the robots' names
    std::string ppcLine;             // the preprocessor line up to the value's options
    std::vector<GameRun> runs;       // one per lane
    std::vector<int16_t> runsLeft;   // per entry, the runs whose result is still to come
    int32_t nextEntry = 0;           // the next run to launch: its entry
    int16_t nextRun = 0;             // and its number within the entry
    int32_t entriesDone = 0;         // entries whose every result is applied
    int32_t firstOpen = 0;           // the earliest entry with results still to come
    int64_t runsApplied = 0;         // results applied in this call
    double startedAt = 0;            // when the first run was launched
    double shownAt = 0;              // when the run rate was last shown
    int64_t hundredthShown = -1;     // off a terminal, the hundredth of the budget last told
    int32_t entryShown = -1;         // the highest entry the progress line has told started
    bool interleaved = false;        // the runs follow `plan` instead of the entries one by one
    RunPlan plan;                    // the entry of every run when interleaved
    bool bestKnown = false;          // -x named the best value (state.bestNamed): the runs under way ended, nothing new starts
    int64_t appliedLogEnd = 0;       // where the log's last applied report ends
    std::string failingValue;        // the value of the run whose failure stops the tournament, else ""
    EntrySnapshot snapshot;          // the tournament as the earliest unfinished entry began, for the error save
};
