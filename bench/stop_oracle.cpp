#include "stop_oracle.h"

#include <algorithm>
#include <cmath>

#include "tuning/best_value_rule.h"
#include "tuning/evidence_draw.h"

namespace {

double trueShare(const std::vector<double>& rates) {
    double sum = 0;
    for (double r : rates) sum += r;
    return sum / static_cast<double>(rates.size());
}

// A stratum as the rule sees it, with the wins its true rate `m` gives its
// `n` seats: the mean and variance of Beta(1 + m n, 1 + (1 - m) n).
void expectedStratum(double m, double n, double& mean, double& variance) {
    double wins = m * n + 1, others = (1 - m) * n + 1;
    mean = wins / (wins + others);
    variance = wins * others / ((wins + others) * (wins + others) * (wins + others + 1));
}

// How far the answer's claim against b is from the rule's boundary, in
// standard errors, on the seats played, each stratum's wins those of its
// true rate: the rule's sum (an unmet stratum at its worst), shifted by the
// tolerance.
double oracleMargin(const std::vector<std::vector<double>>& rate, const std::vector<ValueEvidence>& evidence, int a, int b, double alpha,
                    double tolerance) {
    const int opponents = static_cast<int>(rate[0].size());
    double sum = 0, variance = 0;
    for (int j = 0; j < opponents; ++j) {
        double side[2] = {0, 0};
        int sides[2] = {a, b};
        for (int s = 0; s < 2; ++s) {
            int v = sides[s];
            double n = evidence[static_cast<size_t>(v)].strata[static_cast<size_t>(j)].seats;
            if (n <= 0) {
                side[s] = s == 0 ? 0.0 : 1.0;
                continue;
            }
            double var = 0;
            expectedStratum(rate[static_cast<size_t>(v)][static_cast<size_t>(j)], n, side[s], var);
            variance += var;
        }
        sum += side[0] - side[1];
    }
    if (variance <= 0) return -1e300;
    double k = opponents;
    double z = ruleThreshold(0.5 * k * k / variance, alpha);
    return (sum + tolerance * k) / std::sqrt(variance) - z;
}

}  // namespace

bool beyondTolerance(const std::vector<std::vector<double>>& rate, int v, double tolerance) {
    double top = 0;
    for (const std::vector<double>& r : rate) top = std::max(top, trueShare(r));
    return trueShare(rate[static_cast<size_t>(v)]) + tolerance < top - 1e-12;
}

OraclePick oraclePick(const std::vector<std::vector<double>>& rate, const std::vector<ValueEvidence>& evidence, int answer, double tolerance,
                      LeaderChoice choice) {
    const int values = static_cast<int>(rate.size()), opponents = static_cast<int>(rate[0].size());
    double alpha = comparisonAlpha(verdictConfidence(), evidence.size());
    // The rule can name only the leader of the tallies: where it is a value
    // within the tolerance of the best, the oracle plays for it.
    int a = answer;
    int leader = evidenceLeader(evidence, verdictMinSeats, choice);
    if (tolerance > 0 && leader >= 0 && !beyondTolerance(rate, leader, tolerance)) a = leader;
    int rival = -1;
    double lowest = 0;
    for (int b = 0; b < values; ++b) {
        if (b == a) continue;
        // A comparison the tallies leave open is open, whatever the true rates promise.
        double margin = std::min(oracleMargin(rate, evidence, a, b, alpha, tolerance),
                                 claimOpenness(evidence[static_cast<size_t>(a)].strata, evidence[static_cast<size_t>(b)].strata, alpha,
                                               std::max(tolerance, 1e-9)));
        if (rival < 0 || margin < lowest) rival = b, lowest = margin;
    }
    OraclePick pick{a, 0};
    double best = -1;
    for (int v : {a, rival})
        for (int j = 0; j < opponents; ++j) {
            double n = evidence[static_cast<size_t>(v)].strata[static_cast<size_t>(j)].seats, mean = 0, now = 0, then = 0;
            double m = rate[static_cast<size_t>(v)][static_cast<size_t>(j)];
            expectedStratum(m, n, mean, now);
            expectedStratum(m, n + 1, mean, then);
            double drop = n <= 0 ? 1e300 : now - then;
            if (drop > best) best = drop, pick = {v, j};
        }
    return pick;
}
