// What the runs played so far say about every value over the whole schedule:
// one stratum per opponent of the robot under test, every stratum weighing
// alike whether the value met it or not. The balanced share, its interval,
// the comparison of two values stratum by stratum, the sequential rule that
// names the best value (the verdict's "migliore" and the stop of -x), the
// bayes draw's posterior samples and where the next run helps most.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tuning/bayes_draw.h"
#include "tuning/value_tallies.h"

// What one value did against one opponent. In 4vs4 a run meets three
// opponents and counts in the stratum of each: `overlap` is the mean number
// of strata its seats count in, by which the stratum's variance is widened
// so that a run counted three times does not pass for three runs.
struct OpponentTally {
    int32_t seats = 0;   // seats of the robot under test against this opponent
    int32_t wins = 0;    // of them, the wins
    double overlap = 1;  // strata each of those seats counts in, on average
};

// The opponents of the schedule: every robot but the robot under test.
int32_t scheduleOpponents();
// The strata of `tally` over `opponents` opponents (index j is robot j + 1),
// from the entries it met; an opponent it never met has no seat.
std::vector<OpponentTally> opponentTallies(const ValueTally& tally, int32_t opponents);
// Strata with at least one seat.
int32_t strataMet(std::span<const OpponentTally> strata);

// A stratum's share of wins as its Beta(1 + wins, 1 + non-wins) posterior
// has it: drawn to the middle while its seats are few, 1/2 when unmet.
double stratumMean(const OpponentTally& s);
// The variance of that posterior, widened by the overlap.
double stratumVariance(const OpponentTally& s);

// A value's balanced share over every stratum of the schedule.
struct ScheduleEstimate {
    bool played = false;  // some stratum has a seat
    int32_t met = 0;      // strata with a seat
    int32_t strata = 0;   // strata of the schedule
    double rate = 0;      // mean of the strata's posterior means, an unmet one at 1/2
    double low95 = 0;     // 95 % interval: the met strata's spread, each unmet one anywhere in 0..1
    double high95 = 0;
};
ScheduleEstimate scheduleEstimate(std::span<const OpponentTally> strata);

// The lowest the difference of the balanced shares of `a` and `b` (a minus
// b) can be at one-sided error `alpha`, however often it is looked at: the
// strata's differences with their variances, an unmet stratum at its worst,
// against a boundary that holds at every look (normal mixture, Robbins;
// Howard et al., 2021). Positive when `a` is better than `b`.
double differenceLowerBound(std::span<const OpponentTally> a, std::span<const OpponentTally> b, double alpha);
// That boundary in standard errors after `seats` seats, at error `alpha`.
double anytimeThreshold(double seats, double alpha);

// One value as the rule sees it.
struct ValueEvidence {
    std::string value;
    int32_t seats = 0;
    std::vector<OpponentTally> strata;
};
// Every value of `values` with its strata from `tallies`.
std::vector<ValueEvidence> evidenceOf(const ValueTallies& tallies, const std::vector<std::string>& values);
// The value with the highest balanced share among those with `minSeats`
// seats (the first one when none has), or -1 when there are no values.
int evidenceLeader(const std::vector<ValueEvidence>& values, int32_t minSeats);
// The error per comparison at `confidence` percent (80 to 99.9): split over
// the values the leader is compared with, so that the claim as a whole keeps it.
double comparisonAlpha(double confidence, std::size_t values);
// Whether value `leader` is better than every other value at `confidence`
// percent, by differenceLowerBound.
bool leaderIsBest(const std::vector<ValueEvidence>& values, int leader, double confidence);
// The verdict on the leader: "migliore" when leaderIsBest, else which values
// it is not yet distinct from or which win more often.
std::string evidenceVerdict(const std::vector<ValueEvidence>& values, int leader, double confidence);
// A confidence as the verdict writes it: "95", "99.9".
std::string confidenceText(double confidence);

// The bayes draw on the strata: each value's balanced share sampled from
// the posterior of every stratum (an unmet one uniform), top-two as in
// topTwoDraw; under -x (a stop in the tournament record) stopPairDraw.
// Gives the index of the value to play.
int stratifiedTopTwoDraw(const std::vector<ValueEvidence>& values, BayesRandom& random, double leaderShare = topTwoLeaderShare);

// Where the next run tells the leader from its closest rival best: per
// opponent, the share of the runs it should get, in proportion to the spread
// of their difference in that stratum (Neyman), every opponent keeping at
// least `floorShare` of an even split. Sums to 1.
std::vector<double> opponentShares(const std::vector<ValueEvidence>& values, int leader, double confidence,
                                   double floorShare = 0.1);

// The bayes draw under -x: a leader sampled as in stratifiedTopTwoDraw or,
// half the time, its closest rival, the value the leader is least surely
// better than by differenceLowerBound at `confidence` percent. The stop
// waits only on that comparison, so its runs go there.
int stopPairDraw(const std::vector<ValueEvidence>& values, BayesRandom& random, double confidence);
