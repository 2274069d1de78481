// The command lines of a run: the preprocessor's, which builds the robot
// under test with the value drawn, and the game's, with the entry's robots
// in the seat order drawn for the run.
#pragma once

#include <string>

#include "match/loop_record.h"

// The heads of both lines, the same for every run of this call.
void buildCommandHeads(Loop& loop);
// The game line of `run`.
std::string gameLine(const Loop& loop, const GameRun& run);
