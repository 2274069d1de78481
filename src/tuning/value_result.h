// What the per-value results show of one value: the rows of the CSV table
// and the bars of the chart.
#pragma once

#include <cstdint>
#include <string>

#include "tuning/value_tallies.h"

// One value of the standings with what it did.
struct ValueResult {
    std::string value;
    int32_t copies = 0;     // copies in the pool
    OutcomeCounts counts;   // seats played with it
    WinShare share;         // its share of wins and the interval
    WinShare balanced;      // its balanced share (every opponent weighs alike, met or not) and interval
    int32_t strataMet = 0;  // opponents it has met
    int32_t strataAll = 0;  // opponents of the schedule
};
