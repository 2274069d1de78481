// The balanced share over every opponent and its interval and the verdict's
// words, against values worked out by hand: a stratum's share is its Beta(1 + wins,
// 1 + others) posterior mean (w + 1) / (n + 2), its variance
// ab / ((a + b)^2 (a + b + 1)); an unmet stratum is anywhere in 0..1.
#include "tuning/value_evidence.h"

#include "tuning/best_value_rule.h"
#include "tuning/evidence_verdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>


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
    EXPECT_EQ(scheduleEstimate(s).met, 3);
}

ValueEvidence evidence(const std::string& value, std::vector<OpponentTally> strata) {
    ValueEvidence e;
    e.value = value;
    e.strata = std::move(strata);
    for (const OpponentTally& s : e.strata) e.seats += s.seats;
    return e;
}

// A grid's verdict names the cell whose share stands highest once its
// spread is taken off, so that of hundreds of cells the one that leads on
// thirty lucky runs is not named over one borne out by hundreds.
TEST(ValueEvidenceTest, TheCautiousLeaderIsTheShareLessItsSpread) {
    struct Case {
        const char* what;
        std::vector<ValueEvidence> values;
        int highest, cautious;
    };
    const Case cases[] = {
        {"30 lucky seats against 400 borne out",
         {evidence("lucky", {{15, 13, 1}, {15, 13, 1}}), evidence("solid", {{200, 164, 1}, {200, 164, 1}})}, 0, 1},
        {"both borne out: the higher share",
         {evidence("a", {{400, 320, 1}, {400, 320, 1}}), evidence("b", {{400, 340, 1}, {400, 340, 1}})}, 1, 1},
        {"an opponent never met may be anything",
         {evidence("half", {{60, 54, 1}, {0, 0, 1}}), evidence("whole", {{30, 20, 1}, {30, 20, 1}})}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(evidenceLeader(c.values, verdictMinSeats, LeaderChoice::highestShare), c.highest);
        EXPECT_EQ(evidenceLeader(c.values, verdictMinSeats, LeaderChoice::cautiousShare), c.cautious);
    }
    // The spread by hand: 13 of 15 is 14/17 with variance 14*3/(17^2*18), twice.
    const ScheduleEstimate e = scheduleEstimate(cases[0].values[0].strata);
    EXPECT_NEAR(e.spread, std::sqrt(2 * 42.0 / (289 * 18)) / 2, 1e-12);
    EXPECT_NEAR(leaderScore(e, LeaderChoice::cautiousShare), 14.0 / 17 - e.spread, 1e-12);
    // An unmet stratum keeps its prior's spread, a uniform's 1/12.
    EXPECT_NEAR(scheduleEstimate(std::vector<OpponentTally>{{1, 1, 1}, {0, 0, 1}}).spread,
                std::sqrt(2.0 / 36 + 1.0 / 12) / 2, 1e-12);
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

TEST(ValueEvidenceTest, ConfidenceIsWrittenToItsTenth) {
    EXPECT_EQ(confidenceText(95), "95");
    EXPECT_EQ(confidenceText(99.9), "99.9");
    EXPECT_EQ(confidenceText(80), "80");
}

TEST(ListOfValues, JoinsWithEAndCutsPastSix) {
    EXPECT_EQ(listOfValues({"40"}), "40");
    EXPECT_EQ(listOfValues({"40", "50"}), "40 e 50");
    EXPECT_EQ(listOfValues({"40", "50", "55"}), "40, 50 e 55");
    EXPECT_EQ(listOfValues({"2", "3", "4", "5", "6", "7", "8", "9"}), "2, 3, 4, 5, 6, 7 e altri 2");
}

}  // namespace
