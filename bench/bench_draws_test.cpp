// The benchmark's comparison draws: on a fixed seed they fall in proportion
// to the chances worked out by hand.
#include "bench_draws.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct DrawCase {
    const char* what;
    std::vector<ValueOdds> odds;
    std::vector<double> chances;  // worked out by hand
};

std::vector<double> shares(const std::vector<ValueOdds>& odds, int (*draw)(std::span<const ValueOdds>, BayesRandom&)) {
    BayesRandom random(20261222);
    const int n = 60000;
    std::vector<double> counts(odds.size());
    for (int i = 0; i < n; ++i) counts[draw(odds, random)] += 1;
    for (double& c : counts) c /= n;
    return counts;
}

void expectShares(const std::vector<DrawCase>& cases, int (*draw)(std::span<const ValueOdds>, BayesRandom&)) {
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> got = shares(c.odds, draw);
        for (size_t v = 0; v < c.chances.size(); ++v) EXPECT_NEAR(got[v], c.chances[v], 0.01) << "valore " << v;
    }
}

int plainThompson(std::span<const ValueOdds> odds, BayesRandom& random) { return thompsonDraw(odds, random); }
int topTwo(std::span<const ValueOdds> odds, BayesRandom& random) { return topTwoDraw(odds, random); }
int topTwoTransport(std::span<const ValueOdds> odds, BayesRandom& random) { return topTwoTransportDraw(odds, random); }

// Thompson: P(A is drawn) = P(A's sample is the largest).
// Beta(2,1) against Beta(1,2): the integral of 2x (2x - x^2) over 0..1 is 5/6.
// Beta(1,1) against Beta(3,1): the integral of x^3 is 1/4.
// Beta(2,1) against two Beta(1,1): the integral of 2x * x * x is 1/2.
TEST(BayesDrawTest, ThompsonDrawsInProportionToTheChanceOfBeingBest) {
    expectShares({{"1 vittoria contro 1 sconfitta", {{1, 0}, {0, 1}}, {5.0 / 6, 1.0 / 6}},
                  {"nulla contro 2 vittorie", {{0, 0}, {2, 0}}, {0.25, 0.75}},
                  {"tre valori mai giocati", {{0, 0}, {0, 0}, {0, 0}}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
                  {"uno solo ha vinto", {{0, 0}, {0, 0}, {1, 0}}, {0.25, 0.25, 0.5}},
                  {"30 su 40 contro 10 su 40", {{30, 10}, {10, 30}}, {1, 0}}},
                 plainThompson);
}

// Top-two: the leader of a sample with chance 1/2, else the leader of a new
// sample that another value leads. With p_J = P(J best):
// P(J) = p_J / 2 + sum over I != J of p_I p_J / (1 - p_I) / 2. Two values:
// always half each. P(best) 1/4, 1/4, 1/2 give 7/24, 7/24, 5/12. A leader all
// but sure finds no challenger in the resamples: the closer value (B) is taken.
TEST(BayesDrawTest, TopTwoSharesTheDrawsBetweenLeaderAndChallenger) {
    expectShares({{"due valori", {{1, 0}, {0, 1}}, {0.5, 0.5}},
                  {"uno solo ha vinto", {{0, 0}, {0, 0}, {1, 0}}, {7.0 / 24, 7.0 / 24, 5.0 / 12}},
                  {"un leader sicuro", {{5, 35}, {20, 20}, {35, 5}}, {0, 0.5, 0.5}}},
                 topTwo);
}

// T3C: the challenger is the value cheapest to swap with the leader, so
// P(J) = P(J best)/2 + sum over leaders I whose challenger is J of P(I best)/2.
// Values that tie on the posterior mean cost nothing: the first is taken, so
// the challengers are: of A B, of B A, of C A.
TEST(BayesDrawTest, TransportTopTwoTakesTheCheapestChallenger) {
    expectShares({{"uno solo ha vinto", {{0, 0}, {0, 0}, {1, 0}}, {0.5, 0.25, 0.25}}}, topTwoTransport);
}

TEST(BayesDrawTest, TheChallengerIsTheValueCheapestToSwapWithTheLeader) {
    // Same mean 0.5, one known from far fewer seats: easier to swap.
    std::vector<ValueOdds> odds{{40, 40}, {4, 4}, {80, 20}};
    EXPECT_EQ(transportChallenger(odds, 2), 1);
    // A value never played is the cheapest to swap with a leader that won.
    std::vector<ValueOdds> fresh{{30, 10}, {0, 0}, {20, 20}};
    EXPECT_EQ(transportChallenger(fresh, 0), 1);
}

TEST(BayesDrawTest, OneValueIsAlwaysDrawn) {
    BayesRandom random(1);
    std::vector<ValueOdds> one{{3, 4}};
    for (int i = 0; i < 100; ++i) EXPECT_EQ(topTwoDraw(one, random), 0);
}

ValueEvidence evidence(const std::string& value, std::vector<OpponentTally> strata) {
    ValueEvidence e;
    e.value = value;
    e.strata = std::move(strata);
    for (const OpponentTally& s : e.strata) e.seats += s.seats;
    return e;
}

// Top-two on the strata: with one value surely ahead, half the runs play it
// and half its challenger; a value never played is sampled uniform and so
// gets runs too.
TEST(BenchDrawTest, StratifiedDrawPlaysTheLeaderAndItsChallengers) {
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

}  // namespace
