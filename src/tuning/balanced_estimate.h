// The balanced win rate of one value: its win rate in each entry it was played
// in (the entry's opponents are one stratum), averaged with equal weights, so
// that a value drawn often while an easy opponent was on is not flattered.
#pragma once

#include <cstdint>
#include <span>

// What one value did in one entry: the seats played and how many were won.
struct StratumCount {
    int32_t seats = 0;  // seats the robot under test played with the value
    int32_t wins = 0;   // of them, the wins
};

struct BalancedEstimate {
    bool played = false;        // at least one seat in some stratum
    int32_t strata = 0;         // strata with at least one seat
    double rate = 0;            // mean of the strata's win rates, 0 to 1
    double effectiveSeats = 0;  // seats of one stratum with the same variance
    double low95 = 0;           // 95 % interval of the rate
    double high95 = 0;
};

// The balanced estimate over `strata`; strata with no seat are left out.
// Interval: the stratified Wilson score interval (Yan and Su, 2010), the
// Wilson interval of the balanced rate with the effective count
// K^2 / sum(1/n_s): one stratum gives exactly its Wilson interval, and the
// bounds stay inside 0..1 and apart at 0 of n or n of n.
BalancedEstimate balancedEstimate(std::span<const StratumCount> strata);

// The 95 % Wilson score interval of a share `rate` (0 to 1) of `seats`
// (more than 0, possibly fractional: an effective count).
void wilsonInterval(double rate, double seats, double& low, double& high);
