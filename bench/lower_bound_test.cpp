// The characteristic time against fields whose value is known: two values
// against one opponent at 0.5 ± ε need about 2 · 4 · 0.25 / (2ε)² runs'
// worth of evidence (the Gaussian limit, T* = 0.5 / ε²); a tie at the top
// cannot be told at all.
#include "lower_bound.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(LowerBoundTest, TwoCloseValuesMatchTheGaussianLimit) {
    double t = characteristicTime({{0.51}, {0.49}});
    EXPECT_NEAR(t / 5000, 1, 0.01);
    EXPECT_NEAR(lowerBoundRuns({{0.51}, {0.49}}, 0.05), t * 0.9 * std::log(19), 1e-6 * t);
}

TEST(LowerBoundTest, ATieAtTheTopHasNoBound) {
    EXPECT_TRUE(std::isinf(characteristicTime({{0.6, 0.4}, {0.4, 0.6}, {0.3, 0.3}})));
}

// An opponent against which the values are alike still costs runs: unmeasured,
// a rival could be better there for free.
TEST(LowerBoundTest, AnOpponentWhereTheValuesAreAlikeStillCostsRuns) {
    double one = characteristicTime({{0.6}, {0.4}});
    double two = characteristicTime({{0.6, 0.9}, {0.4, 0.9}});
    EXPECT_GT(two, 1.5 * one);
}

}  // namespace
