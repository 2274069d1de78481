// The outcome rule on a pool of its own (the error save's snapshot) does
// what it does on the record's pool, and leaves the record's untouched.
#include "tuning/outcome_rule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "state/match_list_data.h"
#include "state/tournament_state.h"
#include "support/state_fixture.h"
#include "tuning/value_pool.h"
#include "tuning/value_tallies.h"

namespace {

using Values = std::vector<std::string>;
using Seats = std::vector<SeatOutcome>;

// One start position for the rule: the pool, the slot drawn from it, and the rewards and penalty
// in force while the seats are applied.
struct RuleCase {
    const char* name;
    Values pool;
    // Zero-based slot in pool, not a value: pick 1 of {10, 20, 30} is 20.
    int32_t pick;
    Seats seats;  // the robot under test's seats in one run, in order
    int16_t win, tie, loss;
};

class OutcomeRuleTest : public unit::StateTest, public ::testing::WithParamInterface<RuleCase> {};

// Reads each slot up to its terminator, so leftover bytes behind a shorter value don't count as a
// difference.
Values slotsOf(const char* block, int32_t count) {
    Values values;
    for (int32_t k = 0; k < count; ++k) values.emplace_back(block + static_cast<std::size_t>(k) * poolSlotChars);
    return values;
}

TEST_P(OutcomeRuleTest, OwnPoolEndsAsTheRecordsAndLeavesTheRecordAlone) {
    const RuleCase& c = GetParam();
    // Robots 0 and 3 face each other, which gives the entry name 0-3 expected of every stratum
    // below.
    state.faceToFace = 1;
    seatOf(0, 0) = 0;
    seatOf(0, 1) = 3;
    state.winReward = c.win;
    state.drawReward = c.tie;
    state.lossPenalty = c.loss;

    // The same start twice: in a block of its own, and in the record.
    setPool(c.pool);
    // Sized for a full pool, not for the case's values, because a reward appends copies behind
    // them.
    std::vector<char> block(valuePoolBytes, '\0');
    std::memcpy(block.data(), state.valuePool.data(), static_cast<std::size_t>(state.poolCount) * poolSlotChars);
    int32_t count = state.poolCount;
    int32_t pick = c.pick;
    ValueTallies tallies;
    // The rule changes count through own; the comparison below relies on the updated number.
    PoolSlots own{block.data(), count};
    for (SeatOutcome seat : c.seats) applyOutcome(own, pick, tallies, entryRobots(0), seat);
    // Must be checked before the second pass, which changes the record itself.
    EXPECT_EQ(pool(), c.pool) << "the record's pool moved";
    EXPECT_TRUE(state.valueTallies.values.empty()) << "the record's tallies moved";

    int32_t recordPick = c.pick;
    for (SeatOutcome seat : c.seats) applySeatOutcome(0, recordPick, seat);
    EXPECT_EQ(slotsOf(block.data(), count), pool());
    // A penalty can move the drawn value to another slot, so both passes must end on the same one.
    EXPECT_EQ(pick, recordPick);
    ASSERT_EQ(tallies.values.size(), state.valueTallies.values.size());
    for (std::size_t i = 0; i < tallies.values.size(); ++i) {
        const ValueTally& a = tallies.values[i];
        const ValueTally& b = state.valueTallies.values[i];
        EXPECT_EQ(a.value.view(), b.value.view());
        EXPECT_EQ(a.total.wins, b.total.wins);
        EXPECT_EQ(a.total.ties, b.total.ties);
        EXPECT_EQ(a.total.losses, b.total.losses);
        ASSERT_EQ(a.strata.size(), 1u);
        EXPECT_EQ(a.strata[0].entry.view(), "0-3");
    }
}

// In the last case the loss comes first: it drops slot 2, the pool shrinks to {20, 10}, and the
// win's two copies must come from the moved pick.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutcomeRuleTest,
    ::testing::Values(RuleCase{"Win", {"10", "20", "30"}, 1, {SeatOutcome::win}, 3, 0, 1},
                      RuleCase{"TieRewards", {"10", "20"}, 0, {SeatOutcome::tie}, 3, 2, 1},
                      RuleCase{"LossKeepsTheLastCopy", {"10", "20", "20"}, 0, {SeatOutcome::loss}, 3, 0, 5},
                      RuleCase{"LossesMoveThePick", {"20", "10", "20", "30", "20"}, 4, {SeatOutcome::loss, SeatOutcome::loss}, 3, 0, 1},
                      RuleCase{"WinThenLossOnTheMovedSlot", {"20", "10", "20"}, 2, {SeatOutcome::loss, SeatOutcome::win}, 2, 0, 1}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

}  // namespace
