// The leader and its rival, sampled and chosen, and the opponents' shares.
#include "tuning/evidence_draw.h"

#include <cmath>

#include "tuning/best_value_rule.h"

namespace {

double sampledShare(const ValueEvidence& v, BayesRandom& random) {
    if (v.strata.empty()) return random.unit();
    double sum = 0;
    for (const OpponentTally& s : v.strata) {
        double wins = s.wins / s.overlap, others = (s.seats - s.wins) / s.overlap;
        sum += random.beta(1 + wins, 1 + others);
    }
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

// The standard deviation of one seat's outcome against `opponents`.
double spreadAgainst(const ValueEvidence& v, std::span<const int> opponents) {
    double spread = 0;
    for (int j : opponents)
        if (j >= 0 && static_cast<std::size_t>(j) < v.strata.size()) spread += std::sqrt(stratumSpread(v.strata[static_cast<std::size_t>(j)]));
    return spread;
}

// The closest rival of `leader` (closestRival), values tied on the bound
// taken at random: before any run every value ties, and each gets its turn.
int sampledRival(const std::vector<ValueEvidence>& values, int leader, double alpha, double tolerance, BayesRandom& random) {
    std::vector<int> tied;
    double lowest = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (static_cast<int>(i) == leader) continue;
        double bound = claimOpenness(values[static_cast<std::size_t>(leader)].strata, values[i].strata, alpha, tolerance);
        if (tied.empty() || bound < lowest - 1e-12) {
            tied.assign(1, static_cast<int>(i));
            lowest = bound;
        } else if (bound <= lowest + 1e-12) {
            tied.push_back(static_cast<int>(i));
        }
    }
    return tied[static_cast<std::size_t>(random.next() % tied.size())];
}

// What one more seat takes off a stratum's variance, about the variance
// over the seats and three: a stratum hardly played gains most, and one
// never met, anything from 0 to 100 %, more than any.
double varianceDrop(const OpponentTally& s) {
    if (s.seats <= 0) return 1;
    return stratumVariance(s) / (s.seats + 3.0);
}

// Under a tolerance, of the leader and its rival the one whose seats against
// `opponents` narrow their comparison most (ties at random): the claim still
// open waits on the comparison's variance, and a value hardly met by some
// opponent holds it up more than any spread of outcomes.
int narrowerOfTwo(const std::vector<ValueEvidence>& values, int leader, int rival, std::span<const int> opponents, BayesRandom& random) {
    double drop[2] = {0, 0};
    int two[2] = {leader, rival};
    for (int side = 0; side < 2; ++side)
        for (int j : opponents)
            if (j >= 0 && static_cast<std::size_t>(j) < values[static_cast<std::size_t>(two[side])].strata.size())
                drop[side] += varianceDrop(values[static_cast<std::size_t>(two[side])].strata[static_cast<std::size_t>(j)]);
    if (drop[0] == drop[1]) return two[random.next() % 2];
    return drop[0] > drop[1] ? leader : rival;
}

}  // namespace

int leaderRivalDraw(const std::vector<ValueEvidence>& values, BayesRandom& random, double confidence, std::span<const int> opponents,
                    double tolerance, LeaderChoice choice) {
    if (values.size() < 2) return 0;
    // The leader sampled from the posterior, not the estimate's: a leader
    // that is not yet settled still gets challenged by the others in turn.
    // Under a tolerance, the estimate's leader: the stop can name only it,
    // and where several values lie within the tolerance, runs for a sampled
    // one go to a claim the stop would not make.
    int leader = tolerance > 0 ? evidenceLeader(values, 0, choice) : sampledLeader(values, random);
    int rival = sampledRival(values, leader, comparisonAlpha(confidence, values.size()), tolerance, random);
    if (tolerance > 0) return narrowerOfTwo(values, leader, rival, opponents, random);
    double leaderSpread = spreadAgainst(values[static_cast<std::size_t>(leader)], opponents);
    double rivalSpread = spreadAgainst(values[static_cast<std::size_t>(rival)], opponents);
    double both = leaderSpread + rivalSpread;
    double leaderShare = both > 0 ? leaderSpread / both : 0.5;
    return random.unit() < leaderShare ? leader : rival;
}

std::vector<double> opponentShares(const std::vector<ValueEvidence>& values, int leader, double confidence, double floorShare,
                                   double tolerance) {
    std::size_t k = values.empty() ? 0 : values[0].strata.size();
    std::vector<double> shares(k, k == 0 ? 0 : 1.0 / static_cast<double>(k));
    if (k == 0 || values.size() < 2 || leader < 0) return shares;
    int rival = closestRival(values, leader, comparisonAlpha(confidence, values.size()), tolerance);
    std::vector<double> spread(k);
    double total = 0;
    for (std::size_t j = 0; j < k; ++j) {
        if (tolerance > 0) spread[j] = std::max(varianceDrop(values[leader].strata[j]), varianceDrop(values[rival].strata[j]));
        else spread[j] = std::sqrt(stratumSpread(values[leader].strata[j])) + std::sqrt(stratumSpread(values[rival].strata[j]));
        total += spread[j];
    }
    for (std::size_t j = 0; j < k; ++j)
        shares[j] = floorShare / static_cast<double>(k) + (total > 0 ? (1 - floorShare) * spread[j] / total : (1 - floorShare) / k);
    return shares;
}
