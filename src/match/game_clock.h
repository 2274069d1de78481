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

// The options of the next game run, launched now: standard error to
// `errorFile` and, when the library is in use, the library with the next
// offset and the launch second. `clockSecond` is the second the game's first
// time() gives: the real one, moved on by the offset when the library is in
// use. Every call is one run and takes an offset of its own.
RunOptions gameRunOptions(const std::string& errorFile, int64_t& clockSecond);
