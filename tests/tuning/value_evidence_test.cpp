// The balanced share over every opponent and its interval, the bound on the
// difference of two values, the verdict and the bayes draw on them, against
// values worked out by hand: a stratum's share is its Beta(1 + wins,
// 1 + others) posterior mean (w + 1) / (n + 2), its variance
// ab / ((a + b)^2 (a + b + 1)); an unmet stratum is anywhere in 0..1.
#include "tuning/value_evidence.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "state/tournament_state.h"
#include "support/state_fixture.h"

namespace {

struct EstimateCase {
    const char* what;
    std::vector<OpponentTally> strata;
    double rate, low, high;
    int32_t met;
};

// A: 8/22 = 0.3636 with sd 0.1003 and an unmet stratum at 1/2, anywhere in 0..1.
// B: 1 of 1 is 2/3, not 100 %. C: 10 of 10 twice is 11/12 each, its low bound
// (2 * 11/12 - 1.96 * sqrt(2 * 0.0058761)) / 2. D: a 4vs4 run counts for its
// three opponents, each variance 7/(64 * 9) widened three times.
const EstimateCase estimateCases[] = {
    {"7 di 20 e un avversario mai incontrato", {{20, 7, 1}, {0, 0, 1}}, 0.431818, 0.083521, 0.780115, 1},
    {"una partita vinta", {{1, 1, 1}}, 2.0 / 3, 0.204699, 1.0, 1},
    {"tutte vinte", {{10, 10, 1}, {10, 10, 1}}, 11.0 / 12, 0.810429, 1.0, 2},
    {"6 di 6 in un 4vs4", {{6, 6, 3}, {6, 6, 3}, {6, 6, 3}}, 0.875, 0.658934, 1.0, 3},
};

TEST(ValueEvidenceTest, EstimateMatchesHandWorkedValues) {
    for (const EstimateCase& c : estimateCases) {
        SCOPED_TRACE(c.what);
        ScheduleEstimate e = scheduleEstimate(c.strata);
        EXPECT_TRUE(e.played);
        EXPECT_EQ(e.met, c.met);
        EXPECT_EQ(e.strata, static_cast<int32_t>(c.strata.size()));
        EXPECT_NEAR(e.rate, c.rate, 1e-6);
        EXPECT_NEAR(e.low95, c.low, 1e-6);
        EXPECT_NEAR(e.high95, c.high, 1e-6);
    }
    EXPECT_FALSE(scheduleEstimate(std::vector<OpponentTally>(3)).played);
}

// The strata come from the entries a value met: every opponent of an entry
// gets its seats, and a 4vs4 entry's seats count three times over.
TEST(ValueEvidenceTest, EntriesBecomeOneStratumPerOpponent) {
    ValueTally t;
    stratumOf(t, "0-2") = {3, 1, 0};
    stratumOf(t, "0-1-2-3") = {2, 0, 2};
    std::vector<OpponentTally> s = opponentTallies(t, 4);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].seats, 4);
    EXPECT_EQ(s[0].wins, 2);
    EXPECT_DOUBLE_EQ(s[0].overlap, 3);
    EXPECT_EQ(s[1].seats, 8);
    EXPECT_EQ(s[1].wins, 5);
    EXPECT_DOUBLE_EQ(s[1].overlap, (4 * 1 + 4 * 3) / 8.0);
    EXPECT_EQ(s[3].seats, 0);  // robot 4, never met
    EXPECT_EQ(strataMet(s), 3);
}

// 90 of 100 against 50 of 100: 91/102 - 51/102 = 0.392, less the mixture's
// 3.0569 standard errors (n = 0.5 / 0.003361 = 148.8 seats, spread 30 seats,
// error 5 %) of sqrt(0.003361): 0.2149. An opponent the better value never met makes it
// anything there: no claim.
TEST(ValueEvidenceTest, DifferenceBoundHoldsAtEveryLookAndCountsAnUnmetStratumAtItsWorst) {
    std::vector<OpponentTally> a{{100, 90, 1}}, b{{100, 50, 1}};
    EXPECT_NEAR(differenceLowerBound(a, b, 0.05), 0.214929, 1e-5);
    EXPECT_NEAR(anytimeThreshold(148.752, 0.05), 3.05689, 1e-4);
    EXPECT_LT(differenceLowerBound(b, a, 0.05), 0);
    std::vector<OpponentTally> aHalf{{100, 90, 1}, {0, 0, 1}}, bBoth{{100, 50, 1}, {100, 50, 1}};
    EXPECT_LT(differenceLowerBound(aHalf, bBoth, 0.05), 0);
    // The boundary grows as the looks go on, but slower than the evidence.
    EXPECT_GT(anytimeThreshold(10000, 0.05), anytimeThreshold(1000, 0.05));
    EXPECT_EQ(differenceLowerBound(a, std::vector<OpponentTally>{{0, 0, 1}}, 0.05), -1);
}

ValueEvidence evidence(const std::string& value, std::vector<OpponentTally> strata) {
    ValueEvidence e;
    e.value = value;
    e.strata = std::move(strata);
    for (const OpponentTally& s : e.strata) e.seats += s.seats;
    return e;
}

TEST(ValueEvidenceTest, VerdictSaysBestOnlyWhenEveryOtherValueIsBeaten) {
    std::vector<ValueEvidence> v{evidence("45", {{200, 180, 1}, {200, 150, 1}}), evidence("40", {{200, 100, 1}, {200, 60, 1}}),
                                 evidence("50", {{200, 110, 1}, {200, 70, 1}})};
    EXPECT_EQ(evidenceLeader(v, verdictMinSeats), 0);
    EXPECT_TRUE(leaderIsBest(v, 0, 95));
    EXPECT_EQ(evidenceVerdict(v, 0, 95), "45 e' migliore di tutti gli altri valori (95 %)");
    EXPECT_EQ(evidenceVerdict(v, 0, 99.9), "45 e' migliore di tutti gli altri valori (99.9 %)");
    // A value hardly played may still be anything.
    v.push_back(evidence("55", {{3, 1, 1}, {0, 0, 1}}));
    EXPECT_FALSE(leaderIsBest(v, 0, 95));
    EXPECT_EQ(evidenceVerdict(v, 0, 95), "45 in testa, ma non ancora distinto da 55 (95 %): servono altre partite");
    // Named from behind: the values that are surely better are said.
    EXPECT_EQ(evidenceVerdict(v, 1, 95), "40 in testa, ma 45 vince piu' spesso (95 %): servono altre partite");
}

// Top-two on the strata: with one value surely ahead, half the runs play it
// and half its challenger; a value never played is sampled uniform and so
// gets runs too.
TEST(ValueEvidenceTest, StratifiedDrawPlaysTheLeaderAndItsChallengers) {
    std::vector<ValueEvidence> v{evidence("a", {{100, 90, 1}, {100, 90, 1}}), evidence("b", {{100, 10, 1}, {100, 10, 1}})};
    BayesRandom random(11);
    int first = 0;
    for (int i = 0; i < 4000; ++i) first += stratifiedTopTwoDraw(v, random) == 0;
    EXPECT_NEAR(first, 2000, 200);
    v.push_back(evidence("c", {{0, 0, 1}, {0, 0, 1}}));
    std::map<int, int> counts;
    for (int i = 0; i < 4000; ++i) ++counts[stratifiedTopTwoDraw(v, random)];
    EXPECT_GT(counts[2], 400);
    EXPECT_GT(counts[0], counts[1]);
}

// Under -x the runs go to the comparison the stop waits on: the leader and
// the value it is least surely better than. Here that is c, hardly played,
// whose bound on a − c is the lowest; d, close on the estimate but long
// measured, and b, far behind, get next to nothing. The plain top-two draw
// on the same evidence spreads its challenger runs over c and d alike.
class StopDrawTest : public unit::StateTest {};
TEST_F(StopDrawTest, PlaysTheLeaderAndItsClosestRivalOnly) {
    std::vector<ValueEvidence> v{evidence("a", {{400, 300, 1}, {400, 300, 1}}), evidence("b", {{400, 100, 1}, {400, 100, 1}}),
                                 evidence("c", {{20, 12, 1}, {20, 12, 1}}), evidence("d", {{400, 280, 1}, {400, 280, 1}})};
    BayesRandom random(5);
    std::map<int, int> counts;
    state.stopTenths = 950;
    for (int i = 0; i < 4000; ++i) ++counts[stratifiedTopTwoDraw(v, random)];
    EXPECT_NEAR(counts[0], 2000, 200);
    EXPECT_NEAR(counts[2], 2000, 200);
    EXPECT_LT(counts[3], 100);
    EXPECT_EQ(counts[1], 0);
    state.stopTenths = 0;
    counts.clear();
    for (int i = 0; i < 4000; ++i) ++counts[stratifiedTopTwoDraw(v, random)];
    EXPECT_GT(counts[3], 600);
    EXPECT_GT(counts[2], 600);
}

// The leader and its rival differ against the first opponent only: that
// one gets most of the runs, each keeps at least its floor, all add to one.
TEST(ValueEvidenceTest, SharesGoWhereTheLeaderAndItsRivalAreLeastToldApart) {
    std::vector<ValueEvidence> v{evidence("a", {{100, 60, 1}, {100, 99, 1}, {100, 99, 1}}),
                                 evidence("b", {{100, 45, 1}, {100, 99, 1}, {100, 99, 1}})};
    std::vector<double> shares = opponentShares(v, 0, 95, 0.1);
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_NEAR(shares[0] + shares[1] + shares[2], 1, 1e-12);
    EXPECT_GT(shares[0], 0.6);
    EXPECT_GE(shares[1], 0.1 / 3);
    EXPECT_NEAR(shares[1], shares[2], 1e-12);
}

TEST(ValueEvidenceTest, ConfidenceIsWrittenToItsTenth) {
    EXPECT_EQ(confidenceText(95), "95");
    EXPECT_EQ(confidenceText(99.9), "99.9");
    EXPECT_EQ(confidenceText(80), "80");
    EXPECT_NEAR(comparisonAlpha(95, 5), 0.0125, 1e-12);
}

}  // namespace
