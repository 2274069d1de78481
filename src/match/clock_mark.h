// Whether the clock library took hold in the game. The preload can be lost
// on the way (a static or 32-bit game behind a script, a script that clears
// the environment), and only the game itself can tell: the library leaves a
// mark in the run's lane the first time the game asks for the time. A run
// that ends without it means the runs may share their clock seconds.
#pragma once

#include "platform/command_runner.h"

// The options of a game run in `lane` with the mark's place added, while the
// library is in use and no run has yet told whether it took hold.
RunOptions withClockMark(RunOptions options, int lane);
// After a game run in `lane` has ended well: when it was to leave the mark
// and did not, says so once (not under -q).
void noteClockMark(int lane);
// The same notice among the closing lines, when it was given.
void repeatClockNotice();
