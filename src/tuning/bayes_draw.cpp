// Thompson and top-two Thompson sampling over Beta posteriors, on a
// generator of the draw's own.
#include "tuning/bayes_draw.h"

#include <cmath>

namespace {

// Draws the index of a value to play by sampling Beta posteriors from a generator passed by
// reference. thompsonDraw stops at the leader of one round of samples; the two top-two draws keep
// that leader with chance leaderShare, else look for a challenger by resampling or by transport
// cost. Underneath, beta rests on gamma, gamma on normal and unit, and these on next. Sampling
// advances the generator, so for a given seed the order of calls decides the outcome.
uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// The index of the largest posterior sample; the first on a tie.
int sampleLeader(std::span<const ValueOdds> odds, BayesRandom& random) {
    int leader = 0;
    // Lower than a Beta sample can be, so the first value takes the lead at once.
    double best = -1;
    for (size_t i = 0; i < odds.size(); ++i) {
        double theta = random.beta(1 + odds[i].wins, 1 + odds[i].nonWins);
        if (theta > best) {
            best = theta;
            leader = static_cast<int>(i);
        }
    }
    return leader;
}

// The mean of Beta(1 + wins, 1 + nonWins): 3 wins and 1 non-win give 4/6, no seats 1/2. The added
// ones keep it off 0 and 1, where bernoulliKl's logarithms fail.
double posteriorMean(const ValueOdds& o) { return (1 + o.wins) / (2 + o.wins + o.nonWins); }
double posteriorSeats(const ValueOdds& o) { return 2 + o.wins + o.nonWins; }

// Bernoulli Kullback-Leibler divergence, 0 < p, q < 1.
double bernoulliKl(double p, double q) { return p * std::log(p / q) + (1 - p) * std::log((1 - p) / (1 - q)); }

}  // namespace

void BayesRandom::seed64(uint64_t seed) {
    for (uint64_t& word : s_) word = splitmix64(seed);
    haveSpare_ = false;
}

uint64_t BayesRandom::next() {
    uint64_t result = rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

double BayesRandom::unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double BayesRandom::normal() {
    if (haveSpare_) {
        haveSpare_ = false;
        return spare_;
    }
    double u, v, s;
    do {
        u = 2 * unit() - 1;
        v = 2 * unit() - 1;
        s = u * u + v * v;
    } while (s >= 1 || s == 0);
    double factor = std::sqrt(-2 * std::log(s) / s);
    spare_ = v * factor;
    haveSpare_ = true;
    return u * factor;
}

double BayesRandom::gamma(double shape) {
    double d = shape - 1.0 / 3;
    double c = 1 / std::sqrt(9 * d);
    for (;;) {
        double x = normal();
        double v = 1 + c * x;
        // Redrawn before cubing, since the acceptance test below takes the logarithm of v.
        if (v <= 0) continue;
        v = v * v * v;
        double u = unit();
        if (u < 1 - 0.0331 * x * x * x * x) return d * v;
        if (u > 0 && std::log(u) < 0.5 * x * x + d * (1 - v + std::log(v))) return d * v;
    }
}

double BayesRandom::beta(double a, double b) {
    double x = gamma(a);
    double y = gamma(b);
    return x / (x + y);
}

int thompsonDraw(std::span<const ValueOdds> odds, BayesRandom& random) { return sampleLeader(odds, random); }

int topTwoDraw(std::span<const ValueOdds> odds, BayesRandom& random, double leaderShare) {
    int leader = sampleLeader(odds, random);
    // The size test comes first, so a lone value uses up no uniform number.
    if (odds.size() < 2 || random.unit() < leaderShare) return leader;
    for (int i = 0; i < maxResamples; ++i) {
        int challenger = sampleLeader(odds, random);
        if (challenger != leader) return challenger;
    }
    return transportChallenger(odds, leader);
}

int transportChallenger(std::span<const ValueOdds> odds, int leader) {
    double leaderMean = posteriorMean(odds[leader]);
    double leaderSeats = posteriorSeats(odds[leader]);
    int challenger = leader;
    double cheapest = 0;
    for (size_t j = 0; j < odds.size(); ++j) {
        if (static_cast<int>(j) == leader) continue;
        double mean = posteriorMean(odds[j]);
        double seats = posteriorSeats(odds[j]);
        double cost = 0;
        if (mean < leaderMean) {
            double pooled = (leaderSeats * leaderMean + seats * mean) / (leaderSeats + seats);
            // With 3 wins of 4 for the leader and 1 of 4 for the other, the means are 2/3 and 1/3
            // over 6 seats each, pooled 1/2, and the cost is 12 * 0.0566, about 0.68.
            cost = leaderSeats * bernoulliKl(leaderMean, pooled) + seats * bernoulliKl(mean, pooled);
        }
        // While challenger still equals leader no other value has been taken, so the first one is
        // accepted whatever its cost. With a single value the leader itself is returned.
        if (challenger == leader || cost < cheapest) {
            challenger = static_cast<int>(j);
            cheapest = cost;
        }
    }
    return challenger;
}

int topTwoTransportDraw(std::span<const ValueOdds> odds, BayesRandom& random, double leaderShare) {
    int leader = sampleLeader(odds, random);
    if (odds.size() < 2 || random.unit() < leaderShare) return leader;
    return transportChallenger(odds, leader);
}
