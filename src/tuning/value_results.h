// The per-value results that a player reads, as text: the rows of
// <tournamentName>.csv (the chart is tuning/value_chart.h, the files
// persist/results_files.h), and the verdict lines of the final screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tuning/value_result.h"

// The values in the standings' order with their tallies. False when the pool
// holds more than 40 distinct values (the standings stop the program then).
bool gatherValueResults(std::vector<ValueResult>& results);
// The value the verdict names: the highest balanced share among the values
// played at least verdictMinSeats times; the standings' top (0) when none was.
std::size_t namedValue(const std::vector<ValueResult>& results);
// The verdict on that value: its balanced share against every other value's,
// opponent by opponent, by the rule that also stops -x.
std::string valueVerdict(const std::vector<ValueResult>& results);
// The CSV table: a header row, then one row per value, CR LF line ends added
// by the file's text mode.
std::string valueCsvText(const std::vector<ValueResult>& results);

// The final screen's lines after the report: the stop's line when -x ended
// the tournament, the verdict and the two files (or that they could not be written).
void showValueVerdict(bool written);
// The line that -x's stop puts before the verdict (under -q the last line).
void announceStop(const std::string& line);
// Shows that line, if the tournament has one.
void showStopLine();
