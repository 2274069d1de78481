// The draws of -s=bayes on the per-opponent evidence: which value a run
// plays (the leader or its closest rival) and, per opponent, which share of
// the runs goes where the two are least told apart.
#pragma once

#include <span>
#include <vector>

#include "tuning/bayes_random.h"
#include "tuning/value_evidence.h"

// The value of a run against `opponents` (the entry's opponents, robot
// number - 1): a leader sampled from the posteriors of every stratum (an
// unmet one uniform) or its closest rival, the value the leader is least
// surely better than at `confidence` percent. The two share the runs against
// those opponents as the spreads of their outcomes there (Neyman's
// allocation per value and opponent): the one whose outcome is surer there
// needs fewer runs to be known. With a `tolerance` (a share) the rival is the
// one whose claim "the leader is at most the tolerance below it" is least
// settled (claimOpenness): the runs go where the question asked is still
// open, and the leader is the estimate's (evidenceLeader under `choice`),
// the value the stop would name. Gives the index of the value to play.
int leaderRivalDraw(const std::vector<ValueEvidence>& values, BayesRandom& random, double confidence,
                    std::span<const int> opponents, double tolerance = 0,
                    LeaderChoice choice = LeaderChoice::highestShare);

// The least share of an even split of the runs that every opponent keeps.
inline constexpr double leastOpponentShare = 0.1;

// Where the next run tells the leader from its closest rival best: per
// opponent, the share of the runs it should get, in proportion to the sum
// of the two values' outcome spreads there (Neyman), every opponent keeping
// at least `floorShare` of an even split; the rival as leaderRivalDraw's
// under `tolerance`. Sums to 1.
std::vector<double> opponentShares(const std::vector<ValueEvidence>& values, int leader, double confidence,
                                   double floorShare = leastOpponentShare, double tolerance = 0);
