// The bayes draw: the leader and its closest rival share the runs, each
// against an opponent as the spread of its outcome there; the opponents'
// shares follow the two values' spreads.
#include "tuning/evidence_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/state_fixture.h"

namespace {

ValueEvidence evidence(const std::string& value, std::vector<OpponentTally> strata) {
    ValueEvidence e;
    e.value = value;
    e.strata = std::move(strata);
    for (const OpponentTally& s : e.strata) e.seats += s.seats;
    return e;
}

class EvidenceDrawTest : public unit::StateTest {};

// The runs go to the comparison the rule waits on: the leader a and c, the
// value it is least surely better than; b, far behind, and d, long
// measured, get next to none. Against the first opponent a's outcome (300 of
// 400) is a little surer than c's (14 of 20): a plays 48 % of the runs there.
TEST_F(EvidenceDrawTest, PlaysTheLeaderAndItsClosestRivalOnly) {
    std::vector<ValueEvidence> v{evidence("a", {{400, 300, 1}, {400, 300, 1}}), evidence("b", {{400, 100, 1}, {400, 100, 1}}),
                                 evidence("c", {{20, 14, 1}, {20, 14, 1}}), evidence("d", {{400, 280, 1}, {400, 280, 1}})};
    BayesRandom random(5);
    std::map<int, int> counts;
    const int opponent[] = {0};
    for (int i = 0; i < 4000; ++i) ++counts[leaderRivalDraw(v, random, 95, opponent)];
    EXPECT_EQ(counts[1], 0);
    EXPECT_LT(counts[3], 100);
    EXPECT_NEAR(counts[0], 2000, 200);
    EXPECT_NEAR(counts[2], 2000, 200);
}

// Against the second opponent the leader wins 99 of 100 (share 100/102,
// spread 0.0192, sd 0.1387) and the rival 60 of 100 (61/102, sd 0.4904):
// the leader plays 0.1387 / (0.1387 + 0.4904) = 22 % of the runs there.
// Against the first both win 60: half each.
TEST_F(EvidenceDrawTest, TheSurerValuePlaysFewerRunsAgainstAnOpponent) {
    std::vector<ValueEvidence> v{evidence("a", {{100, 60, 1}, {100, 99, 1}}), evidence("b", {{100, 60, 1}, {100, 60, 1}})};
    BayesRandom random(3);
    const int easy[] = {1}, even[] = {0};
    int leader = 0, evenLeader = 0;
    for (int i = 0; i < 20000; ++i) leader += leaderRivalDraw(v, random, 95, easy) == 0;
    for (int i = 0; i < 20000; ++i) evenLeader += leaderRivalDraw(v, random, 95, even) == 0;
    double sa = std::sqrt(100.0 / 102 * 2 / 102), sb = std::sqrt(61.0 / 102 * 41 / 102);
    EXPECT_NEAR(leader / 20000.0, sa / (sa + sb), 0.015);
    EXPECT_NEAR(evenLeader / 20000.0, 0.5, 0.015);
}

// The leader and its rival differ against the first opponent only: that
// one gets most of the runs, each keeps at least its floor, all add to one.
TEST_F(EvidenceDrawTest, SharesGoWhereTheLeaderAndItsRivalAreLeastToldApart) {
    std::vector<ValueEvidence> v{evidence("a", {{100, 60, 1}, {100, 99, 1}, {100, 99, 1}}),
                                 evidence("b", {{100, 45, 1}, {100, 99, 1}, {100, 99, 1}})};
    std::vector<double> shares = opponentShares(v, 0, 95, 0.1);
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_NEAR(shares[0] + shares[1] + shares[2], 1, 1e-12);
    EXPECT_GT(shares[0], 0.6);
    EXPECT_GE(shares[1], 0.1 / 3);
    EXPECT_NEAR(shares[1], shares[2], 1e-12);
}

// Within a tolerance of one point: a (1240 of 2000) leads on the estimate,
// c (1238 of 2000) is its least settled claim, b (180 of 300) is two points
// below a but so little played that its posterior often samples above both.
// The runs go to a and c; a sampled leader b would be played against them
// (its seats narrow the comparison most), as it is without the tolerance.
TEST_F(EvidenceDrawTest, UnderAToleranceTheEstimatesLeaderPlays) {
    std::vector<ValueEvidence> v{evidence("a", {{2000, 1240, 1}}), evidence("b", {{300, 180, 1}}), evidence("c", {{2000, 1238, 1}})};
    BayesRandom random(7);
    const int opponent[] = {0};
    std::map<int, int> tolerated, plain;
    for (int i = 0; i < 2000; ++i) ++tolerated[leaderRivalDraw(v, random, 95, opponent, 0.01)];
    for (int i = 0; i < 2000; ++i) ++plain[leaderRivalDraw(v, random, 95, opponent)];
    EXPECT_EQ(tolerated[1], 0);
    EXPECT_EQ(tolerated[0] + tolerated[2], 2000);
    EXPECT_GT(plain[1], 100);
}

TEST_F(EvidenceDrawTest, OneValueIsAlwaysDrawn) {
    BayesRandom random(1);
    const int opponent[] = {0};
    EXPECT_EQ(leaderRivalDraw({evidence("a", {{3, 1, 1}})}, random, 95, opponent), 0);
}

}  // namespace
