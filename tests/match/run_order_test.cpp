// The rounds and the order by the evidence on a small schedule.
#include "match/run_order.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "match/match_list.h"
#include "state/tournament_state.h"
#include "support/state_fixture.h"
#include "tuning/draw_policy.h"

namespace {

class RunOrderTest : public unit::StateTest {
protected:
    // Face2Face, robot 0 against robots 1 to 3, entry e against robot e + 1.
    void SetUp() override {
        unit::StateTest::SetUp();
        state.faceToFace = 1;
        state.robotCount = 4;
        for (int32_t e = 0; e < 3; ++e) seatOf(e, 0) = 0, seatOf(e, 1) = static_cast<uint8_t>(e + 1);
    }
    BayesRandom random{5};
};

TEST_F(RunOrderTest, TheOrderInForceFollowsTheSwitchesAndTheSave) {
    EXPECT_EQ(runOrderInForce({}), RunOrder::byEntry);
    EXPECT_EQ(runOrderInForce({0, 2}), RunOrder::rounds);  // a save of an interleaved schedule, resumed with -s=pool
    state.stopTenths = 950;
    EXPECT_EQ(runOrderInForce({}), RunOrder::byEvidence);  // -s=pool -x
    state.stopTenths = 0;
    state.drawPolicy = bayesDraw;
    EXPECT_EQ(runOrderInForce({}), RunOrder::byEvidence);  // -s=bayes, with or without -x
    EXPECT_EQ(runOrderInForce({0, 2}), RunOrder::byEvidence);
    state.parameterGrid.names = {"gittata"};
    state.parameterGrid.values = {{"600", "700"}};
    EXPECT_EQ(runOrderInForce({}), RunOrder::rounds);  // a grid's model, from the first run and on a resume
    EXPECT_EQ(runOrderInForce({0, 2}), RunOrder::rounds);
    state.stopTenths = 950;
    EXPECT_EQ(runOrderInForce({}), RunOrder::byEvidence);  // a grid under -x plays as a .mem
}

// Every round plays every entry once, in an order of its own.
TEST_F(RunOrderTest, RoundsPlayEveryEntryOncePerRound) {
    RunPlan plan;
    startRunPlan(plan, RunOrder::rounds, 3, 4, {});
    std::vector<int> runs(3);
    std::set<std::vector<int32_t>> orders;
    for (int round = 0; round < 4; ++round) {
        std::vector<int32_t> order;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(planHasRuns(plan));
            int32_t e = nextRoundEntry(plan, random);
            noteLaunched(plan, e);
            order.push_back(e);
            ++runs[static_cast<std::size_t>(e)];
        }
        EXPECT_EQ(std::set<int32_t>(order.begin(), order.end()).size(), 3u);
        orders.insert(order);
    }
    EXPECT_FALSE(planHasRuns(plan));
    EXPECT_EQ(runs, (std::vector<int>{4, 4, 4}));
    EXPECT_GT(orders.size(), 1u);
}

// Resumed with some runs of each entry done, only the runs still owed are played.
TEST_F(RunOrderTest, AResumePlaysTheRunsStillOwed) {
    RunPlan plan;
    startRunPlan(plan, RunOrder::rounds, 3, 4, {4, 1, 3});
    std::vector<int> runs(3);
    while (planHasRuns(plan)) {
        int32_t e = nextRoundEntry(plan, random);
        noteLaunched(plan, e);
        ++runs[static_cast<std::size_t>(e)];
    }
    EXPECT_EQ(runs, (std::vector<int>{0, 3, 1}));
    EXPECT_EQ(plan.opponents[2], std::vector<int>{2});
}

// By the evidence the runs follow the opponents' shares, whatever the entries' plan.
TEST_F(RunOrderTest, TheEvidenceOrderFollowsTheShares) {
    RunPlan plan;
    startRunPlan(plan, RunOrder::byEvidence, 3, 40, {});
    std::vector<int> runs(3);
    for (int i = 0; i < 100; ++i) {
        int32_t e = nextEvidenceEntry(plan, {0.8, 0.1, 0.1}, random);
        noteLaunched(plan, e);
        ++runs[static_cast<std::size_t>(e)];
    }
    EXPECT_NEAR(runs[0], 80, 2);
    EXPECT_NEAR(runs[1], 10, 2);
    EXPECT_TRUE(planHasRuns(plan));
}

}  // namespace
