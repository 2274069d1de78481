// The board kept from run to run gives the evidence evidenceOf builds anew,
// whatever the tallies did in between: seats added, values first played, a
// second record of one value, tallies that went back, a new opponent, a new
// schedule, another list of values.
#include "tuning/evidence_board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/tournament_state.h"
#include "tuning/value_tallies.h"

namespace {

void expectSameEvidence(const std::vector<ValueEvidence>& got, const std::vector<ValueEvidence>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].value);
        EXPECT_EQ(got[i].value, want[i].value);
        EXPECT_EQ(got[i].seats, want[i].seats);
        ASSERT_EQ(got[i].strata.size(), want[i].strata.size());
        for (std::size_t j = 0; j < got[i].strata.size(); ++j) {
            EXPECT_EQ(got[i].strata[j].seats, want[i].strata[j].seats);
            EXPECT_EQ(got[i].strata[j].wins, want[i].strata[j].wins);
            EXPECT_EQ(got[i].strata[j].overlap, want[i].strata[j].overlap);
        }
    }
}

class EvidenceBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = state.robotCount;
        state.robotCount = 4;
    }
    void TearDown() override { state.robotCount = saved; }

    void check() { expectSameEvidence(board.update(tallies, values), evidenceOf(tallies, values)); }

    int16_t saved = 0;
    EvidenceBoard board;
    ValueTallies tallies;
    std::vector<std::string> values{"10", "20", "30", "40"};
};

TEST_F(EvidenceBoardTest, FollowsTheTalliesFromRunToRun) {
    check();  // nothing played
    tallySeat(tallies, "20", "0-1", SeatOutcome::win);
    check();
    tallySeat(tallies, "20", "0-2", SeatOutcome::loss);
    tallySeat(tallies, "40", "0-3", SeatOutcome::tie);
    check();
    tallySeat(tallies, "99", "0-1", SeatOutcome::win);  // a value not in the list
    tallySeat(tallies, "10", "0-1-2-3", SeatOutcome::win);
    check();
    for (int run = 0; run < 50; ++run) tallySeat(tallies, values[run % 4], run % 3 == 0 ? "0-1" : "0-3", SeatOutcome::win);
    check();
}

TEST_F(EvidenceBoardTest, ReadsEverythingAgainWhereTheTalliesChangedBehindIt) {
    tallySeat(tallies, "20", "0-1", SeatOutcome::win);
    tallySeat(tallies, "30", "0-2", SeatOutcome::win);
    check();
    ValueTallies before = tallies;
    tallySeat(tallies, "20", "0-1", SeatOutcome::win);
    check();
    tallies = before;  // an error save's tallies went back
    check();
    tallies.values.pop_back();  // fewer records
    check();
    tallySeat(tallies, "30", "0-6", SeatOutcome::win);  // a robot past the schedule's opponents
    check();
    state.robotCount = 8;  // another schedule
    check();
    tallies.values.push_back(tallies.values.front());  // a second record of one value: the first counts
    tallySeat(tallies, "20", "0-2", SeatOutcome::loss);
    check();
    std::vector<std::string> others{"20", "30"};
    expectSameEvidence(board.update(tallies, others), evidenceOf(tallies, others));
    ValueTallies elsewhere = tallies;
    tallySeat(elsewhere, "30", "0-1", SeatOutcome::loss);
    expectSameEvidence(board.update(elsewhere, values), evidenceOf(elsewhere, values));
}

}  // namespace
