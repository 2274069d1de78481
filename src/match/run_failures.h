// The stops of the loop's own making: a preprocessor or game that fails, an
// interrupt noted between runs, a screen that can no longer be written. The
// error stop they end in first runs the error save (error_save.h).
#pragma once

#include "match/loop_record.h"

// Ctrl-C also ends the outside programs that run: their failure is the
// interrupt's, not an error of their own.
void stopIfInterrupted();
// A screen that can no longer be written (a closed pipe) stops the
// tournament as a log that can no longer be written does.
void stopIfScreenLost();
// A failed run stops the tournament once the runs still under way have
// ended, telling the value it was built with and its error file's tail.
[[noreturn]] void preprocessorFailed(Loop& loop, const GameRun& run);
[[noreturn]] void gameFailed(Loop& loop, const GameRun& run);
