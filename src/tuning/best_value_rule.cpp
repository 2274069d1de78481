// The one-sided anytime boundary and the comparisons of the leader with
// every other value.
#include "tuning/best_value_rule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "state/tournament_state.h"

namespace {

// Budget runs per seat of the mixture's spread. The boundary is tightest
// near eleven spreads (at the error of the comparisons of nine values) and
// grows slowly past them, fast before: the spread is set for a stop near a
// tenth of the budget, so that an early stop pays little and a late one
// about as little (on the benchmark's fields a stop comes after a tenth to
// the whole of its budget).
constexpr double runsPerMixtureSeat = 100;
// Under a tolerance the mixture is centred (centredThreshold) on the
// stop after a fifth of the budget in the boundary's seats (seats of a half
// share: where most opponents are won or lost almost every time, a run
// counts several of them); on the benchmark's fields a stop under -e comes
// at about that clock, and the stop's median fell by a tenth against the
// half-normal of a fiftieth of the budget used before. Without a tolerance
// the spread stays as before. Fixed by the budget and the tolerance before
// any run, so the boundary holds at every look.
constexpr double runsPerToleratedMixtureSeat = 5;
constexpr double leastMixtureSeats = 10;
// The openness of a claim with nothing to compare yet, in standard errors.
constexpr double unsettledClaim = 1e9;

// One stratum's part in a lower bound on a − b: its mean difference (an
// unmet side at its worst) and its variance.
void addDifference(const OpponentTally& a, const OpponentTally& b, double& low, double& variance) {
    bool aMet = a.seats > 0, bMet = b.seats > 0;
    if (aMet) variance += stratumVariance(a);
    if (bMet) variance += stratumVariance(b);
    low += (aMet ? stratumMean(a) : 0.0) - (bMet ? stratumMean(b) : 1.0);
}

int32_t seatsOf(std::span<const OpponentTally> strata) {
    int64_t seats = 0;
    for (const OpponentTally& s : strata) seats += s.seats;
    return seats > INT32_MAX ? INT32_MAX : static_cast<int32_t>(seats);
}

// The logarithm of the standard normal distribution function.
double logNormalCdf(double x) { return std::log(0.5 * std::erfc(-x / std::sqrt(2.0))); }

}  // namespace

double mixtureSeatsFor(int64_t runs) {
    if (runs <= 0) return defaultMixtureSeats;
    return std::max(leastMixtureSeats, static_cast<double>(runs) / runsPerMixtureSeat);
}

double toleratedMixtureSeatsFor(int64_t runs) {
    if (runs <= 0) return defaultMixtureSeats;
    return std::max(leastMixtureSeats, static_cast<double>(runs) / runsPerToleratedMixtureSeat);
}

double ruleMixtureSeats() {
    return state.toleranceTenths > 0 ? toleratedMixtureSeatsFor(state.ruleBudget) : mixtureSeatsFor(state.ruleBudget);
}

double ruleThreshold(double seats, double alpha) {
    if (state.toleranceTenths > 0) return centredThreshold(seats, alpha, ruleMixtureSeats());
    return anytimeThreshold(seats, alpha, ruleMixtureSeats());
}

double anytimeThreshold(double seats, double alpha, double mixture) {
    if (seats <= 0) return std::numeric_limits<double>::infinity();
    return std::sqrt((1 + mixture / seats) * 2 * std::log(1 + std::sqrt(1 + seats / mixture) / (2 * alpha)));
}

double centredThreshold(double seats, double alpha, double centre) {
    if (seats <= 0) return std::numeric_limits<double>::infinity();
    // The weights over the bet l: a normal of mean l0 and precision c (the
    // centre's seats), cut to l >= 0, where l0 = sqrt(2 ln(1/alpha) / c) is the
    // one bet that crosses soonest at c seats. After n seats with sum S the
    // mixture of exp(l S - l^2 n / 2) is
    //   Phi(u) / Phi(l0 sqrt(c)) sqrt(c / (n + c)) exp((S + c l0)^2 / (2 (n + c)) - c l0^2 / 2),
    // u = (S + c l0) / sqrt(n + c); the boundary is where it reaches 1/alpha.
    double level = std::log(1 / alpha);
    double c = centre, lambda0 = std::sqrt(2 * level / c), v = seats + c;
    double head = logNormalCdf(lambda0 * std::sqrt(c));
    auto boundary = [&](double logPhi) {
        double square = 2 * v * (level + head - logPhi + c * lambda0 * lambda0 / 2 + 0.5 * std::log(v / c));
        return std::sqrt(std::max(square, 0.0)) - c * lambda0;
    };
    // Without the factor Phi(u) <= 1 the sum found is below the boundary;
    // that factor taken at that sum, where it is smallest of the sums above,
    // gives a sum at or above it: the boundary errs on the safe side.
    double below = boundary(0);
    double sum = boundary(logNormalCdf((below + c * lambda0) / std::sqrt(v)));
    return std::max(sum, 0.0) / std::sqrt(seats);
}

ShareComparison compareShares(std::span<const OpponentTally> a, std::span<const OpponentTally> b, double alpha) {
    ShareComparison c;
    std::size_t k = std::min(a.size(), b.size());
    if (k == 0 || seatsOf(a) == 0 || seatsOf(b) == 0) return c;
    double low = 0, variance = 0;
    for (std::size_t j = 0; j < k; ++j) addDifference(a[j], b[j], low, variance);
    // The boundary's clock: the seats of one value whose variance is that of the
    // difference, a share of wins of one half in each.
    double kk = static_cast<double>(k * k);
    double seats = variance > 0 ? 0.5 * kk / variance : 0;
    c.known = true;
    c.strata = static_cast<double>(k);
    c.sum = low;
    c.variance = variance;
    c.threshold = ruleThreshold(seats, alpha);
    return c;
}

double differenceLowerBound(std::span<const OpponentTally> a, std::span<const OpponentTally> b, double alpha) {
    return toleratedLowerBound(a, b, alpha, 0);
}

// The shift is on the sum over the strata, whose mean the shares are: k
// strata, k times the tolerance.
double toleratedLowerBound(std::span<const OpponentTally> a, std::span<const OpponentTally> b, double alpha, double tolerance) {
    ShareComparison c = compareShares(a, b, alpha);
    if (!c.known) return -1;
    double shift = tolerance * c.strata;
    return (c.sum + shift - c.threshold * std::sqrt(c.variance)) / c.strata;
}

double claimOpenness(std::span<const OpponentTally> a, std::span<const OpponentTally> b, double alpha, double tolerance) {
    if (tolerance <= 0) return differenceLowerBound(a, b, alpha);
    ShareComparison c = compareShares(a, b, alpha);
    // Nothing played yet is as open as a claim can be; values alike in that tie.
    if (!c.known || c.variance <= 0) return -unsettledClaim;
    return (c.sum + tolerance * c.strata) / std::sqrt(c.variance) - c.threshold;
}

double verdictConfidence() { return state.stopTenths > 0 ? state.stopTenths / 10.0 : 95.0; }

double verdictTolerance() { return state.toleranceTenths > 0 ? state.toleranceTenths / 1000.0 : 0.0; }

LeaderChoice verdictLeaderChoice() {
    return state.parameterGrid.active() ? LeaderChoice::cautiousShare : LeaderChoice::highestShare;
}

double comparisonAlpha(double confidence, std::size_t values) {
    double alpha = 1 - confidence / 100;
    return alpha / static_cast<double>(values > 2 ? values - 1 : 1);
}

bool leaderIsBest(const std::vector<ValueEvidence>& values, int leader, double confidence, double tolerance) {
    if (leader < 0 || values.size() < 2) return false;
    double alpha = comparisonAlpha(confidence, values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        if (static_cast<int>(i) != leader && toleratedLowerBound(values[leader].strata, values[i].strata, alpha, tolerance) <= 0)
            return false;
    return true;
}

int closestRival(const std::vector<ValueEvidence>& values, int leader, double alpha, double tolerance) {
    int rival = -1;
    double lowest = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (static_cast<int>(i) == leader) continue;
        double bound = claimOpenness(values[leader].strata, values[i].strata, alpha, tolerance);
        if (rival < 0 || bound < lowest) {
            rival = static_cast<int>(i);
            lowest = bound;
        }
    }
    return rival;
}
