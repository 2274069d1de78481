// The chart of the per-value results: a plain SVG 1.1 document, one bar per
// value (its balanced share of wins) with its 95 % interval, for a player to
// open in a browser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tuning/value_result.h"

struct ChartInput {
    std::string tournamentName;
    std::string verdict;               // the verdict line, shown under the title
    std::vector<ValueResult> results;  // the standings' order
    std::size_t named = 0;             // the value the verdict names, marked
};

// Plot geometry, fixed so that a reader (and a test) can map heights back to percents.
constexpr double chartPlotHeight = 300;

std::string valueChartSvg(const ChartInput& input);
