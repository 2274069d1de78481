// The draws the tuning benchmark compares with the program's own: plain
// and top-two Thompson sampling on a value's wins and non-wins, T3C, and
// top-two on the per-opponent evidence. The program plays only -s=pool and
// the leader-and-rival draw (tuning/evidence_draw.h).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tuning/bayes_random.h"
#include "tuning/value_evidence.h"
#include "tuning/value_tallies.h"

// What the draw knows of one value: its wins and its other seats (ties and
// losses), possibly fractional when they come from the balanced estimate.
struct ValueOdds {
    double wins = 0;
    double nonWins = 0;
};

// Plain Thompson sampling: one sample of each value's Beta(1 + wins,
// 1 + non-wins) posterior; gives the index of the largest.
int thompsonDraw(std::span<const ValueOdds> odds, BayesRandom& random);

// Top-two Thompson sampling (Russo, 2016): the leader of one posterior sample
// is played with chance `leaderShare`; otherwise the posterior is sampled
// again until another value leads, and that challenger is played. After
// `maxResamples` samples without one, the leader is all but sure, and the
// challenger is the value cheapest to swap with it (transportChallenger),
// which bounds the cost of a draw.
inline constexpr double topTwoLeaderShare = 0.5;
inline constexpr int maxResamples = 100;
int topTwoDraw(std::span<const ValueOdds> odds, BayesRandom& random, double leaderShare = topTwoLeaderShare);

// The value other than `leader` whose posterior mean is the cheapest to swap
// with the leader's: the least N_I KL(m_I, m) + N_J KL(m_J, m), m being their
// pooled mean (the transportation cost of T3C, Shang et al., 2020). Values
// whose mean is not below the leader's cost nothing; the first is taken on a tie.
int transportChallenger(std::span<const ValueOdds> odds, int leader);
// Top-two with that challenger in place of the second sampling (T3C).
int topTwoTransportDraw(std::span<const ValueOdds> odds, BayesRandom& random, double leaderShare = topTwoLeaderShare);

// What a draw on raw counts knows of each of `values`: the wins and
// non-wins of its balanced estimate at its effective count (none for a
// value not played).
std::vector<ValueOdds> balancedOdds(const ValueTallies& tallies, const std::vector<std::string>& values);

// Top-two on the strata: each value's balanced share sampled from the
// posterior of every stratum (an unmet one uniform), the leader of a sample
// played with chance `leaderShare`, else the leader of a new sample that
// another value leads (the runner-up by the estimate when a hundred samples
// find none). Gives the index of the value to play.
int stratifiedTopTwoDraw(const std::vector<ValueEvidence>& values, BayesRandom& random, double leaderShare = topTwoLeaderShare);
