// What the runs played so far say about every value over the whole schedule:
// one stratum per opponent of the robot under test, every stratum weighing
// alike whether the value met it or not, and the balanced share with its
// interval. The rule on it is in best_value_rule.h, the verdict's words in
// evidence_verdict.h, the draws on it in evidence_draw.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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
// The highest robot number among the entries `tally` met.
int32_t highestOpponentOf(const ValueTally& tally);
// The strata of the evidence of `tallies`: the schedule's opponents, or more
// where some record met a higher robot.
int32_t evidenceOpponents(const ValueTallies& tallies);
// The strata of `tally` over `opponents` opponents (index j is robot j + 1),
// from the entries it met; an opponent it never met has no seat.
std::vector<OpponentTally> opponentTallies(const ValueTally& tally, int32_t opponents);

// A stratum's share of wins as its Beta(1 + wins, 1 + non-wins) posterior
// has it: drawn to the middle while its seats are few, 1/2 when unmet.
double stratumMean(const OpponentTally& s);
// The variance of that posterior, widened by the overlap.
double stratumVariance(const OpponentTally& s);
// The spread of one seat's outcome in the stratum, m (1 - m) at its mean m,
// widened by the overlap: what a run there adds to the evidence.
double stratumSpread(const OpponentTally& s);

// A value's balanced share over every stratum of the schedule.
struct ScheduleEstimate {
    bool played = false;  // some stratum has a seat
    int32_t met = 0;      // strata with a seat
    int32_t strata = 0;   // strata of the schedule
    double rate = 0;      // mean of the strata's posterior means, an unmet one at 1/2
    double low95 = 0;     // 95 % interval: the met strata's spread, each unmet one anywhere in 0..1
    double high95 = 0;
    double spread = 0;    // the rate's standard deviation, an unmet stratum at its prior's
};
ScheduleEstimate scheduleEstimate(std::span<const OpponentTally> strata);

// One value as the rule sees it.
struct ValueEvidence {
    std::string value;
    int32_t seats = 0;
    std::vector<OpponentTally> strata;
};
// Every value of `values` with its strata from `tallies`.
std::vector<ValueEvidence> evidenceOf(const ValueTallies& tallies, const std::vector<std::string>& values);
// How the leader is chosen among the values of enough seats.
enum class LeaderChoice {
    highestShare,   // the highest balanced share (a .mem's values)
    cautiousShare,  // the highest balanced share less its spread (a grid's cells)
};
// A value's score under `choice`, from its estimate.
double leaderScore(const ScheduleEstimate& e, LeaderChoice choice);
// The value with the highest score under `choice` among those with
// `minSeats` seats (the first one when none has), or -1 when there are no
// values. Among the hundreds of cells of a grid some cell of a few dozen
// runs always leads by its luck: the cautious choice names the cell whose
// share stands highest once its spread is taken off.
int evidenceLeader(const std::vector<ValueEvidence>& values, int32_t minSeats,
                   LeaderChoice choice = LeaderChoice::highestShare);
