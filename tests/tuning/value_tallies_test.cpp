// Per-value tallies: seats counted per value as the reward rules read them,
// the 95 % Wilson interval against values worked out by hand, and the
// percent text.
#include "tuning/value_tallies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/tournament_state.h"
#include "support/state_fixture.h"

namespace {

class TallyTest : public unit::StateTest {};

TEST_F(TallyTest, SeatsAddUpPerValueInTheOrderFirstPlayed) {
    tallySeat(state.valueTallies, "40", "0-1", SeatOutcome::win);
    tallySeat(state.valueTallies, "35", "0-1", SeatOutcome::loss);
    tallySeat(state.valueTallies, "40", "0-2", SeatOutcome::tie);
    tallySeat(state.valueTallies, "40", "0-1", SeatOutcome::win);
    const std::vector<ValueTally>& values = state.valueTallies.values;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].value, "40");
    EXPECT_EQ(values[0].total.wins, 2);
    EXPECT_EQ(values[0].total.ties, 1);
    EXPECT_EQ(values[0].total.losses, 0);
    EXPECT_EQ(values[0].total.seats(), 3);
    EXPECT_EQ(values[1].value, "35");
    EXPECT_EQ(values[1].total.losses, 1);
    EXPECT_EQ(state.valueTallies.find("36"), nullptr);
    // Per entry met too, in the order first met.
    ASSERT_EQ(values[0].strata.size(), 2u);
    EXPECT_EQ(values[0].strata[0].entry, "0-1");
    EXPECT_EQ(values[0].strata[0].counts.wins, 2);
    EXPECT_EQ(values[0].strata[0].counts.seats(), 2);
    EXPECT_EQ(values[0].strata[1].entry, "0-2");
    EXPECT_EQ(values[0].strata[1].counts.ties, 1);
    ASSERT_EQ(values[1].strata.size(), 1u);
    EXPECT_EQ(values[1].strata[0].counts.losses, 1);
}

TEST_F(TallyTest, CountsStopAtTheLargestNumberInsteadOfWrapping) {
    ValueTally& tally = state.valueTallies.recordOf("40");
    tally.total.wins = INT32_MAX;
    tally.total.losses = 5;
    tallySeat(state.valueTallies, "40", "0-1", SeatOutcome::win);
    EXPECT_EQ(tally.total.wins, INT32_MAX);
    EXPECT_EQ(tally.total.seats(), INT32_MAX);
}

// z² for 95 %: 1.959964² = 3.841459.
constexpr double z2 = 3.841458820694124;

struct WilsonCase {
    int32_t wins, seats;
    double low, high;  // as fractions
};

class Wilson : public ::testing::TestWithParam<WilsonCase> {};

TEST_P(Wilson, BoundsMatchTheHandWorkedValues) {
    const WilsonCase& c = GetParam();
    WinShare share = winShare(c.wins, c.seats);
    ASSERT_TRUE(share.known);
    EXPECT_NEAR(share.share, static_cast<double>(c.wins) / c.seats, 1e-12);
    EXPECT_NEAR(share.low, c.low, 1e-6);
    EXPECT_NEAR(share.high, c.high, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wilson,
    ::testing::Values(
        // 0 of n: the interval runs from 0 to z²/(n + z²).
        WilsonCase{0, 10, 0.0, z2 / (10 + z2)},  // 0.277533
        // n of n: from n/(n + z²) to 1.
        WilsonCase{10, 10, 10 / (10 + z2), 1.0},  // 0.722467
        // 7 of 20: p = 0.35, z²/n = 0.192073, centre (0.35 + 0.096036) / 1.192073 = 0.374172,
        // half 1.959964 × sqrt(0.35 × 0.65 / 20 + z²/1600) / 1.192073 = 0.192980.
        WilsonCase{7, 20, 0.181192, 0.567146},
        // 1 of 1: from 1/(1 + z²) = 0.206549.
        WilsonCase{1, 1, 1 / (1 + z2), 1.0}));

TEST(WilsonEmpty, NoSeatGivesNoShareAndNoInterval) {
    EXPECT_FALSE(winShare(0, 0).known);
    EXPECT_FALSE(winShare(3, 0).known);
}

TEST(PercentText, OneDecimalWithADotAndNoNegativeZero) {
    EXPECT_EQ(percentText(0.0), "0.0");
    EXPECT_EQ(percentText(-1e-17), "0.0");
    EXPECT_EQ(percentText(1.0), "100.0");
    EXPECT_EQ(percentText(0.35), "35.0");
    EXPECT_EQ(percentText(0.181192), "18.1");
    EXPECT_EQ(percentText(0.567146), "56.7");
    EXPECT_EQ(percentText(0.2775), "27.8");  // rounded, not cut
}

}  // namespace
