// The rule that names the best value, the same for the verdict's "migliore"
// and for the stop of -x: the leader is the best when, against every other
// value, the lower boundary of the difference of their balanced shares is
// above zero. The boundary holds at every look, however the runs were
// chosen: a one-sided normal mixture (Robbins; Howard et al., 2021) whose
// spread is chosen once per tournament from its budget of runs. With the
// tolerance of -e the boundary is shifted by it, and its mixture centred on
// a stop after a fifth of the budget: the named value is then, at the same
// confidence, at most the tolerance below the best.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tuning/value_evidence.h"

// The mixture's spread, in seats, of a tournament whose budget is not known.
inline constexpr double defaultMixtureSeats = 30;
// The spread for a budget of `runs` runs, a hundredth of it (at least 10
// seats): the boundary is tightest at about eleven times the spread.
double mixtureSeatsFor(int64_t runs);
// The centre of the mixture under a tolerance for a budget of `runs` runs,
// in seats: a fifth of it (at least 10 seats).
double toleratedMixtureSeatsFor(int64_t runs);
// The spread of the tournament under way (ruleBudget of the record; under
// the tolerance of -e, the centre toleratedMixtureSeatsFor).
double ruleMixtureSeats();

// The boundary in standard errors after `seats` seats at one-sided error
// `alpha`, for a mixture of spread `mixture` seats:
// sqrt((1 + r/n) 2 ln(1 + sqrt(1 + n/r) / (2 alpha))), n seats, r the spread.
double anytimeThreshold(double seats, double alpha, double mixture);
// The boundary in standard errors after `seats` seats at one-sided error
// `alpha` for the mixture centred on a stop after `centre` seats: the bets
// weighed by a normal of precision `centre` seats cut to the bets above
// zero, its mean the bet that crosses soonest at `centre` seats. Tighter
// than anytimeThreshold with a tenth of its seats from about a quarter to
// some three times the centre, wider before and after. Computed from the closed form with the normal
// distribution's factor taken below the boundary, so that it errs on the
// safe side.
double centredThreshold(double seats, double alpha, double centre);
// The boundary of the tournament under way: under the tolerance of -e
// centredThreshold on ruleMixtureSeats, else anytimeThreshold on it.
double ruleThreshold(double seats, double alpha);

// The comparison of two values' balanced shares (a minus b) over k strata:
// the sum of the strata's differences of means (an unmet stratum at its
// worst for a) and its variance, and the boundary in standard errors at the
// comparison's error. No seats on either side: nothing to compare (`known`
// false).
struct ShareComparison {
    bool known = false;
    double strata = 0;     // k
    double sum = 0;        // the strata's differences, summed
    double variance = 0;   // the variance of that sum
    double threshold = 0;  // the boundary, in standard errors of the sum
};
ShareComparison compareShares(std::span<const OpponentTally> a, std::span<const OpponentTally> b, double alpha);

// The lowest the difference of the balanced shares of `a` and `b` (a minus
// b) can be at one-sided error `alpha`, however often it is looked at: the
// strata's differences with their variances, an unmet stratum at its worst,
// against the boundary of the tournament's mixture. Positive when `a` is
// better than `b`.
double differenceLowerBound(std::span<const OpponentTally> a, std::span<const OpponentTally> b, double alpha);

// The lowest the difference of the balanced shares of `a` and `b` plus
// `tolerance` (a share: 0.01 is one point) can be at one-sided error
// `alpha`: the same boundary shifted by the tolerance. Positive when `a` is
// at most `tolerance` below `b` (a negative tolerance asks whether `a` is
// more than its size above `b`). With no tolerance, differenceLowerBound.
double toleratedLowerBound(std::span<const OpponentTally> a, std::span<const OpponentTally> b, double alpha, double tolerance);
// How far the claim "a is at most `tolerance` below b" is from being
// settled, the lower the further: with no tolerance the bound itself
// (differenceLowerBound); with one, the shifted bound in standard errors,
// so that rivals of unlike spreads compare by how far each still has to go.
double claimOpenness(std::span<const OpponentTally> a, std::span<const OpponentTally> b, double alpha, double tolerance);

// The confidence of the verdict and of the stop, in percent: -x's, else 95.
double verdictConfidence();
// The tolerance of the verdict and of the stop as a share (-e in points / 100), 0 without.
double verdictTolerance();
// How the verdict, the stop and the draws under a tolerance choose the
// leader: cautiously on a grid of a .par file, by the share alone otherwise.
LeaderChoice verdictLeaderChoice();
// The error per comparison at `confidence` percent (80 to 99.9): split over
// the values the leader is compared with, so that the claim as a whole keeps it.
double comparisonAlpha(double confidence, std::size_t values);
// Whether value `leader` is better than every other value at `confidence`
// percent, or with a `tolerance` at most that much below none of them, by
// toleratedLowerBound.
bool leaderIsBest(const std::vector<ValueEvidence>& values, int leader, double confidence, double tolerance = 0);
// The value other than `leader` whose comparison with it is least settled:
// the lowest claimOpenness at `alpha` and `tolerance`; -1 with one value.
int closestRival(const std::vector<ValueEvidence>& values, int leader, double alpha, double tolerance = 0);
