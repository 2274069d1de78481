// What the loop shows of its runs on the screen: the "In corso" line as a
// game starts and, on a terminal, the run rate below the standings.
#pragma once

#include <cstdint>

#include "match/loop_record.h"

// The cursor where a run's own output would go, below the standings.
void placeCursorForRun();
// As the game of a run of `entry` starts.
void showProgress(Loop& loop, int32_t entry);
// After every result, at most four times a second.
void showRunRate(Loop& loop);
