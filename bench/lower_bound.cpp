// The characteristic time: for shares w of the runs over the cells, the
// nearest field in which a rival b is at least as good as the best value a
// costs sum w kl(μ, λ) over the cells of a and b; T*⁻¹ is the largest, over
// w, of the cheapest such rival. For one rival the nearest field lowers a's
// rates and raises b's until their sums meet: with a multiplier g, each of a's
// cells goes to the root of g x² − (w + g) x + w μ = 0 below μ, each of b's to
// the root of g y² + (w − g) y − w μ = 0 above μ, and g is found by bisection.
#include "lower_bound.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double edge = 1e-6;

double keep(double p) { return std::clamp(p, edge, 1 - edge); }

double lowered(double mu, double w, double g) {
    if (g <= 0) return mu;
    if (w <= 0) return edge;
    double s = w + g;
    return 2 * w * mu / (s + std::sqrt(std::max(0.0, s * s - 4 * g * w * mu)));
}

double raised(double mu, double w, double g) {
    if (g <= 0) return mu;
    if (w <= 0) return 1 - edge;
    double d = w - g, r = std::sqrt(d * d + 4 * g * w * mu);
    return d > 0 ? 2 * w * mu / (d + r) : (r - d) / (2 * g);
}

struct Alternative {
    double cost = 0;
    std::vector<double> gainA, gainB;  // per opponent, kl of a's and b's cells
};

// The nearest field in which b's sum of rates exceeds a's by `target` (k
// times the tolerance: a then more than the tolerance below b).
Alternative nearestSwap(const std::vector<std::vector<double>>& mu, const std::vector<std::vector<double>>& w, int a, int b,
                        double target = 0) {
    std::size_t k = mu[0].size();
    auto gap = [&](double g) {
        double sum = -target;
        for (std::size_t j = 0; j < k; ++j) sum += raised(mu[b][j], w[b][j], g) - lowered(mu[a][j], w[a][j], g);
        return sum;
    };
    double lo = 0, hi = 1;
    while (gap(hi) < 0 && hi < 1e12) hi *= 2;
    for (int i = 0; i < 100; ++i) {
        double mid = (lo + hi) / 2;
        (gap(mid) < 0 ? lo : hi) = mid;
    }
    Alternative alt;
    for (std::size_t j = 0; j < k; ++j) {
        alt.gainA.push_back(bernoulliKl(mu[a][j], lowered(mu[a][j], w[a][j], hi)));
        alt.gainB.push_back(bernoulliKl(mu[b][j], raised(mu[b][j], w[b][j], hi)));
        alt.cost += w[a][j] * alt.gainA.back() + w[b][j] * alt.gainB.back();
    }
    return alt;
}

}  // namespace

double bernoulliKl(double p, double q) {
    p = keep(p);
    q = keep(q);
    return p * std::log(p / q) + (1 - p) * std::log((1 - p) / (1 - q));
}

namespace {

// Mirror ascent on the shares of the runs for the answer `best`: the largest,
// over the shares, of the cheapest alternative in which `best` is more than
// `epsilon` below some rival. Gives that cost and leaves the shares in `w`.
double ascend(const std::vector<std::vector<double>>& mu, int best, double epsilon, int iterations,
              std::vector<std::vector<double>>& w) {
    std::size_t values = mu.size(), k = mu[0].size();
    double target = epsilon * static_cast<double>(k);
    w.assign(values, std::vector<double>(k, 1.0 / static_cast<double>(values * k)));
    std::vector<std::vector<double>> bestShares = w;
    double bestCost = 0;
    for (int t = 1; t <= iterations; ++t) {
        Alternative cheapest;
        int rival = -1;
        for (std::size_t b = 0; b < values; ++b) {
            if (static_cast<int>(b) == best) continue;
            Alternative alt = nearestSwap(mu, w, best, static_cast<int>(b), target);
            if (rival < 0 || alt.cost < cheapest.cost) {
                cheapest = alt;
                rival = static_cast<int>(b);
            }
        }
        if (cheapest.cost > bestCost) {
            bestCost = cheapest.cost;
            bestShares = w;
        }
        // The cheapest rival's cells are the ones worth more runs.
        double top = 1e-300;
        for (std::size_t j = 0; j < k; ++j) top = std::max({top, cheapest.gainA[j], cheapest.gainB[j]});
        double step = 1.0 / std::sqrt(static_cast<double>(t));
        for (std::size_t j = 0; j < k; ++j) {
            w[static_cast<std::size_t>(best)][j] *= std::exp(step * cheapest.gainA[j] / top);
            w[static_cast<std::size_t>(rival)][j] *= std::exp(step * cheapest.gainB[j] / top);
        }
        double total = 0;
        for (auto& row : w)
            for (double x : row) total += x;
        for (auto& row : w)
            for (double& x : row) x = std::max(x / total, 1e-12);
    }
    w = bestShares;
    return bestCost;
}

std::vector<std::vector<double>> keptRates(const std::vector<std::vector<double>>& win) {
    std::vector<std::vector<double>> mu = win;
    for (auto& row : mu)
        for (double& p : row) p = keep(p);
    return mu;
}

std::vector<double> sumsOf(const std::vector<std::vector<double>>& mu) {
    std::vector<double> share(mu.size());
    for (std::size_t v = 0; v < mu.size(); ++v)
        for (double p : mu[v]) share[v] += p;
    return share;
}

}  // namespace

double characteristicTime(const std::vector<std::vector<double>>& win, int iterations) {
    std::size_t values = win.size(), k = values ? win[0].size() : 0;
    if (values < 2 || k == 0) return std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> mu = keptRates(win);
    std::vector<double> share = sumsOf(mu);
    int best = static_cast<int>(std::max_element(share.begin(), share.end()) - share.begin());
    for (std::size_t v = 0; v < values; ++v)
        if (static_cast<int>(v) != best && share[v] >= share[static_cast<std::size_t>(best)] - 1e-12)
            return std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> w;
    double bestCost = ascend(mu, best, 0, iterations, w);
    return bestCost > 0 ? 1 / bestCost : std::numeric_limits<double>::infinity();
}

EpsilonBound epsilonCharacteristicTime(const std::vector<std::vector<double>>& win, double epsilon, int iterations) {
    EpsilonBound bound;
    bound.time = std::numeric_limits<double>::infinity();
    std::size_t values = win.size(), k = values ? win[0].size() : 0;
    if (values < 2 || k == 0) return bound;
    std::vector<std::vector<double>> mu = keptRates(win);
    std::vector<double> share = sumsOf(mu);
    double top = *std::max_element(share.begin(), share.end());
    double target = epsilon * static_cast<double>(k);
    // Every answer within the tolerance of the best may be named; the bound is
    // the one of the answer cheapest to prove. Without a tolerance a best
    // value shared costs nothing to swap: no bound.
    double bestCost = 0;
    for (std::size_t a = 0; a < values; ++a) {
        if (epsilon <= 0 ? share[a] < top : share[a] + target <= top + 1e-12) continue;
        std::vector<std::vector<double>> w;
        double cost = ascend(mu, static_cast<int>(a), epsilon, iterations, w);
        if (cost > bestCost) {
            bestCost = cost;
            bound.answer = static_cast<int>(a);
            bound.shares = w;
        }
    }
    bound.time = bestCost > 0 ? 1 / bestCost : std::numeric_limits<double>::infinity();
    return bound;
}

double klOfErrors(double delta) { return (1 - 2 * delta) * std::log((1 - delta) / delta); }

double lowerBoundRuns(const std::vector<std::vector<double>>& win, double delta) {
    return characteristicTime(win) * (1 - 2 * delta) * std::log((1 - delta) / delta);
}

