// Per-value tallies, the Wilson score interval and the percent text.
#include "tuning/value_tallies.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// z for a two-sided 95 % interval of the normal distribution.
constexpr double z95 = 1.959963984540054;

}  // namespace

OutcomeCounts& stratumOf(ValueTally& tally, std::string_view stratum) {
    for (StratumTally& s : tally.strata)
        if (s.entry == stratum) return s.counts;
    StratumTally& s = tally.strata.emplace_back();
    s.entry.set(stratum);
    return s.counts;
}

void tallySeat(ValueTallies& tallies, std::string_view value, std::string_view stratum, SeatOutcome outcome) {
    ValueTally& tally = tallies.recordOf(value);
    tally.total.add(outcome);
    stratumOf(tally, stratum).add(outcome);
}

WinShare winShare(int32_t wins, int32_t seats) {
    WinShare share;
    if (seats <= 0) return share;
    double n = seats;
    double p = wins / n;
    double z2 = z95 * z95;
    double denominator = 1 + z2 / n;
    double centre = (p + z2 / (2 * n)) / denominator;
    double half = z95 * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / denominator;
    share.known = true;
    share.share = p;
    share.low = std::fmax(0.0, centre - half);
    share.high = std::fmin(1.0, centre + half);
    return share;
}

std::string percentText(double fraction) {
    // The same share reached by another sum (the balanced one, say) can land
    // a hair below or above a half tenth: it is taken to the nearest
    // billionth first, so equal shares read alike in every column.
    long long tenths = std::llround(std::round(fraction * 1e9) / 1e6);
    if (tenths < 0) tenths = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%lld", tenths / 10, tenths % 10);
    return text;
}
