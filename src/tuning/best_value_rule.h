// The rule that names the best value, the same for the verdict's "migliore"
// and for the stop of -x: the leader is the best when, against every other
// value, the lower boundary of the difference of their balanced shares is
// above zero. The boundary holds at every look, however the runs were
// chosen: a one-sided normal mixture (Robbins; Howard et al., 2021) whose
// spread is chosen once per tournament from its budget of runs.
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
// The spread of the tournament under way (ruleBudget of the record).
double ruleMixtureSeats();

// The boundary in standard errors after `seats` seats at one-sided error
// `alpha`, for a mixture of spread `mixture` seats:
// sqrt((1 + r/n) 2 ln(1 + sqrt(1 + n/r) / (2 alpha))), n seats, r the spread.
double anytimeThreshold(double seats, double alpha, double mixture);

// The lowest the difference of the balanced shares of `a` and `b` (a minus
// b) can be at one-sided error `alpha`, however often it is looked at: the
// strata's differences with their variances, an unmet stratum at its worst,
// against the boundary of the tournament's mixture. Positive when `a` is
// better than `b`.
double differenceLowerBound(std::span<const OpponentTally> a, std::span<const OpponentTally> b, double alpha);

// The confidence of the verdict and of the stop, in percent: -x's, else 95.
double verdictConfidence();
// The error per comparison at `confidence` percent (80 to 99.9): split over
// the values the leader is compared with, so that the claim as a whole keeps it.
double comparisonAlpha(double confidence, std::size_t values);
// Whether value `leader` is better than every other value at `confidence`
// percent, by differenceLowerBound.
bool leaderIsBest(const std::vector<ValueEvidence>& values, int leader, double confidence);
// The value other than `leader` that the leader is least surely better
// than: the lowest differenceLowerBound at `alpha`; -1 with one value.
int closestRival(const std::vector<ValueEvidence>& values, int leader, double alpha);
