// The -s=bayes draw: which value the next run plays, by top-two Thompson
// sampling on each value's wins and non-wins. It has a generator of its own,
// so the pool's draw and the schedule keep the numbers they always had.
#pragma once

#include <cstdint>
#include <span>

// xoshiro256** (Blackman and Vigna): 64-bit numbers, seeded through
// splitmix64 so that any seed, 0 included, gives a well-mixed state.
class BayesRandom {
public:
    explicit BayesRandom(uint64_t seed = 1) { seed64(seed); }
    void seed64(uint64_t seed);
    uint64_t next();
    // Uniform in [0, 1), 53 bits.
    double unit();
    // Standard normal (Marsaglia's polar method).
    double normal();
    // Gamma(shape, 1) for shape >= 1 (Marsaglia and Tsang).
    double gamma(double shape);
    // Beta(a, b) for a, b >= 1.
    double beta(double a, double b);

private:
    uint64_t s_[4];
    bool haveSpare_ = false;
    double spare_ = 0;
};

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
