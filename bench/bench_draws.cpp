// The benchmark's comparison draws.
#include "bench_draws.h"

#include <cmath>

#include "tuning/balanced_estimate.h"
#include "tuning/draw_policy.h"

namespace {

// The index of the largest posterior sample; the first on a tie.
int sampleLeader(std::span<const ValueOdds> odds, BayesRandom& random) {
    int leader = 0;
    // Below the range of a Beta sample, so the first value takes the lead at once; an empty span
    // gives index 0.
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

// The mean of Beta(1 + wins, 1 + nonWins): a value without seats has mean 1/2 on 2 seats, and
// finite counts keep it strictly between 0 and 1, as the logarithms of bernoulliKl need.
double posteriorMean(const ValueOdds& o) { return (1 + o.wins) / (2 + o.wins + o.nonWins); }
double posteriorSeats(const ValueOdds& o) { return 2 + o.wins + o.nonWins; }

// Bernoulli Kullback-Leibler divergence, 0 < p, q < 1.
double bernoulliKl(double p, double q) { return p * std::log(p / q) + (1 - p) * std::log((1 - p) / (1 - q)); }

}  // namespace

int thompsonDraw(std::span<const ValueOdds> odds, BayesRandom& random) { return sampleLeader(odds, random); }

int topTwoDraw(std::span<const ValueOdds> odds, BayesRandom& random, double leaderShare) {
    int leader = sampleLeader(odds, random);
    // The size is tested first: a lone value could find no challenger, and would spend every
    // resample in vain.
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
    // The leader's own index stands for "none yet", so the first other value is taken whatever its
    // cost; with no other value the leader itself comes back.
    int challenger = leader;
    double cheapest = 0;
    for (size_t j = 0; j < odds.size(); ++j) {
        if (static_cast<int>(j) == leader) continue;
        double mean = posteriorMean(odds[j]);
        double seats = posteriorSeats(odds[j]);
        double cost = 0;
        if (mean < leaderMean) {
            // The mean weighted by seats lies between the two means. With leader {30, 10} (31/42),
            // a value {0, 0} pools to 32/44 and costs about 0.24, while {20, 20} pools to 52/84
            // and costs about 2.56: the first is the challenger.
            double pooled = (leaderSeats * leaderMean + seats * mean) / (leaderSeats + seats);
            cost = leaderSeats * bernoulliKl(leaderMean, pooled) + seats * bernoulliKl(mean, pooled);
        }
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
    // Nothing random is left here: the challenger follows from the counts and the leader alone.
    return transportChallenger(odds, leader);
}

std::vector<ValueOdds> balancedOdds(const ValueTallies& tallies, const std::vector<std::string>& values) {
    std::vector<ValueOdds> odds(values.size());
    for (std::size_t v = 0; v < values.size(); ++v) {
        const ValueTally* tally = tallies.find(values[v]);
        // Its odds stay 0 and 0, a uniform posterior, and its place is kept so that a drawn index
        // still points into `values`.
        if (tally == nullptr) continue;
        BalancedEstimate b = balancedEstimateOf(*tally);
        // A rate of 0.6 on 50 effective seats becomes 30 wins and 20 non-wins.
        if (b.played) odds[v] = {b.rate * b.effectiveSeats, (1 - b.rate) * b.effectiveSeats};
    }
    return odds;
}

namespace {

double sampledShare(const ValueEvidence& v, BayesRandom& random) {
    if (v.strata.empty()) return random.unit();
    double sum = 0;
    for (const OpponentTally& s : v.strata) {
        // The overlap shrinks both counts alike, which keeps the rate but widens the posterior: 60
        // wins in 100 seats at overlap 2 give Beta(31, 21).
        double wins = s.wins / s.overlap, others = (s.seats - s.wins) / s.overlap;
        sum += random.beta(1 + wins, 1 + others);
    }
    // Strata weigh alike whatever their seats, so an opponent met more often does not pull the
    // share towards its own.
    return sum / static_cast<double>(v.strata.size());
}

int sampledLeader(const std::vector<ValueEvidence>& values, BayesRandom& random) {
    int best = 0;
    double bestShare = -1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        double share = sampledShare(values[i], random);
        if (share > bestShare) {
            bestShare = share;
            best = static_cast<int>(i);
        }
    }
    return best;
}

double estimatedRate(const ValueEvidence& v) { return scheduleEstimate(v.strata).rate; }

}  // namespace

int stratifiedTopTwoDraw(const std::vector<ValueEvidence>& values, BayesRandom& random, double leaderShare) {
    int leader = sampledLeader(values, random);
    if (values.size() < 2 || random.unit() < leaderShare) return leader;
    for (int i = 0; i < maxResamples; ++i) {
        int challenger = sampledLeader(values, random);
        if (challenger != leader) return challenger;
    }
    // The leader is all but sure: its runner-up by the estimate challenges it.
    int runnerUp = -1;
    // The test for a negative runnerUp comes before it is used as an index. At least two values
    // reach this point, so one is found; equal rates keep the earlier.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (static_cast<int>(i) != leader && (runnerUp < 0 || estimatedRate(values[i]) > estimatedRate(values[runnerUp])))
            runnerUp = static_cast<int>(i);
    return runnerUp;
}
