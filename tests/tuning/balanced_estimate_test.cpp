// The balanced win rate and its stratified Wilson interval against values
// worked out by hand: a single stratum is its Wilson interval, a value met in
// one entry only ignores the entries it never met, several strata weigh alike.
#include "tuning/balanced_estimate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    const char* what;
    std::vector<StratumCount> strata;
    double rate, effectiveSeats, low, high;
};

// Hand-worked: rate = mean of w_s/n_s over the strata played, n = K^2 / sum(1/n_s),
// Wilson: (p + z^2/2n -+ z sqrt(p(1-p)/n + z^2/4n^2)) / (1 + z^2/n), z = 1.959964.
const Case cases[] = {
    {"7 di 20: il Wilson di uno strato", {{20, 7}}, 0.35, 20, 0.181192, 0.567146},
    {"un solo incontro fra tre", {{0, 0}, {20, 7}, {0, 0}}, 0.35, 20, 0.181192, 0.567146},
    {"0 di 10", {{10, 0}}, 0.0, 10, 0.0, 0.277533},
    {"10 di 10", {{10, 10}}, 1.0, 10, 0.722467, 1.0},
    {"1 di 1", {{1, 1}}, 1.0, 1, 0.206549, 1.0},
    {"3 di 4 e 1 di 2", {{4, 3}, {2, 1}}, 0.625, 16.0 / 3, 0.255060, 0.890265},
    {"0 di 1 e 3 di 3", {{1, 0}, {3, 3}}, 0.5, 3, 0.125334, 0.874666},
    {"10/10, 0/10, 5/10", {{10, 10}, {10, 0}, {10, 5}}, 0.5, 30, 0.331541, 0.668459},
};

TEST(BalancedEstimateTest, MatchesHandWorkedValues) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BalancedEstimate b = balancedEstimate(c.strata);
        EXPECT_TRUE(b.played);
        EXPECT_NEAR(b.rate, c.rate, 1e-12);
        EXPECT_NEAR(b.effectiveSeats, c.effectiveSeats, 1e-9);
        EXPECT_NEAR(b.low95, c.low, 5e-7);
        EXPECT_NEAR(b.high95, c.high, 5e-7);
        EXPECT_LE(b.low95, b.rate);
        EXPECT_GE(b.high95, b.rate);
    }
}

// The raw rate of 3 of 4 and 1 of 2 is 4 of 6 (66.7 %); the balanced rate
// does not let the stratum played more often weigh more.
TEST(BalancedEstimateTest, WeighsEveryStratumAlike) {
    std::vector<StratumCount> easyOften{{90, 81}, {10, 1}};
    BalancedEstimate b = balancedEstimate(easyOften);
    EXPECT_NEAR(b.rate, (0.9 + 0.1) / 2, 1e-12);
    EXPECT_EQ(b.strata, 2);
}

TEST(BalancedEstimateTest, NothingPlayedIsNoEstimate) {
    EXPECT_FALSE(balancedEstimate({}).played);
    std::vector<StratumCount> empty{{0, 0}, {0, 0}};
    BalancedEstimate b = balancedEstimate(empty);
    EXPECT_FALSE(b.played);
    EXPECT_EQ(b.strata, 0);
}

}  // namespace
