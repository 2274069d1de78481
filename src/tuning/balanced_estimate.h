// The balanced win rate of one value: its win rate against each opponent of
// the schedule, averaged with equal weights, so that a value drawn often
// while an easy opponent was on is not flattered, worked out from the
// schedule estimate (value_evidence.h).
#pragma once

#include <cstdint>

#include "state/tally_data.h"

struct BalancedEstimate {
    bool played = false;        // at least one seat against some opponent
    int32_t strata = 0;         // opponents met
    double rate = 0;            // mean of the win rates, 0 to 1
    double effectiveSeats = 0;  // seats of one stratum whose interval would be as wide
    double low95 = 0;           // 95 % interval of the rate
    double high95 = 0;
};

// The balanced estimate of a value over every opponent of the schedule
// (scheduleEstimate): the one the standings, the table and the chart show.
BalancedEstimate balancedEstimateOf(const ValueTally& tally);
