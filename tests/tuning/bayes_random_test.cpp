// The -s=bayes draw's generator: the published xoshiro256** seeded by
// splitmix64, and Beta samples with the right moments.
#include "tuning/bayes_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BayesRandomTest, IsXoshiro256StarStarSeededBySplitmix64) {
    BayesRandom random(0);
    EXPECT_EQ(random.next(), 0x99ec5f36cb75f2b4ull);
    EXPECT_EQ(random.next(), 0xbf6e1f784956452aull);
    EXPECT_EQ(random.next(), 0x1a5f849d4933e6e0ull);
}

TEST(BayesRandomTest, BetaSamplesHaveTheirMeanAndVariance) {
    BayesRandom random(7);
    const int n = 200000;
    double sum = 0, squares = 0;
    for (int i = 0; i < n; ++i) {
        double x = random.beta(3, 5);
        ASSERT_GT(x, 0);
        ASSERT_LT(x, 1);
        sum += x;
        squares += x * x;
    }
    double mean = sum / n;
    EXPECT_NEAR(mean, 3.0 / 8, 0.002);
    EXPECT_NEAR(squares / n - mean * mean, 15.0 / (64 * 9), 0.0005);
}

}  // namespace
