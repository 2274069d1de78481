// The generator of the -s=bayes draw: a generator of its own, so that the
// pool's draw and the schedule keep the numbers they always had.
#pragma once

#include <cstdint>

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
