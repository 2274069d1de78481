// The schedule: MatchList entries of 2 (Face2Face) or 4 (4vs4) one-byte robot
// numbers, built in order, shuffled once, and each entry's seats shuffled
// again before every game run.
#pragma once

#include <cstdint>

#include "state/match_list_data.h"

// Builds the schedule from robotCount and leaderCount, shuffled unless
// keepOrder; gives entryCount. Stops the program (fatalStop) when the
// schedule does not fit the block.
int32_t buildMatchList();
// Exchanges entries p and q seat by seat.
void swapEntries(int32_t p, int32_t q);
// Permutes the seats of entry e in place.
void shuffleSeats(int32_t e);
