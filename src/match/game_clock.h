// A clock second of its own for every run of the game: the real game seeds
// its battle from time(), whole seconds, and some hundred runs fit in one
// second. The clock library shifts time() in the game's process by an offset
// that grows by one at every run of the tournament.
#pragma once

#include <cstdint>
#include <string>

#include "platform/command_runner.h"

// Looks for the clock library and checks that the staged game can take it;
// when it cannot, says so in one line on the screen (not under -q, and once
// per program run) and the games run with the real clock. A resumed
// tournament's offsets go on from the number of runs played before its save.
void prepareGameClock();

// The options of the next game run: standard error to `errorFile` and, when
// the library is in use, the library with the next offset and the second the
// run is launched in (the one nextClockSecond read, when it was called just
// before). Every call is one run and takes an offset of its own.
RunOptions gameRunOptions(const std::string& errorFile);
// The clock second the next game run will see when it starts now: the real
// one moved on by its offset when the library is in use.
int64_t nextClockSecond();
