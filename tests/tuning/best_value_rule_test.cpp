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
    // Under a tolerance the mixture is centred on a fifth of the budget (its floor the same).
    EXPECT_DOUBLE_EQ(toleratedMixtureSeatsFor(10000), 2000);
    EXPECT_DOUBLE_EQ(toleratedMixtureSeatsFor(40), 10);
    EXPECT_DOUBLE_EQ(toleratedMixtureSeatsFor(0), defaultMixtureSeats);
    state.ruleBudget = 12000;
    EXPECT_DOUBLE_EQ(ruleMixtureSeats(), 120);
    state.toleranceTenths = 10;
    EXPECT_DOUBLE_EQ(ruleMixtureSeats(), 2400);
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

namespace {

// The tolerance shifts the same boundary. 400 of 800 against 400 of 800: both
// shares 401/802, variances 0.25/803 each, n = 803 seats, the boundary
// sqrt((1 + 30/803) 2 ln(1 + sqrt(1 + 803/30) / 0.1)) = 2.874759 standard
// errors of sqrt(0.000622665): 0.0717346. The tie is settled within 8 points
// (0.0082654) and not within 7 (-0.0017346). Over two strata the shift is the
// share's: 90 and 50 of 100 against 50 and 50, a sum of differences 0.392157,
// variance 0.00821566, n = 243.438, z = 2.779946: 0.0700909 without a
// tolerance, 0.0800909 with one point; in standard errors, (0.392157 + 0.02)
// / 0.0906403 - 2.779946 = 1.767225.
TEST_F(BestValueRuleTest, TheToleranceShiftsTheBoundaryByItsPoints) {
    std::vector<OpponentTally> half{{800, 400, 1}};
    EXPECT_NEAR(toleratedLowerBound(half, half, 0.05, 0), -0.0717346, 1e-6);
    EXPECT_NEAR(toleratedLowerBound(half, half, 0.05, 0.07), -0.0017346, 1e-6);
    EXPECT_NEAR(toleratedLowerBound(half, half, 0.05, 0.08), 0.0082654, 1e-6);
    std::vector<OpponentTally> a{{100, 90, 1}, {100, 50, 1}}, b{{100, 50, 1}, {100, 50, 1}};
    EXPECT_NEAR(toleratedLowerBound(a, b, 0.05, 0), 0.0700909, 1e-6);
    EXPECT_NEAR(toleratedLowerBound(a, b, 0.05, 0.01), 0.0800909, 1e-6);
    EXPECT_NEAR(claimOpenness(a, b, 0.05, 0.01), 1.767225, 1e-5);
    // Without a tolerance both are the bound of today, to the last bit.
    EXPECT_EQ(toleratedLowerBound(a, b, 0.05, 0), differenceLowerBound(a, b, 0.05));
    EXPECT_EQ(claimOpenness(a, b, 0.05, 0), differenceLowerBound(a, b, 0.05));
    EXPECT_EQ(toleratedLowerBound(a, std::vector<OpponentTally>{{0, 0, 1}, {0, 0, 1}}, 0.05, 0.02), -1);
}

// Two values tied at the top, long measured, and a third far below: no
// value is the best, but with a tolerance the leader, whichever of the two
// it is, is within it of the best.
TEST_F(BestValueRuleTest, ATieAtTheTopIsSettledWithinTheTolerance) {
    std::vector<ValueEvidence> v{evidence("40", {{2000, 1500, 1}, {2000, 1000, 1}}), evidence("45", {{2000, 1500, 1}, {2000, 1000, 1}}),
                                 evidence("50", {{2000, 1000, 1}, {2000, 500, 1}})};
    for (int leader : {0, 1}) {
        EXPECT_FALSE(leaderIsBest(v, leader, 95));
        EXPECT_FALSE(leaderIsBest(v, leader, 95, 0.01));
        EXPECT_TRUE(leaderIsBest(v, leader, 95, 0.05));
    }
    // The claim still open is the one with the tied value, not the one already settled.
    EXPECT_EQ(closestRival(v, 0, comparisonAlpha(95, v.size()), 0.02), 1);
}

}  // namespace

namespace {

// The mixture of the centred boundary, ln M after n seats with sum S: the
// normal of mean l0 = sqrt(2 ln(1/alpha) / c) and precision c, cut to bets
// above zero, written out anew from its integral.
double centredMixtureLog(double sum, double seats, double alpha, double centre) {
    auto logPhi = [](double x) { return std::log(0.5 * std::erfc(-x / std::sqrt(2.0))); };
    double l0 = std::sqrt(2 * std::log(1 / alpha) / centre), v = seats + centre, shifted = sum + centre * l0;
    return 0.5 * std::log(centre / v) + shifted * shifted / (2 * v) - centre * l0 * l0 / 2 + logPhi(shifted / std::sqrt(v)) -
           logPhi(l0 * std::sqrt(centre));
}

struct CentredCase {
    double seats, alpha, centre, z, halfNormal;
};

// The boundary where the mixture reaches 1/alpha, found by bisection on the
// integral's closed form: 3000 seats at the error of eight values (0.714 %)
// for a centre of 4000 asks 3.2564 standard errors, where the half-normal of
// the same spread asks 4.6024; far from the centre it asks more.
const CentredCase centredCases[] = {
    {3000, 0.05 / 7, 4000, 3.256388, 4.602413},
    {100, 0.05, 30, 2.838502, 2.831069},
    {30000, 0.0125, 2400, 3.825066, 3.285351},
    {500, 0.05 / 7, 4000, 4.485082, 8.818944},
    {10, 0.05, 10, 2.584553, 3.296957},
};

TEST_F(BestValueRuleTest, CentredBoundaryIsWhereItsMixtureReachesTheLevel) {
    for (const CentredCase& c : centredCases) {
        double z = centredThreshold(c.seats, c.alpha, c.centre);
        EXPECT_NEAR(z, c.z, 1e-5) << c.seats;
        EXPECT_NEAR(anytimeThreshold(c.seats, c.alpha, c.centre), c.halfNormal, 1e-5) << c.seats;
        // On the safe side: at the boundary the mixture is at 1/alpha or above, a little below it under.
        double sum = z * std::sqrt(c.seats);
        EXPECT_GE(centredMixtureLog(sum, c.seats, c.alpha, c.centre), std::log(1 / c.alpha) - 1e-9) << c.seats;
        EXPECT_LT(centredMixtureLog(0.999 * sum, c.seats, c.alpha, c.centre), std::log(1 / c.alpha)) << c.seats;
    }
    EXPECT_TRUE(std::isinf(centredThreshold(0, 0.05, 30)));
}

// Under a tolerance the comparisons take the centred boundary on the
// budget's centre; without one, the half-normal of before, to the last bit.
TEST_F(BestValueRuleTest, TheToleranceTakesTheCentredBoundary) {
    std::vector<OpponentTally> a{{100, 90, 1}, {100, 50, 1}}, b{{100, 50, 1}, {100, 50, 1}};
    state.ruleBudget = 12000;
    ShareComparison plain = compareShares(a, b, 0.05);
    double seats = 0.5 * 4 / plain.variance;
    EXPECT_EQ(plain.threshold, anytimeThreshold(seats, 0.05, 120));
    state.toleranceTenths = 10;
    ShareComparison tolerated = compareShares(a, b, 0.05);
    EXPECT_EQ(tolerated.threshold, centredThreshold(seats, 0.05, 2400));
    EXPECT_NEAR(toleratedLowerBound(a, b, 0.05, 0.01), (plain.sum + 0.02 - tolerated.threshold * std::sqrt(plain.variance)) / 2, 1e-12);
}

}  // namespace
