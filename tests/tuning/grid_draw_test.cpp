// The model of a grid's cells: a cell borrows a few seats' worth from its
// neighbours along the numeric parameters, its own runs soon outweigh them
// (a cliff stays a cliff), tallies that go back rebuild it, and the draw
// plays the leader of a sample, its runner-up or the cell the verdict names.
#include "tuning/grid_draw.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "state/tournament_state.h"
#include "support/state_fixture.h"
#include "tuning/value_tallies.h"

namespace {

class GridDrawTest : public unit::StateTest {
protected:
    void SetUp() override {
        unit::StateTest::SetUp();
        state.robotCount = 3;  // two opponents
        state.faceToFace = 1;
        grid.names = {"x", "y"};
        grid.values = {{"0", "1", "2", "3"}, {"a", "b"}};  // x numeric, y not
    }
    void play(const std::string& cell, int opponent, int wins, int losses) {
        const std::string stratum = "0-" + std::to_string(opponent + 1);
        for (int i = 0; i < wins; ++i) tallySeat(tallies, cell, stratum, SeatOutcome::win);
        for (int i = 0; i < losses; ++i) tallySeat(tallies, cell, stratum, SeatOutcome::loss);
    }
    ParameterGrid grid;
    ValueTallies tallies;
    GridModel model;
};

TEST_F(GridDrawTest, ACellBorrowsFromItsNumericNeighboursOnly) {
    play("1,a", 0, 40, 0);
    play("1,a", 1, 40, 0);
    model.update(grid, 2, tallies);
    // 0,a and 2,a lie next to 1,a along x; 1,b differs only in y, whose values are words.
    EXPECT_GT(model.mean(grid.cellOf("0,a")), 0.6);
    EXPECT_GT(model.mean(grid.cellOf("2,a")), 0.6);
    EXPECT_DOUBLE_EQ(model.mean(grid.cellOf("1,b")), 0.5);
    EXPECT_DOUBLE_EQ(model.mean(grid.cellOf("3,a")), 0.5);
    // At most a few seats' worth: 1 + 6 of 2 + 6 per opponent.
    EXPECT_NEAR(model.mean(grid.cellOf("0,a")), (1 + neighbourSeats * 41.0 / 42) / (2 + neighbourSeats), 1e-9);
}

TEST_F(GridDrawTest, ACellsOwnRunsOutweighItsNeighboursAtACliff) {
    play("1,a", 0, 100, 0);
    play("1,a", 1, 100, 0);
    play("2,a", 0, 5, 95);
    play("2,a", 1, 5, 95);
    model.update(grid, 2, tallies);
    EXPECT_LT(model.mean(grid.cellOf("2,a")), 0.12);
    EXPECT_GT(model.mean(grid.cellOf("1,a")), 0.9);
}

TEST_F(GridDrawTest, TalliesThatGoBackRebuildTheModel) {
    play("1,a", 0, 20, 0);
    model.update(grid, 2, tallies);
    const ValueTallies before = tallies;
    play("1,a", 0, 0, 200);
    model.update(grid, 2, tallies);
    EXPECT_LT(model.mean(grid.cellOf("1,a")), 0.5);
    tallies = before;  // an error save's tallies
    model.update(grid, 2, tallies);
    GridModel fresh;
    fresh.update(grid, 2, tallies);
    for (int64_t c = 0; c < grid.cellCount(); ++c) EXPECT_DOUBLE_EQ(model.mean(c), fresh.mean(c)) << c;
}

TEST_F(GridDrawTest, PlaysTheLeaderOrItsClosestRival) {
    // 1,a and 2,a close at the top, every other cell far below and well known.
    for (const char* cell : {"0,a", "3,a", "0,b", "1,b", "2,b", "3,b"}) {
        play(cell, 0, 10, 190);
        play(cell, 1, 10, 190);
    }
    play("1,a", 0, 150, 50);
    play("1,a", 1, 150, 50);
    play("2,a", 0, 145, 55);
    play("2,a", 1, 145, 55);
    model.update(grid, 2, tallies);
    BayesRandom random(5);
    std::set<std::string> played;
    const int opponents[] = {0};
    for (int i = 0; i < 200; ++i) played.insert(grid.cellText(model.draw(random, opponents)));
    EXPECT_EQ(played, (std::set<std::string>{"1,a", "2,a"}));
}

TEST_F(GridDrawTest, TheCellTheVerdictWouldNameIsPlayedUntilItsOwnRunsSettleIt) {
    // 3,b leads the model on too few seats to be named; 0,a, of 30 seats,
    // is the cell the verdict names, and it must be played for its lead to
    // be borne out or lost, though the unplayed cells often place second.
    play("3,b", 0, 14, 0);
    play("3,b", 1, 14, 0);
    play("0,a", 0, 11, 4);
    play("0,a", 1, 11, 4);
    model.update(grid, 2, tallies);
    BayesRandom random(9);
    const int opponents[] = {1};
    int named = 0;
    const int draws = 400;
    for (int i = 0; i < draws; ++i) named += model.draw(random, opponents) == grid.cellOf("0,a");
    EXPECT_GT(named, draws / 4);
}

}  // namespace
