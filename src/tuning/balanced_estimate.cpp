/*
 * Wraps one tally as a set of its own, because evidenceOf works on sets, and condenses the
 * resulting strata through scheduleEstimate.
 */
#include "tuning/balanced_estimate.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tuning/value_evidence.h"

BalancedEstimate balancedEstimateOf(const ValueTally& tally) {
    ValueTallies one;
    one.values.push_back(tally);
    std::vector<ValueEvidence> evidence = evidenceOf(one, {std::string(tally.value.view())});
    ScheduleEstimate e = scheduleEstimate(evidence[0].strata);
    BalancedEstimate b;
    b.played = e.played;
    b.strata = e.met;
    b.rate = e.rate;
    b.low95 = e.low95;
    b.high95 = e.high95;
    // The seats of one stratum whose Wilson interval would be as wide.
    double half = (e.high95 - e.low95) / 2;
    // A rate of 0.5 with half 0.1 gives 3.84 * 0.25 / 0.01 = 96 seats; a rate of 0 or 1 gives the
    // floor of 1.
    b.effectiveSeats = half > 0 ? std::max(1.0, 3.84 * e.rate * (1 - e.rate) / (half * half)) : 1;
    return b;
}
