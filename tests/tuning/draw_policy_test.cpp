// The draw of a run's value: -s=pool is the pool's draw, number for number;
// -s=bayes leaves the pool's generator alone, points pickIndex at a copy of
// the value it chose and follows the balanced tallies.
#include "tuning/draw_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/clock_random.h"
#include "state/tournament_state.h"
#include "support/state_fixture.h"
#include "tuning/value_pool.h"

namespace {

class DrawPolicyTest : public unit::StateTest {
protected:
    void SetUp() override {
        unit::StateTest::SetUp();
        seedRunDraw();
        runDrawRandom().seed64(12345);
    }
};

TEST_F(DrawPolicyTest, PoolPolicyIsThePoolsDraw) {
    setPool({"3", "5", "3", "7", "9"});
    ValueTallies tallies;
    for (uint32_t seed : {1u, 77u, 65535u}) {
        seedRandom(seed);
        std::vector<int32_t> drawn;
        for (int i = 0; i < 50; ++i) {
            drawRunValue(tallies);
            drawn.push_back(state.pickIndex);
        }
        seedRandom(seed);
        for (int i = 0; i < 50; ++i) {
            drawValue();
            EXPECT_EQ(state.pickIndex, drawn[i]) << "draw " << i;
        }
    }
}

TEST_F(DrawPolicyTest, BayesPolicyPointsAtACopyAndLeavesThePoolsGeneratorAlone) {
    state.drawPolicy = bayesDraw;
    setPool({"3", "5", "3", "7", "9", "9"});
    ValueTallies tallies;
    seedRandom(99);
    std::map<std::string, int> counts;
    for (int i = 0; i < 4000; ++i) {
        std::string value = drawRunValue(tallies);
        EXPECT_EQ(value, poolSlot(state.pickIndex));
        ++counts[value];
    }
    int next = nextRandom();
    seedRandom(99);
    EXPECT_EQ(nextRandom(), next) << "the bayes draw took numbers of the pool's generator";
    // Nothing played: every value alike, whatever its copies (1000 each).
    for (const char* v : {"3", "5", "7", "9"}) EXPECT_NEAR(counts[v], 1000, 100) << v;
}

// 45 won 81 of 90 against an easy opponent and 1 of 10 against a hard one:
// raw 82 %, balanced 50 %. 40 won 6 of 10 against each: 60 %. The bayes draw
// knows each value by its balanced share, at its effective count.
TEST_F(DrawPolicyTest, BayesPolicyFollowsTheBalancedShares) {
    state.drawPolicy = bayesDraw;
    setPool({"40", "45"});
    ValueTallies tallies;
    ValueTally& flattered = tallies.recordOf("45");
    stratumOf(flattered, "0-1") = {81, 0, 9};
    stratumOf(flattered, "0-2") = {1, 0, 9};
    flattered.total = {82, 0, 18};
    ValueTally& steady = tallies.recordOf("40");
    stratumOf(steady, "0-1") = {6, 0, 4};
    stratumOf(steady, "0-2") = {6, 0, 4};
    steady.total = {12, 0, 8};
    std::vector<ValueOdds> odds = balancedOdds(tallies, {"40", "45"});
    EXPECT_NEAR(odds[0].wins / (odds[0].wins + odds[0].nonWins), 0.6, 1e-12);
    EXPECT_NEAR(odds[1].wins / (odds[1].wins + odds[1].nonWins), 0.5, 1e-12);
    // n = 4 / (1/90 + 1/10) = 36 for 45; 20 for 40.
    EXPECT_NEAR(odds[1].wins + odds[1].nonWins, 36, 1e-9);
    EXPECT_NEAR(odds[0].wins + odds[0].nonWins, 20, 1e-9);
    EXPECT_EQ(balancedOdds(tallies, {"50"})[0].wins, 0);  // never played
}

}  // namespace
