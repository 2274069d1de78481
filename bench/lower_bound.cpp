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

Alternative nearestSwap(const std::vector<std::vector<double>>& mu, const std::vector<std::vector<double>>& w, int a, int b) {
    std::size_t k = mu[0].size();
    auto gap = [&](double g) {
        double sum = 0;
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

double characteristicTime(const std::vector<std::vector<double>>& win, int iterations) {
    std::size_t values = win.size(), k = values ? win[0].size() : 0;
    if (values < 2 || k == 0) return std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> mu = win;
    for (auto& row : mu)
        for (double& p : row) p = keep(p);
    std::vector<double> share(values);
    for (std::size_t v = 0; v < values; ++v)
        for (double p : mu[v]) share[v] += p;
    int best = static_cast<int>(std::max_element(share.begin(), share.end()) - share.begin());
    for (std::size_t v = 0; v < values; ++v)
        if (static_cast<int>(v) != best && share[v] >= share[static_cast<std::size_t>(best)] - 1e-12)
            return std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> w(values, std::vector<double>(k, 1.0 / static_cast<double>(values * k)));
    double bestCost = 0;
    for (int t = 1; t <= iterations; ++t) {
        Alternative cheapest;
        int rival = -1;
        for (std::size_t b = 0; b < values; ++b) {
            if (static_cast<int>(b) == best) continue;
            Alternative alt = nearestSwap(mu, w, best, static_cast<int>(b));
            if (rival < 0 || alt.cost < cheapest.cost) {
                cheapest = alt;
                rival = static_cast<int>(b);
            }
        }
        bestCost = std::max(bestCost, cheapest.cost);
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
    return bestCost > 0 ? 1 / bestCost : std::numeric_limits<double>::infinity();
}

double lowerBoundRuns(const std::vector<std::vector<double>>& win, double delta) {
    return characteristicTime(win) * (1 - 2 * delta) * std::log((1 - delta) / delta);
}
