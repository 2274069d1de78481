// The command lines of a run: the preprocessor's, which builds the robot
// under test with the value drawn, and the game's, with the entry's robots
// in the seat order drawn for the run.
#pragma once

#include <string>
#include <string_view>

#include "match/loop_record.h"

// The heads of both lines, the same for every run of this call.
void buildCommandHeads(Loop& loop);
// The preprocessor line that builds the robot under test with `value`, a
// pool slot's text: "-v=mem:VALUE", or a "-v=NAME:VALUE" per parameter.
std::string preprocessorLine(const Loop& loop, std::string_view value);
// The game line of `run`.
std::string gameLine(const Loop& loop, const GameRun& run);
