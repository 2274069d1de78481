// Balanced (stratified) win rate and its stratified Wilson interval.
#include "tuning/balanced_estimate.h"

#include <algorithm>
#include <cmath>

namespace {
// The 95 % two-sided quantile of the normal distribution.
constexpr double z95 = 1.959963984540054;
}  // namespace

void wilsonInterval(double rate, double seats, double& low, double& high) {
    double z2 = z95 * z95;
    double denominator = 1 + z2 / seats;
    double centre = (rate + z2 / (2 * seats)) / denominator;
    double half = z95 / denominator * std::sqrt(rate * (1 - rate) / seats + z2 / (4 * seats * seats));
    // At 0 of n or n of n the bound equals the rate; rounding must not move it past.
    low = std::clamp(centre - half, 0.0, rate);
    high = std::clamp(centre + half, rate, 1.0);
}

BalancedEstimate balancedEstimate(std::span<const StratumCount> strata) {
    BalancedEstimate estimate;
    double rateSum = 0;
    double inverseSeats = 0;
    for (const StratumCount& s : strata) {
        if (s.seats <= 0) continue;
        ++estimate.strata;
        rateSum += static_cast<double>(s.wins) / s.seats;
        inverseSeats += 1.0 / s.seats;
    }
    if (estimate.strata == 0) return estimate;
    estimate.played = true;
    double k = estimate.strata;
    estimate.rate = rateSum / k;
    // With equal weights 1/K the variance of the mean is p(1-p) * sum(1/n_s) / K^2.
    estimate.effectiveSeats = k * k / inverseSeats;
    wilsonInterval(estimate.rate, estimate.effectiveSeats, estimate.low95, estimate.high95);
    return estimate;
}
