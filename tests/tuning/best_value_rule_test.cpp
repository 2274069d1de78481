// The rule that names the best value, against values worked out by hand on
// small tallies: a stratum's share is (w + 1) / (n + 2), its variance
// ab / ((a + b)^2 (a + b + 1)) with a = w + 1, b = n - w + 1; the boundary
// after n seats at error α for a mixture of r seats is
// sqrt((1 + r/n) 2 ln(1 + sqrt(1 + n/r) / (2α))) standard errors.
#include "tuning/best_value_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "state/tournament_state.h"
#include "support/state_fixture.h"

namespace {

class BestValueRuleTest : public unit::StateTest {};

struct BoundaryCase {
    double seats, alpha, mixture, z;
};

// n = 148.752, α = 5 %, r = 30: (1 + 0.20168) · 2 ln(1 + 2.44099 / 0.1) = 7.7752.
// n = 30 = r: 2 · 2 ln(1 + 1.41421 / 0.1) = 10.8701. n = 1000, the error of
// nine values (0.625 %), r = 60: 1.06 · 2 ln(1 + 4.20317 / 0.0125) = 12.3402.
const BoundaryCase boundaryCases[] = {
    {148.752, 0.05, 30, 2.788402},
    {30, 0.05, 30, 3.296957},
    {1000, 0.00625, 60, 3.512858},
    {17.3333, 0.05, 30, 3.773499},
};

TEST_F(BestValueRuleTest, BoundaryMatchesHandWorkedValues) {
    for (const BoundaryCase& c : boundaryCases) EXPECT_NEAR(anytimeThreshold(c.seats, c.alpha, c.mixture), c.z, 1e-5) << c.seats;
    EXPECT_TRUE(std::isinf(anytimeThreshold(0, 0.05, 30)));
    // One-sided, it asks less than the two-sided mixture of the same spread,
    // sqrt((1 + r/n)(2 ln(1/α) + ln(1 + n/r))) = 3.0569 at the first case.
    EXPECT_LT(anytimeThreshold(148.752, 0.05, 30), 3.0569);
    // It grows as the looks go on, but slower than the evidence.
    EXPECT_GT(anytimeThreshold(100000, 0.05, 30), anytimeThreshold(10000, 0.05, 30));
}

// 90 of 100 against 50 of 100: 91/102 - 51/102 = 0.392157, variance
// 0.00336129, n = 0.5 / 0.00336129 = 148.752 seats: less 2.78840 standard
// errors with the mixture of 30 seats, 0.230495; with the 120 seats of a
// 12000-run budget, 3.16397 of them, 0.208721. 8 of 10 against 2 of 10 is
// not yet a claim: 0.5 - 3.77350 · 0.169842 = -0.140897.
TEST_F(BestValueRuleTest, DifferenceBoundMatchesHandWorkedValues) {
    std::vector<OpponentTally> a{{100, 90, 1}}, b{{100, 50, 1}};
    EXPECT_NEAR(differenceLowerBound(a, b, 0.05), 0.230495, 1e-5);
    EXPECT_LT(differenceLowerBound(b, a, 0.05), 0);
    EXPECT_NEAR(differenceLowerBound(std::vector<OpponentTally>{{10, 8, 1}}, std::vector<OpponentTally>{{10, 2, 1}}, 0.05),
                -0.140897, 1e-5);
    state.ruleBudget = 12000;
    EXPECT_DOUBLE_EQ(ruleMixtureSeats(), 120);
    EXPECT_NEAR(differenceLowerBound(a, b, 0.05), 0.208721, 1e-5);
    // An opponent the better value never met makes it anything there: no claim.
    std::vector<OpponentTally> aHalf{{100, 90, 1}, {0, 0, 1}}, bBoth{{100, 50, 1}, {100, 50, 1}};
    EXPECT_LT(differenceLowerBound(aHalf, bBoth, 0.05), 0);
    EXPECT_EQ(differenceLowerBound(a, std::vector<OpponentTally>{{0, 0, 1}}, 0.05), -1);
}

TEST_F(BestValueRuleTest, MixtureFollowsTheBudget) {
    EXPECT_DOUBLE_EQ(mixtureSeatsFor(0), defaultMixtureSeats);
    EXPECT_DOUBLE_EQ(mixtureSeatsFor(100), 10);
    EXPECT_DOUBLE_EQ(mixtureSeatsFor(10000), 100);
    EXPECT_NEAR(comparisonAlpha(95, 5), 0.0125, 1e-12);
    EXPECT_NEAR(comparisonAlpha(95, 2), 0.05, 1e-12);
}

ValueEvidence evidence(const std::string& value, std::vector<OpponentTally> strata) {
    ValueEvidence e;
    e.value = value;
    e.strata = std::move(strata);
    for (const OpponentTally& s : e.strata) e.seats += s.seats;
    return e;
}

// The closest rival is the value with the lowest bound: c, hardly played,
// before d, close on the estimate but long measured, and b, far behind.
TEST_F(BestValueRuleTest, ClosestRivalIsTheLeastSurelyBeaten) {
    std::vector<ValueEvidence> v{evidence("a", {{400, 300, 1}, {400, 300, 1}}), evidence("b", {{400, 100, 1}, {400, 100, 1}}),
                                 evidence("c", {{20, 12, 1}, {20, 12, 1}}), evidence("d", {{400, 280, 1}, {400, 280, 1}})};
    EXPECT_EQ(closestRival(v, 0, comparisonAlpha(95, v.size())), 2);
    EXPECT_FALSE(leaderIsBest(v, 0, 95));
    v.erase(v.begin() + 2);
    EXPECT_EQ(closestRival(v, 0, comparisonAlpha(95, v.size())), 2);
    EXPECT_EQ(closestRival({v[0]}, 0, 0.05), -1);
}

}  // namespace
