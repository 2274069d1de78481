// The draw of a run's value: -s=pool is the pool's draw, number for number;
// -s=bayes leaves the pool's generator alone, points the slot at a copy of
// the value it chose and follows the balanced tallies.
#include "tuning/draw_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/clock_random.h"
#include "state/match_list_data.h"
#include "state/tournament_state.h"
#include "support/state_fixture.h"
#include "tuning/balanced_estimate.h"
#include "tuning/value_tallies.h"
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
            int32_t slot = -1;
            drawRunValue(tallies, 0, slot);
            drawn.push_back(slot);
        }
        seedRandom(seed);
        for (int i = 0; i < 50; ++i) {
            int32_t slot = -1;
            drawValue(slot);
            EXPECT_EQ(slot, drawn[i]) << "draw " << i;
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
        int32_t slot = -1;
        std::string value = drawRunValue(tallies, 0, slot);
        EXPECT_EQ(value, poolSlot(slot));
        ++counts[value];
    }
    int next = nextRandom();
    seedRandom(99);
    EXPECT_EQ(nextRandom(), next) << "the bayes draw took numbers of the pool's generator";
    // Nothing played: every value alike, whatever its copies (1000 each).
    for (const char* v : {"3", "5", "7", "9"}) EXPECT_NEAR(counts[v], 1000, 100) << v;
}

// 45 won 81 of 90 against an easy opponent and 1 of 10 against a hard one:
// raw 82 %, balanced (82/92 + 2/12) / 2 = 52.9 %, each entry's share drawn to
// the middle by its Beta(1 + wins, 1 + others) posterior. 40 won 6 of 10
// against each: 7/12 = 58.3 %. 40 leads; against the hard opponent 45's
// outcome (2/12) is the surer one, so 40 plays more of the runs there.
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
    EXPECT_NEAR(balancedEstimateOf(*tallies.find("40")).rate, 7.0 / 12, 1e-12);
    EXPECT_NEAR(balancedEstimateOf(*tallies.find("45")).rate, (82.0 / 92 + 2.0 / 12) / 2, 1e-12);
    runDrawRandom().seed64(7);
    state.faceToFace = 1;
    seatOf(0, 0) = 0;
    seatOf(0, 1) = 2;
    int forty = 0;
    int32_t slot = -1;
    for (int i = 0; i < 2000; ++i) forty += std::string(drawRunValue(tallies, 0, slot)) == "40";
    EXPECT_GT(forty, 1000);
}

// Under -x the stop must settle its claim against every rival cell, and
// the grid's model keeps the runs off the cells it thinks poor: a grid's
// runs are then drawn as a .mem's values are, draw for draw, on the same
// tallies; without -x the model draws them.
TEST_F(DrawPolicyTest, UnderTheStopAGridIsDrawnAsIndependentValues) {
    state.drawPolicy = bayesDraw;
    state.robotCount = 3;
    state.faceToFace = 1;
    seatOf(0, 0) = 0;
    seatOf(0, 1) = 1;
    setPool({"0", "1", "2", "3"});
    ValueTallies tallies;
    for (int i = 0; i < 200; ++i) tallySeat(tallies, "1", "0-1", i < 4 ? SeatOutcome::win : SeatOutcome::loss);
    for (int i = 0; i < 400; ++i) tallySeat(tallies, "2", "0-1", i % 10 < 8 ? SeatOutcome::win : SeatOutcome::loss);
    for (int i = 0; i < 300; ++i) tallySeat(tallies, "3", "0-2", i % 10 < 7 ? SeatOutcome::win : SeatOutcome::loss);
    auto draws = [&] {
        seedRunDraw();
        runDrawRandom().seed64(3);
        std::string drawn;
        int32_t slot = -1;
        for (int i = 0; i < 300; ++i) drawn += drawRunValue(tallies, 0, slot);
        return drawn;
    };
    state.stopTenths = 950;
    const std::string asValues = draws();
    state.parameterGrid.names = {"a"};
    state.parameterGrid.values = {{"0", "1", "2", "3"}};
    EXPECT_EQ(draws(), asValues);
    state.stopTenths = 0;
    EXPECT_NE(draws(), asValues);
}

}  // namespace
