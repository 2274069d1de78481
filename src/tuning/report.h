// The best-values report: the values with the most copies in the pool, under
// a header with the tournament's progress, in the report file and on screen.
#pragma once

#include <cstdint>
#include <vector>

#include "tuning/standings_row.h"

class File;

// Writes one report to `file`, or to the screen when `file` is null, with at
// most `maxLines` value lines. Sorts the pool. Stops the program (fatalStop)
// when the pool holds more than 40 distinct values.
void writeBestValues(File* file, int16_t maxLines, int32_t entryCount);
// The standings in the report's order, most copies first. Leaves the pool's
// slot order as it is.
// False, with no rows, when the pool holds more than 40 distinct values.
bool readStandings(std::vector<StandingsRow>& rows);
