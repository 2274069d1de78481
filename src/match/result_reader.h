// Reading a game run's outcome from its report "L": copy to the log, the
// wins and ties of every seat, handed to the outcome rule.
#pragma once

#include <cstdint>
#include <string>

#include "setup/error_file.h"
#include "tuning/outcome_rule.h"

// One ended game run as its result is read: where its report lies and the
// seat order it was played in (the entry's own order moves on meanwhile).
struct PlayedRun {
    std::string reportFile = "L";    // the run's report, seen from the WorkDir
    int32_t entry = 0;               // the MatchList entry it played
    const uint8_t* seats = nullptr;  // robot numbers in seat order: the caller's, read only during the call
    std::string errorFile = std::string(errorFileName);  // its game's standard error, seen from the WorkDir
};

// Called in the WorkDir after every successful game run, with `slot` on a
// slot of the record's pool holding the run's value; leaves it on one that
// still does. Stops the program (fatalStop), counting nothing, when the
// report is missing, the log cannot be written, the report does not end
// with one score group per seat (a name, "wins=" and "ties=" with their
// counts), or in 4vs4 its last group is not the last robot's. Gives what it applied.
RunOutcomes applyRunResult(const PlayedRun& run, int32_t& slot);
