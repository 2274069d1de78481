// The balanced win rate of one value: its win rate against each opponent of
// the schedule, averaged with equal weights, so that a value drawn often
// while an easy opponent was on is not flattered. Worked out by balancedEstimateOf
// (draw_policy.h) from the schedule estimate (value_evidence.h).
#pragma once

#include <cstdint>

struct BalancedEstimate {
    bool played = false;        // at least one seat against some opponent
    int32_t strata = 0;         // opponents met
    double rate = 0;            // mean of the win rates, 0 to 1
    double effectiveSeats = 0;  // seats of one stratum whose interval would be as wide
    double low95 = 0;           // 95 % interval of the rate
    double high95 = 0;
};
