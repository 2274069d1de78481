// The bayes draw's generator and its samples: xoshiro256** seeded through
// splitmix64, normal, Gamma and Beta deviates.
#include "tuning/bayes_random.h"

#include <cmath>

namespace {

// Turns a 64-bit seed into a repeatable stream of random deviates. seed64 fills the four state
// words and next advances them; unit scales that output, normal and gamma build on it by
// rejection, and beta combines two gammas. The rejection loops use a varying number of words, so
// an added call shifts the results that follow.
uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void BayesRandom::seed64(uint64_t seed) {
    for (uint64_t& word : s_) word = splitmix64(seed);
    // A spare normal left from the old seed would otherwise be the first one returned after
    // reseeding.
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
    // Points on or outside the unit circle are redrawn, and so is the origin, where log(s) / s is
    // undefined.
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
